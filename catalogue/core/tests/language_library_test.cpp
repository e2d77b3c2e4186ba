// LoadLanguageLibrary: the fall-back bundle, the two failure messages, the previous bundle kept
// on failure and released on success, the accelerator callbacks' order and the help-file step.
#include "core/date_format.h"
#include "core/language_library.h"
#include "core/language_texts.h"
#include "core/settings.h"

#include "messages/testing/fake_message_service.h"
#include "resources/resources.h"
#include "testing/test_prefix.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace kvo {
namespace {

using vantor::messages::Answer;
using vantor::messages::FakeMessageService;
using vantor::messages::ScopedMessageService;

std::string bundle(const char* language, const char* text)
{
    return std::string(R"({"format": 1, "language": ")") + language + R"(", "strings": {"1366": ")" + text + R"("}})";
}

class LanguageLibrary : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_folder = vantor::testing::prefix() / "app";
        fs::create_directories(m_folder);
        m_hooks.folder = m_folder;
        SetLanguageLibraryHooks(m_hooks);
        SetLanguageBundle(nullptr);
    }
    void TearDown() override
    {
        SetLanguageLibraryHooks({});
        SetLanguageBundle(nullptr);
    }
    void write(const char* name, const std::string& text) { vantor::testing::writeFile(m_folder / name, text); }
    std::string language() const
    {
        auto b = GetLanguageBundle();
        return b ? b->language() : std::string("(none)");
    }

    fs::path m_folder;
    LanguageLibraryHooks m_hooks;
    std::shared_ptr<FakeMessageService> m_messages = std::make_shared<FakeMessageService>();
    ScopedMessageService m_scope{m_messages};
};

TEST_F(LanguageLibrary, LoadsTheCodesBundleOrTheFallBackAndReportsWhatFails)
{
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, std::string>> files;
        const char* code;
        bool startup;
        bool expected;
        const char* language;
        std::vector<std::string> boxes; // the paths are relative to the bundle folder
    };
    const Case cases[] = {
        {"present",
         {{"KVO_ENG.json", bundle("ENG", "(all)")}, {"KVO_xxx.json", bundle("xxx", "*")}},
         "ENG",
         false,
         true,
         "ENG",
         {}},
        {"missing: xxx silently", {{"KVO_xxx.json", bundle("xxx", "*")}}, "DEU", false, true, "xxx", {}},
        {"unknown code: xxx silently", {{"KVO_xxx.json", bundle("xxx", "*")}}, "../etc", false, true, "xxx", {}},
        {"both missing", {}, "ENG", false, false, "(none)", {"Failed to load library KVO_xxx.json"}},
        {"both missing at start-up",
         {},
         "ENG",
         true,
         false,
         "(none)",
         {"Failed to load library KVO_xxx.json", "Unable to load language support. Exiting KVO."}},
        {"corrupt",
         {{"KVO_FRA.json", "{\"format\": 1, \"strings\": [}"}, {"KVO_xxx.json", bundle("xxx", "*")}},
         "FRA",
         false,
         false,
         "(none)",
         {"Failed to load library KVO_FRA.json"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& entry : fs::directory_iterator(m_folder))
            fs::remove(entry.path());
        SetLanguageBundle(nullptr);
        for (const auto& [name, text] : c.files)
            write(name, text);
        auto fake = std::make_shared<FakeMessageService>();
        ScopedMessageService scope(fake);
        for (std::size_t i = 0; i < c.boxes.size(); ++i)
            fake->answer(Answer::Ok);
        EXPECT_EQ(c.startup ? LoadLanguageAtStartup(c.code) : LoadLanguageLibrary(c.code), c.expected);
        EXPECT_EQ(language(), c.language);
        std::vector<std::string> boxes;
        for (std::string text : fake->boxTexts()) {
            const std::string folder = m_folder.string() + "/";
            if (const auto at = text.find(folder); at != std::string::npos)
                text.erase(at, folder.size());
            boxes.push_back(text);
        }
        EXPECT_EQ(boxes, c.boxes);
    }
}

