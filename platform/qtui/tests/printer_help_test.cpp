// The printer service (the PDF printer standing in for the default printer, the print dialog and
// file choice through the dialog service, the "no printer" seam) and the help-file rules.
#include "qtui/help_service.h"
#include "qtui/printer_service.h"
#include "qtui/testing/fake_services.h"
#include "qtui/testing/test_application.h"
#include "qtui/qt_translations.h"

#include "messages/testing/fake_message_service.h"

#include "base/atomic_file.h"
#include "testing/test_prefix.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QPainter>
#include <QPrinter>

#include <algorithm>

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace vantor::qtui {
namespace {

// Sets VANTOR_PRINTER for one test's scope, where "pdf" selects the PDF printer and "none" the
// no-printer seam. The destructor unsets the variable, so the next test starts with no setting at
// all. Copying is deleted so that no second object can unset it while the first is still in scope.
class PrinterEnv {
public:
    explicit PrinterEnv(const char* value) { ::setenv("VANTOR_PRINTER", value, 1); }
    PrinterEnv(const PrinterEnv&) = delete;
    PrinterEnv& operator=(const PrinterEnv&) = delete;
    ~PrinterEnv() { ::unsetenv("VANTOR_PRINTER"); }
};

// Builds a job that asks the user. Its callback counts its runs through the optional pointer, then
// draws a line, starts a new page and draws another. A finished job therefore has two pages, which
// the tests read back as "/Count 2" in the PDF or as previewPages 2.
PrintJob twoPageJob(int* calls = nullptr)
{
    return PrintJob{"Parts list", true, [calls](QPrinter& printer) {
                        if (calls)
                            ++*calls;
                        QPainter painter(&printer);
                        painter.drawText(200, 200, "first page");
                        printer.newPage();
                        painter.drawText(200, 200, "second page");
                        return true;
                    }};
}

TEST(QtPrinterService, ThePdfPrinterAsksThePrintDialogThenTheFileAndWritesThePages)
{
    testApplication();
    PrinterEnv env("pdf");
    auto dialogs = std::make_shared<FakeDialogService>();
    // Installs the fake through setDialogService for this test's scope, so every dialog the
    // service opens is answered by the fake and recorded there.
    ScopedService<DialogService> scope(dialogs, &setDialogService);
    const fs::path out = vantor::testing::prefix() / "printed";
    dialogs->answer("print", "OK");
    // The answer to "save" has no extension; the service adds ".pdf", so prefix/printed becomes
    // prefix/printed.pdf, which is the file checked below.
    dialogs->answer("save", out.string());

    QtPrinterService printers;
    EXPECT_TRUE(printers.hasDefaultPrinter());
    int calls = 0;
    EXPECT_EQ(printers.print(twoPageJob(&calls)), PrintOutcome::Printed);
    // The draw callback runs once for the whole job, not once per page.
    EXPECT_EQ(calls, 1);
    const auto records = dialogs->records();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].kind, "print");
    EXPECT_EQ(records[0].detail, "Parts list"); // the job's name is the document's
    EXPECT_EQ(records[1].kind, "save");
    ASSERT_TRUE(fs::exists(out.string() + ".pdf"));
    const std::string pdf = readWholeFile(out.string() + ".pdf");
    EXPECT_EQ(pdf.substr(0, 5), "%PDF-");
    // "/Count 2" is the page count of the PDF's page tree: the two pages twoPageJob draws.
    EXPECT_NE(pdf.find("/Count 2"), std::string::npos);
}

TEST(QtPrinterService, CancellingEitherDialogPrintsNothing)
{
    testApplication();
    PrinterEnv env("pdf");
    auto dialogs = std::make_shared<FakeDialogService>();
    ScopedService<DialogService> scope(dialogs, &setDialogService);
    QtPrinterService printers;
    int calls = 0;

    // A std::nullopt answer stands for a cancelled dialog.
    dialogs->answer("print", std::nullopt);
    EXPECT_EQ(printers.print(twoPageJob(&calls)), PrintOutcome::Cancelled);
    dialogs->answer("print", "OK");
    dialogs->answer("save", std::nullopt);
    // Cancelled at the second dialog this time: the print dialog said OK, but no file was chosen.
    EXPECT_EQ(printers.print(twoPageJob(&calls)), PrintOutcome::Cancelled);
    // Neither cancelled print reached the callback, so a cancel draws nothing at all.
    EXPECT_EQ(calls, 0);

    // A direct print skips the print dialog but still needs the file.
    PrintJob direct = twoPageJob(&calls);
    direct.askUser = false;
    // Only the save dialog is asked for the direct job; the given name already ends in ".pdf".
    dialogs->answer("save", (vantor::testing::prefix() / "direct.pdf").string());
    EXPECT_EQ(printers.print(direct), PrintOutcome::Printed);
    EXPECT_EQ(calls, 1);
}

