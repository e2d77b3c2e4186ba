// The automation object "KVO.AppAutomation" between processes: kvoauto against a catalogue that
// activation starts and against one the user started, KAPLO registered in the test's prefix and
// vsctl reading what the catalogue left in the store, and malformed calls to the endpoint.
#include "base/prefix.h"
#include "com/client.h"
#include "com/guid.h"
#include "com/wire.h"
#include "core/app_settings.h"
#include "process_helpers.h"
#include "testing/child_process.h"
#include "testing/run_program.h"
#include "testing/sample_data.h"
#include "testing/test_prefix.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <thread>

#include <dirent.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace std::chrono_literals;
namespace vt = vantor::valuestore::testing;
using vantor::com::Variant;

namespace {

// Interface requested from createInstance in the last test.
constexpr const char* kInterfaceId = "{6814E7CA-0EC1-11D4-8952-00C04F9D7066}";

// Processes of this test's prefix running a program of this name (the catalogues the tests and
// activation start).
std::vector<pid_t> prefixProcesses(const std::string& name)
{
    std::vector<pid_t> found;
    const std::string wanted = "VANTOR_PREFIX=" + vantor::testing::prefix().string();
    // Scans /proc for numeric entries whose comm equals the name and whose environment holds this
    // test's VANTOR_PREFIX. Processes of other prefixes are ignored, and so are those whose
    // environ cannot be read, because `ours` then stays false.
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string pid = entry.path().filename();
        if (pid.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::ifstream comm(entry.path() / "comm");
        std::string command;
        std::getline(comm, command);
        if (command != name)
            continue;
        std::ifstream environ(entry.path() / "environ");
        std::string variable;
        bool ours = false;
        while (std::getline(environ, variable, '\0'))
            ours = ours || variable == wanted;
        std::ifstream stat(entry.path() / "stat");
        std::string statText;
        std::getline(stat, statText);
        // The state follows the command's closing parenthesis. Zombies are left out, so a
        // catalogue that has exited but was not reaped still counts as gone.
        const bool zombie = statText.find(") Z ") != std::string::npos;
        if (ours && !zombie)
            found.push_back(static_cast<pid_t>(std::stol(pid)));
    }
    return found;
}

bool waitForCount(const std::string& name, std::size_t count, std::chrono::milliseconds bound)
{
    const auto end = std::chrono::steady_clock::now() + bound;
    // Polls every 50 ms until the count is exactly `count`, and returns false once `bound` has
    // passed; a 15 s bound makes about 300 polls.
    while (prefixProcesses(name).size() != count) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(50ms);
    }
    return true;
}

class Automation : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_sample = vantor::testing::installSmallSample();
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        ::setenv("VANTOR_MESSAGES", ("log:" + (vantor::testing::prefix() / "messages.log").string()).c_str(), 1);
        // RecordingLumen.OCX is registered silently and must exit with 0. Then KVO.EXE's classes
        // and KAPLO are registered in the test's prefix.
        const auto lumen = vantor::testing::runProgram(
            program("regsvr32"), {"/s", (vantor::testing::buildDir() / "tests" / "RecordingLumen.OCX").string()});
        ASSERT_EQ(lumen.exit, 0) << lumen.err;
        ASSERT_TRUE(kvo::RegisterProgramClasses(program("KVO.EXE")));
        vt::registerKaplo();
    }
    void TearDown() override
    {
        // The store monitor is ended first, with SIGTERM and then SIGKILL after 5 s, before any
        // catalogue of either edition is signalled.
        if (m_monitor) {
            m_monitor->kill(SIGTERM);
            if (!m_monitor->wait(5s)) {
                m_monitor->kill(SIGKILL);
                m_monitor->wait(5s);
            }
            m_monitor.reset();
        }
        // Whatever a test left running of the catalogue ends here, bounded.
        for (const char* name : {"KVO.EXE", "YRN.EXE"}) {
            for (pid_t pid : prefixProcesses(name))
                ::kill(pid, SIGTERM);
            // Catalogues that ignore SIGTERM for 5 s get SIGKILL, and the last wait is bounded
            // too.
            if (!waitForCount(name, 0, 5s))
                for (pid_t pid : prefixProcesses(name))
                    ::kill(pid, SIGKILL);
            waitForCount(name, 0, 5s);
        }
        vt::endKaploOfTest();
        ::unsetenv("VANTOR_MESSAGES");
    }
    static fs::path program(const char* name) { return vantor::testing::program(name); }
    static vantor::testing::ProgramRun kvoauto(const std::vector<std::string>& args)
    {
        return vantor::testing::runProgram(program("kvoauto"), args);
    }
    static fs::path socketOf(const std::string& edition)
    {
        // For edition "KVO", this is runtimeDir()/kvo-automation-KVO.sock.
        return vantor::runtimeDir() / ("kvo-automation-" + edition + ".sock");
    }
    static bool waitForSocket(const std::string& edition)
    {
        // Up to 400 × 50 ms, so 20 s, for the catalogue to create its socket.
        for (int i = 0; i < 400; ++i) {
            if (fs::exists(socketOf(edition)))
                return true;
            std::this_thread::sleep_for(50ms);
        }
        return false;
    }
    static std::string storeText(const std::string& key)
    {
        const vt::RunOutput run = vt::vsctl({"get", key});
        std::string text = run.out;
        // vsctl ends its output with a line break; trailing CR and LF are stripped so the text
        // compares to the bare value.
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
            text.pop_back();
        return text;
    }

    // Polls the store until the key holds the text (10 s at most).
    static bool waitFor(const std::string& key, const std::string& text)
    {
        for (int i = 0; i < 100; ++i) {
            if (storeText(key) == text)
                return true;
            std::this_thread::sleep_for(100ms);
        }
        return false;
    }
    // A store client that outlives the catalogue, so that the store keeps what it left.
    void holdStore()
    {
        m_monitor = std::make_unique<vt::Child>(program("vsctl"), std::vector<std::string>{"monitor"});
        // Waits up to 15 s for the "monitoring" line, so the client is connected before the
        // catalogue starts.
        ASSERT_EQ(m_monitor->readLine(15s), "monitoring");
    }

    vantor::testing::SamplePaths m_sample;
    std::unique_ptr<vt::Child> m_monitor;
};

