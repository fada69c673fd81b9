/*
 * Asks the user about trashing and emptying and then carries out the answer, with the file work
 * done by the shell functions inside a BackgroundJob. The questions sit in a table of callables,
 * TrashPrompts, which both commands fetch through CurrentTrashPrompts, so a test can swap the
 * dialogs for its own answers. A drop is confirmed once, then each item's result decides whether
 * to go on, ask or stop. Emptying lists the trashes first, confirms, deletes what was listed and
 * reports the failures together at the end.
 */
#include "gadget/TrashPrompts.h"

#include "framework/LocalPath.h"
#include "framework/SysUtils.h"
#include "framework/dialogs/MessageDialogs.h"
#include "gadget/BackgroundJob.h"
#include "shell/open_trash.h"
#include "shell/trash_empty.h"
#include "shell/trash_put.h"

#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>

namespace {

// Only a click on Skip goes on; closing the box by any other way counts as Stop.
TrashPrompts::FailureChoice AskSkipOrStop(QWidget* owner, const QString& path, const QString& reason)
{
    // Path and reason go in with one arg call: chained calls would take a "%2" inside a file name
    // for a place marker.
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Move to Trash"),
                    QStringLiteral("\"%1\" could not be moved to the trash: %2").arg(path, reason), QMessageBox::NoButton,
                    owner);
    QPushButton* skip = box.addButton(QStringLiteral("Skip"), QMessageBox::AcceptRole);
    box.addButton(QStringLiteral("Stop"), QMessageBox::RejectRole);
    box.setDefaultButton(skip);
    box.exec();
    return box.clickedButton() == skip ? TrashPrompts::FailureChoice::Skip : TrashPrompts::FailureChoice::Stop;
}

// Keep is both the default and the escape button, so neither Enter nor Escape on the fresh box
// deletes anything.
bool AskDeleteForGood(QWidget* owner, const QString& path, const QString& reason)
{
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Move to Trash"),
                    QStringLiteral("\"%1\" cannot be moved to the trash: %2\n\n"
                                   "Delete it permanently instead? It cannot be restored.")
                        .arg(path, reason),
                    QMessageBox::NoButton, owner);
    QPushButton* remove = box.addButton(QStringLiteral("Delete Permanently"), QMessageBox::DestructiveRole);
    QPushButton* keep = box.addButton(QStringLiteral("Keep"), QMessageBox::RejectRole);
    box.setDefaultButton(keep);
    box.setEscapeButton(keep);
    box.exec();
    return box.clickedButton() == remove;
}