TEST(QtPrinterService, TheNoPrinterSeamRefusesPrintAndPreview)
{
    testApplication();
    PrinterEnv env("none");
    auto dialogs = std::make_shared<FakeDialogService>(); // any dialog would fail the test
    ScopedService<DialogService> scope(dialogs, &setDialogService);
    QtPrinterService printers;
    EXPECT_FALSE(printers.hasDefaultPrinter());
    // Both print and preview refuse before any dialog, so the fake records nothing.
    EXPECT_EQ(printers.print(twoPageJob()), PrintOutcome::NoPrinter);
    EXPECT_EQ(printers.preview(twoPageJob()), PrintOutcome::NoPrinter);
}

TEST(QtPrinterService, WithoutASettingThereIsAlwaysADefaultPrinter)
{
    testApplication();
    ::unsetenv("VANTOR_PRINTER");
    // A real default printer, or the PDF printer where none is configured.
    EXPECT_TRUE(QtPrinterService().hasDefaultPrinter());
}

TEST(QtPrinterService, ThePrintersListThePdfPrinterAndAJobGoesToThePrinterItNames)
{
    testApplication();
    auto dialogs = std::make_shared<FakeDialogService>();
    ScopedService<DialogService> scope(dialogs, &setDialogService);
    {
        // The inner block ends this guard before the "pdf" one below is set, because both write
        // the same variable.
        PrinterEnv env("none");
        EXPECT_TRUE(QtPrinterService().printers().empty());
    }
    PrinterEnv env("pdf");
    QtPrinterService printers;
    const auto list = printers.printers();
    ASSERT_FALSE(list.empty());
    // The default printer comes first; the PDF printer writes a job once and makes no copies.
    EXPECT_EQ(list.front(), (PrinterChoice{kPdfPrinterName, false}));
    // The PDF printer is listed once, even though it is also the default.
    EXPECT_EQ(std::count_if(list.begin(), list.end(), [](const PrinterChoice& p) { return p.name == kPdfPrinterName; }),
              1);

    int calls = 0;
    PrintJob named = twoPageJob(&calls);
    named.askUser = false;
    named.printer = kPdfPrinterName;
    // Three copies are asked for, but the PDF printer makes none: the file still counts two pages.
    named.copies = 3;
    const fs::path out = vantor::testing::prefix() / "named.pdf";
    dialogs->answer("save", out.string());
    EXPECT_EQ(printers.print(named), PrintOutcome::Printed);
    EXPECT_NE(readWholeFile(out.string()).find("/Count 2"), std::string::npos);

    // A printer that is not there prints nothing and asks nothing.
    named.printer = "No printer of this name";
    // The unknown printer name fails both calls before the callback or any dialog runs. That is
    // why calls stays 1 and the only record is the save dialog of the named print above.
    EXPECT_EQ(printers.print(named), PrintOutcome::Failed);
    EXPECT_EQ(printers.preview(named), PrintOutcome::Failed);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(dialogs->records().size(), 1u);
}

TEST(QtPrinterService, PreviewDrawsThroughTheDialogService)
{
    testApplication();
    PrinterEnv env("pdf");
    auto dialogs = std::make_shared<FakeDialogService>();
    ScopedService<DialogService> scope(dialogs, &setDialogService);
    EXPECT_EQ(QtPrinterService().preview(twoPageJob()), PrintOutcome::Printed);
    const auto records = dialogs->records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].kind, "preview");
    // The preview renders the job through the dialog service, which records two pages.
    EXPECT_EQ(records[0].previewPages, 2);

    // A callback that returns false turns the preview into Failed.
    PrintJob failing{"Broken", true, [](QPrinter&) { return false; }};
    EXPECT_EQ(QtPrinterService().preview(failing), PrintOutcome::Failed);
}

