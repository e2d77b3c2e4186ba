// The small dialogs: password, progress window, details, part choice, release-notes viewer and
// the input prompt, driven offscreen as a user would.
#include "framework/control_helpers.h"
#include "dialogs/details_dialog.h"
#include "dialogs/input_prompt_dialog.h"
#include "dialogs/list_choice_dialog.h"
#include "dialogs/password_dialog.h"
#include "dialogs/progress_window.h"
#include "dialogs/text_file_dialog.h"
#include "ui_test_app.h"

#include "base/atomic_file.h"
#include "core/catalogue_database.h"
#include "core/language_texts.h"
#include "messages/testing/fake_message_service.h"
#include "testing/sample_data.h"
#include "testing/test_prefix.h"

#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <vector>

namespace kvo::ui {
namespace {

// Each test starts and ends with no progress window, progress disabled and the test language
// bundle installed. The bundle supplies the dialog templates, so a test that clears it sees create
// fail. TearDown clears it again so no later suite inherits it.
class SmallDialogs : public ::testing::Test {
protected:
    // The progress window's state is the process's: a test that ran the catalogue before may
    // have left it enabled.
    void SetUp() override
    {
        // Ending first closes a window a prior test left shown. Disabling after it means
        // ShowProgress opens nothing until a test enables it, which the bar test checks with its
        // first call.
        EndProgress();
        EnableProgress(false);
        SetLanguageBundle(testing::testBundle());
    }
    void TearDown() override
    {
        // The same reset on the way out, so a test that stopped at a failed assertion still leaves
        // no window or enabled flag behind.
        EndProgress();
        EnableProgress(false);
        SetLanguageBundle(nullptr);
    }
};

TEST_F(SmallDialogs, ThePasswordIsTypedUnseenAndTakenOnOK)
{
    CPasswordDlg dialog;
    ASSERT_TRUE(dialog.create());
    auto* edit = dialog.controls().itemAs<QLineEdit>(1095);
    ASSERT_TRUE(edit);
    EXPECT_EQ(edit->echoMode(), QLineEdit::Password);
    QTest::keyClicks(edit, "s3cret");
    dialog.controls().itemAs<QPushButton>(IDOK)->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.text(), "s3cret");

    // The typed text is read back through text() after OK; when the dialog is rejected it stays
    // empty, although a character was typed.
    CPasswordDlg cancelled;
    ASSERT_TRUE(cancelled.create());
    QTest::keyClicks(cancelled.controls().item(1095), "x");
    QTest::keyClick(&cancelled, Qt::Key_Escape);
    EXPECT_EQ(cancelled.result(), QDialog::Rejected);
    EXPECT_EQ(cancelled.text(), "");
}

TEST_F(SmallDialogs, ADialogWhoseTemplateIsMissingIsNotShown)
{
    SetLanguageBundle(nullptr);
    CPasswordDlg dialog;
    // With no bundle there is no template to build from: create reports false and DoModal returns
    // -1 without showing a window.
    EXPECT_FALSE(dialog.create());
    EXPECT_EQ(dialog.DoModal(), -1);
}

// Records the text of a label each time it is painted.
class PaintLog : public QObject {
public:
    // Installed on the label, the filter sees only the label's events, and the text is read at
    // each paint, so texts holds what the label showed as it was drawn.
    explicit PaintLog(QLabel* label) : m_label(label) { label->installEventFilter(this); }
    std::vector<QString> texts;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_label && event->type() == QEvent::Paint)
            texts.push_back(m_label->text());
        // Returning false lets the paint go on to the label; the log only watches.
        return false;
    }

private:
    QLabel* m_label;
};

