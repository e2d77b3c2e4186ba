/*
 * Draws the installer's progress window and its two choice dialogs, and routes each choice either
 * to its dialog or to the answer file. QtInstallerUi is what the flow calls: OpenProgress builds a
 * CProgressWindow and prepares its ProgressPicture with -1, DrawProgress and ShowFileName repaint
 * the bar and label, and CloseProgress destroys the window. The choice functions read
 * VANTOR_RENDEX_ANSWERS first and build a modal dialog only when it is unset. Without a display
 * and without answers, a choice throws instead of waiting on a window no one can see. Every window
 * is made wide enough for its whole title and kept above other windows.
 */
#include "installer_windows.h"

#include "base/text.h"
#include "ini/ini.h"
#include "messages/messages.h"
#include "qtui/widgets.h"

#include <QApplication>
#include <QButtonGroup>
#include <QDateTime>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>

namespace rendex {

namespace {

const QColor kDarkBlue(0, 0, 128); // QBColor(1)

// SetTopMost: above every window that is not topmost.
void setTopMost(QWidget* window)
{
    window->setWindowFlag(Qt::WindowStaysOnTopHint, true);
}

// The answer file's value, or nothing when there is no answer file or no such key.
std::optional<std::string> answer(const char* key)
{
    // The variable is read on each call, so an answer file named after startup is still seen.
    const char* file = std::getenv("VANTOR_RENDEX_ANSWERS");
    if (!file || !*file)
        return std::nullopt;
    try {
        return vantor::ini::findString(file, "Answers", key);
    } catch (const std::exception&) {
        // Any exception from the INI reader counts as a missing key, so the caller falls back to
        // its default answer and never to a window.
        return std::nullopt; // an unreadable answer file answers nothing
    }
}

// Only checks that the variable is set. An unreadable or key-less answer file still suppresses the
// windows, and the choices then take their defaults.
bool answersGiven()
{
    const char* file = std::getenv("VANTOR_RENDEX_ANSWERS");
    return file && *file;
}

// A choice window where none can be seen (no display) would wait for good: without an answer file
// the run ends with a message instead.
void refuseUnanswerableChoice(const char* choice)
{
    // The exception leaves the choice function, so the run ends instead of blocking in exec().
    if (vantor::qtui::headlessPlatform())
        throw std::runtime_error(std::string("There is no display to choose ") + choice +
                                 " on and no answer file (VANTOR_RENDEX_ANSWERS).");
}

// The width a title bar needs to show the window's title whole.
int titleWidth(const QWidget& window)
{
    // The window manager draws the title in its own font, commonly bold and larger than the small
    // dialog font the installer's windows use: the wider of the two, bold, is taken. Beside the
    // text the bar holds the window's icon and three buttons, each about as wide as the bar is
    // high, and a margin at either end.
    int text = 0;
    // Each font is a copy, so setBold does not change the application or system font.
    for (QFont font : {QApplication::font(), QFontDatabase::systemFont(QFontDatabase::TitleFont)}) {
        font.setBold(true);
        text = std::max(text, QFontMetrics(font).horizontalAdvance(window.windowTitle()));
    }
    // The bar height is taken as at least 24 px. Example: a 150 px title with a 24 px bar gives
    // 150 + 4·24 + 24 = 270 px, where four bars hold the icon and three buttons and one more is
    // split between the end margins.
    const int bar = std::max(window.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &window), 24);
    return text + 4 * bar + bar;
}

// A window too narrow for its title has it shortened by the window manager ("Sy...m"): it is
// made wide enough for the whole title, as it is for its contents.
void fitTitle(QWidget* window)
{
    // The layout's minimum still wins when the contents are wider than the title.
    window->setMinimumWidth(std::max(window->minimumSizeHint().width(), titleWidth(*window)));
    // The window is resized now, because a minimum width alone leaves an already shown or sized
    // window as it is.
    window->resize(window->sizeHint().expandedTo(window->minimumSize()));
}

} // namespace

// Hidden until DrawProgress(-1) prepares it, so no unpainted bar is ever shown.
ProgressPicture::ProgressPicture(QWidget* parent) : QWidget(parent)
{
    setObjectName("Picture1");
    setMinimumSize(300, 24);
    setVisible(false);
}

