// The installer's windows offscreen: the two choice windows and their answers file, and the
// progress bar's not-xor drawing.
#include "installer_windows.h"

#include "messages/testing/fake_message_service.h"
#include "qtui/dialog_font.h"
#include "qtui/testing/test_application.h"
#include "testing/test_prefix.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>

namespace rendex {
namespace {

// Each test gets the shared test application and a fake message service that records every box and
// gives back the answer set with answer(); TearDown removes both the service and the answers
// variable, so that neither reaches the next test.
class WindowsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        vantor::qtui::testApplication();
        vantor::messages::setMessageService(messages);
    }
    void TearDown() override
    {
        vantor::messages::setMessageService(nullptr);
        ::unsetenv("VANTOR_RENDEX_ANSWERS");
    }
    // Writes text to answers.ini in the prefix and points VANTOR_RENDEX_ANSWERS at it; a later
    // call writes over the same file.
    void answers(const std::string& text)
    {
        vantor::testing::writeFile(vantor::testing::prefix() / "answers.ini", text);
        ::setenv("VANTOR_RENDEX_ANSWERS", (vantor::testing::prefix() / "answers.ini").c_str(), 1);
    }
    std::shared_ptr<vantor::messages::FakeMessageService> messages =
        std::make_shared<vantor::messages::FakeMessageService>();
};

// Lists the numbers, counted from 1 up to kMaxLanguages, whose entries are set; entry 0 is never
// read.
std::vector<int> chosen(const LanguageSelection& selection)
{
    std::vector<int> out;
    for (int i = 1; i <= kMaxLanguages; ++i)
        if (selection[static_cast<std::size_t>(i)])
            out.push_back(i);
    return out;
}

TEST_F(WindowsTest, AnAnswersFileChoosesWithoutShowingAWindow)
{
    const std::vector<std::string> names = {"English", "Deutsch", "Svenska", "Francais", "Espanol"};
    // Languages are counted from 1 in the order of names: "2,4" selects Deutsch and Francais.
    answers("[Answers]\r\nSystemType=Server\r\nLanguages=2,4\r\n");
    EXPECT_TRUE(ChooseServerInstall());
    EXPECT_EQ(chosen(ChooseLanguages(names)), (std::vector<int>{2, 4}));
    // No top-level widget is left: the choices came from the file, with no window shown.
    EXPECT_EQ(QApplication::topLevelWidgets().size(), 0);

    answers("[Answers]\r\nSystemType=Standard\r\nLanguages=All\r\n");
    EXPECT_FALSE(ChooseServerInstall());
    EXPECT_EQ(chosen(ChooseLanguages(names)), (std::vector<int>{1, 2, 3, 4, 5}));

    // Missing keys give what the close box gives; junk chooses nothing it cannot read.
    answers("[Answers]\r\nLanguages=x,9,0,3junk,-1\r\n");
    // With no SystemType the answer is Standard, as the close box gives; of the language list only
    // 3 comes through, which can only come from "3junk".
    EXPECT_FALSE(ChooseServerInstall());
    EXPECT_EQ(chosen(ChooseLanguages(names)), (std::vector<int>{3}));
    answers(std::string("\x01\xff garbage\0\n[", 13));
    // A file with no readable section gives the same defaults: Standard and no languages.
    EXPECT_FALSE(ChooseServerInstall());
    EXPECT_TRUE(chosen(ChooseLanguages(names)).empty());
}

TEST_F(WindowsTest, WithoutADisplayOrAnAnswersFileAChoiceEndsTheRunInsteadOfWaiting)
{
    ::unsetenv("VANTOR_RENDEX_ANSWERS");
    // With no answers file, each choice throws runtime_error instead of waiting in a window, and
    // no window is left behind.
    EXPECT_THROW(ChooseServerInstall(), std::runtime_error);
    EXPECT_THROW(ChooseLanguages({"English", "Deutsch"}), std::runtime_error);
    EXPECT_EQ(QApplication::topLevelWidgets().size(), 0);
}

TEST_F(WindowsTest, TheSystemWindowInsistsOnAChoiceAndItsCloseBoxMeansStandard)
{
    CSystemWindow window;
    EXPECT_EQ(window.windowTitle(), "System");
    EXPECT_TRUE(window.windowFlags() & Qt::WindowStaysOnTopHint);
    // OnOK with no type checked shows one error box, which the fake answers with Ok; the dialog
    // then ends rejected and ServerInstall stays false.
    messages->answer(vantor::messages::Answer::Ok);
    window.OnOK();
    ASSERT_EQ(messages->records().size(), 1u);
    EXPECT_EQ(messages->records()[0].text, "Please select a System Type");
    EXPECT_EQ(messages->records()[0].icon, vantor::messages::Icon::Error);
    EXPECT_FALSE(window.ServerInstall());
    EXPECT_EQ(window.result(), QDialog::Rejected);

    // Once option 1 is checked, OnOK accepts the dialog and ServerInstall is true.
    window.option(1)->setChecked(true);
    window.OnOK();
    EXPECT_TRUE(window.ServerInstall());
    EXPECT_EQ(window.result(), QDialog::Accepted);

    CSystemWindow closed;
    closed.reject(); // the close box
    EXPECT_FALSE(closed.ServerInstall());
}

