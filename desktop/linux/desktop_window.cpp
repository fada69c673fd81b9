/*
 * Marks, names, docks and locates X11 windows by talking to the X server over the toolkit's own
 * xcb connection, which stays the caller's. A call typically turns names into atoms in one batch,
 * waits for the replies it needs, then queues its changes and flushes, as change requests bring no
 * reply to wait for. Replies are malloc'ed by xcb and freed here; a missing reply counts as "not
 * there". With a null connection a call returns with nothing done. The one state kept between
 * calls is the pair of atoms cached for the event filter.
 */
#include "desktop/desktop_window.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace desktop {
namespace {

// The atoms of `names`, asked for together: one round trip to the server
// instead of one each. XCB_ATOM_NONE for an atom the server did not give.
template <std::size_t N>
std::array<xcb_atom_t, N> intern(xcb_connection_t* connection, const std::array<const char*, N>& names)
{
    // All requests go out in this first loop and the replies are collected in the second; joining
    // the loops would bring back one wait per name.
    std::array<xcb_intern_atom_cookie_t, N> cookies{};
    for (std::size_t i = 0; i < N; ++i)
        cookies[i] = xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(names[i])), names[i]);
    std::array<xcb_atom_t, N> atoms{};
    for (std::size_t i = 0; i < N; ++i) {
        // The null error pointer has xcb drop an error, leaving a null reply. The 0 passed with
        // the request asks the server to create unknown names, so a name no program has used yet
        // still gets an atom. Freeing a null reply is harmless.
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookies[i], nullptr);
        atoms[i] = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
        std::free(reply);
    }
    return atoms;
}

// `format` is the bits per item and `count` the number of items, not bytes: three atoms are format
// 32, count 3, 12 bytes. The old value is replaced whole, so a caller that wants to keep part of
// it must read it first.
void set_property(xcb_connection_t* connection, std::uint32_t window, xcb_atom_t property, xcb_atom_t type,
                  std::uint8_t format, std::uint32_t count, const void* data)
{
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, property, type, format, count, data);
}

// Every desktop, as _NET_WM_DESKTOP counts them.
constexpr std::uint32_t kAllDesktops = 0xFFFFFFFF;

// The window's root window; XCB_WINDOW_NONE when the window is gone.
xcb_window_t root_of(xcb_connection_t* connection, std::uint32_t window)
{
    // The geometry reply names the root of the window's own screen, which need not be the first
    // screen. This waits for the server.
    xcb_get_geometry_reply_t* geometry =
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr);
    if (!geometry)
        return XCB_WINDOW_NONE;
    const xcb_window_t root = geometry->root;
    std::free(geometry);
    return root;
}

// A client message about `window` to the window manager, as the
// window-manager hints have them sent: to the root window, for the clients
// that redirect its children's changes.
void send_to_window_manager(xcb_connection_t* connection, xcb_window_t root, std::uint32_t window,
                            xcb_atom_t type, const std::array<std::uint32_t, 5>& data)
{
    // Zeroed first because xcb sends the full 32 bytes of an event, including fields not set
    // below.
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = type;
    std::copy(data.begin(), data.end(), message.data.data32);
    // The mask chooses the receivers: clients that selected either event on the root, the window
    // manager among them. Without it the message would go to the root's creator instead.
    xcb_send_event(connection, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
}

// What the window-manager hints call the source of a request: an
// application (1), as opposed to a pager (2).
constexpr std::uint32_t kFromApplication = 1;
// The action word of a _NET_WM_STATE message: 0 removes, 1 adds, 2 toggles.
constexpr std::uint32_t kStateAdd = 1;

}  // namespace

