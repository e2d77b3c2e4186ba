#include "x11_windows.h"

#include <QGuiApplication>
#include <QWidget>

#include <xcb/xcb.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>

namespace wexo {

namespace {

xcb_connection_t* connection()
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

template <typename T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

xcb_atom_t atom(xcb_connection_t* c, const char* name)
{
    Reply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr),
        &std::free);
    return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

std::optional<std::uint32_t> cardinalProperty(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property,
                                              xcb_atom_t type)
{
    Reply<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, property, type, 0, 1), nullptr), &std::free);
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) < 4)
        return std::nullopt;
    std::uint32_t value = 0;
    std::memcpy(&value, xcb_get_property_value(reply.get()), 4);
    return value;
}

xcb_window_t rootOf(xcb_connection_t* c)
{
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    return screen ? screen->root : static_cast<xcb_window_t>(XCB_WINDOW_NONE);
}

// An EWMH window manager runs: the root names a check window that names itself.
bool ewmhManager(xcb_connection_t* c, xcb_window_t root)
{
    const xcb_atom_t check = atom(c, "_NET_SUPPORTING_WM_CHECK");
    const auto child = cardinalProperty(c, root, check, XCB_ATOM_WINDOW);
    return child && *child != 0 && cardinalProperty(c, *child, check, XCB_ATOM_WINDOW) == child;
}

} // namespace

bool X11WindowOps::windowExists(std::int32_t hwnd)
{
    xcb_connection_t* c = connection();
    if (!c || hwnd <= 0)
        return false;
    Reply<xcb_get_window_attributes_reply_t> reply(
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, static_cast<xcb_window_t>(hwnd)), nullptr),
        &std::free);
    return reply != nullptr;
}

bool X11WindowOps::programRunning(std::int32_t hwnd)
{
    xcb_connection_t* c = connection();
    if (!c || !windowExists(hwnd))
        return false;
    const auto pid = cardinalProperty(c, static_cast<xcb_window_t>(hwnd), atom(c, "_NET_WM_PID"), XCB_ATOM_CARDINAL);
    if (!pid || *pid == 0 || *pid > 0x7FFFFFFF)
        return false;
    return ::kill(static_cast<pid_t>(*pid), 0) == 0 || errno == EPERM;
}

void X11WindowOps::restoreAndRaise(std::int32_t hwnd)
{
    xcb_connection_t* c = connection();
    if (!c || !windowExists(hwnd))
        return;
    const auto window = static_cast<xcb_window_t>(hwnd);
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
        event.data.data32[2] = static_cast<std::uint32_t>(ownWindow());
        xcb_send_event(c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&event));
    } else {
        xcb_map_window(c, window);
        const std::uint32_t above = XCB_STACK_MODE_ABOVE;
        xcb_configure_window(c, window, XCB_CONFIG_WINDOW_STACK_MODE, &above);
    }
    xcb_flush(c);
}

void X11WindowOps::raiseOwnWindow()
{
    // A bar with too few buttons stays hidden (the original moved it off the screen).
    if (!m_own.isVisible())
        return;
    if (m_own.isMinimized())
        m_own.showNormal();
    m_own.raise();
    m_own.activateWindow();
}

std::int32_t X11WindowOps::ownWindow()
{
    return static_cast<std::int32_t>(m_own.winId());
}

bool windowManagerRunning()
{
    xcb_connection_t* c = connection();
    return c && ewmhManager(c, rootOf(c));
}

} // namespace wexo
