// Hotspots: clickable, labelled areas over a picture (the call-out numbers of an exploded
// illustration). Each has two looks, selected (state 2) and deselected (states 0 and 1), a shape,
// a display text drawn centred, an ID text the host addresses it by and a SubID that tells apart
// hotspots sharing an ID. State 0 is drawn but never hit.
#pragma once

#include "gdi/gdi_types.h"

#include <cstdint>
#include <string>

namespace vantor::gdi {
class Dc;
} // namespace vantor::gdi

namespace vantor::viewer {

// Hotspot states.
inline constexpr int kHotspotInactive = 0;
inline constexpr int kHotspotDeselected = 1;
inline constexpr int kHotspotSelected = 2;

// Hotspot shapes (other values draw no outline).
inline constexpr std::uint32_t kShapeRectangle = 0;
inline constexpr std::uint32_t kShapeEllipse = 1;
inline constexpr std::uint32_t kShapeDiamond = 2;

struct HotspotBrush {
    std::int32_t style = 0; // Windows brush style (BS_)
    gdi::ColorRef colour = 0;
    std::int32_t hatch = 0;
};

struct HotspotPen {
    std::int32_t style = 0; // Windows pen style (PS_)
    std::int32_t width = 0;
    std::int32_t secondWidth = 0; // carried, never used
    gdi::ColorRef colour = 0;
};

struct HotspotLook {
    HotspotBrush brush;
    HotspotPen pen;
    std::int32_t textStyle = 0; // 0-5: weight, italic, underline (textStyleFont)
    std::int16_t textSize = 0;  // pixels
    gdi::ColorRef textColour = 0;
    std::string fontName;
};

// Weight, italic and underline of a text style: 0 normal, 1 bold, 2 italic, 3 bold italic,
// 4 underlined, 5 bold underlined; anything else normal.
struct TextStyleFont {
    int weight = 400;
    bool italic = false;
    bool underline = false;
};
TextStyleFont textStyleFont(int style);

// `rect` moved by `offset`, each edge stopping at the end of int it would pass: a hotspot may lie
// anywhere in int, and the scroll origin or a drag moves it further.
gdi::Rect movedRect(const gdi::Rect& rect, gdi::Point offset);

class CHotspot {
public:
    gdi::Rect rect;
    HotspotLook selected;
    HotspotLook deselected;
    std::string displayText;
    std::int16_t subId = 0;
    std::uint32_t type = 0; // carried, not interpreted
    std::uint32_t shape = kShapeRectangle;
    std::string id;
    int state = kHotspotDeselected;

    // Position setters: left and top keep the size, width and height move the far edge. A far edge
    // that would pass the end of int stops there.
    void SetLeft(int left);
    void SetTop(int top);
    void SetWidth(int width);
    void SetHeight(int height);

    const std::string& GetDisplayText() const { return displayText; }
    void SetDisplayText(const std::string& text) { displayText = text; }
    const std::string& GetID() const { return id; }
    void SetID(const std::string& text) { id = text; }

    // Paints the hotspot moved by `offset` in its current look, leaving the context as it was.
    void Paint(gdi::Dc& dc, gdi::Point offset) const;

    // True when the point lies in the rectangle, edges included.
    bool Contains(gdi::Point p) const
    {
        return rect.left <= p.x && p.x <= rect.right && rect.top <= p.y && p.y <= rect.bottom;
    }
};

} // namespace vantor::viewer
