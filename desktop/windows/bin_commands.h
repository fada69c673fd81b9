#pragma once

#include <string_view>

// How the Windows backend opens the recycle bin: a registry probe tells
// whether the bin is registered inside My Computer, and Explorer is started
// with the shell folder path that matches. Not used on Linux.
namespace desktop::windows_bin {

// Under HKEY_LOCAL_MACHINE, opened for full access (created when missing).
inline constexpr std::string_view kNameSpaceKey =
    "\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\MyComputer\\NameSpace\\";
// Its default value (the value with the empty name) is read.
inline constexpr std::string_view kRecycleBinSubkey = "{645FF040-5081-101B-9F08-00AA002F954E}";
// What the probe yields when the key or the value cannot be read.
inline constexpr std::string_view kProbeFallback = "none";

inline constexpr std::string_view kOpenInsideMyComputer =
    "explorer ,::{20D04FE0-3AEA-1069-A2D8-08002B30309D}\\::{645FF040-5081-101B-9F08-00AA002F954E}";
inline constexpr std::string_view kOpenOnDesktop = "explorer ,::{645FF040-5081-101B-9F08-00AA002F954E}";

// Any value but exactly "none" (an empty one included) means "registered
// under My Computer".
constexpr std::string_view open_bin_command(std::string_view probed_value)
{
    return probed_value != kProbeFallback ? kOpenInsideMyComputer : kOpenOnDesktop;
}

}  // namespace desktop::windows_bin
