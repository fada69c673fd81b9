/*
 * Builds the results of items that were not trashed: each goes through failure(), and no_trash
 * sorts an errno into NoTrashHere or Failed.
 */
#include "trash/linux/trash_put_results.h"

#include "trash/linux/remove_tree.h"

#include <cerrno>
#include <utility>

namespace trash::trash_put_results {

// Leaves trashed_as and info_file empty.
TrashResult failure(TrashOutcome outcome, int error, std::string message)
{
    TrashResult result;
    result.outcome = outcome;
    result.error = error;
    result.message = std::move(message);
    return result;
}

TrashResult failed(int error) { return failure(TrashOutcome::Failed, error, detail::error_text(error)); }

// The error is EINVAL for each refusal, so only the message tells them apart.
TrashResult refused(std::string message) { return failure(TrashOutcome::Failed, EINVAL, std::move(message)); }

bool rules_out_a_trash(int error)
{
    switch (error) {
    case EROFS:
    case EACCES:
    case EPERM:
    case ENOTSUP:
#if EOPNOTSUPP != ENOTSUP
    // Equal values, as on Linux, would make this a duplicate case label, which does not compile.
    case EOPNOTSUPP:
#endif
    case ENOSYS:
        return true;
    default:
        return false;
    }
}

TrashResult no_trash(int error, const std::string& context)
{
    // EROFS gives NoTrashHere and drops `context`; ENOSPC gives Failed with `context` in front.
    if (rules_out_a_trash(error))
        return failure(TrashOutcome::NoTrashHere, error, "No trash can be used on its volume: " + detail::error_text(error));
    return failure(TrashOutcome::Failed, error, context + detail::error_text(error));
}

}  // namespace trash::trash_put_results