void ProgressPicture::DrawProgress(int percent)
{
    // A fresh image is made whenever the widget has been resized. Its contents are undefined until
    // the fill below or the Source-mode fill of the percentage path.
    if (m_image.size() != size())
        m_image = QImage(size(), QImage::Format_RGB32);
    if (percent == -1) {
        // The background is captured only here, so every later percentage is drawn over the colour
        // taken at preparation.
        m_background = palette().color(QPalette::Button);
        m_image.fill(m_background);
        m_percent = -1;
        setVisible(true);
        update();
        return;
    }
    m_percent = percent;
    QPainter painter(&m_image);
    // Source mode replaces every pixel, so the previous percentage's text and bar leave no trace.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(m_image.rect(), m_background);
    painter.setCompositionMode(QPainter::RasterOp_NotSourceXorDestination);
    QFont font = painter.font();
    font.setStyleStrategy(QFont::NoAntialias); // a not-xor of blended edges would smear the digits
    painter.setFont(font);
    painter.setPen(kDarkBlue);
    const QString number = QString::number(percent);
    const QFontMetrics metrics(font);
    // Only the digits are centred; the "%" is drawn after them, to the right of the centre.
    const int x = m_image.width() / 2 - metrics.horizontalAdvance(number) / 2;
    const int y = m_image.height() / 2 - metrics.height() / 2;
    painter.drawText(x, y + metrics.ascent(), number + "%");
    // Example: a 300 px wide image at 40 fills 300·40/100 = 120 px from the left. Integer division
    // rounds the width down.
    painter.fillRect(QRect(0, 0, m_image.width() * percent / 100, m_image.height()), kDarkBlue);
    painter.end();
    update();
}

void ProgressPicture::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (!m_image.isNull())
        painter.drawImage(0, 0, m_image);
}

void ProgressPicture::resizeEvent(QResizeEvent*)
{
    // Nothing is redrawn before the first DrawProgress, because the image is still null until
    // then.
    if (!m_image.isNull() && m_image.size() != size()) {
        // The percentage is saved because DrawProgress(-1) resets m_percent to -1. A picture only
        // prepared is then left blank at the new size.
        const int percent = m_percent;
        DrawProgress(-1);
        if (percent >= 0)
            DrawProgress(percent);
    }
}

CProgressWindow::CProgressWindow(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setWindowTitle(QApplication::applicationName());
    m_picture = new ProgressPicture(this);
    auto* label2 = new QLabel("Installing File  - ", this);
    label2->setObjectName("Label2");
    m_fileName = new QLabel(this);
    m_fileName->setObjectName("Label1");
    auto* line = new QHBoxLayout;
    line->addWidget(label2);
    line->addWidget(m_fileName, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(line);
    layout->addWidget(m_picture);
    // The initial size only; the label stretches with the window.
    resize(420, 90);
    setTopMost(this);
}

void CProgressWindow::setFileName(const QString& path)
{
    m_fileName->setText(path);
}

CSystemWindow::CSystemWindow(QWidget* parent) : QDialog(parent)
{
    setWindowTitle("System");
    m_serverOption = new QRadioButton("Install to a Server", this);
    m_serverOption->setObjectName("Option1_1");
    m_standardOption = new QRadioButton("Standard Installation", this);
    m_standardOption->setObjectName("Option1_0");
    auto* ok = new QPushButton("OK", this);
    ok->setObjectName("Command1");
    connect(ok, &QPushButton::clicked, this, &CSystemWindow::OnOK);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_serverOption);
    layout->addWidget(m_standardOption);
    layout->addWidget(ok);
    fitTitle(this);
    setTopMost(this);
}

void CSystemWindow::OnOK()
{
    // With neither option checked the dialog stays open. Only OK with a choice, or the close box
    // (m_server stays false), ends exec().
    if (!m_serverOption->isChecked() && !m_standardOption->isChecked()) {
        vantor::messages::messageBox("Please select a System Type", kCaption, vantor::messages::Buttons::Ok,
                                     vantor::messages::Icon::Error);
        return;
    }
    m_server = m_serverOption->isChecked();
    accept();
}

CLanguageWindow::CLanguageWindow(const std::vector<std::string>& names, QWidget* parent) : QDialog(parent)
{
    setWindowTitle("PDF Files Language Selection");
    m_list = new QListWidget(this);
    m_list->setObjectName("List1");
    // MultiSelection lets a click toggle one item without clearing the others.
    m_list->setSelectionMode(QAbstractItemView::MultiSelection);
    // Names beyond kMaxLanguages are dropped, the same bound ChooseLanguages applies to answers.
    for (std::size_t i = 0; i < names.size() && i < static_cast<std::size_t>(kMaxLanguages); ++i)
        m_list->addItem(QString::fromStdString(names[i]));
    const char* captions[] = {"OK", "Select All", "Clear All"};
    // The handlers run parallel to the captions, so button i is named Command1_i and calls the
    // i-th handler.
    void (CLanguageWindow::*handlers[])() = {&CLanguageWindow::OnOK, &CLanguageWindow::OnSelectAll,
                                             &CLanguageWindow::OnClearAll};
    auto* buttons = new QHBoxLayout;
    for (int i = 0; i < 3; ++i) {
        auto* button = new QPushButton(captions[i], this);
        button->setObjectName(QString("Command1_%1").arg(i));
        connect(button, &QPushButton::clicked, this, handlers[i]);
        buttons->addWidget(button);
    }
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_list);
    layout->addLayout(buttons);
    fitTitle(this);
    setTopMost(this);
}

void CLanguageWindow::OnSelectAll()
{
    for (int i = 0; i < m_list->count(); ++i)
        m_list->item(i)->setSelected(true);
    // Clears the current item without touching the selection just made.
    m_list->setCurrentItem(nullptr, QItemSelectionModel::NoUpdate);
    m_list->setFocus();
}

