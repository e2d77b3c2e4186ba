// WEXOBAR.EXE against a real KAPLO with vsctl and fakeapp as the suite's other programs (offscreen:
// without X11 every window counts as gone, so a program is started whenever it is asked for).
#include "process_helpers.h"

#include "base/prefix.h"
#include "path/path.h"
#include "registry/registry.h"
#include "testing/run_program.h"
#include "testing/test_prefix.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

using namespace std::chrono_literals;
namespace fs = std::filesystem;
namespace vt = vantor::valuestore::testing;

namespace {

// Processes of this test's prefix whose executable has the given file name.
std::vector<pid_t> prefixProcesses(const std::string& image)
{
    // Only processes whose environment holds exactly this entry count, so programs started under
    // any other prefix are left out of the list and are never signalled by TearDown.
    const std::string wanted = "VANTOR_PREFIX=" + vantor::testing::prefix().string();
    std::vector<pid_t> pids;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        // Only the all-digit entries of /proc are processes; names such as "self" are skipped.
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::error_code ec;
        // Reading the link can fail for a process that has just ended or that belongs to another
        // user; the error code turns that into a skip rather than an exception.
        const fs::path exe = fs::read_symlink(entry.path() / "exe", ec);
        if (ec || exe.filename() != image)
            continue;
        std::ifstream environ(entry.path() / "environ", std::ios::binary);
        std::string var;
        // The environment is a run of NUL-ended strings; the break stops at the first match so
        // that each pid is pushed once.
        while (std::getline(environ, var, '\0'))
            if (var == wanted) {
                pids.push_back(std::stoi(name));
                break;
            }
    }
    return pids;
}

std::string slurp(const fs::path& file)
{
    // A file that does not exist yet reads as an empty string, which lets the waits below poll for
    // a log before the program has written it.
    std::ifstream in(file, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

std::string get(const std::string& key)
{
    auto run = vt::vsctl({"get", key});
    // Trailing newlines are dropped so that a value compares equal to its plain text, for example
    // "True"; the exit status is not looked at.
    while (!run.out.empty() && run.out.back() == '\n')
        run.out.pop_back();
    return run.out;
}

template <typename Done>
bool waitFor(std::chrono::milliseconds bound, Done done)
{
    // Polls every 50 ms: done is always checked at least once, and a bound of 20 s gives some 400
    // checks before the result is false.
    const auto end = std::chrono::steady_clock::now() + bound;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(50ms);
    }
    return true;
}

std::optional<std::string> setting(const std::string& name)
{
    // The name is added after the toolbar's key with a slash kept as is, so "About/Left" reads
    // "Software\Wexo\Toolbar\About/Left"; nullopt means the value is not there.
    return vantor::registry::readString(vantor::HKEY_LOCAL_MACHINE, "Software\\Wexo\\Toolbar\\" + name, "");
}

class WexobarProcessTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // KAPLO is registered before anything starts; the program folder is set through
        // VANTOR_APPDIR so the toolbar's INI file lands under this test's prefix.
        vt::registerKaplo();
        // The toolbar's INI file and log book go to its program folder: one of this test's own.
        appDir = vantor::testing::prefix() / "wexobar";
        fs::create_directories(appDir);
        ::setenv("VANTOR_APPDIR", appDir.c_str(), 1);
    }
    void TearDown() override
    {
        // Children are stopped in the order monitor, toolbar, client; each gets SIGTERM and 10 s,
        // then SIGKILL and 5 more.
        for (auto* child : {monitor.get(), toolbar.get(), client.get()}) {
            if (!child)
                continue;
            child->kill(SIGTERM);
            if (!child->wait(10s)) {
                child->kill(SIGKILL);
                child->wait(5s);
            }
        }
        // Programs that the toolbar itself started are not this test's children, so they are found
        // through /proc by file name and prefix.
        for (const char* image : {"DAX.EXE", "fakeapp", "WEXOBAR.EXE"})
            for (pid_t pid : prefixProcesses(image)) {
                ::kill(pid, SIGTERM);
                if (!vt::waitForExit(pid, 5s))
                    ::kill(pid, SIGKILL);
                vt::waitForExit(pid, 5s);
            }
        // KAPLO is expected to end by itself once its last client is gone; if it is still there
        // after 15 s it is killed and the test fails.
        if (!vt::waitForNoKaplo(15s)) {
            for (pid_t pid : vt::kaploProcesses())
                ::kill(pid, SIGKILL);
            ADD_FAILURE() << "KAPLO did not end after its last client";
            vt::waitForNoKaplo(10s);
        }
    }
    void startToolbar()
    {
        toolbar = std::make_unique<vt::Child>(vantor::testing::program("WEXOBAR.EXE"), std::vector<std::string>{});
        // AppReady turning "True" is taken as the sign that the toolbar has written its startup
        // keys.
        ASSERT_TRUE(waitFor(20s, [] { return get("Wexo/About/AppReady") == "True"; }));
    }
    std::vector<std::string> monitorLinesUntil(const std::string& sentinel)
    {
        std::vector<std::string> lines;
        while (auto line = monitor->readLine(20s)) {
            // A prefix test with the tab included, so a key that only begins with the sentinel's
            // name does not end the read.
            if (line->rfind(sentinel + "\t", 0) == 0)
                return lines;
            lines.push_back(*line);
        }
        // Reached when readLine gives nothing within 20 s; the lines seen so far are still
        // returned.
        ADD_FAILURE() << "the monitor never reported " << sentinel;
        return lines;
    }

    fs::path appDir;
    std::unique_ptr<vt::Child> monitor;
    std::unique_ptr<vt::Child> toolbar;
    std::unique_ptr<vt::Child> client;
};

