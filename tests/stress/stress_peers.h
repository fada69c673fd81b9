#pragma once
// The programs that share the trash with the driver in a trial of the trash
// stress test, each in a process of its own.
#include "tests/stress/stress_files.h"

#include <vector>

namespace trash_stress {

enum class Peer { TrashPut, Gio, Restore, Remove };
const char* peer_name(Peer p);

// A peer's life: one action after another until the stop file appears. Its
// log holds "restored FILE_INO INFO_INO INFO_MTIME_NS", "removed INO" and,
// last, "done N" (the actions that did what they meant to).
[[noreturn]] void peer_main(Peer peer, const Folders& f, const std::vector<Original>& originals, unsigned seed);

}  // namespace trash_stress