// Works by writing the properties directly, in contrast to ask_for_every_workspace, which sends
// requests about a window already mapped.
void mark_as_tool_window(X11Connection display, std::uint32_t window)
{
    auto* connection = static_cast<xcb_connection_t*>(display);
    if (!connection || !window)
        return;
    const auto atoms = intern(connection, std::array{"_NET_WM_STATE", "_NET_WM_DESKTOP", "_NET_WM_STATE_SKIP_TASKBAR",
                                                      "_NET_WM_STATE_SKIP_PAGER", "_NET_WM_STATE_STICKY"});
    // All or nothing: when one atom is missing the window is left untouched, not half marked.
    if (std::find(atoms.begin(), atoms.end(), XCB_ATOM_NONE) != atoms.end())
        return;
    const xcb_atom_t state = atoms[0];
    const xcb_atom_t desktop = atoms[1];
    const xcb_atom_t wanted[] = {atoms[2], atoms[3], atoms[4]};

    // Keep whatever state the window already carries, add ours once.
    std::vector<xcb_atom_t> states;
    // The length counts 4-byte units, so this reads up to 64 atoms. The first 0 means that reading
    // does not delete the property.
    const auto cookie = xcb_get_property(connection, 0, window, state, XCB_ATOM_ATOM, 0, 64);
    if (xcb_get_property_reply_t* reply = xcb_get_property_reply(connection, cookie, nullptr)) {
        const auto* existing = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
        // The value length is in bytes: 8 bytes are 2 atoms. A window without the property gives
        // 0, and the list starts empty.
        const int count = xcb_get_property_value_length(reply) / static_cast<int>(sizeof(xcb_atom_t));
        states.assign(existing, existing + count);
        std::free(reply);
    }
    // A window that already carries STICKY ends with STICKY, SKIP_TASKBAR, SKIP_PAGER. The test
    // keeps the list from growing when the window is marked again before a later map.
    for (const xcb_atom_t atom : wanted)
        if (std::find(states.begin(), states.end(), atom) == states.end())
            states.push_back(atom);
    set_property(connection, window, state, XCB_ATOM_ATOM, 32, static_cast<std::uint32_t>(states.size()),
                 states.data());
    set_property(connection, window, desktop, XCB_ATOM_CARDINAL, 32, 1, &kAllDesktops);
    xcb_flush(connection);
}

void name_window(X11Connection display, std::uint32_t window, std::string_view title,
                 std::string_view instance, std::string_view class_name)
{
    auto* connection = static_cast<xcb_connection_t*>(display);
    if (!connection || !window)
        return;
    const auto [netName, utf8] = intern(connection, std::array{"_NET_WM_NAME", "UTF8_STRING"});
    const auto length = [](std::string_view text) { return static_cast<std::uint32_t>(text.size()); };
    // The size is passed along with the data because a string_view need not end in a NUL. WM_NAME
    // uses predefined atoms, so it is set even when the two atoms asked for above are missing.
    set_property(connection, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, length(title), title.data());
    if (netName != XCB_ATOM_NONE && utf8 != XCB_ATOM_NONE)
        set_property(connection, window, netName, utf8, 8, length(title), title.data());
    // Two strings, each ended by a NUL.
    std::string wmClass;
    // Instance "a" and class "B" give the four bytes a, NUL, B, NUL. The string's own size counts
    // both NULs, where strlen would stop at the first. Instance comes first, as WM_CLASS requires.
    wmClass.append(instance).push_back('\0');
    wmClass.append(class_name).push_back('\0');
    set_property(connection, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8, length(wmClass), wmClass.data());
    xcb_flush(connection);
}

void ask_for_every_workspace(X11Connection display, std::uint32_t window)
{
    auto* connection = static_cast<xcb_connection_t*>(display);
    if (!connection || !window)
        return;
    const auto [desktop, state, sticky] =
        intern(connection, std::array{"_NET_WM_DESKTOP", "_NET_WM_STATE", "_NET_WM_STATE_STICKY"});
    const xcb_window_t root = root_of(connection, window);
    // The desktop request is the essential one; missing state atoms merely skip the second
    // message.
    if (desktop == XCB_ATOM_NONE || root == XCB_WINDOW_NONE)
        return;
    // Here the source of the request is the second word, after the desktop number.
    send_to_window_manager(connection, root, window, desktop, {kAllDesktops, kFromApplication, 0, 0, 0});
    // Here the words are the action, up to two states to change (0: no second one) and then the
    // source, which therefore sits in the fourth place.
    if (state != XCB_ATOM_NONE && sticky != XCB_ATOM_NONE)
        send_to_window_manager(connection, root, window, state, {kStateAdd, sticky, 0, kFromApplication, 0});
    xcb_flush(connection);
}

