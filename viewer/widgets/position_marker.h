// CPositionMarker: the small filled dot with which the viewer marks the point a click chose as the
// next zoom centre, shown and hidden by count (nested hides need as many shows). Nothing is drawn
// outside a paint event: showing and hiding invalidate the marker's rectangle in the owner's window,
// and the owner's paint calls Paint. WidgetDC: a widget's measuring device context.
#pragma once

#include "gdi/dc.h"
#include "gdi/gdi_types.h"

namespace vantor::viewer {

class GW_CWidget;

// What the marker needs of its owner (the viewer widget).
class MarkerOwner {
public:
    virtual ~MarkerOwner() = default;
    // The dot is drawn only while a zoom centre is pending.
    virtual bool hasPendingZoomCentre() const = 0;
    // Repaint this rectangle of the owner's client (erasing what was drawn there).
    virtual void invalidateMarker(const gdi::Rect& rect) = 0;
};

class CPositionMarker {
public:
    static constexpr gdi::ColorRef kColour = gdi::rgb(0, 128, 255);

    // Hidden, at (0, 0), neither placed nor disabled.
    CPositionMarker(MarkerOwner* owner, int width, int height);

    // force 1: the hide count becomes 0, otherwise it goes down by one; a marker that became visible
    // is drawn. Returns 1 while the marker stays hidden.
    int Show(int force);
    // The hide count goes up by one; when it has just become 1 and `erase` is 1, the marker's
    // rectangle made one pixel larger on every side is repainted. Returns the new count.
    int Hide(int erase);
    // Moves the marker's centre to (x, y): a visible marker is hidden with erase, moved and shown again.
    void MoveCentre(int x, int y);
    // MoveCentre and mark the marker placed.
    void Place(int x, int y);
    void setDisabled(bool disabled) { m_disabled = disabled; }

    bool placed() const { return m_placed; }
    bool visible() const { return m_hideCount < 1; }
    int hideCount() const { return m_hideCount; }
    gdi::Rect rect() const { return {m_left, m_top, m_left + m_width, m_top + m_height}; }
    // Draws the dot when visible, not disabled and the owner has a pending zoom centre.
    void Paint(gdi::Dc& dc) const;

private:
    void draw();

    bool m_placed = false;
    int m_hideCount = 1;
    int m_left = 0;
    int m_top = 0;
    int m_width;
    int m_height;
    MarkerOwner* m_owner;
    bool m_disabled = false;
};

// A widget's device context for measuring (a metrics-only context: drawing happens in paint events).
class WidgetDC {
public:
    explicit WidgetDC(GW_CWidget* widget) : m_widget(widget) {}
    gdi::Dc& dc() { return m_dc; }
    GW_CWidget* widget() const { return m_widget; }

private:
    GW_CWidget* m_widget;
    gdi::Dc m_dc;
};

} // namespace vantor::viewer
