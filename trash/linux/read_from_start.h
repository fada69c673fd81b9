#pragma once

#include <string>

namespace trash {

// Reads everything from the start of an open file (also /proc files, which
// have no size) into `text`; false on a read error.
bool read_from_start(int fd, std::string& text);

}  // namespace trash