std::string window_manager_name(X11Connection display)
{
    auto* connection = static_cast<xcb_connection_t*>(display);
    if (!connection)
        return {};
    const auto [check, netName, utf8] =
        intern(connection, std::array{"_NET_SUPPORTING_WM_CHECK", "_NET_WM_NAME", "UTF8_STRING"});
    if (check == XCB_ATOM_NONE || netName == XCB_ATOM_NONE)
        return {};
    // The root of the first screen, taken from the setup data received at connection time, so
    // without asking the server.
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    xcb_window_t checkWindow = XCB_WINDOW_NONE;
    if (xcb_get_property_reply_t* reply = xcb_get_property_reply(
            connection, xcb_get_property(connection, 0, root, check, XCB_ATOM_WINDOW, 0, 1), nullptr)) {
        // A missing property has length 0 and fails this test, so the value is read when a whole
        // window id is there.
        if (xcb_get_property_value_length(reply) == sizeof(xcb_window_t))
            checkWindow = *static_cast<const xcb_window_t*>(xcb_get_property_value(reply));
        std::free(reply);
    }
    if (checkWindow == XCB_WINDOW_NONE)
        return {};
    std::string name;
    // Up to 64 units of 4 bytes, so a name is cut at 256 bytes. `utf8` needs no check:
    // XCB_ATOM_NONE is 0, which as a type means any. If the check window is gone there is no
    // reply, and the name stays empty.
    if (xcb_get_property_reply_t* reply = xcb_get_property_reply(
            connection, xcb_get_property(connection, 0, checkWindow, netName, utf8, 0, 64), nullptr)) {
        name.assign(static_cast<const char*>(xcb_get_property_value(reply)),
                    static_cast<std::size_t>(xcb_get_property_value_length(reply)));
        std::free(reply);
    }
    return name;
}

namespace {

// A selection without an owner and a failed request both give XCB_WINDOW_NONE. The answer holds
// for the moment of asking; the tray may end right after.
xcb_window_t tray_owner(xcb_connection_t* connection, xcb_atom_t selection)
{
    xcb_window_t tray = XCB_WINDOW_NONE;
    if (xcb_get_selection_owner_reply_t* owner =
            xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, selection), nullptr)) {
        tray = owner->owner;
        std::free(owner);
    }
    return tray;
}

}  // namespace

std::uint32_t legacy_tray_owner(X11Connection display)
{
    auto* connection = static_cast<xcb_connection_t*>(display);
    if (!connection)
        return XCB_WINDOW_NONE;
    const auto [selection] = intern(connection, std::array{"_NET_SYSTEM_TRAY_S0"});
    return selection == XCB_ATOM_NONE ? xcb_window_t{XCB_WINDOW_NONE} : tray_owner(connection, selection);
}

void watch_tray_managers(X11Connection display)
{
    auto* connection = static_cast<xcb_connection_t*>(display);
    if (!connection)
        return;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    // The server keeps one event mask per client and window, and setting it replaces the old one.
    // The mask this client has now is therefore read and joined in: 0x400000 (property changes)
    // with 0x20000 (structure) becomes 0x420000. Without that, the toolkit would stop receiving
    // its own root events.
    std::uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    if (xcb_get_window_attributes_reply_t* attributes =
            xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, root), nullptr)) {
        mask |= attributes->your_event_mask;
        std::free(attributes);
    }
    xcb_change_window_attributes(connection, root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(connection);
}

