// WEXOBAR.EXE on a real X server (3840 x 1080) under the openbox window manager (each case runs in an
// X session of its own, platform/testing/xsession.sh), with KAPLO, vsctl and fakeapp: raising by "Wexo/Action/SetTopHwnd", a killed program's stale
// handle, and the bar itself: its place and size, a drag with the real pointer (xdotool), and
// minimising to the "Wexo" window, restoring and closing it through the window manager.
#include "process_helpers.h"

#include "path/path.h"
#include "registry/registry.h"
#include "testing/run_program.h"
#include "testing/test_prefix.h"

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <array>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>

using namespace std::chrono_literals;
namespace fs = std::filesystem;
namespace vt = vantor::valuestore::testing;

namespace {

template <typename Done>
bool waitFor(std::chrono::milliseconds bound, Done done)
{
    // Polls every 50 ms until done is true or the bound has passed; done is always checked at
    // least once.
    const auto end = std::chrono::steady_clock::now() + bound;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(50ms);
    }
    return true;
}

std::string get(const std::string& key)
{
    auto run = vt::vsctl({"get", key});
    while (!run.out.empty() && run.out.back() == '\n')
        run.out.pop_back();
    // A failed get gives an empty string, so a poll for "True" keeps waiting instead of matching
    // error output.
    return run.status == 0 ? run.out : std::string();
}

std::optional<std::string> setting(const std::string& name)
{
    return vantor::registry::readString(vantor::HKEY_LOCAL_MACHINE, "Software\\Wexo\\Toolbar\\" + name, "");
}

void writeSetting(const std::string& name, const std::string& value)
{
    vantor::registry::writeString(vantor::HKEY_LOCAL_MACHINE, "Software\\Wexo\\Toolbar\\" + name, "", value);
}

// Drives the real pointer; false when xdotool is missing or fails.
bool xdotool(const std::vector<std::string>& args)
{
    // A missing xdotool gives false here instead of a failed run, and the caller decides whether
    // to skip.
    if (!fs::exists("/usr/bin/xdotool"))
        return false;
    return vantor::testing::runProgram("/usr/bin/xdotool", args).exit == 0;
}

