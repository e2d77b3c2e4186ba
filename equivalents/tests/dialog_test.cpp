// The Equivalents window offscreen: its start-up checks and presets, Convert with the status it
// shows, Cancel during an import, the file-exception box, Browse and About.
#include "equivalents_dialog.h"
#include "import_fixture.h"

#include "base/prefix.h"
#include "messages/testing/fake_message_service.h"
#include "qtui/dialog_service.h"
#include "qtui/testing/fake_services.h"
#include "qtui/testing/test_application.h"
#include "testing/test_prefix.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <gtest/gtest.h>

#include <cstdlib>

namespace equivalents {
namespace {

using namespace equivalents::testing;
using Dlg = CEquivalentsDlg;
using vantor::testing::prefix;

// Finds a control by its dialog id used as the object name, so IDC_FILENAME (1004) is looked up as
// "1004". A missing control records a failure that names the id.
template <typename Widget = QWidget>
Widget* control(const QDialog& dialog, int id)
{
    auto* widget = dialog.findChild<Widget*>(QString::number(id));
    EXPECT_NE(widget, nullptr) << id;
    return widget;
}

// Each test runs in the shared offscreen application, with the fake message service installed.
// TearDown removes the service and unsets VANTOR_APPDIR, so later tests see neither.
class DialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        vantor::qtui::testApplication();
        // A program folder of its own, so that nothing is installed "beside" the utility.
        std::filesystem::create_directories(prefix() / "app" / "EQUIV");
        ::setenv("VANTOR_APPDIR", (prefix() / "app" / "EQUIV").c_str(), 1);
        vantor::messages::setMessageService(messages);
    }
    void TearDown() override
    {
        vantor::messages::setMessageService(nullptr);
        ::unsetenv("VANTOR_APPDIR");
    }

    // Scripted by the tests with the answer the next box returns, then read back through records()
    // for each box the dialog showed.
    std::shared_ptr<vantor::messages::FakeMessageService> messages =
        std::make_shared<vantor::messages::FakeMessageService>();
};

// With only KVO installed, start-up writes the failed YRN check's message ahead of the KVO
// greeting. It enables only the KVO type, without checking it, and fills in the default pair file.
TEST_F(DialogTest, StartUpDisablesTheEditionsThatFailTheirCheck)
{
    installEdition("KVO", {"100000"});
    Dlg dialog;
    EXPECT_EQ(dialog.windowTitle(), "KVO: Import QRT Equivalent part numbers");
    EXPECT_EQ(dialog.statusText(), "There is no YRN installation on this machine.\r\nInstall KVO before using this "
                                   "utility.KVO Equivalent part number import utility.\r\nEnter equivalents filename "
                                   "and press \"Convert\".");
    EXPECT_EQ(control<QLineEdit>(dialog, Dlg::IDC_FILENAME)->text(), "a:\\QRTNumbers.txt");
    EXPECT_TRUE(control(dialog, Dlg::IDC_CONVERT_KVO)->isEnabled());
    EXPECT_FALSE(control(dialog, Dlg::IDC_CONVERT_YRN)->isEnabled());
    EXPECT_FALSE(control(dialog, Dlg::IDC_CONVERT_BOTH)->isEnabled());
    EXPECT_TRUE(control(dialog, Dlg::IDC_CONVERT)->isEnabled());
    EXPECT_FALSE(control<QRadioButton>(dialog, Dlg::IDC_CONVERT_KVO)->isChecked());
}

// The first dialog, with no edition, disables every input control. The second has YRN installed
// and a YRN.EXE under app/KVO, and starts with YRN checked and enabled.
TEST_F(DialogTest, WithoutAnyEditionNothingCanBeConvertedAndAnInstalledProgramPresetsTheType)
{
    {
        Dlg dialog;
        for (int id : {Dlg::IDC_CONVERT, Dlg::IDC_BROWSE, Dlg::IDC_FILENAME, Dlg::IDC_CONVERT_BOTH,
                       Dlg::IDC_CONVERT_KVO, Dlg::IDC_CONVERT_YRN})
            EXPECT_FALSE(control(dialog, id)->isEnabled()) << id;
    }
    installEdition("YRN", {"100000"});
    vantor::testing::writeFile(prefix() / "app" / "KVO" / "YRN.EXE", "program");
    Dlg dialog;
    EXPECT_TRUE(control<QRadioButton>(dialog, Dlg::IDC_CONVERT_YRN)->isChecked());
    EXPECT_FALSE(control<QRadioButton>(dialog, Dlg::IDC_CONVERT_KVO)->isChecked());
    EXPECT_TRUE(control(dialog, Dlg::IDC_CONVERT_YRN)->isEnabled());
}

