// The message service: Windows style words, the headless log and stderr modes, and the recording
// fake that tests of other folders rely on.
#include "messages/messages.h"
#include "messages/testing/fake_message_service.h"
#include "base/atomic_file.h"
#include "testing/scoped_env.h"
#include "testing/test_prefix.h"

#include <cstdlib>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <regex>

namespace fs = std::filesystem;

namespace vantor::messages {
namespace {

using vantor::testing::ScopedEnv;

// Reads the log as lines with the leading UTC timestamp (milliseconds, then Z) and its tab
// removed, and expects every line to start with one. A missing file yields no lines.
std::vector<std::string> logLinesWithoutTime(const fs::path& log)
{
    std::vector<std::string> lines;
    std::string text = fs::exists(log) ? readWholeFile(log) : std::string();
    const std::regex time(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z\t)");
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        std::string line = text.substr(start, end - start);
        EXPECT_TRUE(std::regex_search(line, time)) << line;
        lines.push_back(std::regex_replace(line, time, ""));
        // The last line may lack a newline. Ending on npos stops the loop, where npos + 1 would
        // wrap to 0 and start over.
        start = end == std::string::npos ? text.size() : end + 1;
    }
    return lines;
}

TEST(MessageBoxStyle, MapsStyleWordsToButtonsIconAndDefaultAnswer)
{
    struct Case {
        std::uint32_t style;
        Buttons buttons;
        Icon icon;
        Answer defaultAnswer;
    };
    // Worked example: 0x112 splits into button set 2 (Abort/Retry/Ignore), icon 0x10 (error) and
    // 0x100 (the second button), so the default is Retry. 0x140 names a second button that OK
    // lacks, so the first button is the default. 0x06 is no known set and becomes OK.
    const Case cases[] = {
        {0x00, Buttons::Ok, Icon::None, Answer::Ok},
        {0x24, Buttons::YesNo, Icon::Question, Answer::Yes},            // MB_YESNO | MB_ICONQUESTION
        {0x12, Buttons::AbortRetryIgnore, Icon::Error, Answer::Abort},  // MB_ABORTRETRYIGNORE | MB_ICONSTOP
        {0x112, Buttons::AbortRetryIgnore, Icon::Error, Answer::Retry}, // ... | MB_DEFBUTTON2
        {0x203, Buttons::YesNoCancel, Icon::None, Answer::Cancel},      // MB_YESNOCANCEL | MB_DEFBUTTON3
        {0x101, Buttons::OkCancel, Icon::None, Answer::Cancel},         // MB_OKCANCEL | MB_DEFBUTTON2
        {0x135, Buttons::RetryCancel, Icon::Warning, Answer::Cancel},   // MB_RETRYCANCEL | EXCLAMATION | DEF2
        {0x140, Buttons::Ok, Icon::Information, Answer::Ok},            // a second button that OK lacks
        {0x204, Buttons::YesNo, Icon::None, Answer::Yes},               // a third button that Yes/No lacks
        {0x06, Buttons::Ok, Icon::None, Answer::Ok},                    // a set this service does not know
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        MessageBoxRequest r = MessageBoxRequest::fromStyle("t", "c", c.style);
        EXPECT_EQ(r.buttons, c.buttons);
        EXPECT_EQ(r.icon, c.icon);
        EXPECT_EQ(r.defaultAnswer(), c.defaultAnswer);
    }
}

TEST(FakeMessageService, RecordsAndAnswersAsScripted)
{
    auto fake = std::make_shared<FakeMessageService>();
    ScopedMessageService scope(fake);
    // The script follows the call order below: box, prompt, box, prompt. The beep takes no entry.
    fake->answer(Answer::No);
    fake->answerPrompt("s3cret");
    fake->answer(Answer::Retry);
    fake->answerPrompt(std::nullopt);

    EXPECT_EQ(messageBox("Newer release. Install?", "KVO", Buttons::YesNo, Icon::Warning), Answer::No);
    beep(Beep::Error);
    EXPECT_EQ(prompt(PromptRequest{"Password", "Enter the password", "", true, 0}), "s3cret");
    // Style 0x12 offers Retry, so the scripted answer is returned as the int answer id.
    EXPECT_EQ(messageBoxStyle("Database file not found.", "KVO", 0x12), static_cast<int>(Answer::Retry));
    EXPECT_EQ(prompt(PromptRequest{"Password", "again", "", true, 0}), std::nullopt);

    auto records = fake->records();
    ASSERT_EQ(records.size(), 5u);
    EXPECT_EQ(records[0].kind, FakeMessageService::Kind::Box);
    EXPECT_EQ(records[0].caption, "KVO");
    EXPECT_EQ(records[0].buttons, Buttons::YesNo);
    EXPECT_EQ(records[0].icon, Icon::Warning);
    EXPECT_EQ(records[0].answer, Answer::No);
    EXPECT_EQ(records[1].kind, FakeMessageService::Kind::Beep);
    EXPECT_EQ(records[1].beep, Beep::Error);
    EXPECT_EQ(records[2].kind, FakeMessageService::Kind::Prompt);
    EXPECT_TRUE(records[2].masked);
    EXPECT_EQ(records[2].entered, "s3cret");
    EXPECT_EQ(records[3].buttons, Buttons::AbortRetryIgnore);
    EXPECT_EQ(records[3].icon, Icon::Error);
    // boxTexts leaves out the beep and the prompts.
    EXPECT_EQ(fake->boxTexts(), (std::vector<std::string>{"Newer release. Install?", "Database file not found."}));
}

TEST(FakeMessageService, FailsTheTestInsteadOfBlocking)
{
    auto fake = std::make_shared<FakeMessageService>();
    ScopedMessageService scope(fake);
    Answer answer = Answer::Ok;
    // Button 1 of Yes/No/Cancel is No, which the unscripted box returns after reporting the
    // failure.
    EXPECT_NONFATAL_FAILURE(answer = messageBox("Unexpected", "", Buttons::YesNoCancel, Icon::None, 1),
                            "unscripted message box: \"Unexpected\"");
    EXPECT_EQ(answer, Answer::No);
    std::optional<std::string> entered = "x";
    EXPECT_NONFATAL_FAILURE(entered = prompt(PromptRequest{"", "Password", "", true, 0}), "unscripted prompt");
    EXPECT_EQ(entered, std::nullopt);
    fake->answer(Answer::Yes);
    // An OK box does not offer Yes. The entry is used up, the failure is reported and the default
    // OK is returned.
    EXPECT_NONFATAL_FAILURE(answer = messageBox("OK only"), "scripted answer Yes is not a button");
    EXPECT_EQ(answer, Answer::Ok);
    fake->answerPrompt("text");
    // A prompt entry at the front is not taken by a box, so the box fails and the entry waits for
    // the prompt.
    EXPECT_NONFATAL_FAILURE(messageBox("box while a prompt is scripted"), "unscripted message box");
    // The prompt's answer is still next in line.
    EXPECT_EQ(prompt(PromptRequest{"", "Password", "", true, 0}), "text");
}

TEST(FakeMessageService, ReportsScriptedAnswersThatWereNeverAskedFor)
{
    // The fake is destroyed inside the block with one unused answer, so the failure from its
    // destructor is caught here.
    EXPECT_NONFATAL_FAILURE(
        {
            FakeMessageService fake;
            fake.answer(Answer::Ok);
        },
        "1 scripted message answer(s) were never asked for");
}

TEST(HeadlessMessages, LogModeWritesOneLinePerMessageAndTakesTheDefault)
{
    const ScopedEnv env("VANTOR_MESSAGES");
    fs::path log = vantor::testing::prefix() / "log" / "messages.log";
    fs::create_directories(log.parent_path());
    ::setenv("VANTOR_MESSAGES", ("log:" + log.string()).c_str(), 1);

    // Headless boxes take the default answer. Style 0x12 has no default-button bits, so the first
    // button, Abort, is taken.
    EXPECT_EQ(messageBoxStyle("CONFIGURATION ERROR - Database file c:\\tovi\\kvo-0312.mdb not found.", "KVO", 0x12),
              static_cast<int>(Answer::Abort));
    EXPECT_EQ(messageBox("two\r\nlines\tand a tab", "cap\\tion", Buttons::YesNoCancel, Icon::Question, 1), Answer::No);
    beep(Beep::Warning);
    // A headless prompt is always cancelled, whatever its initial text.
    EXPECT_EQ(prompt(PromptRequest{"Password", "Enter the password", "", true, 0}), std::nullopt);

    // Each backslash is doubled, and CR, LF and tab are written as escapes, so every message stays
    // one line with tab-separated fields. A beep fills only the kind and icon fields. A prompt
    // logs as OK/Cancel, puts "masked" in the icon field and answers Cancel.
    const std::vector<std::string> expected = {
        "box\tKVO\tCONFIGURATION ERROR - Database file c:\\\\tovi\\\\kvo-0312.mdb not "
        "found.\tAbort/Retry/Ignore\terror\tAbort\t",
        "box\tcap\\\\tion\ttwo\\r\\nlines\\tand a tab\tYes/No/Cancel\tquestion\tNo\t",
        "beep\t\t\t\twarning\t\t",
        "prompt\tPassword\tEnter the password\tOK/Cancel\tmasked\tCancel\t",
    };
    EXPECT_EQ(logLinesWithoutTime(log), expected);
}

TEST(HeadlessMessages, ABoxByStringIdShowsItsTextUnderTheProgramTitleAndLogsTheId)
{
    const ScopedEnv env("VANTOR_MESSAGES");
    fs::path log = vantor::testing::prefix() / "ids.log";
    ::setenv("VANTOR_MESSAGES", ("log:" + log.string()).c_str(), 1);
    setProgramTitle("Tovi Parts Catalogue");
    // The source knows only id 1428; every other id gets an empty text.
    setStringSource([](std::uint32_t id) { return id == 1428 ? std::string("Wrong password.") : std::string(); });

    EXPECT_EQ(messageBoxId(1428, Buttons::Ok, Icon::Error), Answer::Ok);
    // Style 0x31 is OK/Cancel with the warning icon and the first button as default. Id 1126
    // yields an empty text, but its id is still logged.
    EXPECT_EQ(messageBoxIdStyle(1126, 0x31), static_cast<int>(Answer::Ok)); // an id the source lacks
    // An empty caption takes the program title, and a box given a text logs an empty string id.
    EXPECT_EQ(messageBox("given text"), Answer::Ok);
    EXPECT_EQ(messageBox("own caption", "KAPLO"), Answer::Ok);
    // Both settings are process-wide, so they are cleared before later tests run.
    setProgramTitle({});
    setStringSource(nullptr);

    const std::vector<std::string> expected = {
        "box\tTovi Parts Catalogue\tWrong password.\tOK\terror\tOK\t1428",
        "box\tTovi Parts Catalogue\t\tOK/Cancel\twarning\tOK\t1126",
        "box\tTovi Parts Catalogue\tgiven text\tOK\tnone\tOK\t",
        "box\tKAPLO\town caption\tOK\tnone\tOK\t",
    };
    EXPECT_EQ(logLinesWithoutTime(log), expected);
}

TEST(HeadlessMessages, StderrModeAndAnUnwritableLogWriteToStderr)
{
    const ScopedEnv env("VANTOR_MESSAGES");
    // The second mode points the log at a directory, which cannot be appended to as a file, so the
    // line must come out on stderr.
    for (std::string mode : {std::string("stderr"), "log:" + vantor::testing::prefix().string()}) {
        SCOPED_TRACE(mode);
        ::setenv("VANTOR_MESSAGES", mode.c_str(), 1);
        ::testing::internal::CaptureStderr();
        Answer answer =
            messageBox("Unable to send AdviseChange to client.", "KAPLO", Buttons::OkCancel, Icon::Error, 1);
        std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(answer, Answer::Cancel);
        // Button 1 of OK/Cancel is Cancel. The stderr line is the same log line, after its
        // timestamp and ending in a newline.
        EXPECT_NE(err.find("\tbox\tKAPLO\tUnable to send AdviseChange to client.\tOK/Cancel\terror\tCancel\t\n"),
                  std::string::npos)
            << err;
    }
}

// A stand-in for the windowed service: it must never be asked while VANTOR_MESSAGES asks for a
// headless mode.
class WindowedService : public FakeMessageService {
public:
    // Reports itself interactive, so a headless VANTOR_MESSAGES setting must bypass it.
    bool interactive() const override { return true; }
};

TEST(HeadlessMessages, OverrideAWindowedServiceButNotAFake)
{
    const ScopedEnv env("VANTOR_MESSAGES");
    fs::path log = vantor::testing::prefix() / "override.log";
    ::setenv("VANTOR_MESSAGES", ("log:" + log.string()).c_str(), 1);
    auto windowed = std::make_shared<WindowedService>();
    {
        ScopedMessageService scope(windowed);
        // With log mode set, the windowed service is skipped: its records stay empty, and the
        // default Yes is logged and returned.
        EXPECT_EQ(messageBox("Quit?", "KVO", Buttons::YesNo), Answer::Yes);
        EXPECT_TRUE(windowed->records().empty());
        EXPECT_EQ(logLinesWithoutTime(log).size(), 1u);

        ::unsetenv("VANTOR_MESSAGES");
        // Once the variable is unset, the installed interactive service answers from its script.
        windowed->answer(Answer::No);
        EXPECT_EQ(messageBox("Quit?", "KVO", Buttons::YesNo), Answer::No);
        EXPECT_EQ(windowed->records().size(), 1u);
    }
    ::setenv("VANTOR_MESSAGES", ("log:" + log.string()).c_str(), 1);
    auto fake = std::make_shared<FakeMessageService>();
    ScopedMessageService scope(fake);
    fake->answer(Answer::No);
    EXPECT_EQ(messageBox("Quit?", "KVO", Buttons::YesNo), Answer::No);
    // A non-interactive fake is used even in log mode, so the log still holds only the line of the
    // first box.
    EXPECT_EQ(logLinesWithoutTime(log).size(), 1u);
}

} // namespace
} // namespace vantor::messages