std::string slurp(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

class WexobarX11Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The fixture needs a display, forces Qt onto xcb, and waits for the window manager before
        // starting the toolbar so that the bar is managed from its first map.
        ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run me through platform/testing/xsession.sh --wm";
        ::setenv("QT_QPA_PLATFORM", "xcb", 1);
        const fs::path appDir = vantor::testing::prefix() / "wexobar";
        fs::create_directories(appDir);
        ::setenv("VANTOR_APPDIR", appDir.c_str(), 1);
        connection = xcb_connect(nullptr, nullptr);
        ASSERT_EQ(xcb_connection_has_error(connection), 0);
        root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
        // An EWMH window manager puts this property on the root window once it is running.
        ASSERT_TRUE(waitFor(20s, [&] { return !cardinals("_NET_SUPPORTING_WM_CHECK", XCB_ATOM_WINDOW).empty(); }))
            << "no window manager";
        vt::registerKaplo();
        toolbar = std::make_unique<vt::Child>(vantor::testing::program("WEXOBAR.EXE"), std::vector<std::string>{});
        ASSERT_TRUE(waitFor(20s, [] { return get("Wexo/About/AppReady") == "True"; }));
    }
    void TearDown() override
    {
        // Clients go before the toolbar; each gets SIGTERM and 10 s, then SIGKILL.
        for (auto* child : {a.get(), b.get(), dax.get(), toolbar.get()}) {
            if (!child)
                continue;
            child->kill(SIGTERM);
            if (!child->wait(10s)) {
                child->kill(SIGKILL);
                child->wait(5s);
            }
        }
        // A DAX.EXE that the toolbar started is not a child of the test, so it is found through
        // /proc and killed outright.
        for (pid_t pid : daxProcesses()) {
            ::kill(pid, SIGKILL);
            vt::waitForExit(pid, 5s);
        }
        if (!vt::waitForNoKaplo(15s)) {
            for (pid_t pid : vt::kaploProcesses())
                ::kill(pid, SIGKILL);
            ADD_FAILURE() << "KAPLO did not end after its last client";
        }
        if (connection)
            xcb_disconnect(connection);
    }
    std::vector<std::uint32_t> cardinals(const char* property, xcb_atom_t type)
    {
        // Reads a root-window property of the given type as 32-bit values; at most 4096 of them,
        // since the length argument counts 4-byte units.
        std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> atom(
            xcb_intern_atom_reply(
                connection, xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(property)), property),
                nullptr),
            &std::free);
        std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
            xcb_get_property_reply(connection, xcb_get_property(connection, 0, root, atom->atom, type, 0, 4096),
                                   nullptr),
            &std::free);
        // A missing property comes back with format 0, and any format other than 32 also gives an
        // empty list.
        if (!reply || reply->format != 32)
            return {};
        const auto* values = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
        // The value length is in bytes, so 8 bytes give two values.
        return {values, values + xcb_get_property_value_length(reply.get()) / 4};
    }
    // Where a window stands in the window manager's stacking order, bottom first; -1 when unlisted.
    long stackingPosition(const std::string& hwnd)
    {
        // The list runs bottom first, so a higher index means a window stacked higher.
        const auto stacking = cardinals("_NET_CLIENT_LIST_STACKING", XCB_ATOM_WINDOW);
        for (std::size_t i = 0; i < stacking.size(); ++i)
            if (std::to_string(stacking[i]) == hwnd)
                return static_cast<long>(i);
        return -1;
    }
    xcb_atom_t atom(const char* name)
    {
        std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
            xcb_intern_atom_reply(connection,
                                  xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name),
                                  nullptr),
            &std::free);
        // XCB_ATOM_NONE when the server gives no reply.
        return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
    }
    bool viewable(xcb_window_t window)
    {
        std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&std::free)> reply(
            xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, window), nullptr),
            &std::free);
        // Viewable means mapped with every ancestor mapped as well, so an unmapped or minimised
        // bar reads false.
        return reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
    }
    // The window's place on the screen and its size.
    std::optional<std::array<int, 4>> rootGeometry(xcb_window_t window)
    {
        // The geometry's size is the window's own, while its place is taken by translating its
        // origin to the root, since a reparenting window manager puts the window inside a frame.
        std::unique_ptr<xcb_get_geometry_reply_t, decltype(&std::free)> geometry(
            xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr), &std::free);
        std::unique_ptr<xcb_translate_coordinates_reply_t, decltype(&std::free)> place(
            xcb_translate_coordinates_reply(connection, xcb_translate_coordinates(connection, window, root, 0, 0),
                                            nullptr),
            &std::free);
        if (!geometry || !place)
            return std::nullopt;
        // Given as {x, y, width, height}, for example {3683, 0, 157, 51}.
        return std::array<int, 4>{place->dst_x, place->dst_y, geometry->width, geometry->height};
    }
    // The managed window titled `title`, or 0.
    xcb_window_t clientTitled(const std::string& title)
    {
        // Only windows the window manager lists as managed are searched; the first whose WM_NAME
        // matches byte for byte is returned.
        for (const std::uint32_t window : cardinals("_NET_CLIENT_LIST", XCB_ATOM_WINDOW)) {
            std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> name(
                xcb_get_property_reply(connection,
                                       xcb_get_property(connection, 0, window, XCB_ATOM_WM_NAME, XCB_ATOM_ANY, 0, 256),
                                       nullptr),
                &std::free);
            if (name && std::string(static_cast<const char*>(xcb_get_property_value(name.get())),
                                    static_cast<std::size_t>(xcb_get_property_value_length(name.get()))) == title)
                return window;
        }
        return 0;
    }
    bool hidden(xcb_window_t window)
    {
        std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> state(
            xcb_get_property_reply(connection,
                                   xcb_get_property(connection, 0, window, atom("_NET_WM_STATE"), XCB_ATOM_ATOM, 0, 64),
                                   nullptr),
            &std::free);
        if (!state)
            return false;
        const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(state.get()));
        const xcb_atom_t wanted = atom("_NET_WM_STATE_HIDDEN");
        // The property holds 4-byte atoms, so its byte length divided by 4 bounds the search.
        return std::find(atoms, atoms + xcb_get_property_value_length(state.get()) / 4, wanted) !=
               atoms + xcb_get_property_value_length(state.get()) / 4;
    }
    // Asks the window manager to close a window, as its close button does.
    void closeThroughWindowManager(xcb_window_t window)
    {
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = window;
        message.type = atom("_NET_CLOSE_WINDOW");
        // Source indication 2 is the value EWMH gives for a pager or other direct user action; the
        // timestamp in data32[0] stays 0.
        message.data.data32[1] = 2;
        // Sent to the root with the substructure masks, which is how the window manager receives
        // such a request.
        xcb_send_event(connection, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&message));
        xcb_flush(connection);
    }
    void restartToolbar()
    {
        toolbar->kill(SIGTERM);
        // The stored place is read at start, so settings written by the test only take effect
        // after a restart.
        ASSERT_TRUE(toolbar->wait(15s));
        toolbar = std::make_unique<vt::Child>(vantor::testing::program("WEXOBAR.EXE"), std::vector<std::string>{});
        ASSERT_TRUE(waitFor(20s, [] { return get("Wexo/About/AppReady") == "True"; }));
    }
    std::unique_ptr<vt::Child> startClient(const std::string& key)
    {
        // EXPECT rather than ASSERT, so the child is returned even after a timeout and TearDown
        // still stops it.
        auto child =
            std::make_unique<vt::Child>(vantor::testing::program("fakeapp"), std::vector<std::string>{"--key", key});
        EXPECT_TRUE(waitFor(20s, [&] { return get(key + "/About/AppReady") == "True"; }));
        return child;
    }
    std::vector<pid_t> daxProcesses()
    {
        std::vector<pid_t> pids;
        const std::string wanted = "VANTOR_PREFIX=" + vantor::testing::prefix().string();
        for (const auto& entry : fs::directory_iterator("/proc")) {
            const std::string name = entry.path().filename().string();
            std::error_code ec;
            if (name.find_first_not_of("0123456789") != std::string::npos ||
                fs::read_symlink(entry.path() / "exe", ec).filename() != "DAX.EXE")
                continue;
            std::ifstream environ(entry.path() / "environ", std::ios::binary);
            std::string var;
            while (std::getline(environ, var, '\0'))
                if (var == wanted)
                    pids.push_back(std::stoi(name));
        }
        return pids;
    }

    std::unique_ptr<vt::Child> toolbar, a, b, dax;
    xcb_connection_t* connection = nullptr;
    xcb_window_t root = 0;
};