// A two-line file imports both pairs. statusText keeps the CRLFs while the edit shows bare LFs.
// The line count, part and equivalent fields hold the last pair read, Cancel reads "Close" and
// Convert is usable again.
TEST_F(DialogTest, ConvertImportsAndShowsTheStatusAndTheLastPair)
{
    const auto database = installEdition("KVO", {"100000", "100001"});
    const std::string input = (prefix() / "pairs.txt").string();
    vantor::testing::writeFile(input, "100000 300001\n100001 300002\n");
    Dlg dialog;
    control<QRadioButton>(dialog, Dlg::IDC_CONVERT_KVO)->setChecked(true);
    control<QLineEdit>(dialog, Dlg::IDC_FILENAME)->setText(QString::fromStdString(input));
    control<QPushButton>(dialog, Dlg::IDC_CONVERT)->click();

    EXPECT_EQ(dialog.statusText(), "\r\nKVO Conversion \r\nImporting Equivalents from " + input +
                                       "..\r\n\r\nImport complete - 2 number pairs on 2 lines.\r\n");
    EXPECT_EQ(control<QPlainTextEdit>(dialog, Dlg::IDC_STATUS)->toPlainText().toStdString(),
              "\nKVO Conversion \nImporting Equivalents from " + input +
                  "..\n\nImport complete - 2 number pairs on 2 lines.\n");
    EXPECT_EQ(control<QLineEdit>(dialog, Dlg::IDC_LINE_COUNT)->text(), "2");
    EXPECT_EQ(control<QLineEdit>(dialog, Dlg::IDC_TOVI_PARTNUM)->text(), "100001");
    EXPECT_EQ(control<QLineEdit>(dialog, Dlg::IDC_QRT_PARTNUM)->text(), "300002");
    EXPECT_EQ(control<QPushButton>(dialog, Dlg::IDCANCEL)->text(), "Close");
    EXPECT_TRUE(control(dialog, Dlg::IDC_CONVERT)->isEnabled());
    EXPECT_EQ(equivalentsIn(database).at("100001"), "300002");
}

// Cancels a running import through the real dialog path: the confirmation box is asked once, and
// the partial work is kept.
TEST_F(DialogTest, CancelDuringAnImportAsksAndKeepsTheUpdatesSoFar)
{
    // 5000 pairs make the import last past its first event pump, where the timer below fires.
    std::vector<std::string> rows;
    std::string text;
    for (int i = 0; i < 5000; ++i) {
        rows.push_back(std::to_string(100000 + i));
        text += rows.back() + " " + std::to_string(500000 + i) + "\n";
    }
    const auto database = installEdition("KVO", rows);
    vantor::testing::writeFile(prefix() / "pairs.txt", text);
    Dlg dialog;
    control<QRadioButton>(dialog, Dlg::IDC_CONVERT_KVO)->setChecked(true);
    control<QLineEdit>(dialog, Dlg::IDC_FILENAME)->setText(QString::fromStdString((prefix() / "pairs.txt").string()));
    // The confirmation box is answered Yes, so the import stops after its current line.
    messages->answer(vantor::messages::Answer::Yes);
    // Runs inside the import's first event pump.
    QTimer::singleShot(0, &dialog, [&] {
        EXPECT_TRUE(dialog.isRunning());
        control<QPushButton>(dialog, Dlg::IDCANCEL)->click();
    });
    control<QPushButton>(dialog, Dlg::IDC_CONVERT)->click();

    ASSERT_EQ(messages->records().size(), 1u);
    EXPECT_EQ(messages->records()[0].text, "Terminate conversion?");
    EXPECT_EQ(messages->records()[0].caption, "KVO equivalents import");
    EXPECT_EQ(messages->records()[0].buttons, vantor::messages::Buttons::YesNo);
    const auto at = dialog.statusText().find("\r\nImport cancelled by user after ");
    ASSERT_NE(at, std::string::npos) << dialog.statusText();
    // 33 is the length of "\r\nImport cancelled by user after ", so atoi reads the item count that
    // follows it.
    const int items = std::atoi(dialog.statusText().c_str() + at + 33);
    EXPECT_GT(items, 0);
    EXPECT_LT(items, 5000);
    // Counts the rows that now hold an equivalent. It must equal the reported count, because the
    // updates before the cancel are kept.
    int updated = 0;
    for (const auto& [part, equivalent] : equivalentsIn(database))
        updated += !equivalent.empty();
    EXPECT_EQ(updated, items);
    // A cancelled import leaves the edition's Equivalents setting unwritten.
    EXPECT_FALSE(equivalentsSetting("KVO").has_value());
    EXPECT_FALSE(dialog.isRunning());
}

