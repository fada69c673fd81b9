/*
 * Tests a display by opening an xcb connection to it and closing it again.
 */
#include "desktop/linux/display_server.h"

#include <xcb/xcb.h>

#include <string>

namespace desktop {

bool x_display_answers(std::string_view display)
{
    const std::string name(display);
    xcb_connection_t* connection = xcb_connect(name.c_str(), nullptr);
    const bool answers = xcb_connection_has_error(connection) == 0;
    // A failed connection object must be released too.
    xcb_disconnect(connection);
    return answers;
}

}  // namespace desktop
