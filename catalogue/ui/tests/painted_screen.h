// What a widget shows on the screen, as its paint events leave it: the pixels of the regions it was
// asked to repaint come from a fresh drawing, every other pixel stays as it was drawn before. A
// widget that changes what it would draw without asking for a repaint keeps its old pixels here,
// as it does on the screen.
#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QRect>
#include <QRegion>
#include <QWidget>

#include <string>

namespace kvo::ui::testing {

class PaintedScreen : public QObject {
public:
    // Starts from the widget as it is drawn now.
    explicit PaintedScreen(QWidget* widget) : m_widget(widget)
    {
        widget->installEventFilter(this);
        QCoreApplication::processEvents();
        m_screen = draw();
        m_painted = QRegion();
    }

    // Delivers the pending repaints and takes what they drew into the picture of the screen; then
    // empty when that picture is what a full repaint would draw, else the rectangle of the pixels
    // that differ, "x,y WxH".
    std::string stale()
    {
        for (int pass = 0; pass < 3; ++pass)
            QCoreApplication::processEvents();
        const QImage fresh = draw();
        QPainter painter(&m_screen);
        painter.setClipRegion(m_painted);
        painter.drawImage(0, 0, fresh);
        painter.end();
        m_painted = QRegion();
        QRect differing;
        for (int y = 0; y < fresh.height(); ++y)
            for (int x = 0; x < fresh.width(); ++x)
                if (m_screen.pixel(x, y) != fresh.pixel(x, y))
                    differing |= QRect(x, y, 1, 1);
        if (differing.isNull())
            return {};
        return std::to_string(differing.x()) + "," + std::to_string(differing.y()) + " " +
               std::to_string(differing.width()) + "x" + std::to_string(differing.height());
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_widget && event->type() == QEvent::Paint && !m_drawing)
            m_painted += static_cast<QPaintEvent*>(event)->region();
        return false;
    }

private:
    // A drawing of the widget as it would look if all of it were repainted now.
    QImage draw()
    {
        m_drawing = true;
        QImage image = m_widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
        m_drawing = false;
        return image;
    }

    QWidget* m_widget;
    QImage m_screen;
    QRegion m_painted;
    bool m_drawing = false;
};

} // namespace kvo::ui::testing
