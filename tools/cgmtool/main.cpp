// cgmtool write DRAWING.txt -o FILE.CGM   build a drawing from a small text description (see usage)
// cgmtool list FILE.CGM            one line per application structure, then the extent, the box of all
//                                  the primitives ("box x1 y1 x2 y2") and the notes
// cgmtool run FILE.CGM [--size WxH] "command" ...   print each command's answer
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/atomic_file.h"
#include "base/error.h"
#include "base/program_usage.h"
#include "viewer/cgm/cgm_reader.h"
#include "viewer/cgm/cgm_session.h"
#include "viewer/cgm/cgm_writer.h"

namespace cgm = vantor::viewer::cgm;

namespace {

// The help text; its DRAWING.txt grammar is the one write reads.
const vantor::ProgramUsage kUsage{"cgmtool", R"(usage: cgmtool write DRAWING.txt -o FILE.CGM
       cgmtool list FILE.CGM
       cgmtool run FILE.CGM [--size WxH] COMMAND...

write   builds a CGM drawing from a small text description
list    prints one line per application structure, then the extent and notes
run     prints the CGM control's answer to each COMMAND (a command of the control's language, or
        "press X Y" for the event text of a left press), in a window of WxH pixels (default 640x480)
  -h, --help   print this help

DRAWING.txt lines: picture X1 Y1 X2 Y2 NAME | endpicture | group ID [TYPE] | name [TEXT] |
                   region X Y X Y ... | end | colour line|fill|text R G B | fill solid|hollow |
                   edge on|off | rect X1 Y1 X2 Y2 | line X Y ... | polygon X Y ... |
                   circle X Y R | text X Y TEXT   (NAME and TEXT: rest of the line; '#' comments)
)"};

// Returns int so callers can write return usage(), though it always throws.
int usage()
{
    throw vantor::UsageError("unexpected command line");
}

std::string restOfLine(std::istringstream& in)
{
    std::string rest;
    std::getline(in, rest);
    // Drops only the one space that separated the text from the last word: "text 10 20  Hi" keeps
    // " Hi".
    if (!rest.empty() && rest.front() == ' ')
        rest.erase(0, 1);
    return rest;
}

std::vector<cgm::Point> pointsOf(std::istringstream& in)
{
    std::vector<cgm::Point> out;
    double x = 0, y = 0;
    // Reads x y pairs until the first failure; an odd last number is dropped, so "1 2 3" gives one
    // point.
    while (in >> x >> y)
        out.push_back(cgm::Point{x, y});
    return out;
}

