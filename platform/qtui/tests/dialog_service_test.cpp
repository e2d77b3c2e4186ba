// The dialog service: MFC filters, VANTOR_DIALOGS=script:FILE (answers, cancel, running out,
// the message-log lines) and which service is in use.
#include "qtui/dialog_service.h"
#include "qtui/scripted_dialogs.h"
#include "qtui/testing/fake_services.h"
#include "qtui/testing/test_application.h"

#include "base/atomic_file.h"
#include "testing/test_prefix.h"

#include <QDialog>
#include <QPainter>
#include <QPrinter>
#include <QTimer>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <regex>

namespace fs = std::filesystem;

namespace vantor::qtui {
namespace {

// The fields after the time stamp of each line of the test's message log.
std::vector<std::string> logLines()
{
    // When no message log exists, the list is empty.
    const fs::path log = vantor::testing::prefix() / "messages.log";
    std::vector<std::string> lines;
    if (!fs::exists(log))
        return lines;
    const std::string text = readWholeFile(log);
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        const std::string line = text.substr(start, end - start);
        // When a line has no tab, find gives npos and npos + 1 is 0, so the whole line is kept.
        lines.push_back(line.substr(line.find('\t') + 1));
        // A final newline moves start to the text's size, so no empty last entry is added.
        start = end == std::string::npos ? text.size() : end + 1;
    }
    return lines;
}

// Sets VANTOR_DIALOGS to "script:" plus the path for its lifetime. Copies are deleted so that each
// set is undone by exactly one unset. Unset clears the variable rather than restoring an earlier
// value.
class ScriptEnv {
public:
    explicit ScriptEnv(const fs::path& script) { ::setenv("VANTOR_DIALOGS", ("script:" + script.string()).c_str(), 1); }
    ScriptEnv(const ScriptEnv&) = delete;
    ScriptEnv& operator=(const ScriptEnv&) = delete;
    ~ScriptEnv() { ::unsetenv("VANTOR_DIALOGS"); }
};

// Each case gives an MFC filter, the description/pattern pairs expected from it, and the Qt filter
// string. Semicolons, with or without a space after them, become spaces, so "*.tif;*.TIF; *.png"
// turns into "(*.tif *.TIF *.png)". A trailing bar yields an empty pattern, shown as "()". A
// description with no bar yields nothing. A leading empty description hides every pair after it.
TEST(FileFilter, SplitsAnMfcFilterIntoQtFilters)
{
    struct Case {
        const char* mfc;
        std::vector<std::pair<std::string, std::string>> pairs;
        const char* qt;
    } cases[] = {
        {"Pick lists (*.pck)|*.pck|All files (*.*)|*.*||",
         {{"Pick lists (*.pck)", "*.pck"}, {"All files (*.*)", "*.*"}},
         "Pick lists (*.pck) (*.pck);;All files (*.*) (*.*)"},
        {"Pictures|*.tif;*.TIF; *.png||", {{"Pictures", "*.tif;*.TIF; *.png"}}, "Pictures (*.tif *.TIF *.png)"},
        {"No closing bars|*.txt", {{"No closing bars", "*.txt"}}, "No closing bars (*.txt)"},
        {"Dangling description|", {{"Dangling description", ""}}, "Dangling description ()"},
        {"Only a description", {}, ""},
        {"", {}, ""},
        {"||Hidden after an empty description|*.x||", {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mfc);
        EXPECT_EQ(parseFileFilter(c.mfc), c.pairs);
        EXPECT_EQ(qtFileFilter(c.mfc).toStdString(), c.qt);
    }
}

TEST(ScriptedDialogs, AnswersEachRequestFromItsLineAndLogsIt)
{
    testApplication();
    const fs::path script = vantor::testing::prefix() / "dialogs.txt";
    // The first line ends in CRLF, and its answer comes back without the carriage return.
    vantor::testing::writeFile(script, "open\t/data/list one.pck\r\n"
                                       "save\t/data/out\n"
                                       "font\tDejaVu Sans, 10\n"
                                       "print\tOK\n"
                                       "prompt\tnew line text\n"
                                       "prompt\ts3cret\n"
                                       "print\tCancel\n"
                                       "font\tno points\n"
                                       "save\tCancel\n"
                                       "form\tPrint\n");
    ScriptedDialogService dialogs(script);
    QPrinter printer;
    EXPECT_EQ(dialogs.openFile({"Open", "Pick lists|*.pck||", "", ""}), "/data/list one.pck");
    // The script's "/data/out" gains the request's default extension and is returned as
    // "/data/out.pck".
    EXPECT_EQ(dialogs.saveFile({"Save", "", "", "pck"}), "/data/out.pck");
    EXPECT_EQ(dialogs.chooseFont({"Arial", 8}), (FontChoice{"DejaVu Sans", 10}));
    EXPECT_TRUE(dialogs.printSetup(printer));
    EXPECT_EQ(dialogs.prompt({"Edit", "Text:", "old", false, 0}), "new line text");
    EXPECT_EQ(dialogs.prompt({"Password", "Password:", "", true, 0}), "s3cret");
    EXPECT_FALSE(dialogs.printSetup(printer));
    // A font line that cannot be read as face and points cancels the request, yet the log still
    // records it as OK.
    EXPECT_EQ(dialogs.chooseFont({"Arial", 8}), std::nullopt);
    EXPECT_EQ(dialogs.saveFile({"Save", "", "", "pck"}), std::nullopt);
    QDialog form;
    EXPECT_EQ(dialogs.runDialog(form, "form"), "Print");
    // The script has run out: cancelled.
    EXPECT_EQ(dialogs.openFile({}), std::nullopt);

    // Each entry holds the kind, the script's text and OK or Cancel. Running out of script is
    // logged as an open request with Cancel.
    const std::vector<std::string> expected = {
        "dialog\topen\t/data/list one.pck\t\t\tOK\t", "dialog\tsave\t/data/out\t\t\tOK\t",
        "dialog\tfont\tDejaVu Sans, 10\t\t\tOK\t",    "dialog\tprint\tOK\t\t\tOK\t",
        "dialog\tprompt\tnew line text\t\t\tOK\t",
        "dialog\tprompt\t(hidden)\t\t\tOK\t", // a password never reaches the log
        "dialog\tprint\tCancel\t\t\tCancel\t",        "dialog\tfont\tno points\t\t\tOK\t",
        "dialog\tsave\tCancel\t\t\tCancel\t",         "dialog\tform\tPrint\t\t\tOK\t",
        "dialog\topen\tCancel\t\t\tCancel\t",
    };
    EXPECT_EQ(logLines(), expected);
}

TEST(ScriptedDialogs, ALineOfAnotherKindCancelsTheRequest)
{
    const fs::path script = vantor::testing::prefix() / "dialogs.txt";
    vantor::testing::writeFile(script, "save\t/x.pck\nopen\t/y.pck\n");
    ScriptedDialogService dialogs(script);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(dialogs.openFile({}), std::nullopt);
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("line 1: a open request met a \"save\" line"),
              std::string::npos);
    EXPECT_EQ(dialogs.openFile({}), "/y.pck");
}

TEST(ScriptedDialogs, AMissingScriptCancelsEverything)
{
    ScriptedDialogService dialogs(vantor::testing::prefix() / "absent.txt");
    EXPECT_EQ(dialogs.openFile({}), std::nullopt);
    EXPECT_EQ(dialogs.prompt({}), std::nullopt);
}

// The script is empty, so a preview consumes no line. The log records the document name and 2
// pages, because one newPage call makes two. The render callback only has to have run at least
// once.
TEST(ScriptedDialogs, PreviewDrawsThePagesOnceWithoutALine)
{
    testApplication();
    const fs::path script = vantor::testing::prefix() / "dialogs.txt";
    vantor::testing::writeFile(script, "");
    ScriptedDialogService dialogs(script);
    QPrinter printer;
    printer.setDocName("Parts");
    int calls = 0;
    dialogs.preview(printer, [&](QPrinter& target) {
        ++calls;
        QPainter painter(&target);
        painter.drawText(100, 100, "page 1");
        target.newPage();
        painter.drawText(100, 100, "page 2");
    });
    EXPECT_GE(calls, 1);
    EXPECT_EQ(logLines(), (std::vector<std::string>{"preview\tParts\t2\t\t\t\t"}));
}

// A windowed service that must not be asked while a script is set.
class WindowedDialogs final : public FakeDialogService {
public:
    // Reporting interactive() as true is what lets the script replace this service in the choice
    // test below.
    bool interactive() const override { return true; }
};

// While VANTOR_DIALOGS is set, dialogService() answers from the script when the installed service
// is interactive, but from the fake when the fake is installed. Once the variable is removed,
// dialogService() returns the installed windowed service itself. The inner scope must end before
// the fake is installed so the two installs do not overlap.
TEST(DialogServiceChoice, TheScriptOverridesAWindowedServiceButNotAFake)
{
    const fs::path script = vantor::testing::prefix() / "dialogs.txt";
    vantor::testing::writeFile(script, "open\t/scripted.pck\n");
    auto windowed = std::make_shared<WindowedDialogs>();
    auto fake = std::make_shared<FakeDialogService>();
    fake->answer("open", "/faked.pck");
    {
        ScriptEnv env(script);
        {
            ScopedService<DialogService> scope(windowed, &setDialogService);
            EXPECT_EQ(dialogService()->openFile({}), "/scripted.pck");
        }
        ScopedService<DialogService> scope(fake, &setDialogService);
        EXPECT_EQ(dialogService()->openFile({}), "/faked.pck");
    }
    ScopedService<DialogService> scope(windowed, &setDialogService);
    EXPECT_EQ(dialogService(), windowed);
}

TEST(FakeDialogs, ADelayedAnswerLetsTheEventLoopRun)
{
    testApplication();
    FakeDialogService dialogs;
    dialogs.setDelay(std::chrono::milliseconds(50));
    dialogs.answer("open", "/late.pck");
    bool timerRan = false;
    // A zero-delay timer runs only when an event loop turns. The delayed answer waits in a nested
    // loop, so the timer has already run when openFile returns.
    QTimer::singleShot(0, [&] { timerRan = true; });
    EXPECT_EQ(dialogs.openFile({"Open", "", "", ""}), "/late.pck");
    EXPECT_TRUE(timerRan);
}

TEST(FakeDialogs, FailsTheTestOnAnUnscriptedOrUnusedAnswer)
{
    EXPECT_NONFATAL_FAILURE(
        {
            FakeDialogService dialogs;
            EXPECT_EQ(dialogs.openFile({"Open", "", "", ""}), std::nullopt);
        },
        "unscripted open dialog");
    // Only answer() is called in this block, so the failure comes from the destructor, which finds
    // the scripted answer never taken.
    EXPECT_NONFATAL_FAILURE(
        {
            FakeDialogService dialogs;
            dialogs.answer("font", "A,9");
        },
        "never asked for, the first for \"font\"");
}

} // namespace
} // namespace vantor::qtui
