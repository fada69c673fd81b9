#pragma once

#include <string>

namespace testing_support {

// A field as /proc/self/mountinfo writes it: space, tab, newline and
// backslash as octal escapes. Header-only, so the fuzz targets can use it.
inline std::string escape_mountinfo_field(const std::string& field)
{
    std::string out;
    for (char c : field) {
        if (c == ' ')
            out += "\\040";
        else if (c == '\t')
            out += "\\011";
        else if (c == '\n')
            out += "\\012";
        else if (c == '\\')
            out += "\\134";
        else
            out += c;
    }
    return out;
}

}  // namespace testing_support