// The steps that report progress hold the event loop: the window must be drawn, with its text,
// before the text's call returns, not when the loop next runs.
TEST_F(SmallDialogs, TheProgressWindowIsDrawnWithItsTextBeforeTheStepGoesOn)
{
    QWidget frame;
    EnableProgress(true);
    ShowProgress(&frame);
    CProgressDlg* window = ShownProgressWindow();
    ASSERT_TRUE(window);
    auto* label = window->controls().itemAs<QLabel>(1399);
    ASSERT_TRUE(label);
    // The log starts after the window is shown, and no event loop runs before the next call, so
    // any paint it records is one that SetProgressText made itself.
    PaintLog log(label);
    SetProgressText("Loading the language...", 5);
    ASSERT_FALSE(log.texts.empty());
    EXPECT_EQ(log.texts.front(), "Loading the language...");
    EndProgress();
    EnableProgress(false);
}

TEST_F(SmallDialogs, TheProgressBarCoversFifteenToEightyFivePercentOfTheOpen)
{
    QWidget frame;
    ShowProgress(&frame);
    EXPECT_EQ(ShownProgressWindow(), nullptr); // not enabled yet
    EnableProgress(true);
    ShowProgress(&frame);
    CProgressDlg* window = ShownProgressWindow();
    ASSERT_TRUE(window);
    ShowProgress(&frame);
    EXPECT_EQ(ShownProgressWindow(), window); // one window at a time
    // A QPointer turns null when the bar is deleted, which lets the end of the test see the
    // deferred deletion happen.
    QPointer<QProgressBar> bar = window->controls().itemAs<QProgressBar>(1398);
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->minimum(), 0);
    EXPECT_EQ(bar->maximum(), 100);

    struct Case {
        int percent, bar;
    };
    // The expected values fit 15 + percent × 70 / 100 rounded down: 1 gives 15.7, so 15; 15 gives
    // 25.5, so 25; 50 gives 50; 100 gives 85.
    for (const Case& c : {Case{0, 15}, Case{1, 15}, Case{15, 25}, Case{50, 50}, Case{100, 85}}) {
        EXPECT_EQ(ProgressCallback(c.percent), 0);
        EXPECT_EQ(bar->value(), c.bar) << c.percent;
    }
    // A position of -1 changes the text only, leaving the bar at the 85 the last step set.
    SetProgressText("Opening the catalogue...", -1);
    EXPECT_EQ(bar->value(), 85);
    EXPECT_EQ(window->controls().itemAs<QLabel>(1399)->text(), "Opening the catalogue...");
    // An explicit position is set as given, not mapped into the 15 to 85 band: 92 shows as 92.
    SetProgressText("Restoring the view...", 92);
    EXPECT_EQ(bar->value(), 92);

    // Ending fills the bar to 100 and forgets the window at once, but its widgets go only through
    // deferred deletion.
    EndProgress();
    EXPECT_EQ(ShownProgressWindow(), nullptr);
    ASSERT_TRUE(bar); // deleted once the event loop runs
    EXPECT_EQ(bar->value(), 100);
    // qWait(0) runs the loop once, and sendPostedEvents then delivers any DeferredDelete still
    // queued, after which the QPointer is null.
    QTest::qWait(0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(bar);
    // Progress stays enabled after EndProgress, so the ShowProgress below opens a new window.
    SetProgressPos(40); // nothing shown: nothing happens
    ShowProgress(&frame);
    EXPECT_TRUE(ShownProgressWindow());
}

TEST_F(SmallDialogs, TheDetailsWindowShowsItsText)
{
    CDetailsDlg dialog;
    // The text is set before create, and its CR LF pairs appear as single line breaks in the edit.
    dialog.SetText("Part number: 9746686\r\nDescription: Brake disc");
    ASSERT_TRUE(dialog.create());
    auto* edit = dialog.controls().itemAs<QPlainTextEdit>(1097);
    ASSERT_TRUE(edit);
    EXPECT_EQ(edit->toPlainText(), "Part number: 9746686\nDescription: Brake disc");
    EXPECT_TRUE(edit->isReadOnly());
}