void ShowFailures(QWidget* owner, const QString& caption, const QStringList& failures)
{
    // Bounds the height of the box: 15 failures give 12 lines and "... and 3 more", while exactly
    // 12 give no extra line.
    constexpr int kShown = 12;
    QStringList lines = failures.mid(0, kShown);
    if (failures.size() > kShown)
        lines << QStringLiteral("... and %1 more").arg(failures.size() - kShown);
    QMessageBox box(QMessageBox::Critical, caption,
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
    // The environment is read at each opening, not when the table is built.
    prompts.OpenTrashFolder = [] { shell::open_trash_in_background(shell::environment_from_process()); };
    return prompts;
}

namespace {
// Null means the real dialogs; otherwise it points into a living TrashPromptsForTesting.
const TrashPrompts* testPrompts = nullptr;
}

const TrashPrompts& CurrentTrashPrompts()
{
    static const TrashPrompts dialogs = DialogTrashPrompts();
    return testPrompts ? *testPrompts : dialogs;
}

// Keeps the pointer it replaces, so nested overrides work as long as they end in reverse order.
TrashPromptsForTesting::TrashPromptsForTesting() : previous_(std::exchange(testPrompts, &prompts)) {}

TrashPromptsForTesting::~TrashPromptsForTesting()
{
    testPrompts = previous_;
}

void TrashDroppedItems(QWidget* owner, const QStringList& paths)
{
    if (paths.isEmpty())
        return;
    // Held by reference through the whole job, so an override must outlive this call.
    const TrashPrompts& prompts = CurrentTrashPrompts();
    const QString question = paths.size() == 1
        ? QStringLiteral("Move \"%1\" to the trash?").arg(QFileInfo(paths.front()).fileName())
        : QStringLiteral("Move the %1 dropped items to the trash?").arg(paths.size());
    if (!prompts.Confirm(owner, QStringLiteral("Move to Trash"), question))
        return;

    // Same order as `paths`; the job's callback finds an item again by its index here.
    std::vector<std::string> sources;
    sources.reserve(static_cast<std::size_t>(paths.size()));
    for (const QString& path : paths)
        sources.push_back(LocalPath(path));

    BackgroundJob job(owner, QStringLiteral("Move to Trash"), QStringLiteral("Moving items to the trash..."));
    // The work runs off the window's thread, so its questions go through AskOnWindowThread, which
    // hands the answer back.
    job.Run([&](const BackgroundJob::Progress& progress) {
        shell::TrashPutter putter(shell::environment_from_process());
        // The callback's result steers the loop: true goes on to the next item, false ends the
        // run.
        putter.trash_all(sources, [&](std::size_t index, const shell::TrashResult& result) {
            // The index counts from 0: the third of five items reports 3 of 5.
            progress(index + 1, sources.size());
            if (BackgroundJob::StopRequested())
                return false;  // the program is ending: the rest stays where it is
            const QString path = FromLocalPath(sources[index]);
            const QString reason = QString::fromStdString(result.message);
            switch (result.outcome) {
            case shell::TrashOutcome::Trashed:
            case shell::TrashOutcome::Skipped:
                return true;
            case shell::TrashOutcome::NoTrashHere:
                // Deleting for good only with the user's explicit consent.
                if (job.AskOnWindowThread([&] { return prompts.DeleteForGood(owner, path, reason); })) {
                    // One item can yield several failures, as a folder may; only the first is
                    // shown, so there is one question per item.
                    const auto failures = shell::delete_permanently(sources[index]);
                    if (!failures.empty()) {
                        const QString why = QString::fromStdString(failures.front().message);
                        return job.AskOnWindowThread([&] {
                            return prompts.ItemFailed(owner, path, why) == TrashPrompts::FailureChoice::Skip;
                        });
                    }
                }
                // Reached after Keep as well as after a complete deletion: declining one item does
                // not stop the others.
                return true;
            case shell::TrashOutcome::Failed:
                return job.AskOnWindowThread(
                    [&] { return prompts.ItemFailed(owner, path, reason) == TrashPrompts::FailureChoice::Skip; });
            }
            return true;
        });
    });
}

namespace {

QStringList FailureLines(const std::vector<shell::DeleteFailure>& failures)
{
    QStringList lines;
    for (const auto& failure : failures)
        lines << FromLocalPath(failure.path) + QStringLiteral(": ") + QString::fromStdString(failure.message);
    return lines;
}

}  // namespace

// False means only that nothing was listed; a declined confirmation returns true, like a finished
// emptying.
bool EmptyAllTrashes(QWidget* owner)
{
    const TrashPrompts& prompts = CurrentTrashPrompts();
    const shell::TrashListing listing = shell::list_user_trash_contents(shell::environment_from_process());
    // Tests entries, not items: with two leftovers and no items the count is 2, so the user is
    // still asked, with the "everything" wording below.
    if (listing.entry_count() == 0) {
        if (!listing.unusable.empty())
            throw Exception(("The trash cannot be emptied:\n" + FailureLines(listing.unusable).join(QLatin1Char('\n')))
                                .toStdString());
        return false;  // nothing to ask about
    }
    const std::size_t items = listing.item_count();
    // Leftovers without an info file are no items of their own.
    const QString question = items == 0 ? QStringLiteral("Permanently delete everything in the trash?")
        : items == 1 ? QStringLiteral("Permanently delete the item in the trash?")
                     : QStringLiteral("Permanently delete all %1 items in the trash?").arg(items);
    if (!prompts.Confirm(owner, QStringLiteral("Empty Trash"), question))
        return true;

    std::vector<shell::DeleteFailure> failures;
    BackgroundJob job(owner, QStringLiteral("Empty Trash"), QStringLiteral("Deleting the items in the trash..."));
    job.Run([&](const BackgroundJob::Progress& progress) {
        // Works from the listing made before the question, and is given StopRequested to learn
        // that the program is ending.
        failures = shell::empty_trash(listing, progress, &BackgroundJob::StopRequested);
    });
    if (!failures.empty())
        prompts.ReportFailures(owner, QStringLiteral("Empty Trash"), FailureLines(failures));
    return true;
}
