#pragma once

#include "gadget/TrashCommands.h"
#include "gadget/linux/TrashPrompts.h"

// The trash commands over the freedesktop.org trash: Trashlet's own
// questions (`prompts`), progress windows and jobs over trash/linux/.
class FreedesktopTrashCommands final : public TrashCommands {
public:
    explicit FreedesktopTrashCommands(TrashPrompts prompts = DialogTrashPrompts());

    void TrashDropped(QWidget* owner, const QStringList& paths) override;
    void EmptyAll(QWidget* owner) override;
    void OpenTrash() override;
    void ClearRecentDocuments() override;

private:
    TrashPrompts prompts_;
};