TEST_F(WexobarProcessTest, StartOnAnEmptyStoreAndRegistryThenClose)
{
    monitor = std::make_unique<vt::Child>(vantor::testing::program("vsctl"), std::vector<std::string>{"monitor"});
    // The monitor prints "monitoring" once it listens; waiting for it before the toolbar starts
    // keeps any of the toolbar's writes from being missed.
    ASSERT_EQ(monitor->readLine(15s), "monitoring");
    startToolbar();
    // The monitor reports changes in order, so this write marks the end of the toolbar's startup
    // writes.
    ASSERT_EQ(vt::vsctl({"set", "Test/Sentinel", "x"}).status, 0);
    std::vector<std::string> names;
    for (const auto& line : monitorLinesUntil("Test/Sentinel"))
        names.push_back(line.substr(0, line.find('\t')));
    // Order counts and repeats are separate writes: "Wexo/About" is written twice, and
    // InstalledApps, Servers and AppReady are each written again later.
    const std::vector<std::string> expected = {"Wexo/About",
                                               "Wexo/About",
                                               "Wexo/About/AppPath",
                                               "Wexo/About/Hwnd",
                                               "Wexo/About/AppReady",
                                               "Wexo/About/InstalledApps",
                                               "Wexo/About/Servers",
                                               "Wexo/Context",
                                               "Wexo/RequestedApp",
                                               "Wexo/Action",
                                               "Wexo/Action/ClientRegister",
                                               "Wexo/Action/UnClientRegister",
                                               "Wexo/Action/ChangeToApp",
                                               "Wexo/Action/SetTopHwnd",
                                               "Wexo/Action/AppInFocus",
                                               "NavCurrentLanguage",
                                               "Wexo/About/InstalledApps",
                                               "Wexo/About/Servers",
                                               "Wexo/Servers",
                                               "Wexo/About/AppReady"};
    EXPECT_EQ(names, expected);
    EXPECT_EQ(get("Wexo/About/AppPath"), vantor::testing::program("WEXOBAR.EXE").string());

    // An empty registry gets these defaults written at start; Left has no default.
    EXPECT_EQ(setting("About/run"), "0");
    EXPECT_EQ(setting("About/IconSize"), "32");
    EXPECT_EQ(setting("About/Minimized"), "0");
    EXPECT_EQ(setting("About/Left"), std::nullopt);

    // SIGTERM is the end of the session: only the minimised state is kept, and the toolbar's keys
    // stay as they are.
    vantor::registry::writeString(vantor::HKEY_LOCAL_MACHINE, "Software\\Wexo\\Toolbar\\About/Minimized", "", "x");
    toolbar->kill(SIGTERM);
    // SIGTERM must lead to a normal exit with status 0 within 15 s.
    ASSERT_EQ(toolbar->wait(15s), 0);
    toolbar.reset();
    EXPECT_EQ(setting("About/Minimized"), "0");
    EXPECT_EQ(setting("About/Left"), std::nullopt);
    EXPECT_EQ(setting("About/Top"), std::nullopt);
    EXPECT_TRUE(fs::exists(appDir / "WexoBar.INI"));
}

