#pragma once

#include <QStringList>

#include <memory>

class QWidget;

// What the gadget asks of the platform's trash. Each platform does it its own
// way: the Windows shell asks, shows progress and reports errors itself; the
// freedesktop.org trash goes through Trashlet's own questions and progress
// windows. The window holds one of these as it holds its counter.
class TrashCommands {
public:
    virtual ~TrashCommands() = default;

    // Moves dropped items to the trash after one confirmation; items that are
    // not moved stay where they were.
    virtual void TrashDropped(QWidget* owner, const QStringList& paths) = 0;

    // Empties every trash of the user after one confirmation, with one report
    // of what could not be deleted; asks nothing when nothing was found to
    // delete, and throws Exception, naming them, when nothing was found but
    // trashes had to be left alone.
    virtual void EmptyAll(QWidget* owner) = 0;

    // Shows the trash in the file manager without waiting for it; throws
    // Exception when the platform says it cannot.
    virtual void OpenTrash() = 0;

    // Empties the list of recently used documents (the documents stay);
    // throws Exception when it cannot.
    virtual void ClearRecentDocuments() = 0;
};

// The platform's commands with its own dialogs (gadget/linux/,
// gadget/windows/).
std::unique_ptr<TrashCommands> PlatformTrashCommands();