// On failure, ASSERT_EQ in this void helper leaves only the helper; the SetUp that calls it goes
// on to its own checks. sqlite3_free accepts a null pointer, so the message is freed whether or
// not sqlite3_exec set one.
void executeSql(const std::filesystem::path& database, const char* sql)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(database.c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &error);
    EXPECT_EQ(rc, SQLITE_OK) << (error ? error : "");
    sqlite3_free(error);
    sqlite3_close(db);
}

// Each test gets a fresh sample with two known part numbers written into it. It also gets a fake
// message service, installed through the scoped member for the test's whole life, and the
// catalogue opened on the edited file.
class PartChoice : public SmallDialogs {
protected:
    void SetUp() override
    {
        SmallDialogs::SetUp();
        const auto sample = vantor::testing::installSmallSample();
        // Two part numbers begin with 1234567; the first (in part-number order) is the filter.
        // None begins with 7654321.
        executeSql(sample.catalogueFile,
                   "DELETE FROM PARTNO WHERE PART_NO LIKE '1234567%' OR PART_NO LIKE '7654321%';"
                   "INSERT INTO DESCR VALUES (990001, 2, 'Filter', 1), (990002, 2, 'Gasket', 1);"
                   "INSERT INTO PARTNO(PART_NO, EQUIVALENT, DESCRIPTION_NO, FUNCTION_CODE, CODE_FOR_REPLACEMENT) "
                   "VALUES ('1234567', '9876543', 990001, 100, 0), ('12345678', NULL, 990002, 100, 0);");
        // The catalogue is opened only after the rows are written, so the dialog's lookups run on
        // the edited file.
        ASSERT_TRUE(database.OpenCatalogue(sample.catalogueFile.string(), 2));
    }
    // Members are built before SetUp runs, so the fake service is already installed while the
    // sample is edited and opened.
    std::shared_ptr<vantor::messages::FakeMessageService> messages =
        std::make_shared<vantor::messages::FakeMessageService>();
    vantor::messages::ScopedMessageService scoped{messages};
    CCatalogueDatabase database;
};

TEST_F(PartChoice, ListsEachNumberWithTheFirstMatchingDescriptionAndWaitsForAChoice)
{
    CListChoiceDlg dialog(0);
    dialog.SetPartNumbers({"1234567", "7654321"}, &database);
    ASSERT_TRUE(dialog.create());
    auto* list = dialog.controls().itemAs<QListWidget>(1362);
    ASSERT_TRUE(list);
    ASSERT_EQ(list->count(), 2);
    // Each entry is the number grouped two, two and three digits, then two spaces and the
    // description.
    EXPECT_EQ(list->item(0)->text(), "12 34 567  Filter");
    EXPECT_EQ(list->item(1)->text(), "76 54 321  "); // an unknown number has no description
    // OK starts disabled although the first entry is preselected; the clicks below show it
    // following the selection from then on.
    EXPECT_EQ(ListGetSelItems(list), std::vector<int>{0});
    QWidget* ok = dialog.item(IDOK);
    EXPECT_FALSE(ok->isEnabled());
    // The static keeps its template text outside mode 1.
    EXPECT_NE(dialog.controls().itemAs<QLabel>(-1)->text().toStdString(), LoadString(32812));

    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier,
                      list->visualItemRect(list->item(1)).center());
    EXPECT_TRUE(ok->isEnabled());
    // Control-clicks toggle: these two clear entry 0 and then entry 1, leaving nothing selected.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier,
                      list->visualItemRect(list->item(0)).center());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier,
                      list->visualItemRect(list->item(1)).center());
    EXPECT_FALSE(ok->isEnabled()); // nothing selected
    // A plain click selects entry 1 alone, so the one number chosen is 7654321.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(1)).center());
    dialog.controls().itemAs<QPushButton>(IDOK)->click();
    // GetChosen appends to the vector it is given and returns the count it added: "kept" stays
    // first, and the count is 1.
    std::vector<std::string> chosen = {"kept"};
    EXPECT_EQ(dialog.GetChosen(chosen), 1);
    EXPECT_EQ(chosen, (std::vector<std::string>{"kept", "7654321"}));
}

