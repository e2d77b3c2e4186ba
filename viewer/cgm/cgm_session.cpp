/*
 * Parses the viewer's text commands against one open CGM drawing and keeps the display state they
 * change: a centre (cx_, cy_) and a width dw_ in drawing units over a pw_ x ph_ pixel window, plus
 * a map from group index to override colour. command splits off the verb and hands the arguments
 * to queryGroup, changeGroup or setDisplay, which share the trim, token, number and sheetArgument
 * helpers. A refused or unknown command answers an empty string. openDrawing clears the old state
 * before zoomFit, so a new drawing starts fitted to its first picture. cx_ and cy_ hold the centre
 * as shown, after the sheet's mirroring, while commands take and answer unmirrored points.
 */
#include "viewer/cgm/cgm_session.h"

#include <charconv>
#include <cmath>

#include "viewer/cgm/cgm_reader.h"

namespace vantor::viewer::cgm {

// std::to_chars in fixed form with precision 6 ignores the locale, so 2.5 gives "2.500000".
// Non-finite values are spelled out by hand. The 400-byte buffer holds the largest finite double,
// which has 309 integer digits, plus sign and decimals.
std::string formatFixed(double value)
{
    if (!std::isfinite(value))
        return std::isnan(value) ? "nan" : (value > 0 ? "inf" : "-inf");
    char buffer[400];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6);
    return std::string(buffer, result.ptr);
}

