/*
 * Reads a binary CGM byte stream into a Drawing of pictures, primitives and application-structure
 * groups, and gives the bounds and text-placement helpers that measure them with fixed Arial
 * metrics. ElementStream cuts the bytes into elements; Reader::run hands each one to a handler
 * chosen by its class. The handlers either change State, which holds the encoding precisions and
 * the attributes in force, or append primitives, groups and tile cells to the last picture. Params
 * decodes one element's parameters with the precisions in force at each read. Metafile-descriptor
 * values are kept in a separate defaults State, which is copied over the working state at each
 * BEGIN PICTURE. A Malformed thrown inside an element drops only that element as a note, while
 * cut-short data or a limit ends the whole read.
 */
#include "viewer/cgm/cgm_reader.h"

#include "viewer/cgm/cgm_tile_codecs.h"

#include "base/atomic_file.h"
#include "base/error.h"

#include <algorithm>
#include <cerrno>
#include <bit>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <numbers>
#include <stdexcept>
#include <utility>

namespace vantor::viewer::cgm {

// --- Bounds and text placement ---

void Box::add(Point p)
{
    // A non-finite point is ignored so that one NaN or infinity cannot spread into the box; a box
    // fed only such points stays empty.
    if (!std::isfinite(p.x) || !std::isfinite(p.y))
        return;
    // The first finite point becomes both corners, so the box's starting coordinates never take
    // part in the min/max below.
    if (empty) {
        x1 = x2 = p.x;
        y1 = y2 = p.y;
        empty = false;
        return;
    }
    // Grows the box to cover the point: (0,0)-(2,2) plus (5,-1) gives (0,-1)-(5,2).
    x1 = std::min(x1, p.x);
    x2 = std::max(x2, p.x);
    y1 = std::min(y1, p.y);
    y2 = std::max(y2, p.y);
}

// Two opposite corners are enough because both boxes are axis aligned; an empty `other` leaves
// this box unchanged.
void Box::add(const Box& other)
{
    if (other.empty)
        return;
    add(Point{other.x1, other.y1});
    add(Point{other.x2, other.y2});
}

namespace {

// Advance widths of Arial (the face text is drawn in), in thousandths of the character height,
// for printable ASCII; other characters count as a digit.
double advanceOf(unsigned char c)
{
    // Indexed by the letter's offset from 'A' or 'a'; punctuation and everything else fall through
    // to the switch below.
    static constexpr short kUpper[26] = {667, 667, 722, 722, 667, 611, 778, 722, 278, 500, 667, 556, 833,
                                         722, 778, 667, 778, 722, 667, 611, 722, 667, 944, 667, 667, 611};
    static constexpr short kLower[26] = {556, 556, 500, 556, 556, 278, 556, 556, 222, 222, 500, 222, 833,
                                         556, 556, 556, 556, 333, 500, 278, 556, 500, 722, 500, 500, 500};
    if (c >= 'A' && c <= 'Z')
        return kUpper[c - 'A'];
    if (c >= 'a' && c <= 'z')
        return kLower[c - 'a'];
    // Bytes above 127 also land on the default, because the caller converts each char to unsigned
    // char before the lookup.
    switch (c) {
    case ' ':
    case '.':
    case ',':
    case ':':
    case ';':
    case '/':
    case '!': return 278;
    case '-':
    case '(':
    case ')': return 333;
    default: return 556;
    }
}

} // namespace

// Unrotated extent of text whose base line starts at `at`. The width is the sum of the advances
// divided by 1000 and multiplied by the height. For "Ab" at height 10, (667 + 556) / 1000 * 10 =
// 12.23, so the box runs from (x, y - 2.12) to (x + 12.23, y + 9.05).
Box textExtent(Point at, const std::string& text, double height)
{
    Box b;
    b.add(at);
    // The negated test also catches a NaN height; with no usable height or no text, the box is
    // just the point.
    if (!(height > 0) || text.empty())
        return b;
    double width = 0;
    for (const char c : text)
        width += advanceOf(static_cast<unsigned char>(c));
    // Arial's ascent and descent are 0.905 and 0.212 of the height, around the base line at `at`.
    b.add(Point{at.x + width / 1000 * height, at.y + 0.905 * height});
    b.add(Point{at.x, at.y - 0.212 * height});
    return b;
}

namespace {

// Arial's ascent, descent and cap height, in character heights.
constexpr double kAscent = 0.905, kDescent = 0.212, kCapHeight = 0.716;

// Normalises `v`. The fallback is used when the length is zero, NaN or infinite (hypot of huge
// components), so callers always get a usable direction.
Point unit(Point v, Point fallback)
{
    const double length = std::hypot(v.x, v.y);
    if (!(length > 0) || !std::isfinite(length))
        return fallback;
    return Point{v.x / length, v.y / length};
}

} // namespace

// Places a text primitive in its own rotated frame: `base` runs along the string and `up` across
// it. The alignment codes shift the origin along both vectors, so that corners() can build the
// glyph box from the origin alone.
TextPlacement placeText(const Primitive& prim)
{
    TextPlacement t;
    const Style& s = prim.style;
    // Normalising keeps the height in drawing units whatever length the orientation vectors were
    // written with. A zero vector falls back to the default direction.
    t.base = unit(s.textBase, Point{1, 0});
    t.up = unit(s.textUp, Point{0, 1});
    // A zero, negative or NaN height gives 0, so the width and all four corners collapse onto the
    // origin.
    t.height = s.characterHeight > 0 ? s.characterHeight : 0;
    double advance = 0;
    for (const char c : prim.text)
        advance += advanceOf(static_cast<unsigned char>(c));
    t.width = advance / 1000 * t.height;
    double along = 0, across = 0; // shift along the base and up vectors
    // Horizontal alignment 2 centres the string on the point and 3 ends it there. With a width of
    // 12.23, centring moves the origin 6.115 back along `base`.
    switch (s.textHorizontal) {
    case 2: along = -t.width / 2; break;
    case 3: along = -t.width; break;
    default: break; // normal, left, continuous: the point starts the string
    }
    // Vertical alignment moves the base line so that the given point lies on the top (1), the cap
    // line (2), the half-cap line (3) or the bottom (5). At height 10, top gives across = -9.05.
    switch (s.textVertical) {
    case 1: across = -kAscent * t.height; break;
    case 2: across = -kCapHeight * t.height; break;
    case 3: across = -kCapHeight / 2 * t.height; break;
    case 5: across = kDescent * t.height; break;
    default: break; // normal, base, continuous: the point is on the base line
    }
    // A text primitive without a point is placed at (0,0).
    const Point at = prim.points.empty() ? Point{0, 0} : prim.points[0];
    // origin = point + along * base + across * up, in drawing coordinates.
    t.origin = Point{at.x + along * t.base.x + across * t.up.x, at.y + along * t.base.y + across * t.up.y};
    return t;
}

// The glyph box in the text's frame, from the descent below the base line to the ascent above it.
// It is returned as bottom-left, bottom-right, top-right, top-left.
std::array<Point, 4> TextPlacement::corners() const
{
    auto at = [this](double along, double across) {
        return Point{origin.x + along * base.x + across * up.x, origin.y + along * base.y + across * up.y};
    };
    return {at(0, -kDescent * height), at(width, -kDescent * height), at(width, kAscent * height),
            at(0, kAscent * height)};
}

Box Primitive::bounds() const
{
    Box b;
    if (kind == PrimitiveKind::Text && !points.empty()) {
        // Without a positive height or with empty text, textExtent gives back only the start
        // point.
        if (!(style.characterHeight > 0) || text.empty())
            return textExtent(points[0], text, style.characterHeight);
        // Rotated text adds all four corners, so the axis-aligned box covers the turned rectangle.
        for (const Point& corner : placeText(*this).corners())
            b.add(corner);
        return b;
    }
    // A cell array holds corners P, Q, R with P and Q diagonal, so the fourth corner is P + Q - R.
    // P(0,0), Q(4,3), R(4,0) gives (0,3); the loop below then adds the three given corners.
    if (kind == PrimitiveKind::CellArray && points.size() == 3)
        b.add(Point{points[0].x + points[1].x - points[2].x, points[0].y + points[1].y - points[2].y});
    // A circle is stored as its centre and a radius, so its box is the centre plus and minus the
    // radius on both axes.
    if (kind == PrimitiveKind::Circle && !points.empty()) {
        b.add(Point{points[0].x - radius, points[0].y - radius});
        b.add(Point{points[0].x + radius, points[0].y + radius});
        return b;
    }
    // Every other kind counts all its stored points: the samples of arcs and ellipses, the corners
    // of rectangles, and a Bezier's control points, whose hull encloses the curve.
    for (const Point& p : points)
        b.add(p);
    return b;
}

// A "region" read from an APS attribute wins over the union of the group's primitives.
Box Group::box() const
{
    if (region.empty())
        return primitivesBox;
    Box b;
    for (const Point& p : region)
        b.add(p);
    return b;
}

// The union of every primitive's box; a picture with no primitives gives an empty box.
Box Picture::bounds() const
{
    Box b;
    for (const Primitive& primitive : primitives)
        b.add(primitive.bounds());
    return b;
}

namespace {

// --- The decoder's state and parameters ---

struct Malformed : std::runtime_error {
    using std::runtime_error::runtime_error;
};

enum class RealForm { Float32, Float64, Fixed32, Fixed64 };

// A colour as read from a parameter: either a table index, resolved only when a primitive is
// created, or a direct RGB already scaled to 0..255.
struct Colour {
    bool indexed = true;
    std::uint32_t index = 1;
    Rgb rgb;
};

// Index 0 is the background (white), 1 the foreground (black).
std::vector<Rgb> defaultTable()
{
    std::vector<Rgb> table(2);
    table[0] = Rgb{255, 255, 255};
    return table;
}

// Everything the encoding of parameters depends on, plus the attributes in force.
struct State {
    // Precisions in bits, used by Params for integers, indexes, direct colour components and
    // colour indexes.
    int integerBits = 16;
    int indexBits = 16;
    int colourBits = 8;
    int colourIndexBits = 8;
    RealForm real = RealForm::Fixed32;
    // VDC TYPE: when false, coordinates are signed integers of vdcIntegerBits; when true, they are
    // reals of vdcRealForm.
    bool vdcReal = false;
    int vdcIntegerBits = 16;
    RealForm vdcRealForm = RealForm::Fixed32;
    // COLOUR SELECTION MODE: decides whether colour parameters, cells and tile values are table
    // indexes or direct triples.
    bool colourDirect = false;
    // COLOUR VALUE EXTENT per component: direct values are scaled linearly from [min, max] to
    // 0..255.
    std::uint32_t extentMin[3] = {0, 0, 0};
    std::uint32_t extentMax[3] = {255, 255, 255};
    std::vector<Rgb> table = defaultTable();
    // True when the width or size is given in VDC units; false when it is a real scale factor (see
    // width()).
    bool lineWidthAbsolute = false;
    bool edgeWidthAbsolute = false;
    bool markerSizeAbsolute = false;
    int lineType = 1, edgeType = 1, markerType = 3;
    double markerSize = 1;
    Colour line, edge, fill, text, marker;
    double lineWidth = 1, edgeWidth = 1;
    double characterHeight = -1; // below 0 until set: 1/100 of the VDC extent's larger side
    Point textUp{0, 1}, textBase{1, 0};
    int textHorizontal = 0, textVertical = 0;
    bool edgeVisible = false;
    InteriorStyle interior = InteriorStyle::Hollow;
    // Set by a VDC EXTENT element; without it applyExtent falls back to a default square.
    bool extentSet = false;
    Point extentA, extentB;
};

// A cursor over one element's parameter bytes. Every read checks the remaining length and throws
// Malformed instead of going past the end. `s_` is a reference, so each read uses the precision in
// force at that moment.
class Params {
public:
    Params(std::span<const std::uint8_t> data, const State& state) : data_(data), s_(state) {}
    bool atEnd() const { return pos_ >= data_.size(); }
    std::size_t remaining() const { return data_.size() - pos_; }

