#pragma once
// CGMVIEW.OCX: our stand-in for the CGM control the viewer hosts. One dispatch member and one event:
//   4 MLCommand(BSTR command) -> BSTR answer           (the command language of cgm_session.h)
//   event 0x11 button1pressgroup(short button, BSTR group, BSTR info, BSTR moreinfo)
//     fired for a left press over a group with "SHEET\nID\n".
// The window shows the sheet on white; printing draws the whole sheet fitted (draw()).
#include <QPointer>
#include <QWidget>

#include "ocx/component.h"
#include "ocx/dispatch.h"
#include "viewer/cgm/cgm_session.h"

namespace vantor::viewer::cgm {

class CgmControl;

class CgmWindow final : public QWidget {
public:
    CgmWindow(CgmControl& control, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    CgmControl& control_;
};

class CgmControl final : public ocx::DispatchControl {
public:
    static constexpr std::int32_t kMLCommand = 4;
    static constexpr std::int32_t kButton1PressGroup = 0x11;

    CgmControl();
    ~CgmControl() override;

    std::string command(const std::string& text);
    CgmSession& session() { return session_; }
    // A press at a window pixel with the given button (1 = left).
    void press(int button, double x, double y);

    QWidget* createWindow(QWidget* parent, const QRect& rect, int id) override;
    // The open sheet's natural extent (its aspect, the longer side 10000); empty without a sheet.
    // setExtent keeps the size a host asks for; draw() fits the sheet into its bounds either way.
    QSize extent() const override;
    void setExtent(const QSize& himetric) override;
    void draw(QPainter& painter, const QRect& bounds) override;

private:
    CgmSession session_;
    QPointer<CgmWindow> window_;
    QSize extent_;
};

const ocx::Component& cgmComponent();

} // namespace vantor::viewer::cgm
