#include "app/DisplayServer.h"

// Windows has one display server, always there.
std::optional<int> PrepareDisplayServer(int, const char* const*, std::FILE*)
{
    return std::nullopt;
}
