#pragma once

#include "trash/linux/trash_put.h"

#include <string>

// How the writer's parts say what became of an item.
namespace trash::trash_put_results {

TrashResult failure(TrashOutcome outcome, int error, std::string message);
// A failure with the system's words for `error`.
TrashResult failed(int error);
// An item that may not go to the trash at all.
TrashResult refused(std::string message);

// Errors after which no trash can exist on a volume as it is: a read-only
// file system, no permission, a file system without the operations a trash
// needs, a name taken by a folder that is not the user's. Anything else (a
// full disk, an I/O error, too many open files) may pass, so the item is
// not offered for deletion for good.
bool rules_out_a_trash(int error);

// Why a trash cannot take items: no trash on that volume for a lasting
// reason, or a failure with its cause.
TrashResult no_trash(int error, const std::string& context = {});

}  // namespace trash::trash_put_results
