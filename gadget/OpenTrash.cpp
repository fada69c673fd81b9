// Opening the trash in the file manager; clearing the recent documents.
#include "gadget/Unit1.h"

#include "framework/SysUtils.h"
#include "gadget/TrashPrompts.h"
#include "shell/recent_documents.h"

void TForm1::FormDblClick(QObject*)
{
    // The file manager is started without waiting for it; a failure to
    // start it is not reported.
    CurrentTrashPrompts().OpenTrashFolder();
    FDragX = -1;
}

void TForm1::ClearRecent1Click(QObject*)
{
    const auto env = shell::environment_from_process();
    const shell::ClearRecentResult result = shell::clear_recent_documents(shell::recent_documents_path(env));
    if (!result.ok)
        throw Exception(result.message);
}
