/*
 * Talks to the X server over the xcb connection held by Qt's xcb platform, so every public
 * function first fetches that connection and returns false, nothing or an empty list when there is
 * none. Private helpers intern atoms and read 32-bit properties, each a blocking round trip whose
 * reply a Reply frees. Whether an EWMH manager runs decides the route: with one, windows come from
 * its client list and are raised through a _NET_ACTIVE_WINDOW request; without one, the root's
 * children are listed and a window is mapped and restacked directly. raiseWindowOfProcess chains
 * listing, the _NET_WM_PID lookup and restoring.
 */
#include "x11_windows.h"

#include <QGuiApplication>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace vantor::qtui::x11 {

namespace {

xcb_connection_t* connection()
{
    // nativeInterface gives null unless Qt runs on its xcb platform, and qGuiApp is null before
    // the application object exists.
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

// xcb hands back replies allocated with malloc, which the caller must free; the deleter does that
// on every return path.
template <typename T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

xcb_atom_t atom(xcb_connection_t* c, const char* name)
{
    // only_if_exists is 0, so the server creates the atom if it is new; a failed request gives a
    // null reply and so XCB_ATOM_NONE.
    Reply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr),
        &std::free);
    return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

// Up to `count` 32-bit items of a property of the given type.
std::vector<std::uint32_t> cardinals(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property, xcb_atom_t type,
                                     std::uint32_t count)
{
    // The length is in 32-bit units, so count 65536 asks for up to 256 KiB; a property of another
    // type comes back with format 0 and gives an empty list.
    Reply<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, property, type, 0, count), nullptr), &std::free);
    if (!reply || reply->format != 32)
        return {};
    // The length is in bytes: a property of three windows gives 12 bytes and three items.
    const auto bytes = static_cast<std::size_t>(xcb_get_property_value_length(reply.get()));
    std::vector<std::uint32_t> values(bytes / 4);
    if (!values.empty())
        std::memcpy(values.data(), xcb_get_property_value(reply.get()), values.size() * 4);
    return values;
}

std::optional<std::uint32_t> cardinal(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property, xcb_atom_t type)
{
    const auto values = cardinals(c, window, property, type, 1);
    return values.empty() ? std::nullopt : std::optional<std::uint32_t>(values.front());
}

xcb_window_t rootOf(xcb_connection_t* c)
{
    // Only the first screen's root is used.
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    return screen ? screen->root : static_cast<xcb_window_t>(XCB_WINDOW_NONE);
}

// An EWMH window manager runs: the root names a check window that names itself.
bool ewmhManager(xcb_connection_t* c, xcb_window_t root)
{
    const xcb_atom_t check = atom(c, "_NET_SUPPORTING_WM_CHECK");
    const auto child = cardinal(c, root, check, XCB_ATOM_WINDOW);
    // A manager that exited may leave the root's property naming a window that is gone or no
    // longer names itself; the second read then fails or differs and the answer is false.
    return child && *child != 0 && cardinal(c, *child, check, XCB_ATOM_WINDOW) == child;
}

} // namespace

bool connected()
{
    return connection() != nullptr;
}

bool windowExists(WindowId window)
{
    xcb_connection_t* c = connection();
    // Window 0 is refused without a round trip.
    if (!c || window == 0)
        return false;
    Reply<xcb_get_window_attributes_reply_t> reply(
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr), &std::free);
    // The server answers an unknown window with an error, which leaves the reply null.
    return reply != nullptr;
}

std::optional<pid_t> windowProcess(WindowId window)
{
    xcb_connection_t* c = connection();
    if (!c || window == 0)
        return std::nullopt;
    const auto pid = cardinal(c, window, atom(c, "_NET_WM_PID"), XCB_ATOM_CARDINAL);
    // Zero and values above 0x7FFFFFFF cannot be a positive pid_t, so they count as no process.
    if (!pid || *pid == 0 || *pid > 0x7FFFFFFF)
        return std::nullopt;
    return static_cast<pid_t>(*pid);
}