bool is_new_tray_manager(X11Connection display, const void* event)
{
    auto* connection = static_cast<xcb_connection_t*>(display);
    const auto* generic = static_cast<const xcb_generic_event_t*>(event);
    // The top bit marks an event sent by another client, as MANAGER messages are: 0xA1 & 0x7f
    // gives 0x21, a client message.
    if (!connection || !generic || (generic->response_type & 0x7f) != XCB_CLIENT_MESSAGE)
        return false;
    const auto* message = static_cast<const xcb_client_message_event_t*>(event);
    // The data is a union; its 32-bit view below has meaning for format 32.
    if (message->format != 32)
        return false;
    // Asked once per connection: every client message passes here.
    static xcb_connection_t* askedOn = nullptr;
    // Kept without a lock, so calls must come from one thread at a time. The first call on a
    // connection waits for the server; later ones compare numbers.
    static std::array<xcb_atom_t, 2> atoms{};
    if (askedOn != connection) {
        atoms = intern(connection, std::array{"MANAGER", "_NET_SYSTEM_TRAY_S0"});
        askedOn = connection;
    }
    const auto [manager, selection] = atoms;
    // The words of a MANAGER message are a timestamp, the selection taken and its new owner.
    // Comparing the second one leaves out managers of other selections.
    return manager != XCB_ATOM_NONE && message->type == manager && message->data.data32[1] == selection;
}

void set_window_picture(X11Connection display, std::uint32_t window, int width, int height,
                        const std::uint32_t* pixels)
{
    auto* connection = static_cast<xcb_connection_t*>(display);
    if (!connection || !window || width <= 0 || height <= 0 || !pixels)
        return;
    xcb_get_geometry_reply_t* geometry =
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr);
    if (!geometry)
        return;
    // The pixmap must have the window's own depth, or the server refuses it as a background.
    const std::uint8_t depth = geometry->depth;
    std::free(geometry);
    const xcb_pixmap_t pixmap = xcb_generate_id(connection);
    xcb_create_pixmap(connection, depth, pixmap, window, static_cast<std::uint16_t>(width),
                      static_cast<std::uint16_t>(height));
    const xcb_gcontext_t gc = xcb_generate_id(connection);
    xcb_create_gc(connection, gc, pixmap, 0, nullptr);
    // The size is given in bytes at 4 per pixel: a 24 × 24 picture is 2304. The pixels are copied
    // into the request, so the caller's buffer is free again afterwards.
    xcb_put_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap, gc, static_cast<std::uint16_t>(width),
                  static_cast<std::uint16_t>(height), 0, 0, 0, depth,
                  static_cast<std::uint32_t>(width) * static_cast<std::uint32_t>(height) * 4,
                  reinterpret_cast<const std::uint8_t*>(pixels));
    xcb_free_gc(connection, gc);
    // The server tiles a background from the top left corner, so a window larger than the picture
    // shows it repeated.
    xcb_change_window_attributes(connection, window, XCB_CW_BACK_PIXMAP, &pixmap);
    // The window keeps the picture; the pixmap's name is no longer needed.
    xcb_free_pixmap(connection, pixmap);
    // A new background does not repaint what is on screen; clearing does. Width and height 0 reach
    // to the window's edges, and the first 0 asks for no expose events.
    xcb_clear_area(connection, 0, window, 0, 0, 0, 0);
    xcb_flush(connection);
}

bool tray_takes_translucent_icons(X11Connection display)
{
    auto* connection = static_cast<xcb_connection_t*>(display);
    if (!connection)
        return false;
    const auto [selection, visualAtom] = intern(connection, std::array{"_NET_SYSTEM_TRAY_S0", "_NET_SYSTEM_TRAY_VISUAL"});
    const xcb_window_t tray = selection == XCB_ATOM_NONE ? xcb_window_t{XCB_WINDOW_NONE} : tray_owner(connection, selection);
    if (tray == XCB_WINDOW_NONE || visualAtom == XCB_ATOM_NONE)
        return false;
    // 0 stands for "no visual named": the property is missing or not one id long, and the answer
    // is then false.
    xcb_visualid_t visual = 0;
    if (xcb_get_property_reply_t* reply = xcb_get_property_reply(
            connection, xcb_get_property(connection, 0, tray, visualAtom, XCB_ATOM_VISUALID, 0, 1), nullptr)) {
        if (xcb_get_property_value_length(reply) == sizeof(xcb_visualid_t))
            visual = *static_cast<const xcb_visualid_t*>(xcb_get_property_value(reply));
        std::free(reply);
    }
    if (visual == 0)
        return false;
    // The property gives an id without its depth, so the id is looked up under the depth that
    // lists it, on every screen. All of this is setup data already held by the client.
    for (auto screen = xcb_setup_roots_iterator(xcb_get_setup(connection)); screen.rem; xcb_screen_next(&screen))
        for (auto depth = xcb_screen_allowed_depths_iterator(screen.data); depth.rem; xcb_depth_next(&depth))
            for (auto type = xcb_depth_visuals_iterator(depth.data); type.rem; xcb_visualtype_next(&type))
                if (type.data->visual_id == visual)
                    return depth.data->depth == 32;
    return false;
}

