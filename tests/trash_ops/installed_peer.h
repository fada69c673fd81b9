#pragma once

#include "tests/trash_ops/tool_runner.h"

#include <gtest/gtest.h>

#include <string>

namespace trash_ops_testing {

// Success when `program`, a peer the tests check against, is found on PATH;
// otherwise a failure naming it. scripts/install-deps installs every such
// peer, so a missing one fails its test instead of leaving out the check.
inline testing::AssertionResult installed(const std::string& program)
{
    if (have_program(program))
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << program << " is not installed (scripts/install-deps installs it)";
}

}  // namespace trash_ops_testing
