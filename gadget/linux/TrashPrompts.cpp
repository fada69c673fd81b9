#include "gadget/linux/TrashPrompts.h"

#include "framework/dialogs/MessageDialogs.h"
#include "framework/dialogs/ToFront.h"
#include "trash/linux/environment.h"
#include "desktop/linux/open_trash.h"

#include <QMessageBox>
#include <QPushButton>

namespace {

TrashPrompts::FailureChoice AskSkipOrStop(QWidget* owner, const QString& path, const QString& reason)
{
    // Both values go into a single arg call, so a path that itself contains "%2" is not filled in
    // a second time.
    ToFrontOnShow<QMessageBox> box(QMessageBox::Warning, QStringLiteral("Move to Trash"),
                    QStringLiteral("\"%1\" could not be moved to the trash: %2").arg(path, reason), QMessageBox::NoButton,
                    owner);
    QPushButton* skip = box.addButton(QStringLiteral("Skip"), QMessageBox::AcceptRole);
    box.addButton(QStringLiteral("Stop"), QMessageBox::RejectRole);
    box.setDefaultButton(skip);
    box.exec();
    // Only a click on Skip continues; Stop is the one button with the reject role, so Escape ends
    // up there too.
    return box.clickedButton() == skip ? TrashPrompts::FailureChoice::Skip : TrashPrompts::FailureChoice::Stop;
}

bool AskDeleteForGood(QWidget* owner, const QString& path, const QString& reason)
{
    ToFrontOnShow<QMessageBox> box(QMessageBox::Warning, QStringLiteral("Move to Trash"),
                    QStringLiteral("\"%1\" cannot be moved to the trash: %2\n\n"
                                   "Delete it permanently instead? It cannot be restored.")
                        .arg(path, reason),
                    QMessageBox::NoButton, owner);
    QPushButton* remove = box.addButton(QStringLiteral("Delete Permanently"), QMessageBox::DestructiveRole);
    QPushButton* keep = box.addButton(QStringLiteral("Keep"), QMessageBox::RejectRole);
    // Enter and Escape must both land on Keep, so that a stray key press cannot delete anything
    // for good.
    box.setDefaultButton(keep);
    box.setEscapeButton(keep);
    box.exec();
    return box.clickedButton() == remove;
}

void ShowFailures(QWidget* owner, const QString& caption, const QStringList& failures)
{
    constexpr int kShown = 12;
    // Limits the height of the box: 15 failures give 12 lines and "... and 3 more", while a
    // shorter list is taken whole.
    QStringList lines = failures.mid(0, kShown);
    if (failures.size() > kShown)
        lines << QStringLiteral("... and %1 more").arg(failures.size() - kShown);
    ToFrontOnShow<QMessageBox> box(QMessageBox::Critical, caption,
                    QStringLiteral("Some items could not be deleted:\n\n") + lines.join(QLatin1Char('\n')),
                    QMessageBox::Ok, owner);
    box.exec();
}

}  // namespace

TrashPrompts DialogTrashPrompts()
{
    TrashPrompts prompts;
    prompts.Confirm = [](QWidget* owner, const QString& caption, const QString& text) {
        return ConfirmYesNo(owner, caption, text, true);
    };
    prompts.ItemFailed = AskSkipOrStop;
    prompts.DeleteForGood = AskDeleteForGood;
    prompts.ReportFailures = ShowFailures;
    prompts.OpenTrashFolder = [] { desktop::open_trash_in_background(trash::environment_from_process()); };
    return prompts;
}
