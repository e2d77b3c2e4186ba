/*
 * Turns a label into a clickable or draggable button and paints it as a raised, sunken or toggled
 * face. Pointer input runs in order through OnButtonDown, OnPointerMove and OnButtonUp. These
 * update the shared m_pressed, m_inside and m_lastScreen, then updateLook, which shifts the
 * content by insets. Push buttons report a click by setting the state attribute. Slider thumbs are
 * moved by moveTo, which clamps them to the parent and fires a moved callback with a percentage.
 * An optional repeating hold timer cancels a press that is held too long, and PaintContent draws
 * through an off-screen image that is embossed when the button is disabled.
 */
#include "viewer/widgets/button_widget.h"

#include "gdi/dc.h"
#include "gdi/sys_colors.h"

#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <cstdlib>

namespace vantor::viewer {

namespace {

// The hold interval is shared by every button in the process; only setHoldMillisecondsForTesting
// changes it.
int g_holdMilliseconds = button::kHoldMilliseconds;

QRgb opaque(gdi::ColorRef c)
{
    // The colour word keeps red in its low byte, then green, then blue; the result always has full
    // alpha, so it can be compared with pixels forced opaque.
    return qRgb(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

} // namespace

QImage embossed(const QImage& source)
{
    // Converting first lets pixel() return unpremultiplied ARGB whatever format the caller painted
    // in.
    const QImage image = source.convertToFormat(QImage::Format_ARGB32);
    const QRgb face = opaque(gdi::sysColor(gdi::COLOR_BTNFACE));
    const QRgb light = opaque(gdi::sysColor(gdi::COLOR_3DHILIGHT));
    const QRgb dark = opaque(gdi::sysColor(gdi::COLOR_3DSHADOW));
    const int w = image.width();
    const int h = image.height();
    const auto background = [&](int x, int y) {
        const QRgb p = image.pixel(x, y);
        // A pixel counts as background when it is fully transparent or, ignoring its alpha, equals
        // the button face.
        return qAlpha(p) == 0 || (p | 0xFF000000u) == face;
    };
    QImage out(w, h, QImage::Format_ARGB32);
    out.fill(face);
    // The loops stop one short of the last row and column because each pixel looks at its
    // lower-right neighbour, so that row and column stay plain face. For example, a background
    // pixel at (3,3) whose neighbour (4,4) is shape turns light.
    for (int y = 0; y + 1 < h; ++y) {
        for (int x = 0; x + 1 < w; ++x) {
            const bool here = background(x, y);
            const bool next = background(x + 1, y + 1);
            if (here && !next)
                out.setPixel(x, y, light);
            else if (!here && next)
                out.setPixel(x, y, dark);
        }
    }
    return out;
}

// A new button gets the face colour for both states, a fixed alignment, the flag that keeps it
// shown while disabled, and 4-pixel margins.
GWB_CButtonWidget::GWB_CButtonWidget(GW_CWidget* parent, int type) : GWL_CLabelWidget(parent, type)
{
    const AttrValue face = AttrValue(gdi::sysColor(gdi::COLOR_BTNFACE));
    SetValue(attr::kBackground, face, 1);
    SetValue(attr::kOnColour, face, 1);
    SetValue(attr::kAlignment, 0x20, 1);
    SetValue(attr::kAlignment, 0x02, 1);
    SetValue(attr::kFlags, AttrValue(flag::kShownWhileDisabled), 1);
    SetValue(attr::kMarginX, 4, 0);
    SetValue(attr::kMarginY, 4, 0);
    m_holdTimer.setSingleShot(false); // the tick stops it; an invisible button lets it run on
    // The timer's timeout runs the same tick that tests call directly through onHoldTimer.
    QObject::connect(&m_holdTimer, &QTimer::timeout, this, [this] { onHoldTimer(); });
}

GWB_CButtonWidget::~GWB_CButtonWidget() = default;

GW_CWidget* GWB_CButtonWidget::make(GW_CWidget* parent, int type)
{
    return new GWB_CButtonWidget(parent, type);
}

void GWB_CButtonWidget::setHoldMillisecondsForTesting(int ms)
{
    // Zero or a negative value restores the default rather than making the timer fire at once.
    g_holdMilliseconds = ms > 0 ? ms : button::kHoldMilliseconds;
}

// --- Attributes ---

int GWB_CButtonWidget::SetValue(int id, AttrValue value, int repaint)
{
    switch (id) {
    case button::kStyle:
        m_style = value;
        // The style is kept for GetValue and also applied through the generic style attribute.
        SetAttribute(attr::kApplyStyle, value, repaint);
        return 1;
    case button::kStripCell:
        m_stripCell = value;
        // A strip cell is hidden and sized 24 by 24 before the parent adds it to its strip. The
        // size is set without repaint through the label's setter, so these calls do not come back
        // here.
        GWL_CLabelWidget::SetValue(attr::kVisible, 0, 0);
        GWL_CLabelWidget::SetValue(attr::kWidth, 24, 0);
        GWL_CLabelWidget::SetValue(attr::kHeight, 24, 0);
        if (GW_CWidget* parent = parentWidget(); parent && isLive(parent))
            parent->AddToStrip(this);
        return 1;
    case button::kHold: m_hold = value; return 1;
    case button::kHoldText: m_holdText = value ? std::string(valuePtr<const char>(value)) : std::string(); return 1;
    // The three mode ids share one field. A value of 1 picks that id's own mode, and any other
    // value is taken as a mode number directly, so 0 returns to a push button.
    case button::kFreeDrag: m_mode = value == 1 ? button::kDrag : int(value); return 1;
    case button::kHorizontalSlider: m_mode = value == 1 ? button::kHorizontal : int(value); return 1;
    case button::kVerticalSlider: m_mode = value == 1 ? button::kVertical : int(value); return 1;
    case button::kStored1: m_stored1 = value; return 1;
    case button::kStored2: m_stored2 = value; return 1;
    default: break;
    }
    if (id == attr::kState && (flags() & flag::kToggle)) {
        // The click marker is read and cleared before the base call, so nested SetValue calls made
        // while setting the state never see it.
        const bool byClick = m_toggleSetByClick;
        m_toggleSetByClick = false;
        const int result = GWL_CLabelWidget::SetValue(id, value, repaint);
        // The look follows the new state (a click updates it itself once the press is over).
        if (!byClick && isLive(this))
            updateLook();
        return result;
    }
    const int result = GWL_CLabelWidget::SetValue(id, value, repaint);
    // Showing a button brings its window to the front of its siblings.
    if (id == attr::kVisible && value == 1 && isLive(this) && window())
        window()->raise();
    return result;
}

int GWB_CButtonWidget::GetValue(int id, AttrValue* value)
{
    // The scratch value lets callers pass a null pointer and still get the return code.
    AttrValue scratch = 0;
    AttrValue& out = value ? *value : scratch;
    switch (id) {
    case button::kStyle: out = m_style; return 1;
    case button::kStripCell: out = m_stripCell; return 1;
    case button::kHold: out = m_hold; return 1;
    case button::kHoldText: out = ptrValue(m_holdText.c_str()); return 1;
    case button::kStored1: out = m_stored1; return 1;
    case button::kFreeDrag:
    case button::kHorizontalSlider:
    case button::kVerticalSlider:
    // These ids are write-only: GetValue answers 0 and leaves the output untouched.
    case button::kStored2: return 0;
    default: return GWL_CLabelWidget::GetValue(id, value);
    }
}

// --- Input ---

QPoint GWB_CButtonWidget::screenOf(int x, int y) const
{
    // Without a client window the point is returned unchanged.
    return client() ? client()->mapToGlobal(QPoint(x, y)) : QPoint(x, y);
}

void GWB_CButtonWidget::startHoldTimer()
{
    // Each start restarts the full interval. Without a hold value or hold text the timer stays
    // stopped.
    m_holdTimer.stop();
    if (m_hold != 0 || !m_holdText.empty())
        m_holdTimer.start(g_holdMilliseconds);
}

void GWB_CButtonWidget::onHoldTimer()
{
    if (!visible())
        return; // the timer goes on
    m_holdTimer.stop();
    // Inside is recomputed from the whole window rectangle and the last pointer position, because
    // no move may have arrived since the press.
    m_inside = window() && QRect(window()->mapToGlobal(QPoint(0, 0)), window()->size()).contains(m_pointerScreen);
    if (m_mode == button::kPush && m_inside && m_pressed) {
        // The press is cancelled: the release that follows activates nothing.
        m_pressed = false;
        m_inside = false;
        updateLook();
    }
}

void GWB_CButtonWidget::updateLook()
{
    if (!window())
        return;
    // An offset of 2 when pressed with the pointer over the button, 1 when a toggle is on,
    // otherwise 0. It becomes the left and top inset, which contentRect adds, so the label content
    // shifts down and right.
    int offset = 0;
    if (m_pressed && m_inside)
        offset = 2;
    else if ((flags() & flag::kToggle) && word32(word(attr::kState)) != 0)
        offset = 1;
    const AttrPair pairs[] = {{attr::kInsetLeft, offset}, {attr::kInsetTop, offset}};
    SetValues(pairs, 2, 1);
    if (isLive(this) && client())
        client()->update();
}

void GWB_CButtonWidget::OnButtonDown(int x, int y)
{
    m_pressPoint = QPoint(x, y);
    m_lastScreen = screenOf(x, y);
    m_pointerScreen = m_lastScreen;
    m_pressed = true;
    m_inside = true;
    // Only push buttons run the hold timer; thumbs being dragged never time out.
    if (m_mode == button::kPush)
        startHoldTimer();
    updateLook();
    // The tone plays on every press, whatever the mode.
    PlayTone(1);
}

void GWB_CButtonWidget::OnPointerMove(int x, int y)
{
    const QPoint screen = screenOf(x, y);
    m_pointerScreen = screen;
    if (m_mode == button::kPush) {
        // While not pressed, the pointer always counts as inside, so leaving only matters during a
        // press.
        const bool inside = m_pressed ? (client() && client()->rect().contains(x, y)) : true;
        // Only a change of inside does anything, so repeated moves within the button cost nothing.
        if (inside == m_inside)
            return;
        m_inside = inside;
        // Coming back in restarts the hold from the beginning; leaving stops it.
        if (m_inside && m_pressed)
            startHoldTimer();
        else
            m_holdTimer.stop();
        if (m_pressed) {
            updateLook();
            if (m_inside)
                PlayTone(1);
        }
        return;
    }
    // Free drag never moves on pointer motion; only slider thumbs follow the pointer here, and
    // free drag moves only on release.
    if (!m_pressed || (m_mode != button::kHorizontal && m_mode != button::kVertical))
        return;
    gdi::Rect own;
    gdi::Rect parent;
    GW_CWidget* up = parentWidget();
    if (!readRect(this, &own) || !up || !readRect(up, &parent))
        return;
    const int width = std::abs(own.right - own.left);
    const int height = std::abs(own.bottom - own.top);
    const int parentWidth = std::abs(parent.right - parent.left);
    const int parentHeight = std::abs(parent.bottom - parent.top);
    // A parent smaller than the thumb leaves it at 0 rather than moving it out to the left or top.
    QPoint next(0, 0);
    // Horizontal example: left 10, pointer moved 5 to the right, parent width 100, thumb width 20,
    // so next x is 15, clamped to 0..80.
    if (m_mode == button::kHorizontal)
        next.setX(std::min(std::max(screen.x() - m_lastScreen.x() + own.left, 0), std::max(parentWidth - width, 0)));
    else
        next.setY(std::max(std::min(screen.y() - m_lastScreen.y() + own.top, parentHeight - height), 0));
    // moveTo is called only when the clamped position differs, so motion past either end fires no
    // callbacks.
    if (next != QPoint(own.left, own.top))
        moveTo(screen, 0);
}

void GWB_CButtonWidget::OnButtonUp(int x, int y)
{
    const QPoint screen = screenOf(x, y);
    m_pointerScreen = screen;
    m_holdTimer.stop();
    if (m_mode != button::kPush) {
        if (m_pressed) {
            gdi::Rect own;
            if (!readRect(this, &own) || !parentWidget())
                return;
            // The release always calls moveTo with final 1, even without motion, so listeners get
            // a last position.
            moveTo(screen, 1);
            // The moved callbacks may destroy the widget, so nothing is touched after that.
            if (!isLive(this))
                return;
        }
        m_pressed = false;
        updateLook();
        return;
    }
    if (m_pressed && m_inside) {
        m_pressed = false; // the look is updated below, once the state is set
        m_inside = false;
        // A toggle flips its state with repaint and marks the change as a click, so SetValue
        // leaves the look to the updateLook below. A plain push button sets the state to 0 without
        // repaint.
        if (flags() & flag::kToggle) {
            m_toggleSetByClick = true;
            SetValue(attr::kState, word32(word(attr::kState)) != 0 ? 0 : 1, 1);
        } else {
            SetValue(attr::kState, 0, 0);
        }
        // Setting the state can run callbacks that destroy the button.
        if (!isLive(this))
            return;
    }
    m_pressed = false;
    m_inside = false;
    updateLook();
}

bool GWB_CButtonWidget::readRect(GW_CWidget* widget, gdi::Rect* rect)
{
    if (!widget || !isLive(widget))
        return false;
    int left = 0, top = 0, width = 0, height = 0;
    // All four values must resolve in pixels, or the rectangle is not filled and false is
    // returned.
    if (!widget->Resolve(geo::kLeft, &left, geo::kPixels) || !widget->Resolve(geo::kTop, &top, geo::kPixels) ||
        !widget->Resolve(geo::kWidth, &width, geo::kPixels) || !widget->Resolve(geo::kHeight, &height, geo::kPixels))
        return false;
    *rect = gdi::Rect{left, top, left + width, top + height};
    return true;
}

void GWB_CButtonWidget::moveTo(QPoint screen, int final)
{
    gdi::Rect own;
    if (!readRect(this, &own))
        return;
    const QPoint local = client() ? client()->mapFromGlobal(screen) : screen;
    const int width = std::abs(own.right - own.left);
    const int height = std::abs(own.bottom - own.top);
    if (m_mode == button::kVertical) {
        const bool down = screen.y() > m_lastScreen.y();
        const bool up = screen.y() < m_lastScreen.y();
        // A pointer moving down while still above the thumb, or up while still below it, only
        // resyncs the last screen point. The thumb waits until the pointer is back over it.
        if ((down && local.y() < 0) || (up && local.y() > height)) {
            m_lastScreen = screen;
            return;
        }
    } else if (m_mode == button::kHorizontal) {
        const bool right = screen.x() > m_lastScreen.x();
        const bool left = screen.x() < m_lastScreen.x();
        if ((right && local.x() < 0) || (left && local.x() > width)) {
            m_lastScreen = screen;
            return;
        }
    }
    gdi::Rect parent;
    if (!readRect(parentWidget(), &parent))
        return;
    const int parentWidth = std::abs(parent.right - parent.left);
    const int parentHeight = std::abs(parent.bottom - parent.top);
    int top = 0;
    int left = 0;
    if (m_mode != button::kHorizontal)
        top = std::min(std::max(screen.y() - m_lastScreen.y() + own.top, 0), std::max(parentHeight - height, 0));
    if (m_mode != button::kVertical)
        left = std::min(std::max(screen.x() - m_lastScreen.x() + own.left, 0), std::max(parentWidth - width, 0));

    int percentage = 0;
    if (m_mode == button::kHorizontal) {
        // Example: parent width 120, thumb width 20, left 50, giving 50 * 100 / 100 = 50 percent.
        // An equal width gives 0 instead of dividing by zero.
        percentage = parentWidth == width ? 0 : left * 100 / (parentWidth - width);
    } else if (m_mode == button::kVertical) {
        // The vertical track leaves 2 pixels at the top and 6 below. Example: parent height 100
        // and thumb height 14 give travel 80; top 42 gives position 40, which is 50 percent.
        const int travel = parentHeight - 2 - (height + 4);
        const int position = std::max(std::min(std::abs(top) - 2, travel), 0);
        percentage = travel == 0 ? 0 : position * 100 / travel;
    }
    percentage = std::min(std::max(percentage, 0), 100);

    // Free drag always sets its position. Sliders set it only when it moved by at least one pixel.
    bool moved = m_mode == button::kDrag;
    if (m_mode == button::kVertical)
        moved = std::abs(top - own.top) >= 1;
    else if (m_mode == button::kHorizontal)
        moved = std::abs(left - own.left) >= 1;
    if (moved) {
        SetValue(attr::kLeft, left, 1);
        SetValue(attr::kTop, top, 1);
    }
    SliderPosition position{percentage, final};
    // Callbacks fire on every call that gets this far, even when nothing moved.
    FireCallbacks(reason::kMoved, &position);
    if (!isLive(this))
        return;
    gdi::Rect after;
    if (!readRect(this, &after))
        return;
    // The reference point advances only when a slider actually moved. Clamped motion therefore
    // stays pending until the pointer comes back.
    if ((m_mode == button::kVertical && after.top != own.top) ||
        (m_mode == button::kHorizontal && after.left != own.left))
        m_lastScreen = screen;
}

// --- Looks ---

void GWB_CButtonWidget::DrawFrame(gdi::Dc&) {}

// Nothing is erased, so the transparent corners of the painted image keep what lies below.
void GWB_CButtonWidget::EraseBackground(gdi::Dc&) {}

void GWB_CButtonWidget::ShowEnabled(int enable)
{
    // The disabled state is kept so PaintContent can emboss the face.
    m_disabled = enable == 0;
    if (!window())
        return;
    window()->setEnabled(enable != 0);
    // With the shown-while-disabled flag, which the constructor sets, a disabled button stays
    // visible; otherwise disabling hides it.
    if (flags() & flag::kShownWhileDisabled)
        window()->show();
    else
        window()->setVisible(enable != 0);
    if (client())
        client()->update();
}

void GWB_CButtonWidget::PaintContent(gdi::Dc& dc)
{
    if (word(attr::kOverlay) != 0)
        PreparePictureDC(dc);
    int w = 0;
    int h = 0;
    // Both sizes must resolve at least at the kSecondAttached level and be non-negative, or
    // nothing is painted.
    if (Resolve(geo::kWidth, &w, geo::kPixels) < geo::kSecondAttached ||
        Resolve(geo::kHeight, &h, geo::kPixels) < geo::kSecondAttached || w < 0 || h < 0)
        return;
    // A zero size returns before a null image would be created.
    if (w == 0 || h == 0)
        return;
    QImage buffer(w, h, QImage::Format_ARGB32_Premultiplied);
    buffer.fill(Qt::transparent);
    {
        gdi::Dc mem(buffer);
        const bool on = word32(word(attr::kState)) != 0;
        const gdi::ColorRef shadow = gdi::sysColor(gdi::COLOR_3DSHADOW);
        mem.selectPen(gdi::Pen{gdi::PS_SOLID, 1, gdi::rgb(0, 0, 0)});
        // The fill uses the on colour while the state is set, and the 3-pixel corner radius leaves
        // the corners transparent.
        mem.selectBrush(gdi::Brush::solid(low32(word(on ? attr::kOnColour : attr::kBackground))));
        mem.roundRect(0, 0, w, h, 3, 3);
        // Pressed over the button, a 2-pixel shadow runs along the left and top. A toggle that is
        // on gets a 1-pixel shadow there. Otherwise a white highlight goes left and top, and a
        // shadow goes bottom and right.
        if (m_pressed && m_inside) {
            mem.selectPen(gdi::Pen{gdi::PS_SOLID, 2, shadow});
            mem.moveTo(2, h - 1);
            mem.lineTo(2, 1);
            mem.lineTo(w - 2, 2);
        } else if (on) {
            mem.selectPen(gdi::Pen{gdi::PS_SOLID, 1, shadow});
            mem.moveTo(1, h - 1);
            mem.lineTo(1, 1);
            mem.lineTo(w - 1, 1);
        } else {
            mem.selectPen(gdi::Pen{gdi::PS_SOLID, 2, gdi::rgb(255, 255, 255)});
            mem.moveTo(2, h - 3);
            mem.lineTo(2, 1);
            mem.lineTo(w - 2, 2);
            mem.moveTo(1, h - 2);
            mem.selectPen(gdi::Pen{gdi::PS_SOLID, 2, shadow});
            mem.lineTo(w - 2, h - 2);
            mem.lineTo(w - 2, 2);
            mem.selectPen(gdi::Pen{gdi::PS_SOLID, 1, shadow});
            mem.lineTo(w - 2, 0);
        }
        // Margins under 4 are raised with the base widget's setter and no repaint, which bypasses
        // both overrides and avoids a repaint during painting.
        if (word32(word(attr::kMarginX)) < 4)
            GW_CWidget::SetValue(attr::kMarginX, 4, 0);
        if (word32(word(attr::kMarginY)) < 4)
            GW_CWidget::SetValue(attr::kMarginY, 4, 0);
        paintLabel(mem);
    }
    // A disabled button shows only the embossed outline of what was drawn.
    if (m_disabled)
        buffer = embossed(buffer);
    dc.drawImage(0, 0, buffer);
}

} // namespace vantor::viewer
