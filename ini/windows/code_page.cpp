/*
 * Converts text between the ANSI code page and UTF-16, calling Windows twice each way: first to
 * measure, then to fill.
 */
#include "ini/windows/code_page.h"

#include <windows.h>

namespace ini::windows {

std::wstring wide_from_ansi(std::string_view text)
{
    if (text.empty())
        return {};
    const int size = static_cast<int>(text.size());
    const int n = MultiByteToWideChar(CP_ACP, 0, text.data(), size, nullptr, 0);
    std::wstring result(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text.data(), size, result.data(), n);
    return result;
}

std::optional<std::string> ansi_from_wide(std::wstring_view text)
{
    // The conversion call rejects a length of zero, so empty text is answered here.
    if (text.empty())
        return std::string();
    const int size = static_cast<int>(text.size());
    BOOL lossy = FALSE;
    // Without this flag a look-alike could replace a character and leave `lossy` unset.
    const int n = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text.data(), size, nullptr, 0, nullptr, &lossy);
    if (n <= 0 || lossy)
        return std::nullopt;
    std::string result(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text.data(), size, result.data(), n, nullptr, &lossy);
    return result;
}

}  // namespace ini::windows