// The start-up's bundle read ahead: the program folder is VANTOR_APPDIR, the code the settings
// key's "Language".
class LanguageBundlePrefetchTest : public LanguageLibrary {
protected:
    void SetUp() override
    {
        LanguageLibrary::SetUp();
        const char* app = std::getenv("VANTOR_APPDIR");
        m_savedAppDir = app ? std::optional<std::string>(app) : std::nullopt;
        ::setenv("VANTOR_APPDIR", m_folder.c_str(), 1);
        SetLanguageLibraryHooks({}); // the program folder
        ASSERT_TRUE(SetRegistryString(vantor::HKEY_LOCAL_MACHINE, kSettings, "Language", "ENG"));
    }
    void TearDown() override
    {
        if (m_savedAppDir)
            ::setenv("VANTOR_APPDIR", m_savedAppDir->c_str(), 1);
        else
            ::unsetenv("VANTOR_APPDIR");
        LanguageLibrary::TearDown();
    }
    // KVO_ENG.json is read ahead holding `ahead`, then holds `onDisk` while `loads` run.
    void withReadAhead(const std::string& ahead, const std::string& onDisk, const std::function<void()>& loads)
    {
        write("KVO_ENG.json", ahead);
        LanguageBundlePrefetch prefetch("KVO", kSettings);
        prefetch.Wait();
        write("KVO_ENG.json", onDisk);
        loads();
    }
    static constexpr const char* kSettings = "Software\\Vantor\\KVO\\Settings";
    std::optional<std::string> m_savedAppDir;
};

TEST_F(LanguageBundlePrefetchTest, TheFirstLoadOfTheSameBundleTakesWhatWasReadAheadAndLaterLoadsReadTheFile)
{
    write("KVO_DEU.json", bundle("DEU", "German"));
    withReadAhead(bundle("ENG", "read ahead"), bundle("ENG", "on disk"), [] {
        ASSERT_TRUE(LoadLanguageAtStartup("ENG"));
        EXPECT_EQ(LoadString(1366), "read ahead");
        ASSERT_TRUE(LoadLanguageLibrary("ENG")); // a switch back reads the file as it is now
        EXPECT_EQ(LoadString(1366), "on disk");
    });
    // A first load of another bundle reads its own, and the bundle read ahead is dropped.
    withReadAhead(bundle("ENG", "read ahead"), bundle("ENG", "on disk"), [] {
        ASSERT_TRUE(LoadLanguageLibrary("DEU"));
        EXPECT_EQ(LoadString(1366), "German");
        ASSERT_TRUE(LoadLanguageLibrary("ENG"));
        EXPECT_EQ(LoadString(1366), "on disk");
    });
    EXPECT_TRUE(m_messages->boxTexts().empty());
}

TEST_F(LanguageBundlePrefetchTest, ABundleThatCannotBeReadAheadIsReadAndReportedByTheLoad)
{
    const std::string corrupt = "{\"format\": 1, \"strings\": [}";
    withReadAhead(corrupt, bundle("ENG", "mended"), [] {
        ASSERT_TRUE(LoadLanguageAtStartup("ENG"));
        EXPECT_EQ(LoadString(1366), "mended");
    });
    withReadAhead(corrupt, corrupt, [this] {
        m_messages->answer(Answer::Ok);
        EXPECT_FALSE(LoadLanguageLibrary("ENG"));
        ASSERT_EQ(m_messages->boxTexts().size(), 1u);
        EXPECT_NE(m_messages->boxTexts()[0].find("Failed to load library"), std::string::npos);
        EXPECT_EQ(LoadString(1366), "mended"); // the previous bundle stays
    });
}