    // Reads a big-endian value of 8 to 64 bits in whole bytes; bytes 0x01 0x02 at 16 bits give
    // 258.
    std::uint64_t unsignedBits(int bits)
    {
        const std::size_t n = static_cast<std::size_t>(bits) / 8;
        if (n == 0 || n > 8 || bits % 8 != 0)
            throw Malformed("unsupported precision");
        need(n);
        std::uint64_t v = 0;
        for (std::size_t i = 0; i < n; ++i)
            v = (v << 8) | data_[pos_++];
        return v;
    }
    // Sign-extends by xor and subtract: at 16 bits, 0xFFFE ^ 0x8000 = 0x7FFE, and 0x7FFE - 0x8000
    // gives -2. At 64 bits the cast alone is enough.
    std::int64_t signedBits(int bits)
    {
        const std::uint64_t v = unsignedBits(bits);
        if (bits == 64)
            return static_cast<std::int64_t>(v);
        const std::uint64_t sign = std::uint64_t{1} << (bits - 1);
        return static_cast<std::int64_t>((v ^ sign) - sign);
    }
    // Enumerated values are always 16 bits, whatever the integer precision.
    int enumerated() { return static_cast<int>(signedBits(16)); }
    std::int64_t integer() { return signedBits(s_.integerBits); }
    std::int64_t index() { return signedBits(s_.indexBits); }
    double real() { return realOf(s_.real); }
    double vdc() { return s_.vdcReal ? realOf(s_.vdcRealForm) : static_cast<double>(signedBits(s_.vdcIntegerBits)); }
    Point point()
    {
        // x is read into its own value first, so the two coordinates are always taken in stream
        // order.
        const double x = vdc();
        return Point{x, vdc()};
    }
    std::uint32_t colourIndex() { return static_cast<std::uint32_t>(unsignedBits(s_.colourIndexBits)); }
    void directRaw(std::uint32_t out[3])
    {
        for (int i = 0; i < 3; ++i)
            out[i] = static_cast<std::uint32_t>(unsignedBits(s_.colourBits));
    }
    // Scales each component: with extent 0..1023, a raw 512 gives 512 * 255 / 1023 = 127.6,
    // rounded to 128. With max not above min, the raw value is clamped to 0..255 as it stands.
    Rgb direct()
    {
        std::uint32_t raw[3];
        directRaw(raw);
        std::uint8_t c[3];
        for (int i = 0; i < 3; ++i) {
            const double lo = s_.extentMin[i], hi = s_.extentMax[i];
            double v = hi > lo ? (raw[i] - lo) * 255.0 / (hi - lo) : raw[i];
            c[i] = static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L));
        }
        return Rgb{c[0], c[1], c[2]};
    }
    Colour colour()
    {
        Colour c;
        c.indexed = !s_.colourDirect;
        if (c.indexed)
            c.index = colourIndex();
        else
            c.rgb = direct();
        return c;
    }
    // A string: a count byte, or 255 then 15-bit counts whose top bit says another part follows.
    std::string string()
    {
        // A count below 255 is the whole length. For 255, each following word's low 15 bits add
        // that many bytes: 0x8003 takes 3 and continues, then 0x0002 takes 2 and ends.
        need(1);
        std::size_t count = data_[pos_++];
        if (count < 255)
            return take(count);
        std::string out;
        for (;;) {
            const std::uint64_t word = unsignedBits(16);
            out += take(word & 0x7FFF);
            if ((word & 0x8000) == 0)
                return out;
        }
    }
    void skip(std::size_t n)
    {
        need(n);
        pos_ += n;
    }
    // Values of `bits` (1, 2, 4, 8, 16, 24 or 32) packed without gaps, the first in the high bits.
    std::uint32_t packed(int bits)
    {
        // The sizes accepted are 1, 2, 4, 8, 16, 24 and 32: below 8 a size must divide 8, and from
        // 8 up it must be a whole number of bytes.
        if (bits <= 0 || bits > 32 || (bits < 8 && 8 % bits != 0) || (bits >= 8 && bits % 8 != 0))
            throw Malformed("unsupported cell precision");
        if (bits >= 8) {
            // A whole-byte value first gives up any partly used byte, so it always starts on a
            // byte boundary.
            alignByte();
            return static_cast<std::uint32_t>(unsignedBits(bits));
        }
        need(1);
        // Takes the next bits below those already used in this byte. At 2 bits with 2 already
        // used, shift is 4 and mask 3, giving bits 5..4.
        const unsigned shift = 8 - bitOffset_ - static_cast<unsigned>(bits);
        const std::uint32_t v = (data_[pos_] >> shift) & ((1u << bits) - 1);
        bitOffset_ += static_cast<unsigned>(bits);
        // The byte is consumed only after its last sub-byte value, so pos_ keeps pointing at it
        // while bits remain.
        if (bitOffset_ == 8) {
            bitOffset_ = 0;
            ++pos_;
        }
        return v;
    }
    // The parameters not read yet (a tile's bit stream runs to the end of its element).
    std::span<const std::uint8_t> rest() const { return data_.subspan(std::min(pos_, data_.size())); }
    // Cell rows start on a 16-bit boundary of the parameters.
    void alignWord()
    {
        // Drops a partly used byte, then skips one pad byte on an odd offset. At the very end
        // nothing is skipped, so a final row may lack its pad.
        alignByte();
        if (pos_ % 2 != 0 && pos_ < data_.size())
            ++pos_;
    }

private:
    void need(std::size_t n) const
    {
        // `remaining()` is never negative here, because every advance of pos_ is checked first.
        if (n > remaining())
            throw Malformed("parameters past the end of the element");
    }
    void alignByte()
    {
        if (bitOffset_ != 0) {
            bitOffset_ = 0;
            ++pos_;
        }
    }
    std::string take(std::size_t n)
    {
        need(n);
        // The bytes are copied into the string, so it stays usable after the element's data goes
        // away.
        std::string out(reinterpret_cast<const char*>(data_.data() + pos_), n);
        pos_ += n;
        return out;
    }
    // A NaN or an infinity (floating point only) refuses the element that holds it: no drawing has
    // one, and arithmetic on it has no meaning.
    static double finite(double value)
    {
        if (!std::isfinite(value))
            throw Malformed("a real that is not a finite number");
        return value;
    }
    // Floating forms are IEEE bit patterns read big-endian. Fixed forms are a signed whole part
    // plus an unsigned fraction: 0xFFFF 0x8000 gives -1 + 32768 / 65536 = -0.5.
    double realOf(RealForm form)
    {
        switch (form) {
        case RealForm::Float32:
            return finite(static_cast<double>(std::bit_cast<float>(static_cast<std::uint32_t>(unsignedBits(32)))));
        case RealForm::Float64: return finite(std::bit_cast<double>(unsignedBits(64)));
        case RealForm::Fixed32: {
            const double whole = static_cast<double>(signedBits(16));
            return whole + static_cast<double>(unsignedBits(16)) / 65536.0;
        }
        case RealForm::Fixed64: {
            const double whole = static_cast<double>(signedBits(32));
            return whole + static_cast<double>(unsignedBits(32)) / 4294967296.0;
        }
        }
        // Not reached for any of the four enumerators.
        return 0;
    }

