#pragma once

#include <optional>
#include <string>
#include <string_view>

// File names between the INI layer, which takes them in the ANSI code page as
// the program's other file names are there, and Windows' wide-character calls.
namespace ini::windows {

std::wstring wide_from_ansi(std::string_view text);

// Nothing when `text` has a character the ANSI code page cannot hold exactly
// (a name made of such a string would name another file).
std::optional<std::string> ansi_from_wide(std::wstring_view text);

}  // namespace ini::windows