TEST_F(WexobarX11Test, SetTopHwndTopsThatWindow)
{
    a = startClient("A");
    b = startClient("B");
    const std::string hwndA = get("A/About/Hwnd");
    const std::string hwndB = get("B/About/Hwnd");
    // A, then B, then A again, so the last round raises a window that the round before it had just
    // lowered.
    for (const auto& [top, other] : {std::pair{hwndA, hwndB}, std::pair{hwndB, hwndA}, std::pair{hwndA, hwndB}}) {
        ASSERT_EQ(vt::vsctl({"set", "Wexo/Action/SetTopHwnd", top, "--type", "I4"}).status, 0);
        EXPECT_TRUE(waitFor(10s, [&] { return stackingPosition(top) > stackingPosition(other); }))
            << top << " at " << stackingPosition(top) << ", " << other << " at " << stackingPosition(other);
    }
}

TEST_F(WexobarX11Test, AKilledProgramsStaleHandleCountsAsNotRunning)
{
    const fs::path program = vantor::driveFolder('C') / "DAX" / "DAX.EXE";
    fs::create_directories(program.parent_path());
    fs::copy_file(vantor::testing::program("fakeapp"), program);
    dax = std::make_unique<vt::Child>(program, std::vector<std::string>{});
    // Started without --key, the copy still publishes under DAX.
    ASSERT_TRUE(waitFor(20s, [] { return get("DAX/About/AppReady") == "True"; }));
    ASSERT_TRUE(waitFor(10s, [] { return get("Wexo/About/InstalledApps") == "DAX"; }));
    // SIGKILL leaves the program no chance to clear its keys, so its old About/Hwnd stays in the
    // store.
    dax->kill(SIGKILL);
    dax->wait(10s);
    dax.reset();

    // The part before "~" is empty: no program is left, only DAX is asked for.
    ASSERT_EQ(vt::vsctl({"set", "Wexo/Action/ChangeToApp", "~DAX"}).status, 0);
    const fs::path log = vantor::testing::prefix() / "fakeapp-DAX.log";
    ASSERT_TRUE(waitFor(60s, [&] { return slurp(log).find("RequestedApp DAX") != std::string::npos; }));
    // The new window may well get the id of the old one: the X server reuses a gone client's ids.
    EXPECT_GT(std::stol(get("DAX/About/Hwnd")), 0);
    // Two starts of DAX.EXE: the one made here and the one the toolbar made after finding the old
    // handle dead.
    EXPECT_EQ(slurp(vantor::testing::prefix() / "fakeapp-starts.log"), "DAX.EXE\nDAX.EXE\n");
}