TEST_F(PartChoice, TheExchangeModeShowsItsTextAndEquivalentsAreChosenInEquivalentsMode)
{
    // Equivalents mode is set on the database before the list is filled. The entry then shows the
    // equivalent 9876543 with the asked number in brackets, and that equivalent is what GetChosen
    // returns.
    database.SetEquivalentsMode(1);
    CListChoiceDlg dialog(1);
    dialog.SetPartNumbers({"1234567"}, &database);
    ASSERT_TRUE(dialog.create());
    EXPECT_EQ(dialog.controls().itemAs<QLabel>(-1)->text().toStdString(), LoadString(32812));
    auto* list = dialog.controls().itemAs<QListWidget>(1362);
    EXPECT_EQ(list->item(0)->text(), "98 76 543  Filter (1234567)");
    // OK is enabled by hand because it starts disabled; clicking it then takes the preselected
    // first entry.
    dialog.controls().itemAs<QPushButton>(IDOK)->setEnabled(true);
    dialog.controls().itemAs<QPushButton>(IDOK)->click();
    std::vector<std::string> chosen;
    EXPECT_EQ(dialog.GetChosen(chosen), 1);
    EXPECT_EQ(chosen, std::vector<std::string>{"9876543"});
}

TEST_F(PartChoice, SixteenSelectedEntriesGiveFifteenNumbers)
{
    std::vector<std::string> numbers;
    // The sixteen numbers run from 7654310 to 7654325.
    for (int i = 0; i < 16; ++i)
        numbers.push_back("76543" + std::to_string(10 + i));
    CListChoiceDlg dialog(0);
    dialog.SetPartNumbers(numbers, &database);
    ASSERT_TRUE(dialog.create());
    auto* list = dialog.controls().itemAs<QListWidget>(1362);
    list->selectAll();
    EXPECT_TRUE(dialog.item(IDOK)->isEnabled());
    dialog.controls().itemAs<QPushButton>(IDOK)->click();
    std::vector<std::string> chosen;
    // With all sixteen selected, only the first fifteen in list order come back, numbers[0]
    // through numbers[14].
    EXPECT_EQ(dialog.GetChosen(chosen), 15);
    EXPECT_EQ(chosen.front(), numbers.front());
    EXPECT_EQ(chosen.back(), numbers[14]);

    CListChoiceDlg none(0);
    none.SetPartNumbers({}, &database);
    ASSERT_TRUE(none.create());
    // An empty list leaves nothing to select, so OK is forced on to reach GetChosen, which adds
    // nothing and returns 0.
    none.controls().itemAs<QPushButton>(IDOK)->setEnabled(true);
    none.controls().itemAs<QPushButton>(IDOK)->click();
    EXPECT_EQ(none.GetChosen(chosen), 0);
}

