/*
 * Builds a binary CGM byte stream in memory. Each public call encodes its operands into a scratch
 * vector with putInt16, putPoint and putString, then hands it to element, which adds the header
 * word and appends everything to out_. The constructor has already written BEGIN METAFILE and the
 * version. Callers nest beginPicture/endPicture and beginGroup/endGroup inside that, then call
 * finish, which adds END METAFILE and moves the buffer out. Coordinates, sizes and counts are
 * 16-bit integers, so values outside that range wrap.
 */
#include "viewer/cgm/cgm_writer.h"

#include <cmath>

namespace vantor::viewer::cgm {

// Writes big-endian, high byte first. The cast keeps only the low 16 bits, so -1 becomes FF FF and
// 70000 becomes 11 70.
void CgmWriter::putInt16(std::vector<std::uint8_t>& out, int value)
{
    const auto v = static_cast<std::uint16_t>(value);
    out.push_back(static_cast<std::uint8_t>(v >> 8));
    out.push_back(static_cast<std::uint8_t>(v & 0xFF));
}

void CgmWriter::putString(std::vector<std::uint8_t>& out, std::string_view s)
{
    // Lengths 0 to 254 fit in one count byte, and 255 announces the long form. A 300-byte string
    // therefore becomes FF, then 01 2C, then the bytes.
    if (s.size() < 255) {
        out.push_back(static_cast<std::uint8_t>(s.size()));
    } else {
        out.push_back(255);
        // Long strings in parts of at most 0x7FFF bytes, the top bit marking that another follows.
        std::size_t done = 0;
        do {
            const std::size_t part = std::min<std::size_t>(s.size() - done, 0x7FFF);
            const bool more = done + part < s.size();
            putInt16(out, static_cast<int>(part | (more ? 0x8000u : 0u)));
            out.insert(out.end(), s.begin() + static_cast<std::ptrdiff_t>(done),
                       s.begin() + static_cast<std::ptrdiff_t>(done + part));
            done += part;
        } while (done < s.size());
        return;
    }
    out.insert(out.end(), s.begin(), s.end());
}

void CgmWriter::element(int cls, int id, const std::vector<std::uint8_t>& data)
{
    // The class takes the top four bits, the id the next seven, and the length the low five. A
    // length of 31 means the real length follows in partition words. For lineColour, (5, 4) with 3
    // bytes gives 0x5083.
    const int head = (cls << 12) | (id << 5);
    std::size_t done = 0;
    if (data.size() < 31) {
        putInt16(out_, head | static_cast<int>(data.size()));
    } else {
        putInt16(out_, head | 31);
    }
    if (data.size() < 31) {
        out_.insert(out_.end(), data.begin(), data.end());
    } else {
        do { // partitions of even length, the last one without the continuation flag
            // The 0x7FFE limit keeps every partition except the last even. So only the final one
            // can be odd, and the single pad byte below lands after the last data byte.
            const std::size_t part = std::min<std::size_t>(data.size() - done, 0x7FFE);
            const bool more = done + part < data.size();
            putInt16(out_, static_cast<int>(part | (more ? 0x8000u : 0u)));
            out_.insert(out_.end(), data.begin() + static_cast<std::ptrdiff_t>(done),
                        data.begin() + static_cast<std::ptrdiff_t>(done + part));
            done += part;
        } while (done < data.size());
    }
    // Elements start on even byte offsets, so an odd payload such as a three-byte colour gets one
    // zero byte after it.
    if (data.size() % 2 == 1)
        out_.push_back(0);
}

CgmWriter::CgmWriter(std::string_view metafileName)
{
    // BEGIN METAFILE with its name must come first in the stream, so the constructor writes it
    // before any other call can add elements.
    std::vector<std::uint8_t> d;
    putString(d, metafileName);
    element(0, 1, d);
    d.clear();
    putInt16(d, 1);
    element(1, 1, d); // METAFILE VERSION 1
}

void CgmWriter::putPoint(std::vector<std::uint8_t>& out, Point p)
{
    // std::lround rounds halves away from zero, so 2.5 gives 3 and -2.5 gives -3, before the
    // 16-bit cast.
    putInt16(out, static_cast<int>(std::lround(p.x)));
    putInt16(out, static_cast<int>(std::lround(p.y)));
}

void CgmWriter::beginPicture(std::string_view name, int x1, int y1, int x2, int y2)
{
    // The descriptor elements, colour selection mode and VDC extent, must sit between BEGIN
    // PICTURE and BEGIN PICTURE BODY. The extent corners are written as given, so a reversed pair
    // reaches the reader unchanged and mirrors the sheet.
    std::vector<std::uint8_t> d;
    putString(d, name);
    element(0, 3, d);
    d.clear();
    putInt16(d, 1);
    element(2, 2, d); // direct colour
    d.clear();
    putInt16(d, x1);
    putInt16(d, y1);
    putInt16(d, x2);
    putInt16(d, y2);
    element(2, 6, d);
    element(0, 4, {});
}

void CgmWriter::endPicture()
{
    element(0, 5, {});
}

void CgmWriter::beginGroup(std::string_view id, std::string_view type)
{
    std::vector<std::uint8_t> d;
    putString(d, id);
    putString(d, type);
    putInt16(d, 1); // inheritance: application structure
    element(0, 21, d);
}

void CgmWriter::attributeRecord(std::string_view type, const std::vector<std::uint8_t>& record)
{
    std::vector<std::uint8_t> d;
    putString(d, type);
    // The finished record travels as one string, so its length prefix follows putString's short or
    // long form.
    putString(d, std::string_view(reinterpret_cast<const char*>(record.data()), record.size()));
    element(9, 1, d);
}

void CgmWriter::groupName(std::string_view name)
{
    std::vector<std::uint8_t> record;
    putInt16(record, 14); // member type SF
    putInt16(record, 1);
    putString(record, name);
    attributeRecord("name", record);
}

void CgmWriter::groupRegion(const std::vector<Point>& polygon)
{
    std::vector<std::uint8_t> record;
    putInt16(record, 11); // region type: polygon
    putInt16(record, 1);
    putInt16(record, 3);
    putInt16(record, 16); // the points as VDC values
    // This is the count of values, two per point, so a four-corner polygon gives 8.
    putInt16(record, static_cast<int>(polygon.size() * 2));
    for (const Point& p : polygon)
        putPoint(record, p);
    attributeRecord("region", record);
}

void CgmWriter::endGroup()
{
    element(0, 23, {});
}

namespace {
std::vector<std::uint8_t> rgb(Rgb c)
{
    return {c.r, c.g, c.b};
}
} // namespace

void CgmWriter::lineColour(Rgb c)
{
    element(5, 4, rgb(c));
}
void CgmWriter::fillColour(Rgb c)
{
    element(5, 23, rgb(c));
}
void CgmWriter::textColour(Rgb c)
{
    element(5, 14, rgb(c));
}

void CgmWriter::interiorStyle(InteriorStyle style)
{
    std::vector<std::uint8_t> d;
    putInt16(d, static_cast<int>(style));
    element(5, 22, d);
}

void CgmWriter::edgeVisible(bool visible)
{
    std::vector<std::uint8_t> d;
    putInt16(d, visible ? 1 : 0);
    element(5, 30, d);
}

void CgmWriter::polyline(const std::vector<Point>& points)
{
    std::vector<std::uint8_t> d;
    for (const Point& p : points)
        putPoint(d, p);
    element(4, 1, d);
}

void CgmWriter::polygon(const std::vector<Point>& points)
{
    std::vector<std::uint8_t> d;
    for (const Point& p : points)
        putPoint(d, p);
    element(4, 7, d);
}

void CgmWriter::rectangle(Point a, Point b)
{
    std::vector<std::uint8_t> d;
    putPoint(d, a);
    putPoint(d, b);
    element(4, 11, d);
}

void CgmWriter::circle(Point centre, int radius)
{
    std::vector<std::uint8_t> d;
    putPoint(d, centre);
    putInt16(d, radius);
    element(4, 12, d);
}

void CgmWriter::text(Point at, std::string_view s)
{
    std::vector<std::uint8_t> d;
    putPoint(d, at);
    putInt16(d, 1); // final
    putString(d, s);
    element(4, 4, d);
}

std::vector<std::uint8_t> CgmWriter::finish()
{
    element(0, 2, {});
    // The buffer is moved out rather than copied, so finish is meant as the writer's last call.
    return std::move(out_);
}

} // namespace vantor::viewer::cgm
