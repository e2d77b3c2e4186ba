// The Qt message service: Windows button sets and their answers, the default button, Escape, and
// the masked prompt with hidden echo.
#include "qtui/message_service.h"
#include "qtui/dialog_service.h"
#include "qtui/prompt_dialog.h"
#include "qtui/testing/test_application.h"
#include "widget_driver.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace vantor::qtui {
namespace {

using messages::Answer;
using messages::Buttons;
using messages::Icon;

// Each case holds a button set, the standard buttons the box must show, the default index passed
// in the request, and the standard button that must be the box's default.
struct ButtonCase {
    Buttons buttons;
    std::vector<QMessageBox::StandardButton> shown;
    int defaultIndex;
    QMessageBox::StandardButton expectedDefault;
};

TEST(QtMessageService, ShowsTheWindowsButtonSetsWithTheirDefault)
{
    testApplication();
    // The default index counts within the set; OkCancel with 1 gives Cancel. An index past the
    // set, such as 5 for RetryCancel, falls back to the first button, Retry.
    const ButtonCase cases[] = {
        {Buttons::Ok, {QMessageBox::Ok}, 0, QMessageBox::Ok},
        {Buttons::OkCancel, {QMessageBox::Ok, QMessageBox::Cancel}, 1, QMessageBox::Cancel},
        {Buttons::AbortRetryIgnore,
         {QMessageBox::Abort, QMessageBox::Retry, QMessageBox::Ignore},
         2,
         QMessageBox::Ignore},
        {Buttons::YesNoCancel, {QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel}, 0, QMessageBox::Yes},
        {Buttons::YesNo, {QMessageBox::Yes, QMessageBox::No}, 1, QMessageBox::No},
        {Buttons::RetryCancel, {QMessageBox::Retry, QMessageBox::Cancel}, 5, QMessageBox::Retry}, // past the set
    };
    QtMessageService service;
    for (const ButtonCase& c : cases) {
        SCOPED_TRACE(std::string(messages::buttonsName(c.buttons)));
        QList<QMessageBox::StandardButton> seen;
        QMessageBox::StandardButton seenDefault = QMessageBox::NoButton;
        // The handler records the box's buttons and default, checks title, text and icon, then
        // clicks the default. messageBox must therefore return the request's defaultAnswer().
        whenShown<QMessageBox>([&](QMessageBox* box) {
            for (QAbstractButton* b : box->buttons())
                seen << box->standardButton(b);
            seenDefault = box->standardButton(box->defaultButton());
            EXPECT_EQ(box->windowTitle(), "Tovi KVO");
            EXPECT_EQ(box->text(), "Delete the list?");
            EXPECT_EQ(box->icon(), QMessageBox::Question);
            box->defaultButton()->click();
        });
        messages::MessageBoxRequest request{"Delete the list?", "Tovi KVO",     c.buttons,
                                            Icon::Question,     c.defaultIndex, std::nullopt};
        const Answer answer = service.messageBox(request);
        EXPECT_EQ(answer, request.defaultAnswer());
        EXPECT_EQ(seenDefault, c.expectedDefault);
        // Only the count and the membership of each button are checked, not the order.
        ASSERT_EQ(seen.size(), static_cast<qsizetype>(c.shown.size()));
        for (QMessageBox::StandardButton b : c.shown)
            EXPECT_TRUE(seen.contains(b)) << b;
    }
}

// A short text under the catalogue's long caption: the box is wide enough for the caption, in a
// bold title font with room for the title bar's icon and buttons.
TEST(QtMessageService, TheBoxIsWideEnoughForItsCaption)
{
    testApplication();
    QtMessageService service;
    // The single-letter caption checks that a short caption still meets both minimum widths.
    for (const char* caption :
         {"KVO Electronic Parts Catalogue", "YRN Electronic Parts Catalogue - Accessories", "K"}) {
        int width = 0;
        whenShown<QMessageBox>([&](QMessageBox* box) {
            width = box->width();
            box->button(QMessageBox::Ok)->click();
        });
        service.messageBox({"OK?", caption, Buttons::Ok, Icon::None, 0, std::nullopt});
        QFont title = QFontDatabase::systemFont(QFontDatabase::TitleFont);
        title.setBold(true);
        // The box must be at least the caption's advance in the bold title font plus 100 pixels,
        // and at least what messageBoxWidthForCaption gives.
        EXPECT_GE(width, QFontMetrics(title).horizontalAdvance(QString::fromLatin1(caption)) + 100) << caption;
        EXPECT_GE(width, messageBoxWidthForCaption(QString::fromLatin1(caption))) << caption;
    }
}

TEST(QtMessageService, AnswersTheClickedButtonAndEscapeOnlyWhereWindowsAllowsIt)
{
    testApplication();
    QtMessageService service;
    struct Case {
        Buttons buttons;
        std::function<void(QMessageBox*)> act;
        Answer expected;
    } cases[] = {
        {Buttons::YesNoCancel, [](QMessageBox* b) { b->button(QMessageBox::No)->click(); }, Answer::No},
        {Buttons::AbortRetryIgnore, [](QMessageBox* b) { b->button(QMessageBox::Retry)->click(); }, Answer::Retry},
        {Buttons::OkCancel, [](QMessageBox* b) { QTest::keyClick(b, Qt::Key_Escape); }, Answer::Cancel},
        {Buttons::Ok, [](QMessageBox* b) { QTest::keyClick(b, Qt::Key_Escape); }, Answer::Ok},
        // Yes/No has no Cancel: Escape does nothing, so the test then answers Yes.
        {Buttons::YesNo,
         [](QMessageBox* b) {
             QTest::keyClick(b, Qt::Key_Escape);
             EXPECT_TRUE(b->isVisible());
             b->button(QMessageBox::Yes)->click();
         },
         Answer::Yes},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(messages::buttonsName(c.buttons)));
        whenShown<QMessageBox>(c.act);
        // Every case passes default index 1, so each answer comes from the click or key, not from
        // the default.
        EXPECT_EQ(service.messageBox({"text", "caption", c.buttons, Icon::Warning, 1, std::nullopt}), c.expected);
    }
}

