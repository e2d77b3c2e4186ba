// The Qt side of a widget's window: the outer widget covers the window rectangle and paints the frame
// in its band (attribute 47 wide); the client widget inside it paints the background and the content
// and receives the mouse. Both hand every event to their GW_CWidget; neither holds state of its own.
#pragma once

#include <QWidget>

namespace vantor::viewer {

class GW_CWidget;
class WidgetClient;

class WidgetWindow : public QWidget {
public:
    WidgetWindow(GW_CWidget* widget, QWidget* parent);
    ~WidgetWindow() override;

    GW_CWidget* widget() const { return m_widget; }
    WidgetClient* clientArea() const { return m_client; }
    // Places the client inside the frame band.
    void setFrameWidth(int width);

protected:
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    friend class GW_CWidget;
    GW_CWidget* m_widget;
    WidgetClient* m_client;
    int m_frameWidth = 0;
};

class WidgetClient : public QWidget {
public:
    WidgetClient(GW_CWidget* widget, QWidget* parent);

    GW_CWidget* widget() const { return m_widget; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    GW_CWidget* m_widget;
};

} // namespace vantor::viewer
