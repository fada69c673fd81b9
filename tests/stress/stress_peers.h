#pragma once
// The programs that share the trash with the driver in a trial of the trash
// stress test, each in a process of its own.
#include "tests/stress/stress_files.h"

#include <vector>

namespace trash_stress {

// AimedRestore restores folders while the driver empties the trash, as
// trash-cli restores: each tree whose folder in files/ has lost entries (the
// one being deleted) at once, each tree that left files/ while its info file
// stayed (moved away to be deleted), and now and then any tree.
enum class Peer { TrashPut, Gio, Restore, Remove, AimedRestore };
const char* peer_name(Peer p);

// A peer's life: one action after another until the stop file appears. Its
// log holds "restored FILE_INO INFO_INO INFO_MTIME_NS", "removed INO",
// AimedRestore's "refused N" (its restores of a tree being deleted that
// failed) and, last, "done N" (the actions that did what they meant to).
[[noreturn]] void peer_main(Peer peer, const Folders& f, const std::vector<Original>& originals, unsigned seed);

}  // namespace trash_stress
