// How every widget paints itself (background with the percentage bar, the frame in the window's
// band), the tones the widget set plays, and printing a widget tree into a device context.
#include "viewer/widgets/widget.h"
#include "viewer/widgets/widget_window.h"

#include "gdi/dc.h"
#include "gdi/tones.h"

#include <QWidget>

#include <algorithm>

namespace vantor::viewer {

// Indices 0 to 4 pick a table entry. Any other index plays 1800 Hz for 20 ms, the same tone as
// index 1.
void PlayTone(int index)
{
    struct Tone {
        int frequency;
        int durationMs;
    };
    static constexpr Tone kTones[] = {{1500, 20}, {1800, 20}, {1500, 30}, {1800, 10}, {1200, 20}};
    const Tone tone = (index >= 0 && index < int(std::size(kTones))) ? kTones[index] : Tone{1800, 20};
    gdi::beep(tone.frequency, tone.durationMs);
}

// The client width is split at the percentage: the left part gets the on colour and the rest the
// background. Example: width 200 at 30 % gives on colour over 0–60 and background from 200 − 140 =
// 60 to 200. At 0 or below only the background is filled; at 100 or above only the on colour.
void GW_CWidget::EraseBackground(gdi::Dc& dc)
{
    if ((flags() & flag::kNoBackground) || !m_window)
        return;
    const QWidget* area = client();
    const int width = area->width();
    const int height = area->height();
    const int p = word32(m_words[attr::kPercentage]);
    if (p > 0) {
        const int right = p >= 100 ? width : width * p / 100;
        dc.fillRect(gdi::Rect{0, 0, right, height}, gdi::Brush::solid(low32(m_words[attr::kOnColour])));
    }
    if (p < 100) {
        const int left = p <= 0 ? 0 : width - width * (100 - p) / 100;
        dc.fillRect(gdi::Rect{left, 0, width, height}, gdi::Brush::solid(low32(m_words[attr::kBackground])));
    }
}

// Styles 5 to 8 map to raised, sunken, etched and bump edges through style − 5. While printing,
// the rect is the resolved content size plus the frame width on each side; otherwise it is the
// window's outer size.
void GW_CWidget::DrawFrame(gdi::Dc& dc)
{
    const int style = word32(m_words[attr::kFrameStyle]);
    if (style <= 0 || style > 8)
        return;
    const int fw = word32(m_words[attr::kFrameWidth]);
    gdi::Rect r{0, 0, 0, 0};
    if (word32(m_words[attr::kPrinting]) != 0) {
        int w = 0;
        int h = 0;
        Resolve(geo::kWidth, &w, geo::kPixels);
        Resolve(geo::kHeight, &h, geo::kPixels);
        r = gdi::Rect{0, 0, w + 2 * fw, h + 2 * fw};
    } else if (m_window) {
        r = gdi::Rect{0, 0, m_window->width(), m_window->height()};
    }
    const gdi::ColorRef colour = low32(m_words[attr::kFrameColour]);
    // The DC is saved so the pen, null brush and background mode set here do not leak to the
    // caller. The null brush keeps the interior unfilled.
    const int saved = dc.saveDC();
    dc.selectBrush(gdi::Brush::null());
    switch (style) {
    case 1:
        dc.selectPen(gdi::Pen{gdi::PS_SOLID, 1, colour});
        dc.rectangle(r.left, r.top, r.right, r.bottom);
        break;
    case 2:
        dc.selectPen(gdi::Pen{gdi::PS_SOLID, 4, colour});
        // The 4-pixel pen is inset by 2, so the thick line stays inside the rect.
        dc.rectangle(r.left + 2, r.top + 2, r.right - 1, r.bottom - 1);
        break;
    case 3:
        dc.selectPen(gdi::Pen{gdi::PS_DOT, 1, colour});
        dc.rectangle(r.left, r.top, r.right, r.bottom);
        break;
    case 4:
        dc.selectPen(gdi::Pen{gdi::PS_SOLID, 2, colour});
        dc.setBkMode(gdi::TRANSPARENT);
        dc.roundRect(r.left + 2, r.top + 2, r.right - 1, r.bottom - 1, 5, 5);
        break;
    default: {
        static constexpr unsigned kEdges[] = {gdi::EDGE_RAISED, gdi::EDGE_SUNKEN, gdi::EDGE_ETCHED, gdi::EDGE_BUMP};
        dc.drawEdge(r, kEdges[style - 5], gdi::BF_RECT);
        break;
    }
    }
    dc.restoreDC(saved);
}

// The printing flag is held at 1 while printing, so DrawFrame sizes from resolved geometry. The
// old value is restored only if the widget survives. Example: left 10, top 20, frame width 2: the
// frame draws at (10,20), and the content and children draw at (12,22), clipped to w x h.
void GW_CWidget::PrintWidget(GW_CWidget* widget, gdi::Dc& dc)
{
    if (!isLive(widget) || !widget->visible() || word32(widget->m_words[attr::kPrintable]) == 0)
        return;
    const AttrValue printing = widget->m_words[attr::kPrinting];
    widget->SetValue(attr::kPrinting, 1, 0);
    int left = 0;
    int top = 0;
    const bool leftResolved = widget->Resolve(geo::kLeft, &left, geo::kPixels) != 0;
    widget->Resolve(geo::kTop, &top, geo::kPixels);
    const int saved = dc.saveDC();

    bool draw = leftResolved;
    // For an overlay child of a viewer or manager, the manager's picture origin is added. Drawing
    // then also needs the width and height to resolve.
    const bool overlayInManager =
        (m_type == wtype::kViewer || m_type == wtype::kManager) && widget->m_words[attr::kOverlay] == 1;
    if (overlayInManager) {
        GW_CWidget* manager = valuePtr<GW_CWidget>(m_words[attr::kManager]);
        if (isLive(manager)) {
            manager->PreparePictureDC(dc);
            gdi::Rect origin{0, 0, 0, 0};
            manager->PictureToDevice(origin);
            left += origin.left;
            top += origin.top;
            int w = 0;
            int h = 0;
            draw = draw && widget->Resolve(geo::kWidth, &w, geo::kPixels) &&
                   widget->Resolve(geo::kHeight, &h, geo::kPixels);
        }
    }
    if (draw) {
        const int fw = word32(widget->m_words[attr::kFrameWidth]);
        int w = 0;
        int h = 0;
        widget->Resolve(geo::kWidth, &w, geo::kPixels);
        widget->Resolve(geo::kHeight, &h, geo::kPixels);
        dc.offsetWindowOrg(-left, -top);
        widget->DrawFrame(dc);
        dc.offsetWindowOrg(-fw, -fw);
        dc.intersectClipRect(0, 0, w, h);
        widget->PaintContent(dc);
        widget->PrintChildren(dc);
    }
    dc.restoreDC(saved);
    if (isLive(widget))
        widget->SetValue(attr::kPrinting, printing, 0);
}

void GW_CWidget::PrintChildren(gdi::Dc& dc)
{
    // A copy of the children list is walked. Only layout children print, each relative to this
    // widget's content origin.
    const std::vector<GW_CWidget*> children = m_children;
    for (GW_CWidget* child : children) {
        if (isLive(child) && child->IsLayoutChild())
            PrintWidget(child, dc);
    }
}

} // namespace vantor::viewer
