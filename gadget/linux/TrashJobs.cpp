// The trash jobs: moving dropped items to the trash and emptying it, each
// after its question, on a worker thread behind a progress window.
#include "gadget/linux/TrashJobs.h"

#include "framework/LocalPath.h"
#include "framework/SysUtils.h"
#include "gadget/linux/BackgroundJob.h"
#include "gadget/linux/TrashPrompts.h"
#include "trash/linux/environment.h"
#include "trash/linux/trash_empty.h"
#include "trash/linux/trash_put.h"

#include <QFileInfo>

#include <algorithm>

void TrashDroppedItems(QWidget* owner, const QStringList& paths, const TrashPrompts& prompts)
{
    if (paths.isEmpty())
        return;
    const QString question = paths.size() == 1
        ? QStringLiteral("Move \"%1\" to the trash?").arg(QFileInfo(paths.front()).fileName())
        : QStringLiteral("Move the %1 dropped items to the trash?").arg(paths.size());
    if (!prompts.Confirm(owner, QStringLiteral("Move to Trash"), question))
        return;

    std::vector<std::string> sources;
    sources.reserve(static_cast<std::size_t>(paths.size()));
    for (const QString& path : paths)
        sources.push_back(LocalPath(path));

    BackgroundJob job(owner, QStringLiteral("Move to Trash"), QStringLiteral("Moving items to the trash..."));
    job.Run([&](const BackgroundJob::Progress& progress) {
        trash::TrashPutter putter(trash::environment_from_process());
        putter.trash_all(sources, [&](std::size_t index, const trash::TrashResult& result) {
            progress(index + 1, sources.size());
            if (BackgroundJob::StopRequested())
                return false;  // the program is ending: the rest stays where it is
            const QString path = FromLocalPath(sources[index]);
            const QString reason = QString::fromStdString(result.message);
            switch (result.outcome) {
            case trash::TrashOutcome::Trashed:
            case trash::TrashOutcome::Skipped:
                return true;
            case trash::TrashOutcome::NoTrashHere:
                // Deleting for good only with the user's explicit consent.
                if (job.AskOnWindowThread([&] { return prompts.DeleteForGood(owner, path, reason); })) {
                    const auto failures = trash::delete_permanently(sources[index]);
                    if (!failures.empty()) {
                        const QString why = QString::fromStdString(failures.front().message);
                        return job.AskOnWindowThread([&] {
                            return prompts.ItemFailed(owner, path, why) == TrashPrompts::FailureChoice::Skip;
                        });
                    }
                }
                return true;
            case trash::TrashOutcome::Failed:
                return job.AskOnWindowThread(
                    [&] { return prompts.ItemFailed(owner, path, reason) == TrashPrompts::FailureChoice::Skip; });
            }
            return true;
        });
    });
}

namespace {

// One line a failure; a volume that went away or failed with its trash
// still holding items comes first, as the box shows only the first lines.
QStringList FailureLines(std::vector<trash::DeleteFailure> failures)
{
    std::stable_partition(failures.begin(), failures.end(), [](const auto& failure) { return failure.items_left > 0; });
    QStringList lines;
    for (const auto& failure : failures)
        lines << FromLocalPath(failure.path) + QStringLiteral(": ") + QString::fromStdString(failure.message);
    return lines;
}

}  // namespace

void EmptyAllTrashes(QWidget* owner, const TrashPrompts& prompts)
{
    const trash::TrashListing listing = trash::list_user_trash_contents(trash::environment_from_process());
    if (listing.entry_count() == 0) {
        if (!listing.unusable.empty())
            throw Exception(("The trash cannot be emptied:\n" + FailureLines(listing.unusable).join(QLatin1Char('\n')))
                                .toStdString());
        return;  // nothing to ask about
    }
    const std::size_t items = listing.item_count();
    // Leftovers without an info file are no items of their own.
    const QString question = items == 0 ? QStringLiteral("Permanently delete everything in the trash?")
        : items == 1 ? QStringLiteral("Permanently delete the item in the trash?")
                     : QStringLiteral("Permanently delete all %1 items in the trash?").arg(items);
    if (!prompts.Confirm(owner, QStringLiteral("Empty Trash"), question))
        return;

    std::vector<trash::DeleteFailure> failures;
    BackgroundJob job(owner, QStringLiteral("Empty Trash"), QStringLiteral("Deleting the items in the trash..."));
    job.Run([&](const BackgroundJob::Progress& progress) {
        failures = trash::empty_trash(listing, progress, &BackgroundJob::StopRequested);
    });
    if (!failures.empty())
        prompts.ReportFailures(owner, QStringLiteral("Empty Trash"), FailureLines(failures));
}
