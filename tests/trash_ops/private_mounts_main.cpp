// The trash operation tests run in a mount namespace of their own: the bind
// and loop mounts they make are never seen by other programs on the machine,
// nor by tests of other builds running at the same time.
#include "tests/trash_ops/tool_runner.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

namespace trash_ops_testing {
namespace {
bool private_mounts = false;
}

bool mounts_are_private() { return private_mounts; }

}  // namespace trash_ops_testing

int main(int argc, char** argv)
{
    // As `unshare -m` does: a new namespace whose mounts do not propagate back.
    if (::geteuid() == 0 && ::unshare(CLONE_NEWNS) == 0 &&
        ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0)
        trash_ops_testing::private_mounts = true;
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