void CLanguageWindow::OnClearAll()
{
    m_list->clearSelection();
    m_list->setCurrentItem(nullptr, QItemSelectionModel::NoUpdate);
    m_list->setFocus();
}

void CLanguageWindow::OnOK()
{
    bool any = false;
    for (int i = 0; i < m_list->count(); ++i) {
        // Slots are 1-based: list item i fills slot i+1, and slot 0 is never written. A close box
        // leaves every slot false.
        m_selected[static_cast<std::size_t>(i) + 1] = m_list->item(i)->isSelected();
        any = any || m_list->item(i)->isSelected();
    }
    if (any) {
        accept();
        return;
    }
    // Nothing chosen keeps the dialog open after the message, with focus back on the list.
    vantor::messages::messageBox("Select a PDF Language Pack.", kCaption, vantor::messages::Buttons::Ok);
    m_list->setFocus();
}

bool ChooseServerInstall()
{
    // Only "Server", in any ASCII case, chooses a server install. A missing key or any other text
    // gives the standard installation.
    if (answersGiven())
        return vantor::iequalsAscii(answer("SystemType").value_or(""), "Server");
    refuseUnanswerableChoice("the system type");
    CSystemWindow window;
    window.exec();
    return window.ServerInstall();
}

LanguageSelection ChooseLanguages(const std::vector<std::string>& names)
{
    LanguageSelection chosen{};
    // Example: with 3 names and "Languages=2,5", only slot 2 is set, because 5 exceeds the count
    // and numbers below 1 are ignored too.
    const std::size_t count = std::min<std::size_t>(names.size(), kMaxLanguages);
    if (answersGiven()) {
        const std::string text = answer("Languages").value_or("");
        // "All" in any case selects every listed language, slots 1 to count.
        if (vantor::iequalsAscii(text, "All")) {
            for (std::size_t i = 1; i <= count; ++i)
                chosen[i] = true;
            return chosen;
        }
        std::size_t start = 0;
        // The bound is <= so that a trailing empty piece, or an empty text, is still read once.
        // For "2,4" the pieces are "2" and "4", and start then moves to 4, past the size of 3.
        while (start <= text.size()) {
            const std::size_t comma = std::min(text.find(',', start), text.size());
            // A piece without a leading number selects nothing.
            const auto number = vantor::ini::parseLeadingInt(text.substr(start, comma - start));
            if (number && *number >= 1 && static_cast<std::size_t>(*number) <= count)
                chosen[static_cast<std::size_t>(*number)] = true;
            start = comma + 1;
        }
        return chosen;
    }
    refuseUnanswerableChoice("the PDF languages");
    CLanguageWindow window(names);
    window.exec();
    return window.LanguageSelected();
}

QtInstallerUi::QtInstallerUi() = default;
QtInstallerUi::~QtInstallerUi() = default;

bool QtInstallerUi::ChooseServerInstall()
{
    return rendex::ChooseServerInstall();
}

LanguageSelection QtInstallerUi::ChooseLanguages(const std::vector<std::string>& names)
{
    return rendex::ChooseLanguages(names);
}

void QtInstallerUi::OpenProgress(const std::string& title)
{
    // Any earlier progress window is destroyed by this replacement.
    m_progress = std::make_unique<CProgressWindow>();
    m_progress->setWindowTitle(QString::fromStdString(title));
    m_progress->show();
    // Prepared after show(), so the picture is sized, filled with the button colour and made
    // visible.
    m_progress->picture()->DrawProgress(-1);
    // -1 differs from every percentage, so the first DrawProgress, even at 0, draws.
    m_percent = -1;
    // Lets the window appear and paint before the caller starts its work.
    Pump();
}

void QtInstallerUi::DrawProgress(int percent)
{
    // An unchanged percentage is not redrawn, and calls without an open window are ignored.
    if (!m_progress || percent == m_percent)
        return;
    m_percent = percent;
    m_progress->picture()->DrawProgress(percent);
}

void QtInstallerUi::ShowFileName(const std::string& path)
{
    if (!m_progress)
        return;
    m_pendingName = path;
    const std::int64_t now = QDateTime::currentMSecsSinceEpoch();
    // A name arriving within 50 ms of the last shown one is stored but not shown. It appears only
    // if a later call comes after the gap, and that call then shows its own name.
    if (now - m_lastLabelMs < 50)
        return;
    m_lastLabelMs = now;
    m_progress->setFileName(QString::fromStdString(m_pendingName));
}

void QtInstallerUi::Pump()
{
    QCoreApplication::processEvents();
}

void QtInstallerUi::CloseProgress()
{
    m_progress.reset();
    // -2 marks that no window is open; the next OpenProgress sets -1.
    m_percent = -2;
    Pump();
}

void QtInstallerUi::Beep()
{
    QApplication::beep();
}

} // namespace rendex