TEST_F(SmallDialogs, TheReleaseNotesViewerShowsTheFileUpToItsFirstNul)
{
    struct Case {
        const char* name;
        std::optional<std::string> bytes; // nullopt: no file
        QString shown;
    };
    const Case cases[] = {
        {"empty", std::string(), ""},
        {"text with CR LF", std::string("Release 12\r\nNew: filters\r\n"), "Release 12\nNew: filters\n"},
        {"a NUL", std::string("before\0after", 12), "before"},
        {"Windows-1252",
         std::string("Pr\xe9"
                     "cis"),
         QString::fromUtf8("Pr\xc3\xa9"
                           "cis")},
        {"missing", std::nullopt, "No release notes found"},
        // Larger than the viewer reads: refused before reading, as a file it cannot show.
        {"over 16 MB", std::string((std::size_t(16) << 20) + 1, 'x'), "No release notes found"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto file = vantor::testing::prefix() / (std::string(c.name) + ".txt");
        // Each case has its own file name, so the missing case cannot pick up a file an earlier
        // case wrote. The largest case is (16 << 20) + 1 = 16,777,217 bytes, one byte past 16 MiB.
        if (c.bytes)
            vantor::testing::writeFile(file, *c.bytes);
        CTextFileDlg dialog(file);
        ASSERT_TRUE(dialog.create());
        auto* edit = dialog.controls().itemAs<QPlainTextEdit>(424);
        ASSERT_TRUE(edit);
        EXPECT_EQ(edit->toPlainText(), c.shown);
        EXPECT_TRUE(edit->isReadOnly());
    }
    // A folder in place of a file gets the same not-found text as a missing file.
    CTextFileDlg folder(vantor::testing::prefix());
    ASSERT_TRUE(folder.create());
    EXPECT_EQ(folder.controls().itemAs<QPlainTextEdit>(424)->toPlainText(), "No release notes found");
}

TEST_F(SmallDialogs, ThePromptOpensWithTheCallersTextAndCancelKeepsIt)
{
    CPromptDlg prompt;
    prompt.m_text = "Winter tyres";
    ASSERT_TRUE(prompt.create());
    auto* edit = prompt.controls().itemAs<QLineEdit>(424);
    ASSERT_TRUE(edit);
    EXPECT_EQ(edit->text(), "Winter tyres");
    EXPECT_EQ(prompt.controls().itemAs<QLabel>(433)->text().toStdString(), LoadString(1435));
    EXPECT_EQ(prompt.windowTitle().toStdString(), LoadString(1383));
    edit->setText("Summer tyres");
    // Cancel rejects without copying the edit back, so m_text still holds the seeded text, not the
    // one typed after.
    prompt.controls().itemAs<QPushButton>(IDCANCEL)->click();
    EXPECT_EQ(prompt.result(), QDialog::Rejected);
    EXPECT_EQ(prompt.m_text, "Winter tyres");

    CPromptDlg accepted;
    accepted.m_text = "a";
    ASSERT_TRUE(accepted.create());
    accepted.controls().itemAs<QLineEdit>(424)->setText("b");
    // The dialog is shown and exposed before the key click, so Return reaches a visible edit and
    // the default button takes it.
    accepted.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&accepted));
    QTest::keyClick(accepted.controls().item(424), Qt::Key_Return); // Enter presses the default OK
    EXPECT_EQ(accepted.result(), QDialog::Accepted);
    EXPECT_EQ(accepted.m_text, "b");
}

// The program's own prompt template is English; with the German bundle its texts, Cancel
// included, are the bundle's.
TEST_F(SmallDialogs, ThePromptSpeaksTheBundlesLanguage)
{
    // The German bundle is read whole from the built program's bin folder and parsed; TearDown
    // sets the bundle back to null afterwards.
    const std::filesystem::path file = vantor::testing::buildDir() / "bin" / "KVO_DEU.json";
    const auto german = std::make_shared<const vantor::resources::Bundle>(
        vantor::resources::Bundle::parse(vantor::readWholeFile(file), file));
    SetLanguageBundle(german);
    CPromptDlg prompt;
    ASSERT_TRUE(prompt.create());
    EXPECT_EQ(prompt.controls().itemAs<QPushButton>(IDCANCEL)->text().toStdString(), "Abbrechen");
    // OK reads the same in both languages, so Cancel is the button that shows the bundle's text
    // replacing the English template.
    EXPECT_EQ(prompt.controls().itemAs<QPushButton>(IDOK)->text().toStdString(), "OK");
    EXPECT_EQ(prompt.controls().itemAs<QLabel>(433)->text().toStdString(), *german->findString(1435));
    EXPECT_EQ(prompt.windowTitle().toStdString(), *german->findString(1383));
}

} // namespace
} // namespace kvo::ui