// A window manager shortens a title its bar cannot hold beside the window's icon and three buttons
// (openbox: "Sy...m"): each choice window, shown in the installer's small dialog font, is wider than
// its title drawn bold in the platform's title font and 100 pixels for those.
TEST_F(WindowsTest, TheChoiceWindowsAreWideEnoughForTheirTitles)
{
    const QFont applicationFont = QApplication::font();
    // installDialogFont changes the application font, so the font saved above is restored at the
    // end; the windows live in an inner block so that they are gone before that.
    vantor::qtui::installDialogFont();
    QFont bold = QFontDatabase::systemFont(QFontDatabase::TitleFont);
    bold.setBold(true);
    {
        CSystemWindow system;
        CLanguageWindow languages({"English", "Deutsch"});
        for (QWidget* window : std::initializer_list<QWidget*>{&system, &languages}) {
            SCOPED_TRACE(window->windowTitle().toStdString());
            // The width is read after show(), once the window has its final size.
            window->show();
            EXPECT_GE(window->width(), QFontMetrics(bold).horizontalAdvance(window->windowTitle()) + 100);
            window->hide();
        }
    }
    QApplication::setFont(applicationFont);
}

TEST_F(WindowsTest, TheLanguageWindowSelectsAllClearsAllAndRefusesNone)
{
    std::vector<std::string> names;
    // With 60 names, the list is expected to hold kMaxLanguages items, and Select All selects that
    // many.
    for (int i = 1; i <= 60; ++i)
        names.push_back("Language " + std::to_string(i));
    CLanguageWindow window(names);
    EXPECT_EQ(window.list()->count(), kMaxLanguages);
    window.OnSelectAll();
    EXPECT_EQ(window.list()->selectedItems().size(), kMaxLanguages);
    window.OnClearAll();
    EXPECT_TRUE(window.list()->selectedItems().empty());
    messages->answer(vantor::messages::Answer::Ok);
    window.OnOK();
    ASSERT_EQ(messages->records().size(), 1u);
    EXPECT_EQ(messages->records()[0].text, "Select a PDF Language Pack.");
    // Rows count from 0 and the selection from 1: rows 1 and 49 come back as 2 and 50.
    window.list()->item(1)->setSelected(true);
    window.list()->item(49)->setSelected(true);
    window.OnOK();
    EXPECT_EQ(chosen(window.LanguageSelected()), (std::vector<int>{2, 50}));
}

// Drawn with a not-xor pen on the button face, text and bar both come out as
// ~(dark blue ^ background); where they overlap the two cancel: the digits inside the bar show in the
// background colour.
TEST_F(WindowsTest, TheBarInvertsTheDigitsItCovers)
{
    CProgressWindow window;
    window.setWindowTitle("TOVI KVO");
    window.show();
    ProgressPicture* picture = window.picture();
    // A first draw with -1 leaves no bar, so the top-left pixel is taken as the background colour.
    picture->DrawProgress(-1);
    EXPECT_TRUE(picture->isVisible());
    const QRgb background = picture->image().pixel(0, 0);
    // ink is the not-xor of dark blue with the background, made opaque; a pixel drawn by both bar
    // and digit is inverted twice and shows the background again.
    const QRgb ink = ~(qRgb(0, 0, 128) ^ background) | 0xFF000000u;

    // Sorts every pixel: background left of barEnd is a digit inverted by the bar, ink right of it
    // is an uncovered digit, and anything other than ink inside or background outside counts as
    // other; a picture 200 pixels wide gives barEnd 110 at 55 %.
    const auto count = [&](int percent) {
        picture->DrawProgress(percent);
        const QImage image = picture->image();
        const int barEnd = image.width() * percent / 100;
        struct {
            int invertedDigits = 0, digitsOutside = 0, other = 0;
        } n;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QRgb p = image.pixel(x, y);
                if (x < barEnd && p == background)
                    ++n.invertedDigits;
                else if (x >= barEnd && p == ink)
                    ++n.digitsOutside;
                else if (p != (x < barEnd ? ink : background))
                    ++n.other;
            }
        return n;
    };
    // At 0 % there is no bar, so all digit pixels are ink outside it.
    const auto at0 = count(0);
    EXPECT_EQ(at0.invertedDigits, 0);
    EXPECT_GT(at0.digitsOutside, 0);
    EXPECT_EQ(at0.other, 0);
    const auto at55 = count(55);
    EXPECT_GT(at55.invertedDigits, 0) << "the centred digits lie inside a bar of 55 %";
    EXPECT_EQ(at55.other, 0);
    // At 100 % the bar covers the whole width, so no digit lies outside it.
    const auto at100 = count(100);
    EXPECT_GT(at100.invertedDigits, 0);
    EXPECT_EQ(at100.digitsOutside, 0);
    EXPECT_EQ(at100.other, 0);
    const auto at37 = count(37);
    EXPECT_GT(at37.digitsOutside, 0);
    EXPECT_EQ(at37.other, 0);
    // After 37 %, the leftmost column is ink and the rightmost background, so the bar of 100 %
    // drawn before leaves nothing behind.
    EXPECT_EQ(picture->image().pixel(0, 0), ink);
    EXPECT_EQ(picture->image().pixel(picture->image().width() - 1, 0), background);
    // The label under the picture shows this text while no file name has been given.
    EXPECT_EQ(window.findChild<QWidget*>("Label2")->property("text").toString(), "Installing File  - ");
}

} // namespace
} // namespace rendex
