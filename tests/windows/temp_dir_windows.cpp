// The tests' temporary folders and files on Windows.
#include "tests/support/temp_dir.h"

#include <windows.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace testing_support {
namespace fs = std::filesystem;

TempDir::TempDir()
{
    // The process id keeps test programs running at once apart, and this shared counter keeps the
    // objects within one of them apart.
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        const fs::path candidate = fs::temp_directory_path()
            / ("trashlet-test-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(counter++));
        // Creation fails on a name that already exists, so success means the folder is new; a
        // leftover one costs an attempt and the next number is tried.
        if (CreateDirectoryW(candidate.c_str(), nullptr)) {
            path_ = candidate.generic_string();
            return;
        }
    }
    throw std::runtime_error("cannot create a temporary folder");
}

TempDir::~TempDir()
{
    // With an error code, a failed removal is ignored instead of throwing out of the destructor.
    std::error_code ec;
    fs::remove_all(path_, ec);
}

EnvGuard::EnvGuard(std::string name, const std::string& value) : name_(std::move(name))
{
    if (const char* old = std::getenv(name_.c_str())) {
        had_value_ = true;
        // Copied before _putenv_s runs, which may invalidate the pointer from getenv.
        old_value_ = old;
    }
    _putenv_s(name_.c_str(), value.c_str());
}

// Nested guards on one variable must end in reverse order to bring back the first value.
EnvGuard::~EnvGuard()
{
    _putenv_s(name_.c_str(), had_value_ ? old_value_.c_str() : "");
}

void write_file(const std::string& path, const std::string& text)
{
    // Binary mode keeps "\n" as one byte.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

std::string read_file(const std::string& path)
{
    // A file that cannot be opened reads as empty text, without an exception.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The read-only attribute is what refuses a write here.
bool set_immutable(const std::string& path, bool on)
{
    return SetFileAttributesA(path.c_str(), on ? FILE_ATTRIBUTE_READONLY : FILE_ATTRIBUTE_NORMAL) != 0;
}

}  // namespace testing_support
