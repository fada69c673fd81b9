/*
 * Marks an X11 window so that taskbar and pager leave it out, by adding two atoms to its
 * _NET_WM_STATE property. The atoms are looked up by name, the present list is read, and the list
 * with the missing ones added is written back. If an atom cannot be had, the window is left as it
 * was.
 */
#include "shell/linux/desktop_window.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace shell {
namespace {

xcb_atom_t intern(xcb_connection_t* connection, const char* name)
{
    // The 0 lets the server create an atom that does not exist yet, so XCB_ATOM_NONE means that
    // the request failed.
    const auto cookie = xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    if (!reply)
        return XCB_ATOM_NONE;
    const xcb_atom_t atom = reply->atom;
    std::free(reply);
    return atom;
}

}  // namespace

void mark_as_tool_window(xcb_connection_t* connection, std::uint32_t window)
{
    if (!connection || !window)
        return;
    const xcb_atom_t state = intern(connection, "_NET_WM_STATE");
    const xcb_atom_t skipTaskbar = intern(connection, "_NET_WM_STATE_SKIP_TASKBAR");
    const xcb_atom_t skipPager = intern(connection, "_NET_WM_STATE_SKIP_PAGER");
    if (state == XCB_ATOM_NONE || skipTaskbar == XCB_ATOM_NONE || skipPager == XCB_ATOM_NONE)
        return;

    // Keep whatever state the window already carries, add ours once.
    std::vector<xcb_atom_t> atoms;
    const auto cookie = xcb_get_property(connection, 0, window, state, XCB_ATOM_ATOM, 0, 64);
    if (xcb_get_property_reply_t* reply = xcb_get_property_reply(connection, cookie, nullptr)) {
        const auto* existing = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
        // The length is in bytes: 12 bytes are three atoms. A window without the property gives 0,
        // and the list starts empty.
        const int count = xcb_get_property_value_length(reply) / static_cast<int>(sizeof(xcb_atom_t));
        atoms.assign(existing, existing + count);
        std::free(reply);
    }
    for (xcb_atom_t wanted : {skipTaskbar, skipPager}) {
        bool present = false;
        for (xcb_atom_t atom : atoms)
            present = present || atom == wanted;
        if (!present)
            atoms.push_back(wanted);
    }
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, state, XCB_ATOM_ATOM, 32,
                        static_cast<std::uint32_t>(atoms.size()), atoms.data());
    // Requests wait in a buffer; the flush sends this one before the caller goes on to map the
    // window.
    xcb_flush(connection);
}

}  // namespace shell
