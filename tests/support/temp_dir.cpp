/*
 * Makes and undoes the scratch state tests lean on: a unique folder, a changed environment
 * variable, small files and the immutable attribute. Constructors change the system and
 * destructors put it back, so a test cleans up by leaving a scope. A folder or file that cannot be
 * opened for a test throws, while cleanup drops its errors, since a destructor must not throw.
 */
#include "tests/support/temp_dir.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace testing_support {
namespace fs = std::filesystem;

TempDir::TempDir()
{
    // mkdtemp writes the chosen name over the X's, so the pattern must be a string of its own that
    // can be changed.
    std::string pattern = (fs::temp_directory_path() / "trashlet-test-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir()
{
    std::error_code ec;
    // Give every folder write and search permission back so removal works
    // after a test made parts of the tree read-only.
    for (auto it = fs::recursive_directory_iterator(path_, fs::directory_options::skip_permission_denied, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        // chmod follows links, so a link to a folder is skipped; otherwise a folder outside the
        // tree could change mode.
        if (it->is_directory(ec) && !it->is_symlink(ec))
            ::chmod(it->path().c_str(), 0700);
    }
    ::chmod(path_.c_str(), 0700);
    fs::remove_all(path_, ec);
}

EnvGuard::EnvGuard(std::string name, const std::string& value) : name_(std::move(name))
{
    if (const char* old = std::getenv(name_.c_str())) {
        // Kept apart from the value, so that a variable set to nothing is not later mistaken for
        // an unset one.
        had_value_ = true;
        old_value_ = old;
    }
    ::setenv(name_.c_str(), value.c_str(), 1);
}

EnvGuard::~EnvGuard()
{
    if (had_value_)
        ::setenv(name_.c_str(), old_value_.c_str(), 1);
    else
        ::unsetenv(name_.c_str());
}

void write_file(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out)
        throw std::runtime_error("cannot write " + path);
    out << text;
}

std::string read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool set_immutable(const std::string& path, bool on)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;
    // The flags are read first and one bit changed, so the file's other attributes stay.
    int flags = 0;
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (ok) {
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return ok;
}

}  // namespace testing_support
