// WEXOBAR.EXE on an X server of the test's own (Xvfb, bounded) under the openbox window manager, with
// KAPLO, vsctl and fakeapp: raising by "Wexo/Action/SetTopHwnd", and a killed program's stale handle.
#include "process_helpers.h"

#include "path/path.h"
#include "testing/test_prefix.h"

#include <gtest/gtest.h>
#include <xcb/xcb.h>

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
    return run.status == 0 ? run.out : std::string();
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
        xvfb = std::make_unique<vt::Child>("/usr/bin/Xvfb", std::vector<std::string>{"-displayfd", "1", "-nolisten",
                                                                                     "tcp", "-screen", "0",
                                                                                     "1024x768x24"});
        const auto display = xvfb->readLine(20s);
        ASSERT_TRUE(display) << "Xvfb did not start";
        ::setenv("DISPLAY", (":" + *display).c_str(), 1);
        ::setenv("QT_QPA_PLATFORM", "xcb", 1);
        const fs::path appDir = vantor::testing::prefix() / "wexobar";
        fs::create_directories(appDir);
        ::setenv("VANTOR_APPDIR", appDir.c_str(), 1);
        connection = xcb_connect(nullptr, nullptr);
        ASSERT_EQ(xcb_connection_has_error(connection), 0);
        root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
        openbox = std::make_unique<vt::Child>("/usr/bin/openbox", std::vector<std::string>{"--sm-disable"});
        ASSERT_TRUE(waitFor(20s, [&] { return !cardinals("_NET_SUPPORTING_WM_CHECK", XCB_ATOM_WINDOW).empty(); }))
            << "openbox did not start";
        vt::registerKaplo();
        toolbar = std::make_unique<vt::Child>(vantor::testing::program("WEXOBAR.EXE"), std::vector<std::string>{});
        ASSERT_TRUE(waitFor(20s, [] { return get("Wexo/About/AppReady") == "True"; }));
    }
    void TearDown() override
    {
        for (auto* child : {a.get(), b.get(), dax.get(), toolbar.get()}) {
            if (!child)
                continue;
            child->kill(SIGTERM);
            if (!child->wait(10s)) {
                child->kill(SIGKILL);
                child->wait(5s);
            }
        }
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
        for (auto* child : {openbox.get(), xvfb.get()}) {
            if (!child)
                continue;
            child->kill(SIGTERM);
            if (!child->wait(10s)) {
                child->kill(SIGKILL);
                child->wait(5s);
            }
        }
    }
    std::vector<std::uint32_t> cardinals(const char* property, xcb_atom_t type)
    {
        std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> atom(
            xcb_intern_atom_reply(connection,
                                  xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(property)),
                                                  property),
                                  nullptr),
            &std::free);
        std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
            xcb_get_property_reply(connection, xcb_get_property(connection, 0, root, atom->atom, type, 0, 4096),
                                   nullptr),
            &std::free);
        if (!reply || reply->format != 32)
            return {};
        const auto* values = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
        return {values, values + xcb_get_property_value_length(reply.get()) / 4};
    }
    // Where a window stands in the window manager's stacking order, bottom first; -1 when unlisted.
    long stackingPosition(const std::string& hwnd)
    {
        const auto stacking = cardinals("_NET_CLIENT_LIST_STACKING", XCB_ATOM_WINDOW);
        for (std::size_t i = 0; i < stacking.size(); ++i)
            if (std::to_string(stacking[i]) == hwnd)
                return static_cast<long>(i);
        return -1;
    }
    std::unique_ptr<vt::Child> startClient(const std::string& key)
    {
        auto child = std::make_unique<vt::Child>(vantor::testing::program("fakeapp"),
                                                 std::vector<std::string>{"--key", key});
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

    std::unique_ptr<vt::Child> xvfb, openbox, toolbar, a, b, dax;
    xcb_connection_t* connection = nullptr;
    xcb_window_t root = 0;
};

TEST_F(WexobarX11Test, SetTopHwndTopsThatWindow)
{
    a = startClient("A");
    b = startClient("B");
    const std::string hwndA = get("A/About/Hwnd");
    const std::string hwndB = get("B/About/Hwnd");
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
    ASSERT_TRUE(waitFor(20s, [] { return get("DAX/About/AppReady") == "True"; }));
    ASSERT_TRUE(waitFor(10s, [] { return get("Wexo/About/InstalledApps") == "DAX"; }));
    dax->kill(SIGKILL);
    dax->wait(10s);
    dax.reset();

    ASSERT_EQ(vt::vsctl({"set", "Wexo/Action/ChangeToApp", "~DAX"}).status, 0);
    const fs::path log = vantor::testing::prefix() / "fakeapp-DAX.log";
    ASSERT_TRUE(waitFor(30s, [&] { return slurp(log).find("RequestedApp DAX") != std::string::npos; }));
    // The new window may well get the id of the old one: the X server reuses a gone client's ids.
    EXPECT_GT(std::stol(get("DAX/About/Hwnd")), 0);
    EXPECT_EQ(slurp(vantor::testing::prefix() / "fakeapp-starts.log"), "DAX.EXE\nDAX.EXE\n");
}

} // namespace
