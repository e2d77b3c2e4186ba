#pragma once
// The CGM control's command language over one open drawing: the display model (centre and width in
// drawing units, y upward, against a window of pw x ph pixels), the group colours set by
// "changegroup", hit-testing of groups and the answers of `MLCommand`. No Qt: the control widget
// and cgmtool both drive it.
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "viewer/cgm/cgm_drawing.h"

namespace vantor::viewer::cgm {

class CgmSession {
public:
    // One command per call; unknown or malformed commands answer "" and change nothing.
    std::string command(std::string_view text);

    // The window's size in pixels (the control keeps it current).
    void setPixelSize(int width, int height);
    int pixelWidth() const { return pw_; }
    int pixelHeight() const { return ph_; }

    // The text of `button1pressgroup` for a press at a pixel: "SHEET\nID\n" of the innermost group
    // whose surrounding box holds the point, or nothing.
    std::optional<std::string> groupTextAt(double px, double py) const;

    // Drawing-to-pixel mapping of the current display.
    Point toPixel(Point p) const;
    Point toDrawing(double px, double py) const;

    // The sheet shown (the first picture), or null when nothing is open.
    const Picture* sheet() const;
    const Drawing& drawing() const { return drawing_; }
    // Colour that replaces every colour of a primitive of this group, if a "changegroup" set one
    // (the innermost recoloured group around it wins).
    std::optional<Rgb> overrideFor(int group) const;
    // The colour a recoloured text is drawn in: its group's override, but on a filled area of its
    // own group (a call-out's disc) the colour that stands out against the override, so that the
    // number stays readable on the selected disc.
    std::optional<Rgb> overrideForText(const Primitive& text) const;
    // Notes of the last open (skipped elements, refusals) and of refused commands.
    const std::vector<std::string>& notes() const { return notes_; }

    double centreX() const { return cx_; }
    double centreY() const { return cy_; }
    double displayWidth() const { return dw_; }
    double fittedWidth() const;

    void open(const std::string& path);
    void openDrawing(Drawing drawing);
    void close();

private:
    void zoomFit();
    int findGroup(std::string_view sheetName, std::string_view id) const;
    std::string queryGroup(std::string_view args) const;
    std::string changeGroup(std::string_view args);
    std::string setDisplay(std::string_view args);

    Drawing drawing_;
    std::vector<std::string> notes_;
    std::map<int, Rgb> overrides_;
    int pw_ = 0, ph_ = 0;
    double cx_ = 0, cy_ = 0, dw_ = 0;
};

// "%f" as the C library prints it in the C locale, whatever the process locale.
std::string formatFixed(double value);

} // namespace vantor::viewer::cgm