    std::span<const std::uint8_t> data_;
    const State& s_;
    std::size_t pos_ = 0;
    // The bits already taken from data_[pos_] by packed(); 0 when at a byte boundary.
    unsigned bitOffset_ = 0;
};

// The tile array being filled: its cell array primitive and where each tile's cells go.
struct TileArrayInProgress {
    std::size_t picture = 0;   // index of the picture that holds it
    std::size_t primitive = 0; // index of its cell array in that picture
    // The counts of tiles along the cell path and along the lines; their product is how many TILE
    // elements the array accepts.
    std::int64_t tilesPath = 0, tilesLine = 0;
    // The cells in one tile along each direction; tile() uses them as the tile's width and height.
    std::int64_t tileCellsPath = 0, tileCellsLine = 0;
    std::int64_t offsetPath = 0, offsetLine = 0; // cells of the first tiles before the image starts
    // The image's size in cells, which is also the column and row count of its cell array.
    std::int64_t imagePath = 0, imageLine = 0;
    std::int64_t next = 0; // the next tile, counted along the path first
};

// A tile's bit stream: values of 1 to 32 bits, the first in the high bits, and row padding.
class TileBitStream {
public:
    explicit TileBitStream(std::span<const std::uint8_t> data) : data_(data) {}
    // Returns false without moving when fewer than `bits` remain, or when padding has left the
    // position past the end. Whole bytes at a byte boundary are copied directly; any other case is
    // read one bit at a time, high bit first.
    bool take(int bits, std::uint32_t& value)
    {
        // The stream's length counted in bits.
        const std::uint64_t size = data_.size() * 8; // row padding may have moved past the end
        if (bits <= 0 || bits > 32 || position_ > size || static_cast<std::uint64_t>(bits) > size - position_)
            return false;
        value = 0;
        if (position_ % 8 == 0 && bits % 8 == 0) {
            for (int i = 0; i < bits / 8; ++i)
                value = (value << 8) | data_[position_ / 8 + static_cast<std::size_t>(i)];
            position_ += static_cast<std::uint64_t>(bits);
            return true;
        }
        for (int i = 0; i < bits; ++i, ++position_)
            value = (value << 1) | ((data_[position_ / 8] >> (7 - position_ % 8)) & 1u);
        return true;
    }
    // The next row starts on a multiple of `bits` from the stream's start (0: no padding).
    void padTo(std::int64_t bits)
    {
        // Rounds the position up to the next multiple of `bits`: 13 with 8 becomes 16, and 40 with
        // 32 becomes 64. A position already on a multiple stays.
        if (bits > 0)
            position_ = (position_ + static_cast<std::uint64_t>(bits) - 1) / static_cast<std::uint64_t>(bits) *
                        static_cast<std::uint64_t>(bits);
    }
    // True once padding or reads reach the last bit.
    bool atEnd() const { return position_ >= data_.size() * 8; }

private:
    std::span<const std::uint8_t> data_;
    std::uint64_t position_ = 0;
};

// One element: class (4 bits), id (7 bits), and parameter data joined from all its long-form
// partitions.
struct Element {
    int cls = 0;
    int id = 0;
    std::vector<std::uint8_t> data;
};

// --- Elements, numbers and arcs ---

// Splits the stream into elements; a header or data that runs past the end stops it.
class ElementStream {
public:
    explicit ElementStream(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    // True when fewer than two bytes remain, too few for a header; trailing odd bytes are ignored.
    bool atEnd() const { return pos_ + 2 > bytes_.size(); }
    // False with `error` set when the element is cut short.
    bool next(Element& e, std::string& error)
    {
        // Header word: class in the top 4 bits, id in the next 7, short length in the low 5. For
        // example, 0x0020 is class 0, id 1, length 0.
        const std::uint16_t header = word();
        e.cls = header >> 12;
        e.id = (header >> 5) & 0x7F;
        e.data.clear();
        std::size_t length = header & 0x1F;
        // A length of 31 marks the long form; any smaller value is the byte count itself.
        if (length != 31)
            return append(e, length, error);
        // Each long-form partition word gives 15 bits of length, and its top bit says another
        // partition follows.
        for (;;) {
            if (pos_ + 2 > bytes_.size()) {
                error = "long-form length past the end of the data";
                return false;
            }
            const std::uint16_t part = word();
            if (!append(e, part & 0x7FFF, error))
                return false;
            if ((part & 0x8000) == 0)
                return true;
        }
    }
    std::size_t position() const { return pos_; }

private:
    std::uint16_t word()
    {
        // Callers make sure two bytes remain: run() through atEnd(), and the long-form loop
        // through its own check.
        const std::uint16_t w = static_cast<std::uint16_t>((bytes_[pos_] << 8) | bytes_[pos_ + 1]);
        pos_ += 2;
        return w;
    }
    bool append(Element& e, std::size_t length, std::string& error)
    {
        // pos_ never exceeds the size (see below), so the subtraction cannot wrap.
        if (length > bytes_.size() - pos_) {
            error = "element data past the end of the data";
            return false;
        }
        e.data.insert(e.data.end(), bytes_.begin() + static_cast<std::ptrdiff_t>(pos_),
                      bytes_.begin() + static_cast<std::ptrdiff_t>(pos_ + length));
        // A length of 3 moves 4 bytes ahead.
        pos_ += length + (length & 1); // parameters are padded to an even length
        // The pad byte of a final odd-length element may be missing, so pos_ is kept within the
        // data.
        pos_ = std::min(pos_, bytes_.size());
        return true;
    }

    std::span<const std::uint8_t> bytes_;
    std::size_t pos_ = 0;
};

// Maps a REAL PRECISION triple (form, exponent bits, fraction bits) to one of the four supported
// layouts; any other triple gives nullopt, and callers throw.
std::optional<RealForm> realForm(int form, std::int64_t exponent, std::int64_t fraction)
{
    if (form == 0 && exponent == 9 && fraction == 23)
        return RealForm::Float32;
    if (form == 0 && exponent == 12 && fraction == 52)
        return RealForm::Float64;
    if (form == 1 && exponent == 16 && fraction == 16)
        return RealForm::Fixed32;
    if (form == 1 && exponent == 32 && fraction == 32)
        return RealForm::Fixed64;
    return std::nullopt;
}

// Integer-like precisions must be 8, 16, 24 or 32 bits; anything else makes the element malformed.
int precisionBits(std::int64_t bits)
{
    if (bits != 8 && bits != 16 && bits != 24 && bits != 32)
        throw Malformed("unsupported precision");
    return static_cast<int>(bits);
}

// Samples per full turn; shorter sweeps get a proportional share.
constexpr int kArcSegments = 64;

void sampleArc(std::vector<Point>& out, Point centre, Point u, Point v, double from, double to)
{
    // Points centre + cos(t) u + sin(t) v for t from `from` to `to` (to >= from). Finite coordinates
    // whose products overflow (an arc's centre found from points near 1e300) give angles that are
    // not a number: such an arc has no points.
    const double sweep = to - from;
    if (!std::isfinite(sweep))
        return;
    // At least 2 steps. A half turn gives ceil(64 * pi / 2pi) = 32 steps, that is 33 points; a
    // sweep of 0.1 gives ceil(1.02) = 2 steps and 3 points.
    const int steps = std::max(2, static_cast<int>(std::ceil(kArcSegments * sweep / (2 * std::numbers::pi))));
    for (int i = 0; i <= steps; ++i) {
        const double t = from + sweep * i / steps;
        out.push_back(
            Point{centre.x + std::cos(t) * u.x + std::sin(t) * v.x, centre.y + std::cos(t) * u.y + std::sin(t) * v.y});
    }
}

// Brings the counter-clockwise angle from `from` to `to` into (0, 2pi]; equal angles give a full
// turn, not zero. From 1 to 0.5 gives -0.5 + 2pi = 5.78.
double counterClockwiseSweep(double from, double to)
{
    double sweep = to - from;
    while (sweep <= 0)
        sweep += 2 * std::numbers::pi;
    while (sweep > 2 * std::numbers::pi)
        sweep -= 2 * std::numbers::pi;
    return sweep;
}

// --- The reader ---

class Reader {
public:
    Reader(const ReadLimits& limits) : limits_(limits) {}