// The toolbar's hand-over, played by vsctl: the catalogue the user started goes to the section
// that holds the handed-over part (part 9746686: section 1 of group 5 in Arvo) and publishes it. The
// toolbar names the model by an earlier name of "models.ini"; the catalogue publishes its own.
TEST_F(Automation, TheSuitesHandOverMovesAUsersCatalogueToThePart)
{
    vantor::testing::ChildProcess user({program("KVO.EXE").string()});
    // The hand-over is written only after the catalogue reports ready in the store.
    ASSERT_TRUE(waitFor("KVO/About/AppReady", "True"));
    // The RequestedApp key is written last, after the context keys that Wexo/Context names are
    // already in the store.
    for (const auto& [key, value] :
         std::vector<std::pair<std::string, std::string>>{{"Wexo/Context/Vehicle/Model", "ArvoJ"},
                                                          {"Wexo/Context/Vehicle/Year", "1990"},
                                                          {"Wexo/Context/Nav/PartNum", "9746686"},
                                                          {"Wexo/Context", "Vehicle/Model,Vehicle/Year,Nav/PartNum"},
                                                          {"Wexo/RequestedApp", "KVO"}})
        ASSERT_EQ(vt::vsctl({"set", key, value}).status, 0) << key;
    EXPECT_TRUE(waitFor("Wexo/Action/AppInFocus", "KVO"));
    EXPECT_TRUE(waitFor("KVO/Context/Nav/PartNum", "9746686"));
    // The catalogue publishes the section and page it went to for part 9746686, and the model
    // under its own name "Arvo".
    EXPECT_EQ(storeText("KVO/Context/Nav/KVOSection"), "5");
    EXPECT_EQ(storeText("KVO/Context/Nav/KVOPage"), "0001");
    EXPECT_EQ(storeText("KVO/Context/Vehicle/Model"), "Arvo");
    EXPECT_EQ(storeText("KVO/Context/Vehicle/Year"), "1990");
    user.signal(SIGTERM);
    user.finish();
}

