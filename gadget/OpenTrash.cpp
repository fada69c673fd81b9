// Opening the trash in the file manager; clearing the recent documents.
#include "gadget/Unit1.h"

#include "gadget/TrashCommands.h"

void TForm1::FormDblClick(QObject*)
{
    commands_->OpenTrash();
    FDragX = -1;
}

void TForm1::ClearRecent1Click(QObject*)
{
    commands_->ClearRecentDocuments();
}