    Drawing run(std::span<const std::uint8_t> bytes)
    {
        ElementStream stream(bytes);
        // The first header must be class 0, id 1 (BEGIN METAFILE); its length bits are masked off.
        if (bytes.size() < 2 || ((bytes[0] << 8 | bytes[1]) & 0xFFE0) != 0x0020) {
            refuse(looksLikeText(bytes) ? "not a binary CGM: clear-text or character encoding refused"
                                        : "not a binary CGM: no BEGIN METAFILE at the start");
            return std::move(out_);
        }
        Element e;
        std::string error;
        // Reading ends at the end of the data, after END METAFILE, or once a limit has set
        // stopped_.
        while (!stream.atEnd() && !ended_ && !stopped_) {
            const std::size_t at = stream.position();
            // An element that runs past the data cannot be skipped, because the next header's
            // position is unknown, so reading ends there.
            if (!stream.next(e, error)) {
                note("stopped at byte " + std::to_string(at) + ": " + error);
                break;
            }
            // A Malformed drops only this element; whatever its handler changed before the throw
            // stays in force.
            try {
                dispatch(e, true);
            } catch (const Malformed& m) {
                note("malformed class " + std::to_string(e.cls) + " element " + std::to_string(e.id) + " at byte " +
                     std::to_string(at) + ": " + m.what());
            }
        }
        if (!ended_ && !stopped_)
            note("no END METAFILE");
        // Counts are gathered during the read so that each tile type or skipped element is noted
        // once, with how often it occurred.
        for (const auto& [type, count] : undrawnTiles_)
            note("tile compression type " + std::to_string(type) + " not drawn (" + std::to_string(count) +
                 (count == 1 ? " time)" : " times)"));
        for (const auto& [key, count] : skipped_)
            note("skipped class " + std::to_string(key.first) + " element " + std::to_string(key.second) + " (" +
                 std::to_string(count) + (count == 1 ? " time)" : " times)"));
        return std::move(out_);
    }

private:
    // The first up to 16 bytes are all printable, line feed, carriage return or tab (bytes from
    // 0x80 count as printable); empty input is not text.
    static bool looksLikeText(std::span<const std::uint8_t> bytes)
    {
        const std::size_t n = std::min<std::size_t>(bytes.size(), 16);
        if (n == 0)
            return false;
        for (std::size_t i = 0; i < n; ++i)
            if (bytes[i] < 0x20 && bytes[i] != '\n' && bytes[i] != '\r' && bytes[i] != '\t')
                return false;
        return true;
    }
    void refuse(const std::string& why)
    {
        // A refused drawing keeps only its notes.
        out_.refused = true;
        out_.pictures.clear();
        note(why);
    }
    void note(std::string text) { out_.notes.push_back(std::move(text)); }
    void skipped(const Element& e) { ++skipped_[{e.cls, e.id}]; }

    // Indexes beyond the table resolve to black.
    Rgb resolve(const Colour& c) const
    {
        if (!c.indexed)
            return c.rgb;
        if (c.index < s_.table.size())
            return s_.table[c.index];
        return Rgb{0, 0, 0};
    }

    // Routes an element by class; class 9 handles only id 1 (APS ATTRIBUTE). Every unhandled
    // element is counted in skipped_.
    void dispatch(const Element& e, bool topLevel)
    {
        // The Params reads with the state as it stands now, so an element that changes a precision
        // affects only the elements after it.
        Params p(e.data, s_);
        switch (e.cls) {
        case 0: return delimiter(e, p);
        case 1: return descriptor(e, p);
        case 2: return pictureDescriptor(e, p);
        case 3: return control(e, p);
        case 4: return primitive(e, p);
        case 5: return attribute(e, p);
        case 9:
            if (e.id == 1)
                return apsAttribute(p);
            break;
        default: break;
        }
        (void)topLevel;
        skipped(e);
    }

    void delimiter(const Element& e, Params& p)
    {
        switch (e.id) {
        case 0: return; // no-op
        case 1: return; // BEGIN METAFILE
        case 2: ended_ = true; return;
        // Closes any open groups and tile array and restarts the attributes from the metafile
        // defaults, so nothing set in one picture carries into the next.
        case 3: { // BEGIN PICTURE
            closeGroups();
            tiles_.reset();
            s_ = metafileDefaults_;
            Picture picture;
            picture.name = p.atEnd() ? std::string() : p.string();
            out_.pictures.push_back(std::move(picture));
            // Called after the push so that the new picture gets the extent from the defaults, or
            // the default square.
            applyExtent();
            return;
        }
        case 4: return; // BEGIN PICTURE BODY
        // END PICTURE: groups and the tile array end with their picture.
        case 5:
            closeGroups();
            tiles_.reset();
            return;
        case 8:
        case 9: return; // figures draw like their primitives
        case 19: return beginTileArray(p);
        case 20: tiles_.reset(); return; // END TILE ARRAY
        case 21: return beginStructure(p);
        case 22: return;
        // END APPLICATION STRUCTURE closes the innermost open group; an unmatched end is ignored.
        case 23:
            if (!open_.empty())
                open_.pop_back();
            return;
        default: skipped(e); return;
        }
    }

    // Descriptor elements write into the metafile defaults; the values that govern decoding are
    // then also copied into the working state (see copyEncoding).
    void descriptor(const Element& e, Params& p)
    {
        State& d = metafileDefaults_;
        switch (e.id) {
        case 1:
        case 2:
        case 11:
        case 13:
        case 17: return; // version, description, element list, font list, max VDC extent
        // VDC TYPE: 1 selects real coordinates.
        case 3: d.vdcReal = p.enumerated() == 1; break;
        case 4: d.integerBits = precisionBits(p.integer()); break;
        case 5: {
            const int form = p.enumerated();
            const auto exponent = p.integer();
            const auto fraction = p.integer();
            // An unsupported triple throws before any change, so the previous real precision
            // stays.
            if (auto f = realForm(form, exponent, fraction))
                d.real = *f;
            else
                throw Malformed("unsupported real precision");
            break;
        }
        case 6: d.indexBits = precisionBits(p.integer()); break;
        case 7: d.colourBits = precisionBits(p.integer()); break;
        case 8: d.colourIndexBits = precisionBits(p.integer()); break;
        case 9: return; // maximum colour index: the table grows as it is written
        case 10:
            // COLOUR VALUE EXTENT: the minimum triple, then the maximum, each at the direct colour
            // precision.
            p.directRaw(d.extentMin);
            p.directRaw(d.extentMax);
            break;
        // Returns directly, so copyEncoding does not run here; the replacement restores the
        // working state itself.
        case 12: return defaultsReplacement(e);
        default: skipped(e); return;
        }
        copyEncoding(d, s_);
    }

    // Metafile descriptor values that govern decoding take effect at once, also inside a picture.
    static void copyEncoding(const State& from, State& to)
    {
        // The VDC integer and real precisions are not part of this copy; they are set by control
        // elements in the working state.
        to.vdcReal = from.vdcReal;
        to.integerBits = from.integerBits;
        to.real = from.real;
        to.indexBits = from.indexBits;
        to.colourBits = from.colourBits;
        to.colourIndexBits = from.colourIndexBits;
        std::copy(std::begin(from.extentMin), std::end(from.extentMin), to.extentMin);
        std::copy(std::begin(from.extentMax), std::end(from.extentMax), to.extentMax);
    }

    // METAFILE DEFAULTS REPLACEMENT holds elements that set the defaults of every picture.
    void defaultsReplacement(const Element& outer)
    {
        // The inner elements are dispatched through the same handlers, so a replacement inside a
        // replacement is refused.
        if (inReplacement_)
            throw Malformed("nested defaults replacement");
        inReplacement_ = true;
        ElementStream inner(outer.data);
        Element e;
        std::string error;
        // The working state is saved, and the inner elements run on a copy of the defaults, so the
        // current picture's attributes stay as they were.
        const State saved = s_;
        s_ = metafileDefaults_;
        while (!inner.atEnd()) {
            // A cut-short inner element ends the replacement without a note, keeping what was read
            // so far.
            if (!inner.next(e, error))
                break;
            try {
                if (e.cls >= 2 && e.cls <= 5)
                    dispatch(e, false);
                else
                    skipped(e);
            } catch (const Malformed&) {
                inReplacement_ = false;
                s_ = saved;
                throw;
            }
        }
        // The defaults now hold every attribute the inner elements set, and each later BEGIN
        // PICTURE starts from them.
        metafileDefaults_ = s_;
        metafileDefaults_.extentSet = s_.extentSet;
        s_ = saved;
        inReplacement_ = false;
    }

    void pictureDescriptor(const Element& e, Params& p)
    {
        switch (e.id) {
        case 1: return; // scaling mode
        // COLOUR SELECTION MODE: 1 is direct.
        case 2: s_.colourDirect = p.enumerated() == 1; return;
        // The width and size specification modes: 0 means absolute VDC units, any other value a
        // scale factor.
        case 3: s_.lineWidthAbsolute = p.enumerated() == 0; return;
        case 4: s_.markerSizeAbsolute = p.enumerated() == 0; return;
        case 5: s_.edgeWidthAbsolute = p.enumerated() == 0; return;
        // VDC EXTENT: two corners, applied at once to the current picture.
        case 6:
            s_.extentA = p.point();
            s_.extentB = p.point();
            s_.extentSet = true;
            applyExtent();
            return;
        case 7:
            // BACKGROUND COLOUR is always a direct triple. It becomes the picture's background and
            // table entry 0, so index 0 resolves to it; before any picture, the table is left as
            // it is.
            if (!out_.pictures.empty())
                out_.pictures.back().background = p.direct();
            if (!s_.table.empty())
                s_.table[0] = out_.pictures.empty() ? s_.table[0] : out_.pictures.back().background;
            return;
        default: skipped(e); return;
        }
    }

    void applyExtent()
    {
        // Inside a defaults replacement the state is a copy of the defaults, so the current
        // picture's extent is not touched.
        if (out_.pictures.empty() || inReplacement_)
            return;
        Picture& picture = out_.pictures.back();
        Point a = s_.extentA, b = s_.extentB;
        // Without a VDC EXTENT the default is 0..32767 for integer coordinates or 0..1 for real
        // ones.
        if (!s_.extentSet) {
            a = Point{0, 0};
            b = s_.vdcReal ? Point{1, 1} : Point{32767, 32767};
        }
        picture.extentFirst = a;
        picture.extentSecond = b;
        picture.extent = Box{};
        picture.extent.add(a);
        picture.extent.add(b);
    }

