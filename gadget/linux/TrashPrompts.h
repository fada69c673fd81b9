#pragma once

#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

// The questions and reports of the trash operations, handed to the trash
// commands: Trashlet's own dialogs, or a test's answers in their place.
struct TrashPrompts {
    enum class FailureChoice { Skip, Stop };

    // Yes / No before anything is moved or deleted.
    std::function<bool(QWidget* owner, const QString& caption, const QString& text)> Confirm;
    // An item that could not be moved: skip it and go on, or stop the drop.
    std::function<FailureChoice(QWidget* owner, const QString& path, const QString& reason)> ItemFailed;
    // An item whose volume has no trash: delete it for good? The default
    // answer keeps it.
    std::function<bool(QWidget* owner, const QString& path, const QString& reason)> DeleteForGood;
    // What could not be done, in one dialog at the end.
    std::function<void(QWidget* owner, const QString& caption, const QStringList& failures)> ReportFailures;
    // Shows the trash in the user's file manager, without waiting for it.
    std::function<void()> OpenTrashFolder;
};

// The dialogs themselves.
TrashPrompts DialogTrashPrompts();