// True means the request was sent, not that the tray has docked the window: the protocol's answer
// is not waited for.
bool request_tray_dock(X11Connection display, std::uint32_t window)
{
    auto* connection = static_cast<xcb_connection_t*>(display);
    if (!connection || !window)
        return false;
    const auto [selection, opcode, xembedInfo] =
        intern(connection, std::array{"_NET_SYSTEM_TRAY_S0", "_NET_SYSTEM_TRAY_OPCODE", "_XEMBED_INFO"});
    if (selection == XCB_ATOM_NONE || opcode == XCB_ATOM_NONE || xembedInfo == XCB_ATOM_NONE)
        return false;
    const xcb_window_t tray = tray_owner(connection, selection);
    if (tray == XCB_WINDOW_NONE)
        return false;
    // XEmbed version 0, flags XEMBED_MAPPED: the tray maps the window.
    const std::uint32_t info[] = {0, 1};
    // Set before the dock request is sent, so the tray finds it when it looks at the window. The
    // property's type is its own atom.
    set_property(connection, window, xembedInfo, xembedInfo, 32, 2, info);
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    // The message names the tray as its window; the window to dock travels in the third data word.
    message.window = tray;
    message.type = opcode;
    constexpr std::uint32_t kRequestDock = 0;
    const std::uint32_t data[] = {XCB_CURRENT_TIME, kRequestDock, window, 0, 0};
    std::copy(std::begin(data), std::end(data), message.data.data32);
    // With an empty event mask the message goes to the client that created the tray window,
    // whatever events it selected.
    xcb_send_event(connection, 0, tray, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
    xcb_flush(connection);
    return true;
}

std::optional<ScreenPoint> window_position(X11Connection display, std::uint32_t window)
{
    auto* connection = static_cast<xcb_connection_t*>(display);
    if (!connection || !window)
        return std::nullopt;
    // Until the window manager has mapped it, a window (a new one, or one
    // shown again) is not yet where it will be: openbox has it at 0,0 in a
    // frame that has not moved yet.
    xcb_get_window_attributes_reply_t* attributes =
        xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, window), nullptr);
    // Viewable means that the window and all its ancestors are mapped; a mapped window in an
    // unmapped frame does not count. A window that is gone has no reply and gives false.
    const bool viewable = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    std::free(attributes);
    if (!viewable)
        return std::nullopt;
    const xcb_window_t root = root_of(connection, window);
    if (root == XCB_WINDOW_NONE)
        return std::nullopt;
    // The window's own x and y are relative to its parent, often the window manager's frame.
    // Translating its corner 0,0 adds up the way to the root: a borderless window at 4,24 in a
    // borderless frame at 100,50 gives 104,74.
    xcb_translate_coordinates_reply_t* origin =
        xcb_translate_coordinates_reply(connection, xcb_translate_coordinates(connection, window, root, 0, 0), nullptr);
    // Each query is a separate round trip, and the window can go between two of them, so this
    // reply is checked as well.
    if (!origin)
        return std::nullopt;
    const ScreenPoint point{origin->dst_x, origin->dst_y};
    std::free(origin);
    return point;
}

}  // namespace desktop
