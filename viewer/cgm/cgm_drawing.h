#pragma once
// The in-memory form of a binary CGM drawing as the CGM control uses it: pictures (sheets), their
// primitives with the attributes in force, and the application structures (groups) with their
// "name" value and surrounding box. Plain data; reading is in cgm_reader.h.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vantor::viewer::cgm {

struct Point {
    double x = 0;
    double y = 0;
};

struct Box {
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0; // x1 <= x2, y1 <= y2 once anything was added
    bool empty = true;
    void add(Point p);
    void add(const Box& other);
    bool contains(Point p) const { return !empty && p.x >= x1 && p.x <= x2 && p.y >= y1 && p.y <= y2; }
};

struct Rgb {
    std::uint8_t r = 0, g = 0, b = 0;
    bool operator==(const Rgb&) const = default;
};

enum class PrimitiveKind {
    Polyline,         // points joined in order
    DisjointPolyline, // point pairs
    Polygon,          // closed, filled by the interior style
    PolygonSet,       // closed sub-polygons; `breaks` marks where each one ends
    Rectangle,        // two corners
    Circle,           // centre, radius
    Arc,              // sampled into points (three-point and centre arcs, elliptical arcs)
    Ellipse,          // sampled into a closed polygon
    Text,             // one point, text
    Bezier,           // cubic segments: start then triples (or independent quadruples)
    Polymarker,       // a marker at each point
    CellArray,        // cells: corners P, Q (diagonal) and R (end of the first row); also a tile array's image
};

enum class InteriorStyle { Hollow = 0, Solid = 1, Pattern = 2, Hatch = 3, Empty = 4 };

struct Style {
    Rgb line{0, 0, 0};
    Rgb edge{0, 0, 0};
    Rgb fill{0, 0, 0};
    Rgb text{0, 0, 0};
    double lineWidth = 1; // in the unit the line-width mode gives (scaled: 1 = thinnest)
    double edgeWidth = 1;
    bool lineWidthAbsolute = false;
    bool edgeWidthAbsolute = false;
    bool edgeVisible = false;
    InteriorStyle interior = InteriorStyle::Hollow;
    double characterHeight = 0;
    // CHARACTER ORIENTATION: the up and base vectors (drawing units; only their directions count),
    // and TEXT ALIGNMENT: horizontal 0 normal, 1 left, 2 centre, 3 right; vertical 0 normal, 1 top,
    // 2 cap, 3 half, 4 base, 5 bottom (continuous alignments count as normal).
    Point textUp{0, 1};
    Point textBase{1, 0};
    int textHorizontal = 0;
    int textVertical = 0;
    // Line and edge types: 1 solid, 2 dash, 3 dot, 4 dash-dot, 5 dash-dot-dot (others solid).
    int lineType = 1;
    int edgeType = 1;
    // Marker type: 1 dot, 2 plus, 3 asterisk, 4 circle, 5 cross; the size is a scale factor of the
    // nominal size unless absolute (drawing units).
    int markerType = 3;
    double markerSize = 1;
    bool markerSizeAbsolute = false;
    Rgb marker{0, 0, 0};
};

struct Primitive {
    PrimitiveKind kind = PrimitiveKind::Polyline;
    std::vector<Point> points;
    std::vector<std::size_t> breaks; // polygon set: index one past each sub-polygon's end
    double radius = 0;
    bool closedArc = false; // arc closed as a chord or pie (drawn filled)
    bool continuousBezier = true;
    std::string text;
    std::vector<Rgb> cells; // cell array: rows of `columns` cells, the first row from P to R
    int columns = 0;
    int rows = 0;
    Style style;
    int group = -1; // innermost group holding it, or -1
    Box bounds() const;
};

// The box of a text drawn at `at` (the left end of its base line) with this character height: the
// string's advance at the drawing face, from its descent to its ascent.
Box textExtent(Point at, const std::string& text, double height);

// Where a text primitive is drawn: the left end of its base line after its alignment, the unit
// vectors along its base and up directions, its advance along the base and its character height.
struct TextPlacement {
    Point origin;
    Point base{1, 0};
    Point up{0, 1};
    double width = 0;
    double height = 0;
    // The corners of the drawn box, from the descent to the ascent along `up`.
    std::array<Point, 4> corners() const;
};
TextPlacement placeText(const Primitive& text);

struct Group {
    std::string id;   // the structure identifier, verbatim
    std::string type; // "grobject", "layer", "para", ...
    int depth = 0;    // nesting depth, 0 at the picture level
    int parent = -1;
    std::optional<std::string> name; // first string of the "name" attribute's data record
    std::vector<Point> region;       // points of the "region" attribute, if any
    Box primitivesBox;               // primitives inside the body, nested groups included
    Box box() const;                 // the region's box when there is one, else the primitives'
};

// The mirroring a VDC EXTENT asks for: its first corner is the picture's lower left, so an extent
// given right to left (top to bottom) mirrors the drawing across its vertical (horizontal) middle.
struct SheetMirror {
    bool x = false, y = false;
    double sumX = 0, sumY = 0; // x1 + x2 and y1 + y2 of the extent
    Point apply(Point p) const { return Point{x ? sumX - p.x : p.x, y ? sumY - p.y : p.y}; }
};

struct Picture {
    std::string name; // BEGIN PICTURE identifier, verbatim
    Box extent;       // VDC EXTENT in force (x1 y1 x2 y2 as given, y upward)
    Point extentFirst, extentSecond;
    Rgb background{255, 255, 255};
    std::vector<Group> groups;
    std::vector<Primitive> primitives;
    Box bounds() const; // the box of all its primitives (cell arrays and tiles included)
    SheetMirror mirror() const
    {
        return SheetMirror{extentFirst.x > extentSecond.x, extentFirst.y > extentSecond.y,
                           extentFirst.x + extentSecond.x, extentFirst.y + extentSecond.y};
    }
};

struct Drawing {
    std::vector<Picture> pictures;
    // One line per element type that was skipped ("skipped class 4 element 3 (12 times)"), and any
    // refusal or bound that cut reading short.
    std::vector<std::string> notes;
    bool refused = false; // not binary CGM, or broken before the first picture: empty drawing
};

} // namespace vantor::viewer::cgm