// The step given after the read runs once, on the read's thread, with the bundle read (or none,
// when the read failed), and after the bundle has been handed over: the start-up's load does not
// wait for the step. A step that waited for the load before the handover would wait out its bound.
TEST_F(LanguageBundlePrefetchTest, TheStepAfterTheReadRunsOnceWithTheBundleWithoutHoldingUpTheLoad)
{
    struct Case {
        const char* name;
        std::string file;
        const char* stepSees; // the bundle's string 1366, or "(none)"
        bool failedLoad;      // the load meets the file again, fails and says so
    };
    for (const Case& c : std::vector<Case>{{"read", bundle("ENG", "read ahead"), "read ahead", false},
                                           {"unreadable", "{\"format\": 1, \"strings\": [}", "(none)", true}}) {
        SCOPED_TRACE(c.name);
        write("KVO_ENG.json", c.file);
        std::promise<void> loadEnded;
        std::shared_future<void> loadEndedSeen = loadEnded.get_future().share();
        int runs = 0;
        std::string seen;
        bool loadEndedFirst = false;
        {
            LanguageBundlePrefetch prefetch("KVO", kSettings);
            prefetch.Then([&](std::shared_ptr<const vantor::resources::Bundle> read) {
                ++runs;
                const std::string* text = read ? read->findString(1366) : nullptr;
                seen = text ? *text : "(none)";
                loadEndedFirst = loadEndedSeen.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
            });
            prefetch.Then([&](std::shared_ptr<const vantor::resources::Bundle>) { ++runs; }); // one step only
            if (c.failedLoad)
                m_messages->answer(Answer::Ok);
            EXPECT_EQ(LoadLanguageLibrary("ENG"), !c.failedLoad);
            loadEnded.set_value();
        } // the prefetch's end waits for its thread, step included
        EXPECT_EQ(runs, 1);
        EXPECT_EQ(seen, c.stepSees);
        EXPECT_TRUE(loadEndedFirst);
    }
    // A prefetch given no step ends without waiting for one.
    LanguageBundlePrefetch prefetch("KVO", kSettings);
    prefetch.Wait();
}

TEST_F(LanguageLibrary, AFailedLoadKeepsThePreviousBundleAndASwitchReleasesItOnlyAfterTheNewOneLoaded)
{
    write("KVO_ENG.json", bundle("ENG", "(all)"));
    write("KVO_DEU.json", bundle("DEU", "(alle)"));
    write("KVO_FRA.json", "not json");
    ASSERT_TRUE(LoadLanguageLibrary("ENG"));
    std::weak_ptr<const vantor::resources::Bundle> english = GetLanguageBundle();

    m_messages->answer(Answer::Ok);
    EXPECT_FALSE(LoadLanguageLibrary("FRA"));
    EXPECT_EQ(language(), "ENG");
    EXPECT_EQ(LoadString(1366), "(all)");

    bool previousAliveDuringSwitch = false;
    m_hooks.removeAccelerators = [&] { previousAliveDuringSwitch = !english.expired(); };
    SetLanguageLibraryHooks(m_hooks);
    EXPECT_TRUE(LoadLanguageLibrary("DEU"));
    EXPECT_TRUE(previousAliveDuringSwitch);
    EXPECT_TRUE(english.expired());
    EXPECT_EQ(LoadString(1366), "(alle)");
}

// A German catalogue writes German dates, also from the fall-back bundle; a failed load leaves the
// dates as they were.
// A program that may never show a text gives a loader: it runs when a text is first asked for,
// once; a bundle set meanwhile takes its place, and a loader that finds nothing leaves the
// built-in texts.
TEST_F(LanguageLibrary, ABundleLoaderRunsWhenATextIsFirstAskedForAndOnlyOnce)
{
    namespace res = vantor::resources;
    int loads = 0;
    SetLanguageBundleLoader([&] {
        ++loads;
        return std::make_shared<const res::Bundle>(res::Bundle::parse(bundle("DEU", "geladen"), m_folder / "b.json"));
    });
    EXPECT_EQ(loads, 0);
    EXPECT_EQ(LoadString(1366), "geladen");
    EXPECT_EQ(LoadString(1366), "geladen");
    EXPECT_EQ(loads, 1);

    SetLanguageBundleLoader([&] {
        ++loads;
        return std::shared_ptr<const res::Bundle>();
    });
    EXPECT_EQ(LoadString(1006), std::string(res::builtin::string(1006))) << "the earlier bundle went with the loader";
    EXPECT_EQ(loads, 2);

    SetLanguageBundleLoader([&] {
        ++loads;
        return std::shared_ptr<const res::Bundle>();
    });
    SetLanguageBundle(
        std::make_shared<const res::Bundle>(res::Bundle::parse(bundle("FRA", "pris"), m_folder / "c.json")));
    EXPECT_EQ(LoadString(1366), "pris");
    EXPECT_EQ(loads, 2);
}

