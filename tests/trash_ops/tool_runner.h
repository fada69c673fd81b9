#pragma once

#include <string>
#include <utility>
#include <vector>

namespace trash_ops_testing {

struct ToolRun {
    int status = -1;  // exit status; -1 when it did not start or exit
    std::string out;  // standard output and standard error
};

// Runs `argv` with extra environment `env` (NAME=value) and `input` on its
// standard input, in `cwd` when given, and waits for it.
ToolRun run_tool(const std::vector<std::string>& argv, const std::vector<std::string>& env = {},
                 const std::string& input = {}, const std::string& cwd = {});

// True when `program` is found on PATH.
bool have_program(const std::string& program);

// True when the tests run in a mount namespace of their own (as root), so
// they may mount: nothing outside the test program sees those mounts.
bool mounts_are_private();

// Sorted list of the files under `dir` with a checksum of each, to tell that
// nothing in it changed.
std::string checksums_under(const std::string& dir);

// A real second file system mounted at `dir` (a loop-mounted ext4 image, or
// tmpfs when that fails) for the life of the object; `error` says why not.
class ScratchVolume final {
public:
    ScratchVolume(const std::string& image, const std::string& dir);
    ~ScratchVolume();
    ScratchVolume(const ScratchVolume&) = delete;
    ScratchVolume& operator=(const ScratchVolume&) = delete;

    bool mounted() const { return mounted_; }
    const std::string& error() const { return error_; }
    const std::string& dir() const { return dir_; }

private:
    std::string dir_;
    bool mounted_ = false;
    std::string error_;
};

}  // namespace trash_ops_testing
