// The control's hotspot members: each selects hotspots on the viewer by ID (and SubID) and sets the
// viewer's hotspot attributes; AddHotspot measures, converts host units to picture pixels, adds the
// margin and creates the hotspot from 22 attribute pairs.
#include "viewer/lumen/lumen_ctrl.h"

#include "viewer/lumen/monitor.h"

#include "viewer/hotspot.h"
#include "viewer/pcd.h"
#include "viewer/widgets/viewer_widget.h"

#include "gdi/dc.h"

#include <QString>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace vantor::viewer {

using com::Variant;

namespace {

// Host units to picture pixels: value / factor, rounded by adding 0.5 and truncating. Before any
// load the factors are 0 and the value passes unchanged; results outside 32 bits are clamped. A
// raster picture's factor is 1, and a float would hold its pixels exactly only up to 2^24.
int toPixels(std::int32_t value, float factor)
{
    if (!(factor > 0.0f))
        return value;
    const double v =
        factor == 1.0f ? std::trunc(double(value) + 0.5) : std::trunc(double(float(value) / factor + 0.5f));
    if (v >= double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (v <= double(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return int(v);
}

// A margin of `hundredths` of a millimetre in pixels, truncated.
int marginPixels(int hundredths, float factor)
{
    return factor > 0.0f ? int(float(hundredths) / factor) : hundredths;
}

// A size grown by its margin; the host may give any size and text height, and a sum beyond 32 bits
// stops at the end it passed.
int grownBy(int size, int margin)
{
    return int(std::clamp<std::int64_t>(std::int64_t(size) + margin, std::numeric_limits<int>::min(),
                                        std::numeric_limits<int>::max()));
}

} // namespace

void CLumenCtrl::selectHotspot(const std::string& id)
{
    m_viewer->SetValue(gwv::kHotspotSelectId, ptrValue(id.c_str()), 0);
}

std::int16_t CLumenCtrl::DeleteHotspot(const std::string& id, std::int16_t subId)
{
    if (!viewerAlive())
        return 1;
    selectHotspot(id);
    m_viewer->SetValue(gwv::kHotspotSelectSubId, subId, 0);
    m_viewer->SetValue(gwv::kHotspotDelete, 0, 1);
    return 0;
}

// The look members: args are SubID, BackGrndColour, BorderWidth, BorderColour, TextStyle, TextSize,
// TextColour, TextFont; `ids` are the attributes of SubID, TextSize, BorderWidth, BackGrndColour,
// BorderColour, TextStyle and TextColour, set in that order.
std::int16_t CLumenCtrl::setHotspotLook(const std::string& id, const std::vector<Variant>& args, const int (&ids)[7])
{
    if (!viewerAlive() || args.size() < 8)
        return 0;
    selectHotspot(id);
    constexpr std::size_t kArgumentOf[7] = {0, 5, 2, 1, 3, 4, 6};
    for (std::size_t i = 0; i < 7 && viewerAlive(); ++i)
        if (const auto value = ocx::optionalLong(args[kArgumentOf[i]]))
            m_viewer->SetValue(ids[i], *value, 0);
    return 0;
}

std::int16_t CLumenCtrl::SetHotspotSelectedAttributes(const std::string& id, const std::vector<Variant>& args)
{
    static constexpr int kIds[7] = {gwv::kHotspotSelectSubId, gwv::kSelectedTextSize,     gwv::kSelectedBorderWidth,
                                    gwv::kSelectedBackground, gwv::kSelectedBorderColour, gwv::kSelectedTextStyle,
                                    gwv::kSelectedTextColour};
    return setHotspotLook(id, args, kIds);
}

std::int16_t CLumenCtrl::SetHotspotDeselectedAttributes(const std::string& id, const std::vector<Variant>& args)
{
    static constexpr int kIds[7] = {gwv::kHotspotSelectSubId,     gwv::kDeselectedTextSize,
                                    gwv::kDeselectedBorderWidth,  gwv::kDeselectedBackground,
                                    gwv::kDeselectedBorderColour, gwv::kDeselectedTextStyle,
                                    gwv::kDeselectedTextColour};
    return setHotspotLook(id, args, kIds);
}

// args: SubID, State, DisplayText, NewID, Type, Shape, X, Y, W, H (DisplayText to Shape have no
// effect).
std::int16_t CLumenCtrl::SetHotspotPhysicalAttributes(const std::string& id, const std::vector<Variant>& args)
{
    if (!viewerAlive() || args.size() < 10)
        return 0;
    selectHotspot(id);
    struct Step {
        std::size_t argument;
        int attribute;
        float factor; // 0: no conversion
    };
    const Step steps[] = {
        {0, gwv::kHotspotSelectSubId, 0.0f},         {1, gwv::kHotspotStates, 0.0f},
        {6, gwv::kHotspotLeft, m_horizontalFactor},  {7, gwv::kHotspotTop, m_verticalFactor},
        {8, gwv::kHotspotWidth, m_horizontalFactor}, {9, gwv::kHotspotHeight, m_verticalFactor},
    };
    for (const Step& s : steps) {
        if (!viewerAlive())
            break;
        if (const auto value = ocx::optionalLong(args[s.argument]))
            m_viewer->SetValue(s.attribute, s.factor == 0.0f ? *value : toPixels(*value, s.factor), 0);
    }
    return 0;
}

std::int16_t CLumenCtrl::SetAllHotspotStates(std::int16_t state)
{
    if (!viewerAlive() || !m_viewer->holder())
        return 0;
    if (CPicture* picture = m_viewer->holder()->GetPictureObj()) {
        picture->SetAllHotspotStates(state);
        m_viewer->PaintHotspot(nullptr);
    }
    return 0;
}

std::int16_t CLumenCtrl::SetHotspotState(const std::string& id, std::int16_t state)
{
    if (!viewerAlive())
        return 0;
    selectHotspot(id);
    m_viewer->SetValue(gwv::kHotspotStates, state, 0);
    return 0;
}

std::int16_t CLumenCtrl::GetHotspotState(const std::string& id)
{
    if (!viewerAlive() || !m_viewer->holder())
        return 0;
    const CPicture* picture = m_viewer->holder()->GetPictureObj();
    if (!picture)
        return 0;
    for (const auto& hotspot : picture->hotspots())
        if (hotspot->id == id)
            return std::int16_t(hotspot->state);
    return 0;
}

std::int16_t CLumenCtrl::SetIndividualHotspotState(const std::string& id, std::int16_t subId, std::int16_t state)
{
    if (!viewerAlive())
        return 0;
    selectHotspot(id);
    m_viewer->SetValue(gwv::kHotspotSelectSubId, subId, 0);
    m_viewer->SetValue(gwv::kHotspotState, state, 0);
    return 0;
}

int CLumenCtrl::measureTextWidth(const std::string& text, int height) const
{
    gdi::Dc dc;
    gdi::LogFont font;
    font.height = height;
    font.weight = 400;
    font.charSet = 0; // ANSI
    font.faceName = "Arial";
    dc.selectFont(font);
    gdi::Rect rect{0, 0, 0, 0};
    dc.drawText(QString::fromStdString(text), rect, 0x425); // centre, vertical centre, single line, calculate
    return rect.width();
}

std::int16_t CLumenCtrl::AddHotspot(const std::string& id, const std::string& displayText, const Variant& textHeight,
                                    const Variant& x, const Variant& y, const Variant& w, const Variant& h)
{
    int height = ocx::optionalLong(textHeight).value_or(12);
    int left = ocx::optionalLong(x).value_or(0);
    int top = ocx::optionalLong(y).value_or(0);
    int width = ocx::optionalLong(w).value_or(0);
    int boxHeight = ocx::optionalLong(h).value_or(0);
    height = toPixels(height, m_verticalFactor);

    // Module and CGM pictures take no added hotspots.
    const bool loaded = bool(m_metafile) || bool(m_dib) || m_kitImage > 0;
    if (!viewerAlive() || !loaded) {
        MonPrintf("No image viewer or no image loaded");
        return 0;
    }
    const std::string font = "Arial";
    if (width == 0 || boxHeight == 0) {
        const int measured = measureTextWidth(displayText, height);
        if (width == 0)
            width = measured;
        if (boxHeight == 0)
            boxHeight = height;
    }
    if (left == 0 && top == 0 && word32(m_viewer->GetValueOf(gwv::kMovableHotspots)) != 0) {
        const gdi::Point origin = m_viewer->scrollOrigin();
        left = origin.x;
        top = origin.y;
    } else {
        left = toPixels(left, m_horizontalFactor);
        top = toPixels(top, m_verticalFactor);
    }
    const bool vector = m_viewer->holder() && m_viewer->holder()->IsVector() != 0;
    width = grownBy(width, vector ? marginPixels(600, m_horizontalFactor) : height);
    boxHeight = grownBy(boxHeight, vector ? marginPixels(250, m_verticalFactor) : height);

    const AttrPair pairs[] = {
        {gwv::kHotspotCreate, ptrValue(displayText.c_str())},
        {gwv::kHotspotId, ptrValue(id.c_str())},
        {gwv::kHotspotType, 0},
        {gwv::kHotspotShape, 0},
        {gwv::kHotspotLeft, left},
        {gwv::kHotspotTop, top},
        {gwv::kHotspotWidth, width},
        {gwv::kHotspotHeight, boxHeight},
        {gwv::kSelectedBackground, 0xFF0000},
        {gwv::kSelectedBorderColour, 0},
        {gwv::kSelectedBorderWidth, 2},
        {gwv::kSelectedFont, ptrValue(font.c_str())},
        {gwv::kSelectedTextStyle, 400},
        {gwv::kSelectedTextColour, 0},
        {gwv::kSelectedTextSize, height},
        {gwv::kDeselectedBackground, 0xFFFFFF},
        {gwv::kDeselectedBorderColour, 0xFF0000},
        {gwv::kDeselectedBorderWidth, 2},
        {gwv::kDeselectedFont, ptrValue(font.c_str())},
        {gwv::kDeselectedTextStyle, 400},
        {gwv::kDeselectedTextColour, 0xFF0000},
        {gwv::kDeselectedTextSize, height},
    };
    // When the viewer makes no hotspot, the rest would change whichever hotspot was current.
    for (const AttrPair& pair : pairs)
        if (!viewerAlive() || (m_viewer->SetValue(pair.id, pair.value, 0) == 0 && pair.id == gwv::kHotspotCreate))
            break;
    return 0;
}

} // namespace vantor::viewer