int write(const std::string& descriptionPath, const std::string& outPath)
{
    std::istringstream description;
    try {
        // The whole description is read at once with a size argument of 64 MiB; a read error ends
        // with status 1 before anything is written.
        description.str(vantor::readWholeFile(descriptionPath, std::size_t(64) << 20));
    } catch (const vantor::Error& e) {
        std::cerr << "cgmtool: " << e.what() << "\n";
        return 1;
    }
    cgm::CgmWriter w;
    std::string line;
    int lineNo = 0;
    while (std::getline(description, line)) {
        ++lineNo;
        std::istringstream in(line);
        std::string word;
        // Blank lines are skipped, and so is a line whose first word begins with '#'; a '#' later
        // in a line is not a comment.
        if (!(in >> word) || word[0] == '#')
            continue;
        bool ok = true;
        if (word == "picture") {
            int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
            std::string name;
            // Only the four coordinates decide success; an empty name is accepted.
            ok = static_cast<bool>(in >> x1 >> y1 >> x2 >> y2);
            name = restOfLine(in);
            if (ok)
                w.beginPicture(name, x1, y1, x2, y2);
        } else if (word == "endpicture") {
            w.endPicture();
        } else if (word == "group") {
            std::string id, type = "grobject";
            // The type is optional: when it is absent the read fails, the default "grobject" stays
            // and the line still counts.
            ok = static_cast<bool>(in >> id);
            in >> type;
            if (ok)
                w.beginGroup(id, type);
        } else if (word == "name") {
            // name, region and end are never rejected; a region with no numbers passes an empty
            // point list.
            w.groupName(restOfLine(in));
        } else if (word == "region") {
            w.groupRegion(pointsOf(in));
        } else if (word == "end") {
            w.endGroup();
        } else if (word == "colour") {
            std::string which;
            int r = 0, g = 0, b = 0;
            ok = static_cast<bool>(in >> which >> r >> g >> b);
            const cgm::Rgb c{static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(b)};
            // An unknown target fails the line even when all three numbers were read.
            if (which == "line")
                w.lineColour(c);
            else if (which == "fill")
                w.fillColour(c);
            else if (which == "text")
                w.textColour(c);
            else
                ok = false;
        } else if (word == "fill") {
            std::string style;
            in >> style;
            ok = style == "solid" || style == "hollow";
            if (ok)
                w.interiorStyle(style == "solid" ? cgm::InteriorStyle::Solid : cgm::InteriorStyle::Hollow);
        } else if (word == "edge") {
            std::string on;
            in >> on;
            // Anything but "on", a missing word included, turns edges off.
            w.edgeVisible(on == "on");
        } else if (word == "rect") {
            const auto p = pointsOf(in);
            // rect needs exactly two points, while line and polygon need at least two.
            ok = p.size() == 2;
            if (ok)
                w.rectangle(p[0], p[1]);
        } else if (word == "line" || word == "polygon") {
            const auto p = pointsOf(in);
            ok = p.size() >= 2;
            if (ok && word == "line")
                w.polyline(p);
            else if (ok)
                w.polygon(p);
        } else if (word == "circle") {
            double x = 0, y = 0;
            int r = 0;
            // The radius is read as an integer, so "circle 1 2 3.5" draws radius 3 and the line
            // still counts.
            ok = static_cast<bool>(in >> x >> y >> r);
            if (ok)
                w.circle(cgm::Point{x, y}, r);
        } else if (word == "text") {
            double x = 0, y = 0;
            ok = static_cast<bool>(in >> x >> y);
            if (ok)
                w.text(cgm::Point{x, y}, restOfLine(in));
        } else {
            ok = false;
        }
        // The first unreadable line ends the run with path:line, and no output file is written.
        if (!ok) {
            std::cerr << "cgmtool: " << descriptionPath << ":" << lineNo << ": cannot read \"" << line << "\"\n";
            return 1;
        }
    }
    // finish is called only after every line was accepted; the bytes are then written in one
    // atomic step.
    const auto bytes = w.finish();
    try {
        vantor::writeFileAtomically(outPath,
                                    std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    } catch (const vantor::Error& e) {
        std::cerr << "cgmtool: " << e.what() << "\n";
        return 1;
    }
    return 0;
}

std::string boxText(const cgm::Box& b)
{
    // An empty box prints as nothing, so its line ends with a bare tab.
    if (b.empty)
        return {};
    return cgm::formatFixed(b.x1) + " " + cgm::formatFixed(b.y1) + " " + cgm::formatFixed(b.x2) + " " +
           cgm::formatFixed(b.y2);
}

int list(const std::string& path)
{
    // Each group becomes id, type, depth, name and box, separated by tabs; extent and box come
    // only from the first picture.
    const cgm::Drawing d = cgm::readCgmFile(path);
    for (const cgm::Picture& p : d.pictures)
        for (const cgm::Group& g : p.groups)
            std::cout << g.id << "\t" << g.type << "\t" << g.depth << "\t" << g.name.value_or("") << "\t"
                      << boxText(g.box()) << "\n";
    if (!d.pictures.empty()) {
        const cgm::Picture& p = d.pictures.front();
        std::cout << "extent " << cgm::formatFixed(p.extentFirst.x) << " " << cgm::formatFixed(p.extentFirst.y) << " "
                  << cgm::formatFixed(p.extentSecond.x) << " " << cgm::formatFixed(p.extentSecond.y) << "\n";
        if (const cgm::Box box = p.bounds(); !box.empty)
            std::cout << "box " << boxText(box) << "\n";
    }
    for (const std::string& n : d.notes)
        std::cout << "note " << n << "\n";
    // A refused file (a FIFO, device, folder or one past the reader's cap) says why on stderr too.
    if (d.refused)
        for (const std::string& n : d.notes)
            std::cerr << "cgmtool: " << n << "\n";
    // A refused file has its notes on both stdout and stderr and gives status 1.
    return d.refused ? 1 : 0;
}

int run(int argc, char** argv)
{
    const std::string path = argv[2];
    int width = 640, height = 480;
    int first = 3;
    // --size is recognised only right after the file and only with a value after it, as in "--size
    // 800x600"; zero or negative sizes are usage errors.
    if (argc > 4 && std::string(argv[3]) == "--size") {
        if (std::sscanf(argv[4], "%dx%d", &width, &height) != 2 || width <= 0 || height <= 0)
            return usage();
        first = 5;
    }
    // A file that cannot be read ends the run with the reason, before any command answers.
    cgm::Drawing drawing = cgm::readCgmFile(path);
    // The reason goes to stderr and no command is answered.
    if (drawing.refused) {
        for (const std::string& note : drawing.notes)
            std::cerr << "cgmtool: " << note << "\n";
        return 1;
    }
    cgm::CgmSession session;
    session.setPixelSize(width, height);
    session.openDrawing(std::move(drawing));
    for (int i = first; i < argc; ++i) {
        const std::string command = argv[i];
        // rfind with position 0 is a prefix test, so only a command starting with "press " is
        // taken as a press.
        if (command.rfind("press ", 0) == 0) { // "press X Y": the event text of a left press
            double x = 0, y = 0;
            if (std::sscanf(command.c_str() + 6, "%lf %lf", &x, &y) != 2)
                return usage();
            const auto group = session.groupTextAt(x, y);
            std::cout << (group ? "button1pressgroup " + *group : std::string("no group\n"));
            continue;
        }
        // Any other argument goes to the session as a command, one answer per line.
        std::cout << session.command(command) << "\n";
    }
    return 0;
}

int programMain(int argc, char** argv)
{
    // Every verb needs at least the verb and a file.
    if (argc < 3)
        return usage();
    const std::string verb = argv[1];
    vantor::rejectUnknownOption(argv[2]); // the drawing's or the text's file
    // write takes exactly the form "write DRAWING.txt -o FILE.CGM"; any other arrangement falls
    // through to the usage error.
    if (verb == "write" && argc == 5 && std::string(argv[3]) == "-o")
        return write(argv[2], argv[4]);
    if (verb == "list" && argc == 3)
        return list(argv[2]);
    if (verb == "run")
        return run(argc, argv);
    // An unknown verb that looks like an option gets the same check before the general usage
    // error.
    vantor::rejectUnknownOption(verb);
    return usage();
}

} // namespace

int main(int argc, char** argv)
{
    // guardedMain is given the help text and programMain.
    return vantor::guardedMain(kUsage, argc, argv, programMain);
}