TEST_F(Automation, ActivationStartsOneCatalogueThatCountsAndShowsTheHitsUntilTheLastRelease)
{
    const auto run =
        kvoauto({"Language",    "GetMainHwnd", "SetModel",     "ArvoJ",      "Start",    "Language",    "SetModel",
                 "ArvoJ",       "SetYear",     "1990",         "SetServcat", "500",      "SetServcat",  "200",
                 "SetYear",     "1991",        "SetServcat",   "500",        "Navigate", "SetLanguage", "XYZ",
                 "SetLanguage", "ENG",         "Language=ENG", "Hide",       "1",        "Hide",        "0"});
    ASSERT_EQ(run.exit, 0) << run.out << run.err;
    EXPECT_EQ(run.out, "Language\tError\n"
                       "GetMainHwnd\t0\n"
                       "SetModel\tFALSE\n"
                       "Start\tTRUE\n"
                       "Language\tENG\n"
                       "SetModel\tTRUE\n"
                       "SetYear\tTRUE\n"
                       "SetServcat\t1\n"
                       "SetServcat\t1\n"
                       "SetYear\tTRUE\n"
                       "SetServcat\t0\n"
                       "Navigate\tTRUE\n"
                       "SetLanguage\tFALSE\n"
                       "SetLanguage\tTRUE\n"
                       "Language\tOK\n"
                       "Hide\tTRUE\n"
                       "Hide\tTRUE\n");
    // The object was released at kvoauto's end: nothing holds the catalogue any more.
    EXPECT_TRUE(waitForCount("KVO.EXE", 0, 15s));
}