    // VDC precisions go straight into the working state, and the next coordinate read uses them.
    void control(const Element& e, Params& p)
    {
        switch (e.id) {
        case 1: s_.vdcIntegerBits = precisionBits(p.integer()); return;
        case 2: {
            const int form = p.enumerated();
            const auto exponent = p.integer();
            const auto fraction = p.integer();
            if (auto f = realForm(form, exponent, fraction))
                s_.vdcRealForm = *f;
            else
                throw Malformed("unsupported VDC real precision");
            return;
        }
        case 5:
        case 6: return; // clip rectangle, clip indicator: the whole sheet is drawn
        default: skipped(e); return;
        }
    }

    // An absolute width is a VDC value; a scaled width is a real factor.
    double width(Params& p, bool absolute) { return absolute ? p.vdc() : p.real(); }

    void attribute(const Element& e, Params& p)
    {
        switch (e.id) {
        case 1: return; // line bundle index
        case 2: s_.lineType = static_cast<int>(p.index()); return;
        case 3: s_.lineWidth = width(p, s_.lineWidthAbsolute); return;
        case 4: s_.line = p.colour(); return;
        case 5: return; // marker bundle index
        case 6: s_.markerType = static_cast<int>(p.index()); return;
        case 7: s_.markerSize = width(p, s_.markerSizeAbsolute); return;
        case 8: s_.marker = p.colour(); return;
        case 10: return; // text font index
        case 14: s_.text = p.colour(); return;
        case 15: s_.characterHeight = p.vdc(); return;
        case 16: // CHARACTER ORIENTATION: up x, up y, base x, base y
            s_.textUp = p.point();
            s_.textBase = p.point();
            return;
        case 18: // TEXT ALIGNMENT: horizontal, vertical, then the continuous values (not used)
            s_.textHorizontal = p.enumerated();
            s_.textVertical = p.enumerated();
            return;
        case 22: {
            const int style = p.enumerated();
            // Interior styles outside 0..4 fall back to hollow.
            s_.interior = style >= 0 && style <= 4 ? static_cast<InteriorStyle>(style) : InteriorStyle::Hollow;
            return;
        }
        case 23: s_.fill = p.colour(); return;
        case 27: s_.edgeType = static_cast<int>(p.index()); return;
        case 28: s_.edgeWidth = width(p, s_.edgeWidthAbsolute); return;
        case 29: s_.edge = p.colour(); return;
        case 30: s_.edgeVisible = p.enumerated() == 1; return;
        // COLOUR TABLE: a start index, then direct colours until the element ends. The table grows
        // as needed, and the gaps are filled with black: starting at 5 with two colours on a
        // 2-entry table gives 7 entries, of which 2..4 are black.
        case 34: {
            const std::uint32_t start = p.colourIndex();
            for (std::uint32_t i = start; !p.atEnd(); ++i) {
                const Rgb c = p.direct();
                // The check comes after the read, so a colour at index 65536 or above throws,
                // while the entries already written stay.
                if (i >= 65536)
                    throw Malformed("colour index out of range");
                if (s_.table.size() <= i)
                    s_.table.resize(i + 1, Rgb{0, 0, 0});
                s_.table[i] = c;
            }
            return;
        }
        default: skipped(e); return;
        }
    }

    // Creates a primitive with a snapshot of the attributes in force. Indexed colours are resolved
    // now, so a later COLOUR TABLE does not recolour it. A picture is created when none exists.
    // The returned reference is valid until the next primitive is pushed onto this picture.
    Primitive& add(PrimitiveKind kind)
    {
        if (out_.pictures.empty()) {
            out_.pictures.push_back(Picture{});
            applyExtent();
        }
        Picture& picture = out_.pictures.back();
        // The count covers all pictures of the drawing; past the limit, only this element is
        // refused.
        if (primitiveCount_ >= limits_.maxPrimitives)
            throw Malformed("too many primitives");
        ++primitiveCount_;
        Primitive prim;
        prim.kind = kind;
        prim.style.line = resolve(s_.line);
        prim.style.edge = resolve(s_.edge);
        prim.style.fill = resolve(s_.fill);
        prim.style.text = resolve(s_.text);
        prim.style.lineWidth = s_.lineWidth;
        prim.style.edgeWidth = s_.edgeWidth;
        prim.style.lineWidthAbsolute = s_.lineWidthAbsolute;
        prim.style.edgeWidthAbsolute = s_.edgeWidthAbsolute;
        prim.style.edgeVisible = s_.edgeVisible;
        prim.style.lineType = s_.lineType;
        prim.style.edgeType = s_.edgeType;
        prim.style.markerType = s_.markerType;
        prim.style.markerSize = s_.markerSize;
        prim.style.markerSizeAbsolute = s_.markerSizeAbsolute;
        prim.style.marker = resolve(s_.marker);
        prim.style.interior = s_.interior;
        // Without CHARACTER HEIGHT, the height is 1/100 of the larger extent side; for the
        // 0..32767 default that is 327.67.
        prim.style.characterHeight = s_.characterHeight >= 0 ? s_.characterHeight : defaultCharacterHeight(picture);
        prim.style.textUp = s_.textUp;
        prim.style.textBase = s_.textBase;
        prim.style.textHorizontal = s_.textHorizontal;
        prim.style.textVertical = s_.textVertical;
        // A primitive belongs to the innermost open structure, or to none (-1).
        prim.group = open_.empty() ? -1 : open_.back();
        picture.primitives.push_back(std::move(prim));
        return picture.primitives.back();
    }

    static double defaultCharacterHeight(const Picture& picture)
    {
        const Box& e = picture.extent;
        return e.empty ? 0 : std::max(e.x2 - e.x1, e.y2 - e.y1) / 100;
    }

    // Counts points across the drawing; past the limit, stopped_ ends run()'s loop after this
    // element, but this primitive is kept. Its box widens every open group, its ancestors
    // included, because open_ holds the whole nesting.
    void finish(Primitive& prim)
    {
        pointCount_ += prim.points.size();
        if (pointCount_ > limits_.maxPoints) {
            stopped_ = true;
            note("stopped: more than " + std::to_string(limits_.maxPoints) + " points");
        }
        const Box b = prim.bounds();
        Picture& picture = out_.pictures.back();
        for (int g : open_)
            picture.groups[static_cast<std::size_t>(g)].primitivesBox.add(b);
    }

    void points(Params& p, std::vector<Point>& out)
    {
        // A trailing partial point throws Malformed. Callers read the points before add(), so a
        // cut-short list adds no primitive.
        while (!p.atEnd())
            out.push_back(p.point());
    }