// The default file "a:\QRTNumbers.txt" cannot be opened, so Convert shows the error box with the
// exception's cause. It writes nothing to the status and leaves the inputs enabled.
TEST_F(DialogTest, AFileThatCannotBeOpenedShowsItsCauseAndLeavesTheControlsUsable)
{
    installEdition("KVO", {"100000"});
    Dlg dialog;
    control<QRadioButton>(dialog, Dlg::IDC_CONVERT_KVO)->setChecked(true);
    // Answers the error box so the click returns.
    messages->answer(vantor::messages::Answer::Ok);
    control<QPushButton>(dialog, Dlg::IDC_CONVERT)->click(); // "a:\QRTNumbers.txt": no drive A:
    ASSERT_EQ(messages->records().size(), 1u);
    EXPECT_EQ(messages->records()[0].text, "CFile Exception: 2");
    EXPECT_EQ(messages->records()[0].caption, "File could not be opened");
    EXPECT_EQ(messages->records()[0].icon, vantor::messages::Icon::Error);
    EXPECT_EQ(dialog.statusText(), "");
    for (int id : {Dlg::IDC_CONVERT, Dlg::IDC_BROWSE, Dlg::IDC_FILENAME})
        EXPECT_TRUE(control(dialog, id)->isEnabled()) << id;
}

TEST_F(DialogTest, BrowseTakesTheChosenFileAndAboutShowsTheVersion)
{
    installEdition("KVO", {"100000"});
    // Swaps in a fake file dialog that answers the "open" request with a fixed path. The previous
    // service is restored once Browse is checked.
    auto dialogs = std::make_shared<vantor::qtui::FakeDialogService>();
    auto previous = vantor::qtui::setDialogService(dialogs);
    dialogs->answer("open", "/media/usb/pairs.txt");
    Dlg dialog;
    control<QPushButton>(dialog, Dlg::IDC_BROWSE)->click();
    EXPECT_EQ(control<QLineEdit>(dialog, Dlg::IDC_FILENAME)->text(), "/media/usb/pairs.txt");
    vantor::qtui::setDialogService(previous);

    // The About action is found by its object name "about".
    auto* about = dialog.findChild<QAction*>("about");
    ASSERT_NE(about, nullptr);
    EXPECT_EQ(about->text(), "&About Equivalents...");
    QString title, version;
    // trigger() blocks in the box's own loop, so a zero timer reads the box's title and last
    // non-empty label, then closes it.
    QTimer::singleShot(0, &dialog, [&] {
        if (auto* box = QApplication::activeModalWidget()) {
            title = box->windowTitle();
            for (auto* label : box->findChildren<QLabel*>())
                if (!label->text().isEmpty())
                    version = label->text();
            box->close();
        }
    });
    about->trigger();
    EXPECT_EQ(title, "About Equivalents");
    EXPECT_EQ(version, "Version 1.0");
}

} // namespace
} // namespace equivalents
