/*
 * Opens the recycle bin by reading one registry value, choosing one of two Explorer commands from
 * it and running that command. The probe hands back a value or an error: an error ends the open
 * before any command runs, while a key or value that cannot be read becomes the fallback value, so
 * Explorer is still started.
 */
#include "desktop/windows/open_bin.h"

#include "desktop/windows/bin_commands.h"

#include <windows.h>
#include <shlobj.h>

#include <string_view>

namespace desktop::windows {

namespace {

// Closes a registry key when it goes out of scope.
class OpenKey final {
public:
    OpenKey() = default;
    ~OpenKey()
    {
        if (key_)
            RegCloseKey(key_);
    }
    // A copy would hold the same handle and close it a second time.
    OpenKey(const OpenKey&) = delete;
    OpenKey& operator=(const OpenKey&) = delete;
    HKEY* out() { return &key_; }
    HKEY get() const { return key_; }

private:
    HKEY key_ = nullptr;
};

// The key path without the backslashes around it, as the registry takes it.
std::string relative_key(std::string_view path)
{
    // The empty() tests come first because front() and back() need a character: a path of
    // backslashes alone ends as an empty string.
    while (!path.empty() && path.front() == '\\')
        path.remove_prefix(1);
    while (!path.empty() && path.back() == '\\')
        path.remove_suffix(1);
    return std::string(path);
}

}  // namespace

BinRegistration probe_bin_registration(void* root)
{
    const HKEY base = root ? static_cast<HKEY>(root) : HKEY_LOCAL_MACHINE;
    const BinRegistration none{std::string(windows_bin::kProbeFallback), {}};
    OpenKey name_space;
    if (RegCreateKeyExA(base, relative_key(windows_bin::kNameSpaceKey).c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                        KEY_ALL_ACCESS, nullptr, name_space.out(), nullptr) != ERROR_SUCCESS)
        return none;
    OpenKey bin;
    if (RegOpenKeyExA(name_space.get(), std::string(windows_bin::kRecycleBinSubkey).c_str(), 0, KEY_ALL_ACCESS,
                      bin.out()) != ERROR_SUCCESS)
        return none;
    DWORD type = 0;
    DWORD size = 0;
    // With no buffer given, this call reports just the type and the size in bytes, which the
    // second call needs for its buffer.
    if (RegQueryValueExA(bin.get(), "", nullptr, &type, nullptr, &size) != ERROR_SUCCESS)
        return none;
    if (type != REG_SZ && type != REG_EXPAND_SZ)
        return {{}, "Invalid data type for ''"};
    std::string value(size, '\0');
    if (RegQueryValueExA(bin.get(), "", nullptr, &type, reinterpret_cast<BYTE*>(value.data()), &size) != ERROR_SUCCESS)
        return none;
    // The size counts a stored NUL: "abc" saved with its NUL gives 4 bytes, and the cut below
    // leaves 3.
    value.resize(size);
    // Stored strings usually carry their NUL, but need not.
    if (const auto end = value.find('\0'); end != std::string::npos)
        value.resize(end);
    return {value, {}};
}

std::string open_recycle_bin()
{
    const BinRegistration registration = probe_bin_registration();
    if (!registration.error.empty())
        return registration.error;
    const std::string command(windows_bin::open_bin_command(registration.value));
    WinExec(command.c_str(), SW_SHOW);
    return {};
}

void clear_recent_documents()
{
    SHAddToRecentDocs(SHARD_PATHA, nullptr);
}

}  // namespace desktop::windows
