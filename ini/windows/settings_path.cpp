// Where the settings file lives on Windows: beside the executable, as the
// private-profile functions would have it, unless the program's folder takes
// no new file (C:\Program Files\...: a 64-bit program is never redirected to
// the VirtualStore); then in the user's application data. Names may use "\"
// or "/".
#include "ini/settings_path.h"

#include "ini/windows/code_page.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <optional>
#include <windows.h>

namespace ini {
namespace {

// This program's own file name (GetModuleFileNameW), in the ANSI code page;
// nothing when it is longer than the buffer or not exact in that code page.
std::string module_file_name()
{
    std::wstring name(32768, L'\0');
    const DWORD n = GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
    if (n == 0 || n >= name.size())
        return {};
    return windows::ansi_from_wide(std::wstring_view(name.data(), n)).value_or(std::string());
}

// A drive's root ("C:\", "C:/") or a share ("\\server\..."): a name that does
// not depend on the current folder or drive.
bool is_absolute(std::string_view path)
{
    const auto separator = [](char c) { return c == '\\' || c == '/'; };
    if (path.size() >= 3 && path[1] == ':' && separator(path[2]))
        return true;
    return path.size() >= 2 && separator(path[0]) && separator(path[1]);
}

std::string folder_of(const std::string& path)
{
    const std::size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

// True when a new file can be made in `folder`. Only trying tells: the
// folder's access rights, a read-only medium or a share's permissions decide,
// and none of them shows in the folder's attributes. The probe is hidden and
// goes with its handle, also when the program is killed.
bool can_create_file_in(const std::string& folder)
{
    static std::atomic<unsigned> counter{0};
    const std::wstring base = windows::wide_from_ansi(folder) + L"\\trashlet-write-test-"
        + std::to_wstring(GetCurrentProcessId()) + L"-";
    for (int attempt = 0; attempt < 10; ++attempt) {
        const std::wstring probe = base + std::to_wstring(counter++);
        HANDLE handle = CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE,
                                    nullptr);
        if (handle != INVALID_HANDLE_VALUE) {
            CloseHandle(handle);
            return true;
        }
        if (GetLastError() != ERROR_FILE_EXISTS)
            return false;
    }
    return false;
}

// %APPDATA%, in the ANSI code page; empty when unset or not exact there.
std::string roaming_app_data()
{
    const wchar_t* value = _wgetenv(L"APPDATA");
    return value ? windows::ansi_from_wide(value).value_or(std::string()) : std::string();
}

}  // namespace

std::string ini_path_beside(std::string_view exe_path)
{
    const std::size_t slash = exe_path.find_last_of("\\/");
    const std::size_t name_start = slash == std::string_view::npos ? 0 : slash + 1;
    const std::size_t dot = exe_path.rfind('.');
    const std::size_t keep = dot == std::string_view::npos || dot < name_start ? exe_path.size() : dot;
    return std::string(exe_path.substr(0, keep)) + ".ini";
}

bool in_system_prefix(std::string_view)
{
    return false;
}

std::string settings_file_path(const SettingsPlace& place)
{
    std::string beside = ini_path_beside(place.exe_path);
    if (place.file_exists_beside || place.exe_dir_writable || !is_absolute(place.appdata))
        return beside;
    std::string path(place.appdata);
    if (path.back() != '\\' && path.back() != '/')
        path += '\\';
    return path + "Trashlet\\trashlet.ini";
}

std::string settings_file_path_for(std::string_view exe_path)
{
    std::string exe = module_file_name();
    if (exe.empty()) {
        exe = std::string(exe_path);
        std::replace(exe.begin(), exe.end(), '/', '\\');
    }
    const std::string beside = ini_path_beside(exe);
    const bool exists = GetFileAttributesW(windows::wide_from_ansi(beside).c_str()) != INVALID_FILE_ATTRIBUTES;
    const std::string appdata = roaming_app_data();
    return settings_file_path({.exe_path = exe,
                               .file_exists_beside = exists,
                               .exe_dir_writable = !exists && can_create_file_in(folder_of(exe)),
                               .appdata = appdata});
}

}  // namespace ini
