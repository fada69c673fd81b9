#pragma once

#include <string>

namespace testing_support {

// A fresh folder under the system's temporary folder, removed (with all it
// holds, write protection or not) when the object goes.
class TempDir final {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// Sets an environment variable for the life of the object, then restores it.
class EnvGuard final {
public:
    EnvGuard(std::string name, const std::string& value);
    ~EnvGuard();
    EnvGuard(const EnvGuard&) = delete;
    EnvGuard& operator=(const EnvGuard&) = delete;

private:
    std::string name_;
    bool had_value_ = false;
    std::string old_value_;
};

// Writes `text` to `path` (creating or truncating it); throws on failure.
void write_file(const std::string& path, const std::string& text);
// The whole contents of `path`; throws when it cannot be read.
std::string read_file(const std::string& path);

// Sets or clears the immutable attribute (what chattr +i / -i do), which
// stops even root from changing the file or folder; false when the file
// system does not support it.
bool set_immutable(const std::string& path, bool on);

}  // namespace testing_support
