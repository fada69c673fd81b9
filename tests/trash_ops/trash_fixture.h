#pragma once

#include "trash/linux/environment.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace trash_ops_testing {

// A temporary home and data folder on the same file system as the test's
// files, and the matching environment for the trash code and for trash-cli.
class TrashFixture : public ::testing::Test {
protected:
    TrashFixture();

    // XDG_DATA_HOME and HOME for trash-cli and gio.
    std::vector<std::string> tool_env() const;
    std::string home_trash() const { return data_ + "/Trash"; }
    // A file under work/ with the given contents; returns its path.
    std::string make_file(const std::string& name, const std::string& text) const;
    // `trash-list` output (empty when nothing is listed).
    std::string trash_list() const;

    testing_support::TempDir tmp_;
    std::string home_;
    std::string data_;
    std::string work_;
    trash::TrashEnvironment env_;
};

// Sorted names in a folder (empty when it does not exist).
std::vector<std::string> names_in(const std::string& dir);
bool exists_no_follow(const std::string& path);
using testing_support::set_immutable;

}  // namespace trash_ops_testing