std::vector<WindowId> topLevelWindows()
{
    xcb_connection_t* c = connection();
    if (!c)
        return {};
    const xcb_window_t root = rootOf(c);
    if (ewmhManager(c, root))
        return cardinals(c, root, atom(c, "_NET_CLIENT_LIST_STACKING"), XCB_ATOM_WINDOW, 65536);
    Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr), &std::free);
    if (!tree)
        return {};
    // Without a manager, pop-ups (menus, tips) sit among the children too: they are skipped.
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    std::vector<WindowId> windows;
    // One attribute round trip per child; a child destroyed meanwhile has no reply and is dropped.
    for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
        Reply<xcb_get_window_attributes_reply_t> attributes(
            xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, children[i]), nullptr), &std::free);
        if (attributes && !attributes->override_redirect)
            windows.push_back(children[i]);
    }
    return windows;
}

void restoreAndRaise(WindowId window, WindowId requester)
{
    xcb_connection_t* c = connection();
    // Checking first keeps the request from going to a window that no longer exists.
    if (!c || !windowExists(window))
        return;
    const xcb_window_t root = rootOf(c);
    if (ewmhManager(c, root)) {
        // The window manager restores a minimised window when it activates it.
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = window;
        event.type = atom(c, "_NET_ACTIVE_WINDOW");
        event.data.data32[0] = 2; // from a pager: the request comes from the user's choice
        event.data.data32[1] = XCB_CURRENT_TIME;
        // The requester's window is the one the manager may compare against its active window when
        // judging the request.
        event.data.data32[2] = requester;
        xcb_send_event(c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&event));
    } else {
        // Mapping undoes a withdrawal; the stack mode then puts the window above its siblings.
        xcb_map_window(c, window);
        const std::uint32_t above = XCB_STACK_MODE_ABOVE;
        xcb_configure_window(c, window, XCB_CONFIG_WINDOW_STACK_MODE, &above);
    }
    // Requests wait in xcb's buffer until flushed; without this the raise would wait for Qt's next
    // read.
    xcb_flush(c);
}

bool raiseWindowOfProcess(pid_t pid, WindowId requester)
{
    if (pid <= 0)
        return false;
    for (const WindowId window : topLevelWindows())
        if (windowProcess(window) == pid) {
            restoreAndRaise(window, requester);
            return true;
        }
    return false;
}

void setTransientFor(WindowId window, WindowId owner)
{
    xcb_connection_t* c = connection();
    if (!c || window == 0)
        return;
    // Replaces the property with one 32-bit window id.
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 32, 1, &owner);
    xcb_flush(c);
}

bool windowManagerRunning()
{
    xcb_connection_t* c = connection();
    // Without a connection the check is skipped and the answer is false.
    return c && ewmhManager(c, rootOf(c));
}

std::optional<WindowId> activeWindow()
{
    xcb_connection_t* c = connection();
    if (!c)
        return std::nullopt;
    const xcb_window_t root = rootOf(c);
    // A manager that ended leaves its last value on the root: only a running one is believed.
    if (!ewmhManager(c, root))
        return std::nullopt;
    const auto window = cardinal(c, root, atom(c, "_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW);
    // XCB_WINDOW_NONE on the root means no window is active.
    if (!window || *window == XCB_WINDOW_NONE)
        return std::nullopt;
    return *window;
}

bool isFrameExtentsChange(const char* eventType, const void* message, WindowId window)
{
    // Other platforms give another event type string, so nothing there is read as an xcb event.
    if (!eventType || std::strcmp(eventType, "xcb_generic_event_t") != 0 || !message || window == 0)
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The top bit marks events sent with SendEvent; masking it lets those count as well.
    if ((event->response_type & ~0x80) != XCB_PROPERTY_NOTIFY)
        return false;
    const auto* change = static_cast<const xcb_property_notify_event_t*>(message);
    if (change->window != window)
        return false;
    // Every property change of the window comes this way: the name is looked up once.
    xcb_connection_t* c = connection();
    if (!c)
        return false;
    // The atom is cached per connection and interned again only when Qt's connection changes; a
    // failed lookup stays NONE and gives false for that connection.
    static xcb_connection_t* internedOn = nullptr;
    static xcb_atom_t frameExtents = XCB_ATOM_NONE;
    if (internedOn != c) {
        frameExtents = atom(c, "_NET_FRAME_EXTENTS");
        internedOn = c;
    }
    return frameExtents != XCB_ATOM_NONE && change->atom == frameExtents;
}

void flush()
{
    if (xcb_connection_t* c = connection())
        xcb_flush(c);
}

} // namespace vantor::qtui::x11