namespace {

std::string_view trim(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    // Trailing CR and LF are stripped as well, so a command line that ends in a line break still
    // matches its verb.
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
        s.remove_suffix(1);
    return s;
}

bool consume(std::string_view& s, std::string_view prefix)
{
    if (s.substr(0, prefix.size()) != prefix)
        return false;
    s.remove_prefix(prefix.size());
    return true;
}

// Skips leading blanks, returns the next run of non-blank characters and advances s past it. It
// returns empty once nothing is left, which ends setDisplay's loop.
std::string_view token(std::string_view& s)
{
    s = trim(s);
    std::size_t end = 0;
    while (end < s.size() && s[end] != ' ' && s[end] != '\t')
        ++end;
    std::string_view t = s.substr(0, end);
    s.remove_prefix(end);
    return t;
}

std::optional<double> number(std::string_view text)
{
    double value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole token must parse, so "1.5x" is refused. from_chars accepts "inf" and "nan", but
    // the isfinite test then refuses them.
    if (result.ec != std::errc() || result.ptr != text.data() + text.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// `-s "SHEET"` at the start of the arguments; a missing closing quote refuses the command.
std::optional<std::string_view> sheetArgument(std::string_view& args)
{
    args = trim(args);
    if (!consume(args, "-s"))
        return std::nullopt;
    args = trim(args);
    if (!consume(args, "\""))
        return std::nullopt;
    // The name cannot escape a quote. For `-s "A 1" -g 7` the sheet is "A 1" and ` -g 7` is left
    // in args, which is why openDrawing refuses names that hold a quote.
    const std::size_t close = args.find('"');
    if (close == std::string_view::npos)
        return std::nullopt;
    std::string_view sheet = args.substr(0, close);
    args.remove_prefix(close + 1);
    return sheet;
}

struct NamedColour {
    std::string_view name;
    Rgb rgb;
};
constexpr NamedColour kColours[] = {
    {"white", {255, 255, 255}}, {"black", {0, 0, 0}},      {"blue", {0, 0, 255}},   {"red", {255, 0, 0}},
    {"green", {0, 255, 0}},     {"yellow", {255, 255, 0}}, {"cyan", {0, 255, 255}}, {"magenta", {255, 0, 255}},
};

// The colour a selected group is drawn in, as hotspots of module pictures are.
constexpr Rgb kSelectionRed{255, 0, 0};

// True for a name value whose last character is "x" or "X" (a call-out of the second kind).
bool endsWithX(const std::optional<std::string>& name)
{
    return name && !name->empty() && (name->back() == 'x' || name->back() == 'X');
}

} // namespace

void CgmSession::setPixelSize(int width, int height)
{
    // Negative sizes clamp to 0, which toPixel, toDrawing and groupTextAt treat as having no
    // window.
    pw_ = std::max(0, width);
    ph_ = std::max(0, height);
}

const Picture* CgmSession::sheet() const
{
    return drawing_.pictures.empty() ? nullptr : &drawing_.pictures.front();
}

double CgmSession::fittedWidth() const
{
    const Picture* s = sheet();
    if (!s || s->extent.empty)
        return 0;
    const double ew = s->extent.x2 - s->extent.x1, eh = s->extent.y2 - s->extent.y1;
    if (pw_ <= 0 || ph_ <= 0)
        return ew;
    // Picks the wider of the extent's width and its height scaled to the window's aspect, so the
    // whole extent fits. An extent of 100x50 on a 400x100 window gives max(100, 50*400/100) = 200,
    // and the visible height is then 200*100/400 = 50.
    return std::max(ew, eh * pw_ / ph_);
}

void CgmSession::zoomFit()
{
    const Picture* s = sheet();
    if (!s || s->extent.empty)
        return;
    cx_ = (s->extent.x1 + s->extent.x2) / 2;
    cy_ = (s->extent.y1 + s->extent.y2) / 2;
    dw_ = fittedWidth();
}

void CgmSession::close()
{
    // pw_ and ph_ are kept because the window size belongs to the control. notes_ is left alone
    // here; openDrawing replaces it.
    drawing_ = Drawing{};
    overrides_.clear();
    cx_ = cy_ = dw_ = 0;
}

void CgmSession::open(const std::string& path)
{
    openDrawing(readCgmFile(path));
}

void CgmSession::openDrawing(Drawing drawing)
{
    // Clearing first drops the old overrides_, whose group indices would otherwise colour groups
    // of the new drawing.
    close();
    notes_ = drawing.notes;
    // A sheet name is quoted in the commands: one holding a quote or a line end cannot be named.
    std::erase_if(drawing.pictures, [this](const Picture& p) {
        const bool bad = p.name.find_first_of("\"\r\n") != std::string::npos;
        if (bad)
            notes_.push_back("sheet refused: its name holds a double quote or a line end");
        return bad;
    });
    drawing_ = std::move(drawing);
    // With no sheet or an empty extent this does nothing, so cx_, cy_ and dw_ stay at the zeros
    // set by close.
    zoomFit();
}

Point CgmSession::toPixel(Point p) const
{
    // A zero width means nothing is fitted; the origin is returned instead of dividing by zero.
    if (dw_ == 0 || pw_ == 0)
        return Point{0, 0};
    const double scale = pw_ / dw_;
    if (const Picture* s = sheet())
        p = s->mirror().apply(p);
    // Both axes use pw_/dw_, so ph_ only centres the picture. Pixel y grows downward, hence cy_ -
    // p.y. With pw_ 200 and dw_ 100 the scale is 2, and (cx_+10, cy_+5) lands at (100+20,
    // ph_/2-10).
    return Point{(p.x - cx_) * scale + pw_ / 2.0, (cy_ - p.y) * scale + ph_ / 2.0};
}

Point CgmSession::toDrawing(double px, double py) const
{
    const Point shown =
        pw_ == 0 ? Point{cx_, cy_} : Point{cx_ + (px - pw_ / 2.0) * dw_ / pw_, cy_ - (py - ph_ / 2.0) * dw_ / pw_};
    // Mirroring is its own inverse.
    const Picture* s = sheet();
    return s ? s->mirror().apply(shown) : shown;
}

std::optional<std::string> CgmSession::groupTextAt(double px, double py) const
{
    const Picture* s = sheet();
    if (!s || pw_ == 0)
        return std::nullopt;
    const Point at = toDrawing(px, py);
    int best = -1;
    for (std::size_t i = 0; i < s->groups.size(); ++i) {
        const Group& g = s->groups[i];
        if (!g.box().contains(at))
            continue;
        if (best < 0) {
            best = static_cast<int>(i);
            continue;
        }
        // The innermost group wins; of two at one depth (a call-out beside a layer that covers it),
        // the smaller box.
        const Group& b = s->groups[static_cast<std::size_t>(best)];
        const Box gb = g.box(), bb = b.box();
        const double area = (gb.x2 - gb.x1) * (gb.y2 - gb.y1), bestArea = (bb.x2 - bb.x1) * (bb.y2 - bb.y1);
        // Ties in both depth and area go to the later group, because of the <=.
        if (g.depth > b.depth || (g.depth == b.depth && area <= bestArea))
            best = static_cast<int>(i);
    }
    if (best < 0)
        return std::nullopt;
    // The answer is built from the shown sheet's name and the group's id, each followed by a line
    // feed.
    return s->name + "\n" + s->groups[static_cast<std::size_t>(best)].id + "\n";
}

std::optional<Rgb> CgmSession::overrideFor(int group) const
{
    const Picture* s = sheet();
    // Walks from the group up through its parents, so the nearest recoloured ancestor wins. A
    // parent below zero ends the walk, and the cap of 1000 steps bounds a cycle in the parent
    // links.
    for (int depth = 0; s && group >= 0 && depth < 1000; ++depth) {
        if (auto it = overrides_.find(group); it != overrides_.end())
            return it->second;
        group = s->groups[static_cast<std::size_t>(group)].parent;
    }
    return std::nullopt;
}

namespace {

// Black on a light colour, white on a dark one (by the colour's luma).
Rgb contrastingColour(Rgb colour)
{
    // Uses integer luma weights. Red (255,0,0) gives 76, so the answer is white. Yellow gives 225,
    // so the answer is black.
    const int luma = (299 * colour.r + 587 * colour.g + 114 * colour.b) / 1000;
    return luma < 128 ? Rgb{255, 255, 255} : Rgb{0, 0, 0};
}

bool isFilledArea(const Primitive& prim)
{
    switch (prim.kind) {
    case PrimitiveKind::Polygon:
    case PrimitiveKind::PolygonSet:
    case PrimitiveKind::Ellipse:
    case PrimitiveKind::Rectangle:
    case PrimitiveKind::Circle: break;
    case PrimitiveKind::Arc:
        // An arc hides text only when closed, and only a solid, pattern or hatch interior counts
        // as filled, so outlines never switch the text colour.
        if (prim.closedArc)
            break;
        return false;
    default: return false;
    }
    const InteriorStyle interior = prim.style.interior;
    return interior == InteriorStyle::Solid || interior == InteriorStyle::Pattern || interior == InteriorStyle::Hatch;
}

} // namespace

std::optional<Rgb> CgmSession::overrideForText(const Primitive& text) const
{
    const std::optional<Rgb> colour = overrideFor(text.group);
    const Picture* s = sheet();
    if (!colour || !s || text.kind != PrimitiveKind::Text || text.group < 0)
        return colour;
    // Only the centre of the text's bounds is tested, and only against the bounds of filled
    // primitives in exactly the text's own group, not its parents.
    const Box box = text.bounds();
    const double x = (box.x1 + box.x2) / 2, y = (box.y1 + box.y2) / 2;
    for (const Primitive& under : s->primitives) {
        if (under.group != text.group || !isFilledArea(under))
            continue;
        if (under.bounds().contains(Point{x, y}))
            return contrastingColour(*colour);
    }
    return colour;
}

int CgmSession::findGroup(std::string_view sheetName, std::string_view id) const
{
    const Picture* s = sheet();
    // Groups are found only on the shown sheet, and the first group with the id wins.
    if (!s || s->name != sheetName)
        return -1;
    for (std::size_t i = 0; i < s->groups.size(); ++i)
        if (s->groups[i].id == id)
            return static_cast<int>(i);
    return -1;
}

std::string CgmSession::queryGroup(std::string_view args) const
{
    const auto sheetName = sheetArgument(args);
    if (!sheetName)
        return {};
    args = trim(args);
    if (!consume(args, "-g"))
        return {};
    const std::string_view id = token(args);
    // Everything after the id must match exactly, single spaces included. The name answer ends in
    // a line feed; the box answer is "x1 y1 x2 y2" without one.
    const std::string_view what = trim(args);
    const int index = findGroup(*sheetName, id);
    if (index < 0)
        return {};
    const Group& g = sheet()->groups[static_cast<std::size_t>(index)];
    if (what == "-e name -v")
        return g.name ? *g.name + "\n" : std::string();
    if (what == "-surro") {
        const Box b = g.box();
        if (b.empty)
            return {};
        return formatFixed(b.x1) + " " + formatFixed(b.y1) + " " + formatFixed(b.x2) + " " + formatFixed(b.y2);
    }
    return {};
}

std::string CgmSession::changeGroup(std::string_view args)
{
    const auto sheetName = sheetArgument(args);
    if (!sheetName)
        return {};
    args = trim(args);
    if (!consume(args, "-g"))
        return {};
    const std::string_view id = token(args);
    args = trim(args);
    if (!consume(args, "-co"))
        return {};
    const std::string_view colour = trim(args);
    const Picture* s = sheet();
    if (!s || s->name != *sheetName)
        return {};
    std::optional<Rgb> rgb;
    const bool white = colour == "white";
    // "native" and "white" skip the table lookup. A name not in kColours refuses the whole
    // command.
    if (colour != "native" && !white) {
        for (const NamedColour& c : kColours)
            if (c.name == colour)
                rgb = c.rgb;
        if (!rgb)
            return {};
    }
    // Unlike findGroup, this recolours every group that carries the id, not just the first. A
    // native colour removes the override.
    for (std::size_t i = 0; i < s->groups.size(); ++i) {
        const Group& g = s->groups[i];
        if (g.id != id)
            continue;
        // The sheet is white, so a group drawn white would vanish. The viewer sends "white" to select a
        // call-out, and to deselect one whose name ends in "x": the first shows the selection red, the
        // second keeps the drawing's own colours.
        std::optional<Rgb> shown = rgb;
        if (white && !endsWithX(g.name))
            shown = kSelectionRed;
        if (shown)
            overrides_[static_cast<int>(i)] = *shown;
        else
            overrides_.erase(static_cast<int>(i));
    }
    return {};
}

std::string CgmSession::setDisplay(std::string_view args)
{
    std::optional<double> x, y, z;
    // Flags may come in any order, each followed by its number, and a repeated flag overwrites the
    // earlier one. -x and -y are required and -z is optional.
    for (;;) {
        const std::string_view flag = token(args);
        if (flag.empty())
            break;
        const auto value = number(token(args));
        if (!value)
            return {};
        if (flag == "-x")
            x = value;
        else if (flag == "-y")
            y = value;
        else if (flag == "-z")
            z = value;
        else
            return {};
    }
    if (!x || !y)
        return {};
    if (z && *z <= 0)
        return {}; // a zero or negative width would divide by zero when drawing
    // The display's centre is kept as shown, after the sheet's mirroring.
    const Point shown = sheet() ? sheet()->mirror().apply(Point{*x, *y}) : Point{*x, *y};
    cx_ = shown.x;
    cy_ = shown.y;
    if (z)
        dw_ = *z;
    return {};
}

std::string CgmSession::command(std::string_view text)
{
    std::string_view rest = text;
    // This is tested before trimming, so the prefix must open the text with exactly one space
    // after "-f". Trailing spaces and line ends stay in the path.
    if (consume(rest, "openfile -f ")) {
        open(std::string(rest)); // the rest of the text is the path, verbatim
        return {};
    }
    rest = trim(rest);
    const std::string_view verb = token(rest);
    const std::string_view args = trim(rest);
    if (verb == "closesheet" && args == "-a") {
        close();
        return {};
    }
    if (verb == "querysheets" && args.empty()) {
        std::string out;
        for (const Picture& p : drawing_.pictures)
            out += p.name + "\n";
        return out;
    }
    if (verb == "querygroup")
        return queryGroup(args);
    if (verb == "changegroup")
        return changeGroup(args);
    if (verb == "zoom") {
        if (!sheet())
            return {};
        // -i halves the width, doubling the magnification. Any other argument is accepted and
        // changes nothing.
        if (args == "-f")
            zoomFit();
        else if (args == "-i")
            dw_ /= 2;
        else if (args == "-o")
            dw_ *= 2;
        return {};
    }
    if (verb == "setdisplay")
        return setDisplay(args);
    // The remaining verbs take no arguments, so any argument refuses them.
    if (!args.empty())
        return {};
    const SheetMirror mirror = sheet() ? sheet()->mirror() : SheetMirror{};
    if (verb == "querydisplaycenter") {
        const Point centre = mirror.apply(Point{cx_, cy_});
        return formatFixed(centre.x) + " " + formatFixed(centre.y);
    }
    if (verb == "querydisplaywidth")
        return formatFixed(dw_);
    if (verb == "querypixelwidth")
        return formatFixed(pw_);
    if (verb == "querypixelheight")
        return formatFixed(ph_);
    if (verb == "queryzoomfactor")
        return dw_ == 0 ? formatFixed(0) : formatFixed(fittedWidth() / dw_);
    if (verb == "queryzoombox") {
        // The visible height follows the window's aspect. Both corners are mirrored back to
        // command coordinates, and the box is built from them, so under mirroring the corners may
        // trade places.
        const double dh = pw_ == 0 ? 0 : dw_ * ph_ / pw_;
        Box box;
        box.add(mirror.apply(Point{cx_ - dw_ / 2, cy_ - dh / 2}));
        box.add(mirror.apply(Point{cx_ + dw_ / 2, cy_ + dh / 2}));
        return formatFixed(box.x1) + " " + formatFixed(box.y1) + " " + formatFixed(box.x2) + " " + formatFixed(box.y2);
    }
    return {};
}

} // namespace vantor::viewer::cgm
