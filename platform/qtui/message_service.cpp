#include "qtui/message_service.h"

#include "qtui/dialog_service.h"
#include "qtui/widgets.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QShowEvent>

namespace vantor::qtui {

namespace {

QMessageBox::StandardButton standardButton(messages::Answer answer)
{
    switch (answer) {
    case messages::Answer::Ok: return QMessageBox::Ok;
    case messages::Answer::Cancel: return QMessageBox::Cancel;
    case messages::Answer::Abort: return QMessageBox::Abort;
    case messages::Answer::Retry: return QMessageBox::Retry;
    case messages::Answer::Ignore: return QMessageBox::Ignore;
    case messages::Answer::Yes: return QMessageBox::Yes;
    case messages::Answer::No: return QMessageBox::No;
    }
    return QMessageBox::Ok;
}

QMessageBox::Icon boxIcon(messages::Icon icon)
{
    switch (icon) {
    case messages::Icon::None: return QMessageBox::NoIcon;
    case messages::Icon::Error: return QMessageBox::Critical;
    case messages::Icon::Question: return QMessageBox::Question;
    case messages::Icon::Warning: return QMessageBox::Warning;
    case messages::Icon::Information: return QMessageBox::Information;
    }
    return QMessageBox::NoIcon;
}

} // namespace

int messageBoxWidthForCaption(const QString& caption)
{
    // The title bar's font is the window manager's; a bold system title font is the widest usual
    // choice. Beside the caption the title bar holds the window's icon and its buttons.
    QFont font = QFontDatabase::systemFont(QFontDatabase::TitleFont);
    font.setBold(true);
    constexpr int kTitleBarAllowance = 140;
    return QFontMetrics(font).horizontalAdvance(caption) + kTitleBarAllowance;
}

namespace {

bool offersCancel(messages::Buttons buttons)
{
    for (int i = 0; i < messages::buttonCount(buttons); ++i)
        if (messages::buttonAnswer(buttons, i) == messages::Answer::Cancel)
            return true;
    return false;
}

// A box that a set without Cancel keeps open on Escape and on the window's close button, as
// Windows does (QMessageBox would take No, or the only reject-like button).
class WindowsMessageBox final : public QMessageBox {
public:
    using QMessageBox::QMessageBox;
    bool dismissable = true;

protected:
    // QMessageBox sizes itself to its text: a short text under a long caption gave a window whose
    // title bar cut the caption. The box is made as wide as its caption needs.
    // QMessageBox sets its size again on every layout request, so the width is kept after each.
    void showEvent(QShowEvent* event) override
    {
        QMessageBox::showEvent(event);
        widenForCaption();
    }
    bool event(QEvent* event) override
    {
        const bool handled = QMessageBox::event(event);
        if (event->type() == QEvent::LayoutRequest)
            widenForCaption();
        return handled;
    }
    void widenForCaption()
    {
        const int needed = messageBoxWidthForCaption(windowTitle());
        if (width() < needed)
            setFixedWidth(needed);
    }
    void keyPressEvent(QKeyEvent* event) override
    {
        if (!dismissable && event->key() == Qt::Key_Escape) {
            event->accept();
            return;
        }
        QMessageBox::keyPressEvent(event);
    }
    void closeEvent(QCloseEvent* event) override
    {
        if (!dismissable && !clickedButton()) {
            event->ignore();
            return;
        }
        QMessageBox::closeEvent(event);
    }
};

} // namespace

messages::Answer QtMessageService::messageBox(const messages::MessageBoxRequest& request)
{
    WindowsMessageBox box(boxIcon(request.icon), QString::fromStdString(request.caption),
                          QString::fromStdString(request.text), QMessageBox::NoButton, modalParent());
    const int count = messages::buttonCount(request.buttons);
    for (int i = 0; i < count; ++i)
        box.addButton(standardButton(messages::buttonAnswer(request.buttons, i)));
    box.setDefaultButton(standardButton(request.defaultAnswer()));
    // Escape answers Cancel where the set has it, and OK in a box with OK alone; any other set
    // (Yes/No, Abort/Retry/Ignore) cannot be dismissed, as on Windows.
    if (offersCancel(request.buttons))
        box.setEscapeButton(standardButton(messages::Answer::Cancel));
    else if (count == 1)
        box.setEscapeButton(standardButton(messages::buttonAnswer(request.buttons, 0)));
    else
        box.dismissable = false;
    if (request.icon != messages::Icon::None)
        QApplication::beep();
    box.exec();
    QAbstractButton* clicked = box.clickedButton();
    for (int i = 0; i < count; ++i) {
        const messages::Answer answer = messages::buttonAnswer(request.buttons, i);
        if (clicked && clicked == box.button(standardButton(answer)))
            return answer;
    }
    return offersCancel(request.buttons) ? messages::Answer::Cancel : request.defaultAnswer();
}

void QtMessageService::beep(messages::Beep)
{
    QApplication::beep();
}

std::optional<std::string> QtMessageService::prompt(const messages::PromptRequest& request)
{
    return dialogService()->prompt(request);
}

void installQtMessageService()
{
    messages::setMessageService(std::make_shared<QtMessageService>());
}

} // namespace vantor::qtui
