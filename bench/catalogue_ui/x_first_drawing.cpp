// x_first_drawing [--min WxH] [--timeout S] -- COMMAND [ARG...]
// Starts COMMAND on the X display in DISPLAY and prints the milliseconds from its start until the
// first drawing into a top-level window of at least W x H pixels (640x480 unless given) that is
// viewable and lies within the screen: the moment a user first sees the program's main window. A
// splash or a window left off the screen does not count. Then COMMAND is ended (TERM, KILL after
// five seconds). Exit status 0 when the drawing came within S seconds (60 unless given), else 1.
//
// Drawing is seen through the X DAMAGE extension, with its requests built here from the protocol
// (the system has the library but not its headers): a damage object on every top-level window as
// it is created, so that no drawing is missed however soon the program draws.
#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <poll.h>
#include <string>
#include <sys/uio.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

xcb_extension_t g_damage = {"DAMAGE", 0};

enum : std::uint8_t { kQueryVersion = 0, kCreate = 1, kSubtract = 3 };
constexpr std::uint8_t kReportNonEmpty = 3;

// Sends one DAMAGE request whose body (after the four-byte header xcb fills in) is `body`.
unsigned send(xcb_connection_t* c, std::uint8_t minor, std::initializer_list<std::uint32_t> body, bool reply)
{
    std::uint32_t words[8] = {}; // the header, then at most seven words of body
    std::size_t count = 1;
    for (std::uint32_t word : body)
        if (count < std::size(words))
            words[count++] = word;
    iovec parts[3] = {}; // xcb needs two free entries before the request's own
    parts[2].iov_base = words;
    parts[2].iov_len = count * 4;
    xcb_protocol_request_t request = {1, &g_damage, minor, static_cast<std::uint8_t>(reply ? 0 : 1)};
    return xcb_send_request(c, reply ? XCB_REQUEST_CHECKED : 0, &parts[2], &request);
}

struct Options {
    int minWidth = 640, minHeight = 480;
    int timeoutSeconds = 60;
    std::vector<char*> command;
};

bool parse(int argc, char** argv, Options& o)
{
    int i = 1;
    for (; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
        if (!std::strcmp(argv[i], "--min") && i + 1 < argc) {
            if (std::sscanf(argv[++i], "%dx%d", &o.minWidth, &o.minHeight) != 2)
                return false;
        } else if (!std::strcmp(argv[i], "--timeout") && i + 1 < argc) {
            o.timeoutSeconds = std::atoi(argv[++i]);
        } else {
            return false;
        }
    }
    for (++i; i < argc; ++i)
        o.command.push_back(argv[i]);
    o.command.push_back(nullptr);
    return o.command.size() > 1;
}

// The window counts once it is viewable, large enough and wholly on the screen.
bool isMainWindow(xcb_connection_t* c, const xcb_screen_t* screen, xcb_window_t window, const Options& o)
{
    auto* attributes = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr);
    const bool viewable = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    std::free(attributes);
    auto* geometry = xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr);
    auto* place = xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, window, screen->root, 0, 0), nullptr);
    bool fits = false;
    if (geometry && place)
        fits = geometry->width >= o.minWidth && geometry->height >= o.minHeight && place->dst_x >= 0 &&
               place->dst_y >= 0 && place->dst_x + geometry->width <= screen->width_in_pixels &&
               place->dst_y + geometry->height <= screen->height_in_pixels;
    std::free(geometry);
    std::free(place);
    return viewable && fits;
}

void end(pid_t child)
{
    ::kill(child, SIGTERM);
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (::waitpid(child, nullptr, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > giveUp) {
            ::kill(child, SIGKILL);
            ::waitpid(child, nullptr, 0);
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!parse(argc, argv, options)) {
        std::fprintf(stderr, "usage: x_first_drawing [--min WxH] [--timeout S] -- COMMAND [ARG...]\n");
        return 2;
    }
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "x_first_drawing: cannot open the display\n");
        return 2;
    }
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_query_extension_reply_t* damage = xcb_get_extension_data(c, &g_damage);
    if (!damage || !damage->present) {
        std::fprintf(stderr, "x_first_drawing: the display has no DAMAGE extension\n");
        return 2;
    }
    std::free(xcb_wait_for_reply(c, send(c, kQueryVersion, {1, 1}, true), nullptr));
    const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, screen->root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(c);

    const auto start = std::chrono::steady_clock::now();
    const pid_t child = ::fork();
    if (child == 0) {
        ::execvp(options.command[0], options.command.data());
        std::perror(options.command[0]);
        ::_exit(127);
    }
    const auto deadline = start + std::chrono::seconds(options.timeoutSeconds);
    int status = 1;
    pollfd fd{xcb_get_file_descriptor(c), POLLIN, 0};
    while (status != 0 && std::chrono::steady_clock::now() < deadline) {
        xcb_generic_event_t* event = xcb_poll_for_event(c);
        if (!event) {
            if (xcb_connection_has_error(c) || ::waitpid(child, nullptr, WNOHANG) == child)
                break;
            ::poll(&fd, 1, 50);
            continue;
        }
        const std::uint8_t type = event->response_type & 0x7f;
        if (type == XCB_CREATE_NOTIFY) {
            const auto* created = reinterpret_cast<xcb_create_notify_event_t*>(event);
            send(c, kCreate, {xcb_generate_id(c), created->window, kReportNonEmpty}, false);
            xcb_flush(c);
        } else if (type == damage->first_event) {
            // DamageNotify: level, sequence, then the drawable and the damage object.
            std::uint32_t drawable = 0, object = 0;
            std::memcpy(&drawable, reinterpret_cast<char*>(event) + 4, 4);
            std::memcpy(&object, reinterpret_cast<char*>(event) + 8, 4);
            if (isMainWindow(c, screen, drawable, options)) {
                const auto ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start);
                std::printf("first drawing after %.1f ms\n", ms.count());
                status = 0;
            } else {
                send(c, kSubtract, {object, 0, 0}, false); // report the next drawing too
                xcb_flush(c);
            }
        }
        std::free(event);
    }
    if (status != 0)
        std::fprintf(stderr, "x_first_drawing: no main window was drawn on the screen\n");
    end(child);
    xcb_disconnect(c);
    return status;
}
