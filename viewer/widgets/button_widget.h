// GWB_CButtonWidget: a label that behaves as a push button, a toggle button (flag 0x20) or a thumb
// dragged along its parent (free, horizontal slider, vertical slider). It draws itself as a rounded
// three-dimensional button with the label's content inside, reports activation through reason 2
// (the state, attribute 14) and slider positions as a percentage through reason 5, and can take a
// predefined style (400) and a cell of its parent's button strip (401).
//
// The look is painted into a transparent image first (what lies below shows through its corners),
// and a disabled button shows that image embossed.
#pragma once

#include "viewer/widgets/label_widget.h"

#include <QImage>
#include <QPoint>
#include <QTimer>

#include <string>

namespace vantor::viewer {

namespace button {
inline constexpr int kStyle = 400;
inline constexpr int kStripCell = 401;
inline constexpr int kHold = 402;
inline constexpr int kHoldText = 403;
inline constexpr int kFreeDrag = 404;
inline constexpr int kHorizontalSlider = 405;
inline constexpr int kVerticalSlider = 406;
inline constexpr int kStored1 = 407;
inline constexpr int kStored2 = 408;
// Modes.
inline constexpr int kPush = 0;
inline constexpr int kDrag = 1;
inline constexpr int kHorizontal = 2;
inline constexpr int kVertical = 3;
// The hold timer.
inline constexpr int kHoldTimerId = 10;
inline constexpr int kHoldMilliseconds = 1500;
} // namespace button

// The call data of reason 5 from a button: the percentage (0 to 100) and 1 on release, 0 while
// dragging.
struct SliderPosition {
    int percentage = 0;
    int final = 0;
};

// The embossed form of an image: button face everywhere, the 3-D highlight on background pixels
// whose lower-right neighbour is shape, the 3-D shadow on shape pixels whose lower-right neighbour
// is background. Background is the button-face colour and transparency.
QImage embossed(const QImage& image);

class GWB_CButtonWidget : public GWL_CLabelWidget {
public:
    GWB_CButtonWidget(GW_CWidget* parent, int type);
    ~GWB_CButtonWidget() override;

    int SetValue(int id, AttrValue value, int repaint) override;
    int GetValue(int id, AttrValue* value) override;
    void PaintContent(gdi::Dc& dc) override;
    void DrawFrame(gdi::Dc& dc) override;
    void EraseBackground(gdi::Dc& dc) override;
    void OnButtonDown(int x, int y) override;
    void OnButtonUp(int x, int y) override;
    void OnPointerMove(int x, int y) override;
    void ShowEnabled(int enable) override;

    // A ButtonFactory making this class (CreateStyledButton).
    static GW_CWidget* make(GW_CWidget* parent, int type);
    // Tests shorten the hold time; 0 restores 1500 ms.
    static void setHoldMillisecondsForTesting(int ms);

    int mode() const { return m_mode; }
    bool pressed() const { return m_pressed; }
    bool inside() const { return m_inside; }
    bool disabled() const { return m_disabled; }
    bool holdTimerRunning() const { return m_holdTimer.isActive(); }
    // The hold timer's tick (what the timer message does).
    void onHoldTimer();

private:
    void startHoldTimer();
    void updateLook();
    void moveTo(QPoint screen, int final);
    bool readRect(GW_CWidget* widget, gdi::Rect* rect);
    QPoint screenOf(int x, int y) const;

    int m_mode = button::kPush;
    bool m_toggleSetByClick = false;
    bool m_pressed = false;
    bool m_inside = false;
    AttrValue m_stored1 = 0;
    AttrValue m_stored2 = 0;
    AttrValue m_style = 0;
    AttrValue m_stripCell = 0;
    AttrValue m_hold = 0;
    std::string m_holdText;
    bool m_disabled = false;
    QPoint m_pressPoint;
    QPoint m_lastScreen;    // the pointer's last screen position the button saw
    QPoint m_pointerScreen; // where the pointer is now, as far as the button knows
    QTimer m_holdTimer;
};

} // namespace vantor::viewer
