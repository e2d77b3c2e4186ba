// gwdemo on whole trees: the rectangles below were worked out by hand from the geometry rules
// (strip cells, edge and sibling attachments with margins, derivation, percentages of the inner
// extent, frame enlargement).
#include "testing/run_program.h"
#include "testing/test_prefix.h"

#include <QColor>
#include <QImage>

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace vantor::testing;

ProgramRun runTree(const std::string& json)
{
    const auto file = prefix() / "tree.json";
    writeFile(file, json);
    return runProgram(program("gwdemo"), {file.string()});
}

struct TreeCase {
    const char* name;
    const char* json;
    const char* expected;
};

const TreeCase kTrees[] = {
    {"strip",
     R"({"widgets": [
       {"name": "root", "class": "root", "type": 0,
        "attrs": [["0x33",0],["0x34",0],["0x37",200],["0x38",100]], "get": [77]},
       {"name": "b0", "class": "button", "parent": "root", "attrs": [[401,0],[17,1]]},
       {"name": "b1", "class": "button", "parent": "root", "attrs": [[401,1],[17,1]]},
       {"name": "b2", "class": "button", "parent": "root", "attrs": [[401,2],[17,1]]},
       {"name": "c", "class": "widget", "parent": "root",
        "attrs": [["0x33",0],["0x34",0],["0x37",50],["0x42",16]]}]})",
     "root\t0 0 200 100\nroot\t77\t6\n"
     "b0\t170 70 194 94\nb1\t138 70 162 94\nb2\t106 70 130 94\nc\t0 0 50 70\n"},
    {"attached siblings",
     R"({"widgets": [
       {"name": "root", "class": "root",
        "attrs": [["0x33",0],["0x34",0],["0x37",300],["0x38",200],[0,4],[1,6]]},
       {"name": "a", "class": "widget", "parent": "root",
        "attrs": [["0x33",10],["0x34",10],["0x37",100],["0x38",50]]},
       {"name": "b", "class": "widget", "parent": "root",
        "attrs": [["0x3F",{"widget":"a"}],["0x34",10],["0x41",16],["0x38",50]]},
       {"name": "c", "class": "widget", "parent": "root",
        "attrs": [["0x32",2],["0x33",10],["0x40",{"widget":"a"}],["0x37",100],["0x38",40]], "get": [47]},
       {"name": "d", "class": "widget", "parent": "root",
        "attrs": [["0x33",10],["0x37",20],["0x38",20],["0x48",16]]}]})",
     "root\t0 0 300 200\na\t10 10 110 60\nb\t114 10 296 60\nc\t6 62 114 110\nc\t47\t4\n"
     "d\t10 174 30 194\n"},
    {"percentage children",
     R"({"widgets": [
       {"name": "root", "class": "root", "attrs": [["0x33",0],["0x34",0],["0x37",200],["0x38",100],[0,10]]},
       {"name": "p", "class": "widget", "parent": "root",
        "attrs": [[19,1],["0x33",10],["0x34",0],["0x37",50],["0x38",100]], "get": [55]},
       {"name": "q", "class": "widget", "parent": "root",
        "attrs": [[19,1],["0x35",100],["0x37",33],["0x34",50],["0x38",50]], "get": [51, 55]}]})",
     "root\t0 0 200 100\np\t28 0 118 100\np\t55\t50\nq\t131 50 190 100\nq\t51\t67\nq\t55\t33\n"},
    {"unresolved, refused and texts",
     R"({"widgets": [
       {"name": "root", "class": "root", "attrs": [["0x33",0],["0x34",0],["0x37",200],["0x38",100]]},
       {"name": "u", "class": "widget", "parent": "root", "attrs": [["0x33",5],[31,"hello"]],
        "get": [57, 78, 75, "0x4C", 300, 53]}]})",
     "root\t0 0 200 100\nu\tunresolved\nu\t57\trefused\nu\t78\trefused\nu\t75\t53\nu\t76\t54\n"
     "u\t300\trefused\n"
     "u\t53\t4043239168\n"},
};

TEST(Gwdemo, PrintsTheWindowRectanglesOfTheTree)
{
    for (const TreeCase& c : kTrees) {
        SCOPED_TRACE(c.name);
        const ProgramRun run = runTree(c.json);
        EXPECT_EQ(run.exit, 0) << run.err;
        EXPECT_EQ(run.out, c.expected);
    }
}

// The classic colours: window (255, 255, 255), window text (0, 0, 0), highlight (0, 0, 128).
TEST(Gwdemo, RendersTheTreeOffscreen)
{
    const auto out = prefix() / "out.png";
    const auto file = prefix() / "tree.json";
    writeFile(file, R"({"widgets": [
       {"name": "root", "class": "root", "attrs": [["0x33",0],["0x34",0],["0x37",200],["0x38",100]]},
       {"name": "f", "class": "widget", "parent": "root",
        "attrs": [["0x32",2],["0x33",20],["0x34",20],["0x37",60],["0x38",40],[40,50]]}]})");
    const ProgramRun run = runProgram(program("gwdemo"), {file.string(), "-o", out.string()});
    ASSERT_EQ(run.exit, 0) << run.err;
    EXPECT_EQ(run.out, "root\t0 0 200 100\nf\t16 16 84 64\n");
    const QImage image(QString::fromStdString(out.string()));
    ASSERT_EQ(image.size(), QSize(200, 100));
    struct Sample {
        int x, y;
        QColor colour;
    };
    const QColor black(0, 0, 0), white(255, 255, 255), highlight(0, 0, 128);
    // The 4-pixel frame outline from (2, 2) to (width - 1, height - 1) of the window 16..83 x 16..63;
    // the client 20..79 x 20..59 half on colour (60 x 50 / 100 = 30 pixels), half background.
    const Sample samples[] = {{18, 40, black}, {82, 40, black}, {50, 18, black}, {50, 62, black},
                              {25, 40, highlight}, {49, 40, highlight}, {50, 40, white}, {75, 40, white},
                              {10, 10, white}};
    for (const Sample& s : samples)
        EXPECT_EQ(QColor(image.pixel(s.x, s.y)), s.colour) << s.x << "," << s.y;
}

TEST(Gwdemo, RefusesUnusableDescriptionsWithOneLine)
{
    const char* bad[] = {
        "not json",
        R"({"widgets": []})",
        R"({"widgets": [{"name": "w", "class": "widget"}]})",
        R"({"widgets": [{"name": "r", "class": "root"}, {"name": "x", "class": "widget", "parent": "nobody"}]})",
        R"({"widgets": [{"name": "r", "class": "root"}, {"name": "x", "class": "gadget", "parent": "r"}]})",
        R"({"widgets": [{"name": "r", "class": "root", "attrs": [[1]]}]})",
        R"({"widgets": [{"name": "r", "class": "root", "attrs": [[1, {"widget": "later"}]]}]})",
    };
    for (const char* json : bad) {
        SCOPED_TRACE(json);
        const ProgramRun run = runTree(json);
        EXPECT_EQ(run.exit, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err.find("gwdemo: "), std::string::npos);
    }
}

} // namespace