TEST(FakePrinterService, PrintsToPdfAndReportsNoPrinterWhenTold)
{
    testApplication();
    // Writes each job as a PDF under the given folder and records every call, including one
    // refused for having no printer.
    FakePrinterService printers(vantor::testing::prefix() / "jobs");
    EXPECT_EQ(printers.print(twoPageJob()), PrintOutcome::Printed);
    printers.setHasDefaultPrinter(false);
    // Once told there is no default printer, print gives NoPrinter, yet the job still appears in
    // jobs().
    EXPECT_EQ(printers.print(twoPageJob()), PrintOutcome::NoPrinter);
    const auto jobs = printers.jobs();
    ASSERT_EQ(jobs.size(), 2u);
    EXPECT_EQ(jobs[0].pages, 2);
    EXPECT_TRUE(fs::exists(jobs[0].pdf));
    EXPECT_EQ(jobs[1].outcome, PrintOutcome::NoPrinter);
}

// Installs the fake help service before each test, keeping the one it replaces, and puts that one
// back in TearDown. file() writes a small file under the test prefix and returns its path, so a
// test controls which help files exist.
class HelpFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        testApplication();
        m_previous = setHelpService(m_help);
    }
    void TearDown() override { setHelpService(m_previous); }
    std::string file(const char* name)
    {
        const fs::path path = vantor::testing::prefix() / name;
        vantor::testing::writeFile(path, "help");
        return path.string();
    }
    std::shared_ptr<FakeHelpService> m_help = std::make_shared<FakeHelpService>();
    std::shared_ptr<HelpService> m_previous;
};

TEST_F(HelpFiles, ANameWithoutExtensionTriesChmBeforeHlp)
{
    const fs::path base = vantor::testing::prefix() / "kvo_ENG";
    EXPECT_FALSE(openHelpFile(base.string(), kHelpContext)); // neither exists
    // When no file exists, nothing reaches the help service.
    EXPECT_TRUE(m_help->requests().empty());

    const std::string hlp = file("kvo_ENG.hlp");
    // With only the ".hlp" file present, the request goes to it, and kHelpContext is sent as
    // kHelpForceFile.
    EXPECT_TRUE(openHelpFile(base.string(), kHelpContext));
    const std::string chm = file("kvo_ENG.chm");
    // Once the ".chm" file exists as well, it wins. The flag in the request is true and
    // kHelpContext becomes kHtmlHelpDisplayToc.
    EXPECT_TRUE(openHelpFile(base.string(), kHelpContext));

    const std::vector<HelpRequest> expected = {
        {hlp, false, kHelpForceFile, 0}, {chm, true, kHtmlHelpDisplayToc, 0}, // both present: the ".chm" form
    };
    EXPECT_EQ(m_help->requests(), expected);
}

TEST_F(HelpFiles, ANameWithExtensionOpensOnlyAnExistingFile)
{
    const std::string chm = file("news.chm");
    const std::string hlp = file("old.hlp");
    EXPECT_TRUE(openHelpFile(chm, kHelpContext));
    EXPECT_TRUE(openHelpFile(chm, kHelpIndex));
    EXPECT_TRUE(openHelpFile(hlp, kHelpIndex));
    // A named file that is missing returns false and sends no request: the list below has four
    // entries, not five.
    EXPECT_FALSE(openHelpFile((vantor::testing::prefix() / "gone.chm").string(), kHelpContext));
    m_help->setResult(false);
    // The request is still sent and recorded (the fourth entry below), but the service's false
    // result is passed back.
    EXPECT_FALSE(openHelpFile(chm, kHelpContext)); // the viewer opened no window

    // For ".chm", kHelpContext maps to kHtmlHelpContext and kHelpIndex to kHtmlHelpDisplayToc. A
    // ".hlp" file keeps kHelpIndex.
    const std::vector<HelpRequest> expected = {
        {chm, true, kHtmlHelpContext, 0},
        {chm, true, kHtmlHelpDisplayToc, 0},
        {hlp, false, kHelpIndex, 0},
        {chm, true, kHtmlHelpContext, 0},
    };
    EXPECT_EQ(m_help->requests(), expected);
}