TEST_F(Automation, StopLeavesTheStoreAndEndsTheStartedCatalogue)
{
    // Holding the store keeps the keys the stopped catalogue leaves behind, so they can be read
    // after it exits.
    holdStore();
    const auto run = kvoauto({"Start", "GetMainHwnd", "Stop"});
    ASSERT_EQ(run.exit, 0) << run.out << run.err;
    // Start answers TRUE; GetMainHwnd answers a value other than 0 once the catalogue runs; Stop
    // answers TRUE.
    EXPECT_EQ(run.out.rfind("Start\tTRUE\nGetMainHwnd\t", 0), 0u) << run.out;
    EXPECT_EQ(run.out.find("GetMainHwnd\t0\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("\nStop\tTRUE\n"), std::string::npos) << run.out;
    EXPECT_TRUE(waitForCount("KVO.EXE", 0, 15s));
    // The ended catalogue leaves AppReady and Running as False and Hwnd as 0.
    EXPECT_EQ(storeText("KVO/About/AppReady"), "False");
    EXPECT_EQ(storeText("KVO/About/Running"), "False");
    EXPECT_EQ(storeText("KVO/About/Hwnd"), "0");
}

TEST_F(Automation, TheSecondEditionHasItsOwnCatalogueAndSocket)
{
    // --edition YRN selects the second edition, which runs YRN.EXE and does not start KVO.EXE.
    const auto run = kvoauto({"--edition", "YRN", "Start", "Language", "Stop"});
    ASSERT_EQ(run.exit, 0) << run.out << run.err;
    EXPECT_EQ(run.out, "Start\tTRUE\nLanguage\tENG\nStop\tTRUE\n");
    EXPECT_TRUE(waitForCount("YRN.EXE", 0, 15s));
    EXPECT_TRUE(prefixProcesses("KVO.EXE").empty());
}

TEST_F(Automation, AUsersCatalogueServesTheObjectAndKeepsItsWindow)
{
    vantor::testing::ChildProcess user({program("KVO.EXE").string()});
    ASSERT_TRUE(waitForSocket("KVO"));
    const auto run = kvoauto({"Language", "Start", "Stop", "Language"});
    ASSERT_EQ(run.exit, 0) << run.out << run.err;
    EXPECT_EQ(run.out, "Language\tENG\nStart\tTRUE\nStop\tTRUE\nLanguage\tENG\n");
    // Start and Stop on the user's catalogue start no second one and do not end it; only the
    // user's process is listed.
    EXPECT_EQ(prefixProcesses("KVO.EXE"), std::vector<pid_t>{user.pid()});
    const auto again = kvoauto({"GetMainHwnd"});
    EXPECT_EQ(again.exit, 0);
    EXPECT_NE(again.out, "GetMainHwnd\t0\n");
    EXPECT_EQ(prefixProcesses("KVO.EXE"), std::vector<pid_t>{user.pid()});
    user.signal(SIGTERM);
    user.finish();
}

TEST_F(Automation, MembersBindByNameInTheTableOrderAndMalformedCallsGetTheirResults)
{
    vantor::testing::ChildProcess user({program("KVO.EXE").string()});
    ASSERT_TRUE(waitForSocket("KVO"));
    vantor::com::ActivationOptions options;
    // The server name is the socket's name without ".sock".
    options.serverName = "kvo-automation-KVO";
    options.classId = *vantor::com::Guid::parse(kvo::kAutomationClassId);
    vantor::com::ObjectRef object;
    ASSERT_EQ(vantor::com::createInstance(options, *vantor::com::Guid::parse(kInterfaceId), object), vantor::com::S_OK);

    const char* names[] = {"Language",    "Start",    "Stop",    "Hide",       "SetLanguage",
                           "GetMainHwnd", "SetModel", "SetYear", "SetServcat", "Navigate"};
    for (int i = 0; i < 10; ++i) {
        std::int32_t dispid = 0;
        // Names map to DISPIDs 1 to 10 in the order of `names`.
        EXPECT_EQ(object.idOfName(names[i], dispid), vantor::com::S_OK) << names[i];
        EXPECT_EQ(dispid, i + 1) << names[i];
    }
    std::int32_t dispid = 0;
    // Name lookup ignores case; "Quit" and a 1 MB name are unknown.
    EXPECT_EQ(object.idOfName("navigate", dispid), vantor::com::S_OK);
    EXPECT_EQ(dispid, 10);
    EXPECT_EQ(object.idOfName("Quit", dispid), vantor::com::DISP_E_UNKNOWNNAME);
    EXPECT_EQ(object.idOfName(std::string(1 << 20, 'x'), dispid), vantor::com::DISP_E_UNKNOWNNAME);

    using vantor::com::wire::kMethod;
    using vantor::com::wire::kPropertyGet;
    using vantor::com::wire::kPropertyPut;
    struct Case {
        const char* name;
        std::int32_t dispid;
        std::uint8_t kind;
        std::vector<Variant> args;
        vantor::com::HRESULT expected;
    };
    // Out-of-range DISPIDs, a method read as a property, missing or extra arguments, wrong types
    // and a year beyond a short each return their own error. 1 MB texts still succeed.
    const Case cases[] = {
        {"unknown DISPID", 11, kMethod, {}, vantor::com::DISP_E_MEMBERNOTFOUND},
        {"DISPID 0", 0, kMethod, {}, vantor::com::DISP_E_MEMBERNOTFOUND},
        {"negative DISPID", -5, kMethod, {}, vantor::com::DISP_E_MEMBERNOTFOUND},
        {"a method read as a property", 2, kPropertyGet, {}, vantor::com::DISP_E_MEMBERNOTFOUND},
        {"SetModel without its name", 7, kMethod, {}, vantor::com::DISP_E_BADPARAMCOUNT},
        {"SetModel with a number", 7, kMethod, {Variant::fromI4(3)}, vantor::com::DISP_E_TYPEMISMATCH},
        {"Start with an argument", 2, kMethod, {Variant::fromI2(1)}, vantor::com::DISP_E_BADPARAMCOUNT},
        {"Hide with a text", 4, kMethod, {Variant::fromBstr("1")}, vantor::com::DISP_E_TYPEMISMATCH},
        {"SetYear beyond a short", 8, kMethod, {Variant::fromI4(70000)}, vantor::com::DISP_E_OVERFLOW},
        {"SetYear with a text", 8, kMethod, {Variant::fromBstr("2001")}, vantor::com::DISP_E_TYPEMISMATCH},
        {"Language put with a number", 1, kPropertyPut, {Variant::fromI4(1)}, vantor::com::DISP_E_TYPEMISMATCH},
        {"Language put without a value", 1, kPropertyPut, {}, vantor::com::DISP_E_BADPARAMCOUNT},
        {"SetServcat of 1 MB", 9, kMethod, {Variant::fromBstr(std::string(1 << 20, '5'))}, vantor::com::S_OK},
        {"SetLanguage of 1 MB", 5, kMethod, {Variant::fromBstr(std::string(1 << 20, 'E'))}, vantor::com::S_OK},
    };
    for (const Case& c : cases) {
        const vantor::com::CallResult result = object.invoke(c.dispid, c.kind, c.args);
        EXPECT_EQ(result.hr, c.expected) << c.name;
    }
    // A 1 MB category finds nothing, a 1 MB language code is none of the table's.
    EXPECT_EQ(object.invoke(9, kMethod, {Variant::fromBstr(std::string(1 << 20, '5'))}).out.at(0).i2(), 0);
    EXPECT_EQ(object.invoke(5, kMethod, {Variant::fromBstr(std::string(1 << 20, 'E'))}).out.at(0).i2(), 0);
    // The catalogue is still there and answers.
    const auto language = object.invoke(1, kPropertyGet, {});
    ASSERT_EQ(language.hr, vantor::com::S_OK);
    EXPECT_EQ(language.out.at(0).bstr(), "ENG");
    // The object is released before the catalogue is signalled, so it no longer holds the
    // catalogue.
    object = {};
    user.signal(SIGTERM);
    user.finish();
}

} // namespace