    void primitive(const Element& e, Params& p)
    {
        switch (e.id) {
        case 1:
        case 2:
        case 7: {
            const PrimitiveKind kind = e.id == 1   ? PrimitiveKind::Polyline
                                       : e.id == 2 ? PrimitiveKind::DisjointPolyline
                                                   : PrimitiveKind::Polygon;
            std::vector<Point> pts;
            points(p, pts);
            Primitive& prim = add(kind);
            prim.points = std::move(pts);
            return finish(prim);
        }
        case 9: return cellArray(p);
        case 3: {
            std::vector<Point> pts;
            points(p, pts);
            Primitive& prim = add(PrimitiveKind::Polymarker);
            prim.points = std::move(pts);
            return finish(prim);
        }
        case 4:
        case 5: {
            // RESTRICTED TEXT has a box of two VDC values first; they are read and ignored.
            if (e.id == 5) {
                p.vdc();
                p.vdc();
            }
            const Point at = p.point();
            // The final/not-final flag is read and ignored; APPEND TEXT is handled whatever it
            // says.
            p.enumerated();
            std::string text = p.string();
            Primitive& prim = add(PrimitiveKind::Text);
            prim.points.push_back(at);
            prim.text = std::move(text);
            return finish(prim);
        }
        // APPEND TEXT extends the last primitive only when it is text, and widens the open groups
        // by its new box. Otherwise the string is read and dropped.
        case 6: {
            p.enumerated();
            const std::string more = p.string();
            auto& prims = currentPrimitives();
            if (!prims.empty() && prims.back().kind == PrimitiveKind::Text) {
                prims.back().text += more;
                const Box b = prims.back().bounds();
                Picture& picture = out_.pictures.back();
                for (int g : open_)
                    picture.groups[static_cast<std::size_t>(g)].primitivesBox.add(b);
            }
            return;
        }
        // POLYGON SET: a point and an edge flag each. Flags 2 and 3 close a polygon after that
        // point, and a final break is added when the last point does not end one. Six points
        // closed at the third and sixth give breaks {3, 6}.
        case 8: {
            std::vector<Point> pts;
            std::vector<std::size_t> breaks;
            while (!p.atEnd()) {
                pts.push_back(p.point());
                const int flag = p.enumerated();
                if (flag == 2 || flag == 3)
                    breaks.push_back(pts.size());
            }
            if (breaks.empty() || breaks.back() != pts.size())
                breaks.push_back(pts.size());
            Primitive& prim = add(PrimitiveKind::PolygonSet);
            prim.points = std::move(pts);
            prim.breaks = std::move(breaks);
            return finish(prim);
        }
        // RECTANGLE: two opposite corners.
        case 11: {
            const Point a = p.point();
            const Point b = p.point();
            Primitive& prim = add(PrimitiveKind::Rectangle);
            prim.points = {a, b};
            return finish(prim);
        }
        case 12: {
            const Point c = p.point();
            // A negative radius is taken as its size.
            const double r = std::abs(p.vdc());
            Primitive& prim = add(PrimitiveKind::Circle);
            prim.points = {c};
            prim.radius = r;
            return finish(prim);
        }
        case 13:
        case 14: {
            // Three points along the arc; the closed variant's close type is read and ignored
            // (only closedArc is kept).
            const Point a = p.point(), b = p.point(), c = p.point();
            const bool closed = e.id == 14;
            if (closed)
                p.enumerated();
            Primitive& prim = add(PrimitiveKind::Arc);
            prim.closedArc = closed;
            prim.points = threePointArc(a, b, c);
            return finish(prim);
        }
        case 15:
        case 16: {
            const Point c = p.point();
            // CIRCULAR ARC CENTRE: centre, start and end direction vectors, then the radius.
            const double sx = p.vdc(), sy = p.vdc(), ex = p.vdc(), ey = p.vdc();
            const double r = std::abs(p.vdc());
            const bool closed = e.id == 16;
            if (closed)
                p.enumerated();
            Primitive& prim = add(PrimitiveKind::Arc);
            prim.closedArc = closed;
            // The arc runs counter-clockwise from the start direction's angle to the end
            // direction's; a closed arc appends the centre.
            const double from = std::atan2(sy, sx);
            sampleArc(prim.points, c, Point{r, 0}, Point{0, r}, from,
                      from + counterClockwiseSweep(from, std::atan2(ey, ex)));
            if (closed)
                prim.points.push_back(c);
            return finish(prim);
        }
        // ELLIPSE: d1 and d2 are ends of conjugate diameters, sampled as c + cos(t)(d1 - c) +
        // sin(t)(d2 - c) over a full turn.
        case 17: {
            const Point c = p.point(), d1 = p.point(), d2 = p.point();
            Primitive& prim = add(PrimitiveKind::Ellipse);
            sampleArc(prim.points, c, Point{d1.x - c.x, d1.y - c.y}, Point{d2.x - c.x, d2.y - c.y}, 0,
                      2 * std::numbers::pi);
            return finish(prim);
        }
        case 18:
        case 19: {
            const Point c = p.point(), d1 = p.point(), d2 = p.point();
            const double sx = p.vdc(), sy = p.vdc(), ex = p.vdc(), ey = p.vdc();
            const bool closed = e.id == 19;
            if (closed)
                p.enumerated();
            // Start and end vectors become angles of the ellipse's own parameter, so the sweep
            // follows the ellipse and not the circle.
            const Point u{d1.x - c.x, d1.y - c.y}, v{d2.x - c.x, d2.y - c.y};
            const double from = parameterAngle(u, v, sx, sy), to = parameterAngle(u, v, ex, ey);
            Primitive& prim = add(PrimitiveKind::Arc);
            prim.closedArc = closed;
            sampleArc(prim.points, c, u, v, from, from + counterClockwiseSweep(from, to));
            if (closed)
                prim.points.push_back(c);
            return finish(prim);
        }
        case 28: return tile(e, p, true);
        case 29: return tile(e, p, false);
        // POLYBEZIER: a continuity indicator, then the control points; any indicator other than 1
        // marks the curves as continuous.
        case 26: {
            const auto continuity = p.index();
            std::vector<Point> pts;
            points(p, pts);
            Primitive& prim = add(PrimitiveKind::Bezier);
            prim.continuousBezier = continuity != 1;
            prim.points = std::move(pts);
            return finish(prim);
        }
        default: skipped(e); return;
        }
    }

    // CELL ARRAY: corners P, Q, R, the cell counts, the local colour precision (0: the one in force)
    // and the representation (0 run-length, 1 packed), then the rows. Rows the data lacks stay
    // white; the cells of all arrays are capped per drawing.
    void cellArray(Params& p)
    {
        const Point P = p.point(), Q = p.point(), R = p.point();
        const std::int64_t columns = p.integer(), rows = p.integer();
        std::int64_t precision = p.integer();
        const int mode = p.enumerated();
        // Each side must be 1..65536 cells, so the product fits in 64 bits.
        if (columns <= 0 || rows <= 0 || columns > 65536 || rows > 65536)
            throw Malformed("bad cell array size");
        const std::size_t count = static_cast<std::size_t>(columns * rows);
        // Checks against the remaining budget; the min keeps the subtraction from wrapping. With a
        // limit of 100, 80 used and 30 asked, 30 > 20 stops the read.
        if (count > limits_.maxCells - std::min(cellCount_, limits_.maxCells)) {
            stopped_ = true;
            note("stopped: more than " + std::to_string(limits_.maxCells) + " cells");
            return;
        }
        cellCount_ += count;
        const bool direct = s_.colourDirect;
        // A local precision of 0 means the colour or colour-index precision in force.
        if (precision == 0)
            precision = direct ? s_.colourBits : s_.colourIndexBits;
        const int bits = static_cast<int>(precision);
        // Reads one cell: a packed index resolved through the table, or three packed components
        // scaled by the colour value extent.
        auto colour = [&]() {
            if (!direct)
                return resolve(Colour{true, p.packed(bits), {}});
            std::uint32_t raw[3];
            for (std::uint32_t& v : raw)
                v = p.packed(bits);
            return scaledDirect(raw);
        };
        Primitive& prim = add(PrimitiveKind::CellArray);
        prim.points = {P, Q, R};
        prim.columns = static_cast<int>(columns);
        prim.rows = static_cast<int>(rows);
        prim.cells.assign(count, Rgb{255, 255, 255});
        try {
            // Rows stop when the parameters run out; the rows not reached stay white.
            for (std::int64_t y = 0; y < rows && !p.atEnd(); ++y) {
                Rgb* row = prim.cells.data() + static_cast<std::size_t>(y * columns);
                for (std::int64_t x = 0; x < columns;) {
                    // Run-length mode: a count at the integer precision, then a colour, repeated.
                    // A count of 0 or less ends the row early, and a run past the row end is cut.
                    // Any other mode reads one packed colour per cell.
                    if (mode == 0) {
                        const std::int64_t run = p.integer();
                        const Rgb c = colour();
                        for (std::int64_t i = 0; i < run && x < columns; ++i)
                            row[x++] = c;
                        if (run <= 0)
                            break;
                    } else {
                        row[x++] = colour();
                    }
                }
                // Each row starts on a 16-bit boundary of the parameters.
                p.alignWord();
            }
        } catch (const Malformed&) {
            note("cell array cut short");
        }
        finish(prim);
    }