TEST(QtHelpService, OffscreenItOnlyLogsTheRequest)
{
    testApplication();
    // Offscreen the viewer is not started, so show returns false and only a log line is written.
    EXPECT_FALSE(QtHelpService().show({"/opt/kvo/kvo_ENG.chm", true, kHtmlHelpContext, 0x20199}));
    const std::string log = readWholeFile(vantor::testing::prefix() / "messages.log");
    // The line is tab-separated. The context 0x20199 is written in decimal, 131481, and the true
    // flag appears as "htmlhelp".
    EXPECT_NE(log.find("\thelp\t/opt/kvo/kvo_ENG.chm\t131481\thtmlhelp\t\t15\t\n"), std::string::npos) << log;
}

// As the Windows help viewers do, a help file that is not there is named in a box (and nothing
// at all when no file was given); a present one asks nothing. Closing the viewer says nothing.
TEST(QtHelpService, AMissingHelpFileIsNamedInABox)
{
    testApplication();
    auto messages = std::make_shared<vantor::messages::FakeMessageService>();
    const auto previous = vantor::messages::setMessageService(messages);
    const fs::path present = vantor::testing::prefix() / "kvo_ENG.hlp";
    vantor::writeFileAtomically(present, "help");
    const fs::path missing = vantor::testing::prefix() / "kvo_DEU.chm";
    // One Ok is queued for each box expected: the missing file and the empty path.
    messages->answer(vantor::messages::Answer::Ok);
    messages->answer(vantor::messages::Answer::Ok);
    EXPECT_FALSE(QtHelpService().show({missing, true, kHtmlHelpContext, 0x20199}));
    // An empty path gives the box without a file name.
    EXPECT_FALSE(QtHelpService().show({{}, false, kHelpIndex, 0}));
    QtHelpService().show({present, false, kHelpIndex, 0});
    QtHelpService().show({{}, false, kHelpQuit, 0});
    vantor::messages::setMessageService(previous);
    EXPECT_EQ(messages->boxTexts(), (std::vector<std::string>{"Cannot find the help file \"" + missing.string() + "\".",
                                                              "Cannot find the help file."}));
    ASSERT_EQ(messages->records().size(), 2u);
    // The boxes use the caption "Help".
    EXPECT_EQ(messages->records()[0].caption, "Help");
}

// A program that words the box itself (in its language, naming the file as its users know it) gets
// its own text under its own caption; for a file that is there, the text is not shown.
TEST(QtHelpService, AMissingHelpFileTakesTheProgramsOwnWords)
{
    testApplication();
    auto messages = std::make_shared<vantor::messages::FakeMessageService>();
    const auto previous = vantor::messages::setMessageService(messages);
    const fs::path present = vantor::testing::prefix() / "kvo_DEU.hlp";
    vantor::writeFileAtomically(present, "help");
    const std::string words = "Die Hilfedatei \"C:\\TOVI\\KVO\\kvo_DEU.chm\" wurde nicht gefunden.";
    messages->answer(vantor::messages::Answer::Ok);
    // The fifth field is the program's own text; it replaces the standard wording for a missing
    // file.
    EXPECT_FALSE(QtHelpService().show({vantor::testing::prefix() / "kvo_DEU.chm", true, kHtmlHelpContext, 0, words}));
    // The file is present, so no box appears and the record count stays at one.
    QtHelpService().show({present, false, kHelpIndex, 0, words});
    vantor::messages::setMessageService(previous);
    ASSERT_EQ(messages->records().size(), 1u);
    EXPECT_EQ(messages->records()[0].text, words);
    // With its own words, the box takes the program's title as caption instead of "Help".
    EXPECT_EQ(messages->records()[0].caption, vantor::messages::programTitle());
}

// Qt's own texts (the standard buttons) follow the locale where its translations are installed.
TEST(QtTranslations, TheStandardButtonsFollowTheLocale)
{
    testApplication();
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    // Without the German Qt translations there is nothing to load, so the test is skipped instead
    // of failed.
    if (!QDir(folder).exists(QStringLiteral("qtbase_de.qm")))
        GTEST_SKIP() << "Qt's German translations are not installed (qt6-translations-l10n)";
    ASSERT_TRUE(installQtTranslations(QLocale(QStringLiteral("de_DE")), folder));
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "&Yes").toStdString(), "&Ja");
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel").toStdString(), "Abbrechen");
    // A locale without translations leaves Qt's English; the German ones are taken out again.
    EXPECT_FALSE(installQtTranslations(QLocale(QStringLiteral("en_US")),
                                       QString::fromStdString(vantor::testing::prefix().string())));
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "&Yes").toStdString(), "&Yes");
}

} // namespace
} // namespace vantor::qtui