TEST_F(WexobarProcessTest, ASwitchStartsAnInstalledProgramAndHandsOverTheContext)
{
    // DAX as the installer leaves it: a registry client whose program is a copy of fakeapp.
    const fs::path dax = vantor::driveFolder('C') / "DAX" / "DAX.EXE";
    // A copy of fakeapp placed where the registry entry below points, as C:\DAX\DAX.EXE in the
    // prefix's drive folder C.
    fs::create_directories(dax.parent_path());
    fs::copy_file(vantor::testing::program("fakeapp"), dax);
    const std::string base = "Software\\Wexo\\ToolBar\\Clients\\DAX\\";
    vantor::registry::writeString(vantor::HKEY_LOCAL_MACHINE, base + "About/AppPath", "", "C:\\DAX\\DAX.EXE");
    vantor::registry::writeString(vantor::HKEY_LOCAL_MACHINE, base + "About/ToolBarOrder", "", "3");
    vantor::registry::writeString(vantor::HKEY_LOCAL_MACHINE, base + "About/IsServer", "", "App");
    startToolbar();

    client = std::make_unique<vt::Child>(
        vantor::testing::program("fakeapp"),
        std::vector<std::string>{"--key", "A", "--context", "Vehicle/Model=K4", "--context", "Vehicle/Year=2004"});
    // InstalledApps lists DAX from the registry and A from the running client, in that order.
    ASSERT_TRUE(waitFor(20s, [] { return get("Wexo/About/InstalledApps") == "DAX,A"; }));

    // Offscreen, DAX's window counts as gone, so this switch makes the toolbar start
    // C:\DAX\DAX.EXE and hand it A's context.
    ASSERT_EQ(vt::vsctl({"set", "Wexo/Action/ChangeToApp", "A~DAX"}).status, 0);
    const fs::path log = vantor::testing::prefix() / "fakeapp-DAX.log";
    // The wait is for the last context line, so the whole log is complete before it is compared.
    ASSERT_TRUE(waitFor(30s, [&] { return slurp(log).find("Vehicle/Year=2004") != std::string::npos; })) << slurp(log);
    EXPECT_EQ(slurp(log), "RequestedApp DAX Context Vehicle/Model,Vehicle/Year\nVehicle/Model=K4\nVehicle/Year=2004\n");
    EXPECT_EQ(get("Wexo/Context"), "Vehicle/Model,Vehicle/Year");
    EXPECT_EQ(get("Wexo/RequestedApp"), "DAX");
    const std::string starts = slurp(vantor::testing::prefix() / "fakeapp-starts.log");
    // One line per start: first the client launched here with its arguments, then DAX.EXE as the
    // toolbar started it.
    EXPECT_EQ(starts, "fakeapp --key A --context Vehicle/Model=K4 --context Vehicle/Year=2004\nDAX.EXE\n");
}

// A prefix folder that cannot be made: one line naming the folder and the reason, status 1.
TEST(WexobarPrefix, APrefixThatCannotBeMadeEndsWithOneLineNamingIt)
{
    const fs::path file = vantor::testing::prefix() / "a file";
    vantor::testing::writeFile(file, "x");
    // A plain file, and a path below that file: neither can be made into a folder.
    for (const fs::path& bad : {file, file / "below"}) {
        const auto run = vantor::testing::runProgram(vantor::testing::program("WEXOBAR.EXE"), {},
                                                     {"VANTOR_PREFIX=" + bad.string(), "QT_QPA_PLATFORM=offscreen"});
        EXPECT_EQ(run.exit, 1) << bad;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_TRUE(run.err.starts_with("WEXOBAR.EXE: " + bad.string() + ": ")) << run.err;
        // Either the program's own wording or the system's text for ENOTDIR is accepted.
        EXPECT_TRUE(run.err.find("not a folder") != std::string::npos ||
                    run.err.find("Not a directory") != std::string::npos)
            << run.err;
    }
}

} // namespace