    // The same scaling as Params::direct, applied to components already read.
    Rgb scaledDirect(const std::uint32_t raw[3]) const
    {
        std::uint8_t c[3];
        for (int i = 0; i < 3; ++i) {
            const double lo = s_.extentMin[i], hi = s_.extentMax[i];
            const double v = hi > lo ? (raw[i] - lo) * 255.0 / (hi - lo) : raw[i];
            c[i] = static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L));
        }
        return Rgb{c[0], c[1], c[2]};
    }

    // BEGIN TILE ARRAY: the image's corner, the cell path and line progression directions, the
    // tiles along each, the cells of one tile along each, the cells per unit along each, the image's
    // offset into the tiles and its cells along each. The image becomes one cell array, white until
    // its tiles fill it; its cells count against the drawing's cell limit.
    void beginTileArray(Params& p)
    {
        // A new tile array replaces any unfinished one, whose remaining tiles are then skipped.
        tiles_.reset();
        const Point at = p.point();
        const int pathDirection = p.enumerated(), lineDirection = p.enumerated();
        TileArrayInProgress t;
        t.tilesPath = p.integer();
        t.tilesLine = p.integer();
        t.tileCellsPath = p.integer();
        t.tileCellsLine = p.integer();
        const double sizePath = p.real(), sizeLine = p.real();
        t.offsetPath = p.integer();
        t.offsetLine = p.integer();
        t.imagePath = p.integer();
        t.imageLine = p.integer();
        // Path directions 0..3 are 0, 90, 180 and 270 degrees; line direction 0 or 1 turns the
        // lines +90 or -90 degrees from the path.
        if (pathDirection < 0 || pathDirection > 3 || lineDirection < 0 || lineDirection > 1)
            throw Malformed("bad tile array direction");
        constexpr std::int64_t kMaxSide = 65536;
        auto within = [](std::int64_t v, std::int64_t lo) { return v >= lo && v <= kMaxSide; };
        if (!within(t.tilesPath, 1) || !within(t.tilesLine, 1) || !within(t.tileCellsPath, 1) ||
            !within(t.tileCellsLine, 1) || !within(t.offsetPath, 0) || !within(t.offsetLine, 0) ||
            !within(t.imagePath, 1) || !within(t.imageLine, 1))
            throw Malformed("bad tile array size");
        // One tile is decoded whole (fax and JPEG tiles), so it is held to the cell limit too.
        if (static_cast<std::uint64_t>(t.tileCellsPath * t.tileCellsLine) > limits_.maxCells)
            throw Malformed("tiles larger than the cell limit");
        // The cell sizes are resolutions, cells per drawing unit along the path and the lines (a
        // metric drawing of 220 dpi gives 220 / 25.4 = 8.66), so a cell is 1 / size units long.
        if (!std::isfinite(sizePath) || !std::isfinite(sizeLine) || sizePath <= 0 || sizeLine <= 0)
            throw Malformed("bad tile array cell size");
        // The image's own cells pass the same remaining-budget check as a cell array.
        const std::size_t count = static_cast<std::size_t>(t.imagePath * t.imageLine);
        if (count > limits_.maxCells - std::min(cellCount_, limits_.maxCells)) {
            stopped_ = true;
            note("stopped: more than " + std::to_string(limits_.maxCells) + " cells");
            return;
        }
        cellCount_ += count;
        static constexpr Point kPath[4] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
        const Point u = kPath[pathDirection];
        // The lines progress at 90 or 270 degrees from the path.
        const Point v = lineDirection == 0 ? Point{-u.y, u.x} : Point{u.y, -u.x};
        // The image's side lengths in drawing units: 880 cells at 8.66 cells per unit give 101.6
        // units.
        const double alongPath = static_cast<double>(t.imagePath) / sizePath;
        const double alongLine = static_cast<double>(t.imageLine) / sizeLine;
        // R ends the first row along the path and Q is the far corner, so (at, Q, R) follows the
        // cell array convention of P and Q diagonal.
        const Point R{at.x + u.x * alongPath, at.y + u.y * alongPath};
        const Point Q{R.x + v.x * alongLine, R.y + v.y * alongLine};
        Primitive& prim = add(PrimitiveKind::CellArray);
        prim.points = {at, Q, R};
        prim.columns = static_cast<int>(t.imagePath);
        prim.rows = static_cast<int>(t.imageLine);
        prim.cells.assign(count, Rgb{255, 255, 255});
        finish(prim);
        // Where the cell array sits, so tile() can find it; tile() also checks that no later
        // picture has begun.
        t.picture = out_.pictures.size() - 1;
        t.primitive = out_.pictures.back().primitives.size() - 1;
        tiles_ = t;
    }

    // TILE and BITONAL TILE: the compression type, the row padding (bits, 0 for none), the cell
    // colour precision (TILE; 0: the one in force) or the background and foreground colours
    // (BITONAL TILE), the compression's parameters and the bit stream, which follows them without
    // padding to the element's end. Drawn: null background and foreground, the fax codings, bitmap,
    // run length (a run count at the integer precision, then a cell) and baseline JPEG. A tile
    // outside a tile array or beyond its count is skipped; damage leaves the tile's rest white.
    void tile(const Element& e, Params& p, bool bitonal)
    {
        // A tile is skipped when no array is open, when the array's tiles are all in, or when a
        // later picture has begun.
        if (!tiles_ || tiles_->next >= tiles_->tilesPath * tiles_->tilesLine ||
            tiles_->picture + 1 != out_.pictures.size())
            return skipped(e);
        TileArrayInProgress& t = *tiles_;
        // The tile counter moves on before any decoding, so a damaged or undrawn tile still takes
        // its slot.
        const std::int64_t index = t.next++;
        const std::int64_t compression = p.index();
        const std::int64_t padding = p.integer();
        const Rgb white{255, 255, 255};
        // Default colours from table entries 0 and 1; TILE uses them only for null tiles and fax
        // codings, while BITONAL TILE reads its own pair.
        Rgb background = s_.table.empty() ? white : s_.table[0];
        Rgb foreground = s_.table.size() > 1 ? s_.table[1] : Rgb{0, 0, 0};
        std::int64_t precision = 1;
        if (bitonal) {
            background = resolve(p.colour());
            foreground = resolve(p.colour());
        } else {
            precision = p.integer();
            if (precision == 0)
                precision = s_.colourDirect ? s_.colourBits : s_.colourIndexBits;
        }
        // The compression parameters are skipped; the stream is everything after them.
        p.string(); // the compression's parameters: the types drawn need none
        std::span<const std::uint8_t> stream = p.rest();
        if (padding < 0 || padding > 65536)
            throw Malformed("bad tile row padding");
        if (precision < 1 || precision > 32)
            throw Malformed("bad tile cell colour precision");
        const std::int64_t width = t.tileCellsPath, height = t.tileCellsLine;
        // Tiles run along the path first. With 4 tiles per line and 256 x 256 cells, tile 6 is
        // column 2, row 1, so it starts at path cell 512 and line cell 256, less the offsets.
        const std::int64_t firstPath = index % t.tilesPath * width - t.offsetPath;
        const std::int64_t firstLine = index / t.tilesPath * height - t.offsetLine;
        // The tile's cells that are in the image: [x0, x1) x [y0, y1) of the tile.
        const std::int64_t x0 = std::max<std::int64_t>(0, -firstPath), x1 = std::min(width, t.imagePath - firstPath);
        const std::int64_t y0 = std::max<std::int64_t>(0, -firstLine), y1 = std::min(height, t.imageLine - firstLine);
        // A tile wholly inside the offset margin, or beyond the image, is counted but not drawn.
        if (x0 >= x1 || y0 >= y1)
            return;
        std::vector<Primitive>& prims = out_.pictures.back().primitives;
        // The cell array is looked up again by index, and must still be a cell array.
        if (t.primitive >= prims.size() || prims[t.primitive].kind != PrimitiveKind::CellArray)
            return;
        Primitive& prim = prims[t.primitive];
        // Writes a cell only inside the clip, so decoders can emit whole tile rows.
        auto put = [&](std::int64_t x, std::int64_t y, Rgb c) {
            if (x >= x0 && x < x1 && y >= y0 && y < y1)
                prim.cells[static_cast<std::size_t>((firstLine + y) * t.imagePath + firstPath + x)] = c;
        };
        const bool direct = !bitonal && s_.colourDirect;
        const int bits = static_cast<int>(precision);
        auto cell = [&](TileBitStream& in, Rgb& c) {
            std::uint32_t raw[3];
            if (direct) {
                for (std::uint32_t& v : raw)
                    if (!in.take(bits, v))
                        return false;
                c = scaledDirect(raw);
                return true;
            }
            if (!in.take(bits, raw[0]))
                return false;
            // A bitonal value of 0 draws the background and any other value the foreground; TILE
            // values are colour indexes.
            c = bitonal ? (raw[0] ? foreground : background) : resolve(Colour{true, raw[0], {}});
            return true;
        };
        switch (compression) {
        case 0:
        case 1: // null background, null foreground
            for (std::int64_t y = y0; y < y1; ++y)
                for (std::int64_t x = x0; x < x1; ++x)
                    put(x, y, compression == 0 ? background : foreground);
            return;
        case 2:
        case 3:
        case 4: {
            const FaxCoding coding = compression == 2   ? FaxCoding::T6
                                     : compression == 3 ? FaxCoding::T4OneDimensional
                                                        : FaxCoding::T4TwoDimensional;
            // The budget counts the whole tile, because it is decoded whole whatever part of it is
            // visible.
            if (!withinDecodeBudget(width * height))
                return;
            std::vector<std::uint8_t> rows;
            if (!decodeFaxTile(stream, static_cast<int>(width), static_cast<int>(height), coding, rows))
                return;
            // Fax rows hold one bit per cell, high bit first, padded to a byte: a width of 10
            // gives 2 bytes per row, and a set bit draws the foreground.
            const std::size_t rowBytes = static_cast<std::size_t>(width + 7) / 8;
            for (std::int64_t y = y0; y < y1; ++y) {
                const std::uint8_t* row = rows.data() + static_cast<std::size_t>(y) * rowBytes;
                for (std::int64_t x = x0; x < x1; ++x)
                    put(x, y, (row[x / 8] >> (7 - x % 8)) & 1 ? foreground : background);
            }
            return;
        }
        case 5:
        case 6: {
            TileBitStream in(stream);
            // Rows are read from the tile's start, including clipped ones, because the stream must
            // be walked in order; put() drops cells outside the image.
            for (std::int64_t y = 0; y < height && !in.atEnd(); ++y) {
                for (std::int64_t x = 0; x < width;) {
                    Rgb c;
                    if (compression == 5) {
                        if (!cell(in, c))
                            return;
                        put(x++, y, c);
                        continue;
                    }
                    std::uint32_t run = 0;
                    // Each run is a count at the integer precision, then one cell. A short stream
                    // ends the tile, and the cells already put stay.
                    if (!in.take(s_.integerBits, run) || !cell(in, c))
                        return;
                    if (run == 0)
                        break; // ends the row
                    for (std::int64_t end = std::min<std::int64_t>(width, x + run); x < end; ++x)
                        put(x, y, c);
                }
                // Row padding counts from the stream's start; 0 leaves rows unpadded.
                in.padTo(padding);
            }
            return;
        }
        case 7: {
            // BITONAL TILE with JPEG falls through to the undrawn count.
            if (bitonal)
                break;
            // Tolerate a writer that padded the stream to an even offset of the element.
            if (stream.size() > 3 && stream[0] == 0 && stream[1] == 0xFF && stream[2] == 0xD8)
                stream = stream.subspan(1);
            if (!withinDecodeBudget(width * height))
                return;
            JpegTile decoded;
            if (!decodeJpegTile(stream, static_cast<int>(width), static_cast<int>(height), decoded))
                return;
            // The decoded size may differ from the tile's, so only the part that fits both is
            // copied.
            for (std::int64_t y = y0; y < std::min<std::int64_t>(y1, decoded.height); ++y)
                for (std::int64_t x = x0; x < std::min<std::int64_t>(x1, decoded.width); ++x)
                    put(x, y, decoded.cells[static_cast<std::size_t>(y * decoded.width + x)]);
            return;
        }
        default: break;
        }
        // Reached only for compression types with no drawing path, and for bitonal JPEG.
        ++undrawnTiles_[compression];
    }

    // Fax and JPEG tiles are decoded whole, also where only a part of them is in the image: their
    // cells together are held to four times the cell limit, so that forged layouts of many large
    // tiles over a small image cannot spend minutes decoding.
    bool withinDecodeBudget(std::int64_t cells)
    {
        // With a limit of 1,000,000 cells the budget is 4,000,000. Once it is spent, each later
        // fax or JPEG tile is refused, with a single note.
        const std::uint64_t budget = 4 * static_cast<std::uint64_t>(limits_.maxCells);
        if (decodedTileCells_ + static_cast<std::uint64_t>(cells) > budget) {
            if (!decodeBudgetNoted_)
                note("tiles not drawn: more than " + std::to_string(budget) + " decoded tile cells");
            decodeBudgetNoted_ = true;
            return false;
        }
        decodedTileCells_ += static_cast<std::uint64_t>(cells);
        return true;
    }

    std::vector<Primitive>& currentPrimitives()
    {
        // Unlike add(), this implicit picture gets no extent applied.
        if (out_.pictures.empty())
            out_.pictures.push_back(Picture{});
        return out_.pictures.back().primitives;
    }

    // The angle t at which c + cos(t) u + sin(t) v points along (dx, dy).
    static double parameterAngle(Point u, Point v, double dx, double dy)
    {
        // Solves d = a u + b v by Cramer's rule and returns atan2(b, a). With u = (2,0), v = (0,1)
        // and d = (0,1): det = 2, a = 0, b = 1, giving pi/2. Parallel u and v fall back to d's own
        // angle.
        const double det = u.x * v.y - u.y * v.x;
        if (det == 0)
            return std::atan2(dy, dx);
        const double a = (dx * v.y - dy * v.x) / det;
        const double b = (u.x * dy - u.y * dx) / det;
        return std::atan2(b, a);
    }

    static std::vector<Point> threePointArc(Point a, Point b, Point c)
    {
        // Twice the signed area of the triangle abc, doubled; near zero the points are collinear
        // and are kept as a polyline.
        const double d = 2 * (a.x * (b.y - c.y) + b.x * (c.y - a.y) + c.x * (a.y - b.y));
        if (std::abs(d) < 1e-12)
            return {a, b, c};
        const double a2 = a.x * a.x + a.y * a.y, b2 = b.x * b.x + b.y * b.y, c2 = c.x * c.x + c.y * c.y;
        // The circumcentre: the point equally far from a, b and c.
        const Point centre{(a2 * (b.y - c.y) + b2 * (c.y - a.y) + c2 * (a.y - b.y)) / d,
                           (a2 * (c.x - b.x) + b2 * (a.x - c.x) + c2 * (b.x - a.x)) / d};
        const double r = std::hypot(a.x - centre.x, a.y - centre.y);
        const double ta = std::atan2(a.y - centre.y, a.x - centre.x);
        const double tb = std::atan2(b.y - centre.y, b.x - centre.x);
        const double tc = std::atan2(c.y - centre.y, c.x - centre.x);
        const double ccwToB = counterClockwiseSweep(ta, tb), ccwToC = counterClockwiseSweep(ta, tc);
        std::vector<Point> out;
        // If b comes before c going counter-clockwise from a, the arc runs a to c
        // counter-clockwise. With a at 0, b at 90 and c at 180 degrees, the sweeps are pi/2 and
        // pi, so this branch is taken.
        if (ccwToB <= ccwToC) {
            sampleArc(out, centre, Point{r, 0}, Point{0, r}, ta, ta + ccwToC);
        } else { // clockwise: sample from c to a counter-clockwise, then reverse
            sampleArc(out, centre, Point{r, 0}, Point{0, r}, tc, tc + counterClockwiseSweep(tc, ta));
            // The clockwise case is sampled from c back to a and then reversed, so the points
            // always start at a and end at c.
            std::reverse(out.begin(), out.end());
        }
        return out;
    }

    void beginStructure(Params& p)
    {
        if (out_.pictures.empty()) {
            out_.pictures.push_back(Picture{});
            applyExtent();
        }
        // Too many structures stop the whole read; nesting too deep refuses only this element.
        if (groupCount_ >= limits_.maxGroups) {
            stopped_ = true;
            note("stopped: more than " + std::to_string(limits_.maxGroups) + " application structures");
            return;
        }
        if (static_cast<int>(open_.size()) >= limits_.maxNesting)
            throw Malformed("application structures nested too deep");
        Group g;
        g.id = p.string();
        // The structure type is optional and empty when absent.
        g.type = p.atEnd() ? std::string() : p.string();
        g.depth = static_cast<int>(open_.size());
        g.parent = open_.empty() ? -1 : open_.back();
        Picture& picture = out_.pictures.back();
        picture.groups.push_back(std::move(g));
        // The new group becomes the innermost open one until END APPLICATION STRUCTURE, BEGIN
        // PICTURE or END PICTURE.
        open_.push_back(static_cast<int>(picture.groups.size() - 1));
        ++groupCount_;
    }

    void closeGroups() { open_.clear(); }

    // A structured data record: a length like a string's, then members (type, count, values).
    void apsAttribute(Params& p)
    {
        // An APS ATTRIBUTE outside any structure is ignored; otherwise it applies to the innermost
        // open group.
        if (open_.empty() || out_.pictures.empty())
            return;
        Group& g = out_.pictures.back().groups[static_cast<std::size_t>(open_.back())];
        const std::string type = p.string();
        const std::string record = p.string();
        const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(record.data()), record.size());
        // The record is decoded with the precisions now in force, like any other parameters.
        Params r(bytes, s_);
        std::vector<double> vdcs;
        std::optional<std::string> firstString;
        while (!r.atEnd()) {
            const auto dataType = r.index();
            const auto count = r.integer();
            // The count may not exceed the record's byte count, so a forged count cannot drive a
            // long loop; each member type reads at least one byte.
            if (count < 0 || static_cast<std::uint64_t>(count) > bytes.size())
                throw Malformed("bad data record count");
            for (std::int64_t i = 0; i < count; ++i) {
                switch (dataType) {
                case 1:
                case 13:
                case 14: {
                    std::string s = r.string();
                    if (!firstString)
                        firstString = std::move(s);
                    break;
                }
                case 2: r.colourIndex(); break;
                case 3: r.direct(); break;
                case 4: r.unsignedBits(16); break; // name precision defaults to 16 bits
                case 5: r.enumerated(); break;
                case 6: r.integer(); break;
                case 8: r.unsignedBits(8); break;
                case 9: r.unsignedBits(16); break;
                case 10: r.unsignedBits(32); break;
                case 11: r.index(); break;
                case 12: r.real(); break;
                case 16: vdcs.push_back(r.vdc()); break;
                case 18: r.unsignedBits(8); break;
                case 19: r.unsignedBits(32); break;
                case 22: r.unsignedBits(16); break;
                // Any member type without a known size throws, because the members after it could
                // not be found.
                default: throw Malformed("unsupported data record member type " + std::to_string(dataType));
                }
            }
        }
        // "name" takes the first string member, or empty; "region" takes the VDC values as x,y
        // pairs, dropping an odd last one. Other attribute types are decoded and discarded.
        if (type == "name") {
            g.name = firstString.value_or(std::string());
        } else if (type == "region") {
            g.region.clear();
            for (std::size_t i = 0; i + 1 < vdcs.size(); i += 2)
                g.region.push_back(Point{vdcs[i], vdcs[i + 1]});
        }
    }

    ReadLimits limits_;
    Drawing out_;
    State metafileDefaults_;
    State s_;
    // Indexes into the current picture's groups, outermost first and innermost last.
    std::vector<int> open_;
    // How often each (class, id) was skipped; run() turns them into notes at the end.
    std::map<std::pair<int, int>, std::size_t> skipped_;
    std::map<std::int64_t, std::size_t> undrawnTiles_;
    // The tile array being filled, reset when its picture ends or another array begins.
    std::optional<TileArrayInProgress> tiles_;
    std::uint64_t decodedTileCells_ = 0;
    bool decodeBudgetNoted_ = false;
    // Running totals for the whole drawing, checked against limits_, never reset per picture.
    std::size_t groupCount_ = 0, primitiveCount_ = 0, pointCount_ = 0, cellCount_ = 0;
    // ended_ after END METAFILE; stopped_ when a limit is reached; inReplacement_ while a defaults
    // replacement is read.
    bool ended_ = false, stopped_ = false, inReplacement_ = false;
};

} // namespace

// --- Reading a drawing ---

Drawing readCgm(std::span<const std::uint8_t> data, const ReadLimits& limits)
{
    // A new Reader for each call, so no state carries from one drawing to another.
    return Reader(limits).run(data);
}

Drawing readCgmFile(const std::string& path, const ReadLimits& limits)
{
    // 256 MiB.
    constexpr std::size_t kMaxBytes = std::size_t(256) << 20;
    Drawing refused;
    refused.refused = true;
    // Only a regular file within the cap: a FIFO or device is refused at once (never waited on),
    // a larger file before a byte of it is read.
    std::string read;
    try {
        read = readWholeFile(path, kMaxBytes);
    } catch (const Error& e) {
        // An Error whose code is EFBIG gets the size note; any other names the path and the
        // error's message.
        refused.notes.push_back(e.code() == EFBIG ? "file larger than 256 MiB: " + path : path + ": " + e.message());
        return refused;
    }
    // The bytes are copied into a vector that outlives the read, because the span handed to
    // readCgm points into it.
    const std::vector<std::uint8_t> bytes(read.begin(), read.end());
    return readCgm(bytes, limits);
}

} // namespace vantor::viewer::cgm
