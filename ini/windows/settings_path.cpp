// Where the settings file lives on Windows: always beside the executable, as
// the private-profile functions would have it; names may use "\\" or "/".
#include "ini/settings_path.h"

#include <algorithm>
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
    BOOL lossy = FALSE;
    const int bytes = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, name.data(), static_cast<int>(n), nullptr, 0,
                                          nullptr, &lossy);
    if (bytes <= 0 || lossy)
        return {};
    std::string result(static_cast<std::size_t>(bytes), '\0');
    WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, name.data(), static_cast<int>(n), result.data(), bytes,
                        nullptr, &lossy);
    return result;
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

// Windows keeps the file beside the program, wherever it is installed.
bool in_system_prefix(std::string_view)
{
    return false;
}

std::string settings_file_path(const SettingsPlace& place)
{
    return ini_path_beside(place.exe_path);
}

std::string settings_file_path_for(std::string_view exe_path)
{
    std::string exe = module_file_name();
    if (exe.empty()) {
        exe = std::string(exe_path);
        std::replace(exe.begin(), exe.end(), '/', '\\');
    }
    return ini_path_beside(exe);
}

}  // namespace ini