TEST_F(LanguageLibrary, DatesFollowTheLanguageLoaded)
{
    write("KVO_ENG.json", bundle("ENG", "(all)"));
    write("KVO_xxx.json", bundle("xxx", "*"));
    write("KVO_FRA.json", "not json");
    const CalendarDate day{2026, 12, 4};
    ASSERT_TRUE(LoadLanguageLibrary("DEU"));
    EXPECT_EQ(FormatShortDate(day), "04.12.2026");
    m_messages->answer(Answer::Ok);
    EXPECT_FALSE(LoadLanguageLibrary("FRA"));
    EXPECT_EQ(FormatShortDate(day), "04.12.2026");
    ASSERT_TRUE(LoadLanguageLibrary("ENG"));
    EXPECT_EQ(FormatShortDate(day), "04/12/2026");
}

TEST_F(LanguageLibrary, AcceleratorsGoBeforeTheLoadAndComeBackOnlyAfterASuccess)
{
    write("KVO_ENG.json", bundle("ENG", "(all)"));
    std::vector<std::string> calls;
    m_hooks.removeAccelerators = [&] { calls.push_back("remove accelerators"); };
    m_hooks.loadAccelerators = [&] { calls.push_back("load accelerators " + language()); };
    m_hooks.locateHelpFile = [&](const std::string& code, const std::string& extension) {
        calls.push_back("help " + code + " " + extension);
        return false;
    };
    SetLanguageLibraryHooks(m_hooks);

    EXPECT_TRUE(LoadLanguageLibrary("ENG"));
    EXPECT_EQ(calls, (std::vector<std::string>{"remove accelerators", "help ENG chm", "help ENG hlp",
                                               "load accelerators ENG"}));
    calls.clear();
    fs::remove(m_folder / "KVO_ENG.json");
    m_messages->answer(Answer::Ok);
    EXPECT_FALSE(LoadLanguageLibrary("ENG"));
    EXPECT_EQ(calls, (std::vector<std::string>{"remove accelerators"})); // left without accelerators
}

TEST_F(LanguageLibrary, TheHelpFileIsTheChmBeforeTheHlp)
{
    write("KVO_ENG.json", bundle("ENG", "(all)"));
    m_hooks.prefix = "YRN";
    write("YRN_ENG.json", bundle("ENG", "(all)"));
    SetLanguageLibraryHooks(m_hooks);

    EXPECT_TRUE(LoadLanguageLibrary("ENG"));             // neither help file
    EXPECT_EQ(HelpFilePath(), m_folder / "yrn_ENG.hlp"); // the last one tried
    EXPECT_EQ(ActiveHelpFilePath(), fs::path());

    write("yrn_ENG.hlp", "hlp");
    EXPECT_TRUE(LoadLanguageLibrary("ENG"));
    EXPECT_EQ(ActiveHelpFilePath(), m_folder / "yrn_ENG.hlp");
    write("yrn_ENG.chm", "chm");
    EXPECT_TRUE(LoadLanguageLibrary("ENG"));
    EXPECT_EQ(ActiveHelpFilePath(), m_folder / "yrn_ENG.chm");
}

} // namespace
} // namespace kvo
