/*
 * Shows one line of text in a frameless, always-on-top window on the tool-tip palette. SizeTip
 * measures the text, sizes the label to it and moves the window to a place given in twips, while
 * showing and hiding stay with the caller. PrevTip turns a repeated text into a no-op until
 * something clears it.
 */
#include "toolbar/window/tip_window.h"

#include "qtui/raise_window.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QLabel>

#include <cmath>

namespace wexo {

ToolTipWindow::ToolTipWindow(bool doubleByte)
    : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), m_label(new QLabel(this))
{
    setObjectName("WexoTip");
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setBold(false);
    font.setPointSize(doubleByte ? 10 : 8);
    setFont(font);
    m_label->setFont(font);
    m_label->setAlignment(Qt::AlignCenter);
    setBackgroundRole(QPalette::ToolTipBase);
    setForegroundRole(QPalette::ToolTipText);
    setAutoFillBackground(true);
    // The label gets the window's tool-tip roles, so its own fill matches the window's background.
    m_label->setBackgroundRole(QPalette::ToolTipBase);
    m_label->setForegroundRole(QPalette::ToolTipText);
}

void ToolTipWindow::SizeTip(const std::string& tip, double mx, double my, double mh, const ScreenMetrics& screen)
{
    // A repeated text returns before measuring or moving, so the window stays where it was first
    // placed.
    if (tip == PrevTip)
        return;
    PrevTip = tip;
    const QString text = QString::fromStdString(tip);
    const QFontMetrics metrics(font());
    // Four pixels more than the text each way.
    const int width = metrics.horizontalAdvance(text) + 4;
    const int height = metrics.height() + 4;
    m_label->setText(text);
    m_label->setGeometry(0, 0, width, height);
    const TipPlace place = placeTip(width, height, mx, my, mh, screen);
    // placeTip works in twips and dividing by pixelTwips gives pixels: a left of 1500 twips at 15
    // twips per pixel is pixel 100.
    setGeometry(static_cast<int>(std::lround(place.left / screen.pixelTwips)),
                static_cast<int>(std::lround(place.top / screen.pixelTwips)), width, height);
}

void ToolTipWindow::showNotice(const std::string& text, const ScreenMetrics& screen)
{
    // Cleared first, so a notice with the same text as the last tip is still sized and placed.
    PrevTip.clear();
    // Centred across the top of the screen.
    SizeTip(text, screen.width * screen.pixelTwips / 2, 0, 90, screen);
    show();
    vantor::qtui::raiseWindow(*this);
}

void ToolTipWindow::hideIfVisible()
{
    if (isVisible())
        hide();
}

QString ToolTipWindow::labelText() const
{
    return m_label->text();
}

} // namespace wexo
