#pragma once
// Writes binary CGM in the subset the reader knows: 16-bit integers, integer VDC, direct colour.
// Used for test fixtures and sample drawings (cgmtool write).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "viewer/cgm/cgm_drawing.h"

namespace vantor::viewer::cgm {

class CgmWriter {
public:
    explicit CgmWriter(std::string_view metafileName = "drawing");

    void beginPicture(std::string_view name, int x1, int y1, int x2, int y2);
    void endPicture();
    void beginGroup(std::string_view id, std::string_view type = "grobject");
    void groupName(std::string_view name);               // the "name" attribute
    void groupRegion(const std::vector<Point>& polygon); // the "region" attribute, a polygon
    void endGroup();

    void lineColour(Rgb c);
    void fillColour(Rgb c);
    void textColour(Rgb c);
    void interiorStyle(InteriorStyle style);
    void edgeVisible(bool visible);
    void polyline(const std::vector<Point>& points);
    void polygon(const std::vector<Point>& points);
    void rectangle(Point a, Point b);
    void circle(Point centre, int radius);
    void text(Point at, std::string_view text);

    // Any element, for fixtures of bad or unusual input.
    void element(int cls, int id, const std::vector<std::uint8_t>& data);
    std::vector<std::uint8_t> finish(); // adds END METAFILE

    static void putString(std::vector<std::uint8_t>& out, std::string_view s);
    static void putInt16(std::vector<std::uint8_t>& out, int value);

private:
    void putPoint(std::vector<std::uint8_t>& out, Point p);
    void attributeRecord(std::string_view type, const std::vector<std::uint8_t>& record);
    std::vector<std::uint8_t> out_;
};

} // namespace vantor::viewer::cgm