// VANTOR_DIALOGS is cleared first so that no dialog script answers the prompt in place of the
// window.
TEST(QtMessageService, TheMaskedPromptHidesItsEchoAndReturnsTheEntry)
{
    testApplication();
    ::unsetenv("VANTOR_DIALOGS");
    QtMessageService service;
    whenShown<PromptDialog>([](PromptDialog* dialog) {
        EXPECT_EQ(dialog->lineEdit()->echoMode(), QLineEdit::Password);
        EXPECT_EQ(dialog->label()->text(), "Enter the administrator password:");
        // The entry is returned exactly as typed, space included.
        QTest::keyClicks(dialog->lineEdit(), "Se cret");
        dialog->accept();
    });
    EXPECT_EQ(service.prompt({"Password", "Enter the administrator password:", "", true, 0}), "Se cret");

    whenShown<PromptDialog>([](PromptDialog* dialog) {
        EXPECT_EQ(dialog->lineEdit()->echoMode(), QLineEdit::Normal);
        EXPECT_EQ(dialog->lineEdit()->text(), "old text");
        QTest::keyClicks(dialog->lineEdit(), " more");
        dialog->reject();
    });
    // Rejecting the dialog gives no answer, even though text was typed and an initial text was
    // given.
    EXPECT_EQ(service.prompt({"Edit", "Text:", "old text", false, 0}), std::nullopt);
}

TEST(QtMessageService, IsOverriddenByTheHeadlessLog)
{
    testApplication();
    // The test main sets VANTOR_MESSAGES=log:...; an installed Qt service must not show a window.
    installQtMessageService();
    // For YesNo with default index 1, the log service answers No without showing a window.
    EXPECT_EQ(messages::messageBox("no window", "c", Buttons::YesNo, Icon::None, 1), Answer::No);
    // Clearing the service afterwards keeps the installed Qt service from reaching later tests.
    messages::setMessageService(nullptr);
}

} // namespace
} // namespace vantor::qtui
