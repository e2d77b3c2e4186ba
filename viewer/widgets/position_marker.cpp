/*
 * Hide and Show share one hide count, and draw never paints: it only invalidates the marker's
 * rectangle in the owner's window, and only while the owner has a pending zoom centre. The owner's
 * later paint calls Paint, which strokes the dot one row at a time from the kRows spans.
 * MoveCentre hides with erase before it moves and shows after, so both the old and the new
 * rectangle get repainted.
 */
#include "viewer/widgets/position_marker.h"

namespace vantor::viewer {

namespace {
// The dot: the columns each row of the 9 x 9 cell covers.
constexpr int kRows[9][2] = {{3, 4}, {1, 6}, {1, 6}, {0, 7}, {0, 7}, {0, 7}, {1, 6}, {1, 6}, {3, 4}};
} // namespace

CPositionMarker::CPositionMarker(MarkerOwner* owner, int width, int height)
    : m_width(width), m_height(height), m_owner(owner)
{}

int CPositionMarker::Show(int force)
{
    // Force 1 undoes any nesting at once; otherwise a marker hidden twice from its initial count
    // of 1 has count 3, and Show(0) only brings it to 2, still hidden.
    if (force == 1)
        m_hideCount = 0;
    else
        --m_hideCount;
    if (m_hideCount < 1)
        draw();
    return m_hideCount < 1 ? 0 : 1;
}

int CPositionMarker::Hide(int erase)
{
    ++m_hideCount;
    if (m_hideCount == 1 && erase == 1 && m_owner)
        m_owner->invalidateMarker(gdi::Rect{m_left - 1, m_top - 1, m_left + m_width + 1, m_top + m_height + 1});
    return m_hideCount;
}

void CPositionMarker::MoveCentre(int x, int y)
{
    const bool wasVisible = visible();
    if (wasVisible)
        Hide(1);
    m_left = x - m_width / 2;
    m_top = y - m_height / 2;
    if (wasVisible)
        Show(0);
}

void CPositionMarker::Place(int x, int y)
{
    MoveCentre(x, y);
    m_placed = true;
}

void CPositionMarker::draw()
{
    if (m_disabled || !m_owner || !m_owner->hasPendingZoomCentre())
        return;
    m_owner->invalidateMarker(rect());
}

void CPositionMarker::Paint(gdi::Dc& dc) const
{
    if (!visible() || m_disabled || !m_owner || !m_owner->hasPendingZoomCentre())
        return;
    // Centres the dot's cell in the marker's box: for a 12 x 12 marker, (12 - 8) / 2 = 2, so the
    // cell starts two pixels in from the left and top.
    const int cellLeft = m_left + (m_width - 8) / 2;
    const int cellTop = m_top + (m_height - 8) / 2;
    // The context's pen is saved and restored, so the caller's selection is unchanged after the
    // dot is drawn.
    const int saved = dc.saveDC();
    dc.selectPen(gdi::Pen{gdi::PS_SOLID, 1, kColour});
    for (int row = 0; row < 9; ++row) {
        // LineTo leaves out its last pixel: end one column further on.
        dc.moveTo(cellLeft + kRows[row][0], cellTop + row);
        dc.lineTo(cellLeft + kRows[row][1] + 1, cellTop + row);
    }
    dc.restoreDC(saved);
}

} // namespace vantor::viewer