TEST_F(WexobarX11Test, TheBarShowsWithTwoProgramsDragsMinimisesAndCloses)
{
    if (!fs::exists("/usr/bin/xdotool"))
        GTEST_SKIP() << "xdotool is not installed";
    // Left lies far past the screen and Top above it, so the bar must be brought back onto the
    // screen: its right edge at 3840 and its top at 0.
    writeSetting("About/Left", "99999");
    writeSetting("About/Top", "-5");
    restartToolbar();
    const auto bar = static_cast<xcb_window_t>(std::stoul(get("Wexo/About/Hwnd")));
    a = startClient("A");
    // With a single program the bar stays unmapped; it is expected to show only once the second
    // one runs.
    EXPECT_FALSE(viewable(bar));
    b = startClient("B");
    ASSERT_TRUE(waitFor(30s, [&] { return viewable(bar); }));
    // (3840 - 157) pixels = 55245 twips at 96 DPI.
    ASSERT_TRUE(waitFor(30s,
                        [&] {
                            return rootGeometry(bar) == std::array<int, 4>{3683, 0, 157, 51};
                        }))
        << (*rootGeometry(bar))[0] << "," << (*rootGeometry(bar))[1] << " " << (*rootGeometry(bar))[2] << "x"
        << (*rootGeometry(bar))[3];

    // Drag 300 pixels to the left by the first program's cell, then far past the right edge. Each
    // step of the gesture is its own command with a pause after it, so that a slow build has taken
    // the press before the pointer moves; a gesture that left the bar where it was is given again.
    const auto drag = [&](int fromX, int fromY, int viaX, int toX, int toY, const std::array<int, 4>& expected) {
        for (int attempt = 0; attempt < 5; ++attempt) {
            const std::vector<std::vector<std::string>> steps = {
                {"mousemove", std::to_string(fromX), std::to_string(fromY)},
                {"mousedown", "1"},
                {"mousemove", std::to_string(viaX), std::to_string(fromY)},
                {"mousemove", std::to_string(toX), std::to_string(toY)},
                {"mouseup", "1"}};
            for (const auto& step : steps) {
                if (!xdotool(step))
                    return false;
                std::this_thread::sleep_for(300ms);
            }
            if (waitFor(10s, [&] { return rootGeometry(bar) == expected; }))
                return true;
        }
        return false;
    };
    // What a failed gesture left behind, for the failure message.
    const auto barState = [&] {
        std::ostringstream state;
        state << "bar " << bar;
        if (const auto place = rootGeometry(bar))
            state << " at " << (*place)[0] << "," << (*place)[1] << " " << (*place)[2] << "x" << (*place)[3];
        state << (viewable(bar) ? ", viewable" : ", not viewable") << "; Hwnd now " << get("Wexo/About/Hwnd")
              << ", RequestedApp '" << get("Wexo/RequestedApp") << "'; pointer "
              << vantor::testing::runProgram("/usr/bin/xdotool", {"getmouselocation"}).out;
        return state.str();
    };
    // A point 24 pixels right of and below the bar's top left corner at x 3683, which is inside
    // the first program's cell.
    const int gripX = 3683 + 4 + 20;
    const int gripY = 4 + 20;
    // The bar follows the pointer: 3683 - 300 = 3383 across and 0 + 100 = 100 down.
    EXPECT_TRUE(drag(gripX, gripY, gripX - 10, gripX - 300, gripY + 100, {3383, 100, 157, 51})) << barState();
    // RequestedApp still empty shows that dragging by a program's cell did not switch to that
    // program.
    EXPECT_EQ(get("Wexo/RequestedApp"), "");
    // Dragged to x 3839, past the right edge, the bar is held at 3840 - 157 = 3683 and keeps y
    // 100.
    EXPECT_TRUE(drag(gripX - 300, gripY + 100, gripX - 250, 3839, gripY + 100, {3683, 100, 157, 51})) << barState();

    // A click on the drop-down cell minimises to the "Wexo" window; activating that restores.
    const int dropX = 3683 + 4 + 100;
    // The drop-down cell lies 104 pixels into the bar, and y follows the bar's new top of 100.
    const int dropY = 100 + 4 + 20;
    const auto minimiseByTheDropDown = [&](xcb_window_t& menu) {
        for (int attempt = 0; attempt < 3; ++attempt) {
            if (!xdotool({"mousemove", std::to_string(dropX), std::to_string(dropY)}))
                return false;
            std::this_thread::sleep_for(300ms);
            if (!xdotool({"click", "1"}))
                return false;
            // menu is set inside the check; success needs the "Wexo" window listed, marked hidden,
            // and the bar unmapped, all three together.
            if (waitFor(15s, [&] { return (menu = clientTitled("Wexo")) != 0 && hidden(menu) && !viewable(bar); }))
                return true;
        }
        return false;
    };
    xcb_window_t menu = 0;
    ASSERT_TRUE(minimiseByTheDropDown(menu)) << barState();
    // Activating the hidden "Wexo" window is what restores the bar.
    ASSERT_TRUE(xdotool({"windowactivate", std::to_string(menu)}));
    EXPECT_TRUE(waitFor(30s, [&] {
        // The restored bar comes back at the place it had before minimising.
        return viewable(bar) && rootGeometry(bar) == std::array<int, 4>{3683, 100, 157, 51};
    }));

    // Minimised again, closing "Wexo" ends the toolbar with its state and place stored.
    ASSERT_TRUE(minimiseByTheDropDown(menu));
    closeThroughWindowManager(menu);
    // Closing "Wexo" must end the toolbar by itself within 15 s.
    ASSERT_TRUE(toolbar->wait(15s));
    toolbar.reset();
    EXPECT_EQ(setting("About/Minimized"), "1");
    // At 96 DPI one pixel is 15 twips: 3683 × 15 = 55245 and 100 × 15 = 1500.
    EXPECT_EQ(setting("About/Left"), "55245");
    EXPECT_EQ(setting("About/Top"), "1500");
}

} // namespace
