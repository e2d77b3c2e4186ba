// gwdemo on whole trees: the rectangles below were worked out by hand from the geometry rules
// (strip cells, edge and sibling attachments with margins, derivation, percentages of the inner
// extent, frame enlargement).
#include "testing/run_program.h"
#include "testing/test_prefix.h"

#include <QColor>
#include <QImage>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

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
    const Sample samples[] = {{18, 40, black}, {82, 40, black},     {50, 18, black},
                              {50, 62, black}, {25, 40, highlight}, {49, 40, highlight},
                              {50, 40, white}, {75, 40, white},     {10, 10, white}};
    for (const Sample& s : samples)
        EXPECT_EQ(QColor(image.pixel(s.x, s.y)), s.colour) << s.x << "," << s.y;
}

ProgramRun renderTree(const std::string& json, const std::filesystem::path& out)
{
    const auto file = prefix() / "tree.json";
    writeFile(file, json);
    return runProgram(program("gwdemo"), {file.string(), "-o", out.string()});
}

// The nine frame styles, each in a 60 x 30 window (its client inset by the style's frame width), in
// a 3 x 3 grid of windows from (5, 2), (70, 2), (135, 2) down to (135, 68). Classic colours: 3-D light
// (192, 192, 192), highlight (255, 255, 255), shadow (128, 128, 128), dark shadow (0, 0, 0). Edges
// are drawn as rings, outer then inner: raised outer light/dark shadow, raised inner
// highlight/shadow, sunken outer shadow/highlight, sunken inner dark shadow/light (top-left colour
// first); 5 is raised (raised outer and inner), 6 sunken, 7 etched (sunken outer, raised inner),
// 8 bump (raised outer, sunken inner).
TEST(Gwdemo, RendersTheNineFrameStyles)
{
    const int widths[9] = {0, 1, 4, 1, 4, 2, 2, 2, 2};
    std::string json = R"({"widgets": [
       {"name": "root", "class": "root", "attrs": [["0x33",0],["0x34",0],["0x37",200],["0x38",100]]})";
    for (int style = 0; style < 9; ++style) {
        const int x0 = 5 + 65 * (style % 3), y0 = 2 + 33 * (style / 3), fw = widths[style];
        json += ",\n{\"name\": \"s" + std::to_string(style) +
                "\", \"class\": \"widget\", \"parent\": \"root\", \"attrs\": "
                "[[\"0x32\"," +
                std::to_string(style) + "],[\"0x33\"," + std::to_string(x0 + fw) + "],[\"0x34\"," +
                std::to_string(y0 + fw) + "],[\"0x37\"," + std::to_string(60 - 2 * fw) + "],[\"0x38\"," +
                std::to_string(30 - 2 * fw) + "]]}";
    }
    json += "]}";
    const auto out = prefix() / "frames.png";
    const ProgramRun run = renderTree(json, out);
    ASSERT_EQ(run.exit, 0) << run.err;
    const QImage image(QString::fromStdString(out.string()));
    ASSERT_EQ(image.size(), QSize(200, 100));
    const QColor black(0, 0, 0), white(255, 255, 255), light(192, 192, 192), shadow(128, 128, 128);
    struct Sample {
        int style;
        int x, y;
        QColor colour;
    };
    const Sample samples[] = {
        {0, 5, 17, white},
        // 1: a 1-pixel outline on the window's edge.
        {1, 70, 17, black},
        {1, 71, 17, white},
        {1, 129, 17, black},
        {1, 100, 2, black},
        {1, 100, 31, black},
        // 2: the 4-pixel pen around (137, 4) - (194, 31).
        {2, 137, 17, black},
        {2, 193, 17, black},
        {2, 165, 4, black},
        {2, 165, 30, black},
        {2, 165, 17, white},
        {4, 100, 50, white},
        // 5 raised, window (135, 35) - (194, 64).
        {5, 135, 50, light},
        {5, 136, 50, white},
        {5, 194, 50, black},
        {5, 193, 50, shadow},
        {5, 165, 35, light},
        {5, 165, 64, black},
        // 6 sunken, window (5, 68) - (64, 97).
        {6, 5, 83, shadow},
        {6, 6, 83, black},
        {6, 64, 83, white},
        {6, 63, 83, light},
        {6, 35, 68, shadow},
        {6, 35, 97, white},
        // 7 etched, window (70, 68) - (129, 97).
        {7, 70, 83, shadow},
        {7, 71, 83, white},
        {7, 129, 83, white},
        {7, 128, 83, shadow},
        {7, 100, 97, white},
        // 8 bump, window (135, 68) - (194, 97).
        {8, 135, 83, light},
        {8, 136, 83, black},
        {8, 194, 83, black},
        {8, 193, 83, light},
        {8, 165, 97, black},
    };
    for (const Sample& s : samples)
        EXPECT_EQ(QColor(image.pixel(s.x, s.y)), s.colour) << "style " << s.style << " at " << s.x << "," << s.y;
    // 3 dotted: the left side of window (5, 35) - (64, 64) has ink and gaps; 4 rounded, with a 2-pixel
    // pen around (72, 37) - (129, 64): ink next to the left edge at mid height.
    int dots = 0;
    for (int y = 35; y < 65; ++y)
        dots += QColor(image.pixel(5, y)) == black ? 1 : 0;
    EXPECT_GT(dots, 5);
    EXPECT_LT(dots, 29);
    bool rounded = false;
    for (int x = 70; x <= 74; ++x)
        rounded = rounded || QColor(image.pixel(x, 50)) == black;
    EXPECT_TRUE(rounded);
}

// Buttons, worked by hand with the classic colours (button face (192, 192, 192), 3-D shadow
// (128, 128, 128), 3-D highlight (255, 255, 255)): the 1-pixel black outline, the 2-pixel white
// bevel at x = 2 and the shadow bevel at y = h - 2 when up; the shadow at x = 1 and y = 1 when
// toggled on; the shadow at x = 2 when pressed.
TEST(Gwdemo, RendersButtonLooks)
{
    const QColor black(0, 0, 0), white(255, 255, 255), face(192, 192, 192), shadow(128, 128, 128);
    struct Sample {
        int x, y;
        QColor colour;
    };
    struct Case {
        const char* name;
        const char* buttons;
        std::vector<Sample> samples;
    };
    const Case cases[] = {
        {"up and toggled",
         R"({"name": "b", "class": "button", "parent": "root", "attrs": [["0x33",120],["0x34",20],["0x37",40],["0x38",24]]},
            {"name": "t", "class": "button", "parent": "root",
             "attrs": [["0x33",120],["0x34",60],["0x37",40],["0x38",24],[15,"0x20"],[14,1]]})",
         {{120, 32, black},
          {122, 32, white},
          {140, 42, shadow},
          {140, 32, face},
          {121, 72, shadow},
          {140, 61, shadow},
          {122, 72, face}}},
        {"pressed",
         R"({"name": "b", "class": "button", "parent": "root", "press": [20, 12],
             "attrs": [["0x33",120],["0x34",20],["0x37",40],["0x38",24]]})",
         {{122, 32, shadow}, {140, 42, face}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto out = prefix() / "buttons.png";
        const std::string json = std::string(R"({"widgets": [
           {"name": "root", "class": "root", "attrs": [["0x33",0],["0x34",0],["0x37",200],["0x38",100]]},)") +
                                 c.buttons + "]}";
        const ProgramRun run = renderTree(json, out);
        ASSERT_EQ(run.exit, 0) << run.err;
        const QImage image(QString::fromStdString(out.string()));
        ASSERT_EQ(image.size(), QSize(200, 100));
        for (const Sample& s : c.samples)
            EXPECT_EQ(QColor(image.pixel(s.x, s.y)), s.colour) << s.x << "," << s.y;
    }
}

TEST(Gwdemo, RendersADisabledButtonEmbossed)
{
    const auto out = prefix() / "disabled.png";
    const ProgramRun run = renderTree(R"({"widgets": [
       {"name": "root", "class": "root", "attrs": [["0x33",0],["0x34",0],["0x37",200],["0x38",100]]},
       {"name": "d", "class": "button", "parent": "root", "enabled": false,
        "attrs": [["0x33",160],["0x34",60],["0x37",30],["0x38",24],[313,"Off"]], "get": [15, 17]}]})",
                                      out);
    ASSERT_EQ(run.exit, 0) << run.err;
    EXPECT_EQ(run.out, "root\t0 0 200 100\nd\t160 60 190 84\nd\t15\t64\nd\t17\t1\n"); // flag 0x40, visible
    const QImage image(QString::fromStdString(out.string()));
    const QColor face(192, 192, 192), light(255, 255, 255), shadow(128, 128, 128);
    int lights = 0, shadows = 0;
    for (int y = 60; y < 84; ++y) {
        for (int x = 160; x < 190; ++x) {
            const QColor c(image.pixel(x, y));
            ASSERT_TRUE(c == face || c == light || c == shadow) << x << "," << y;
            lights += c == light;
            shadows += c == shadow;
        }
    }
    EXPECT_GT(lights, 0);
    EXPECT_GT(shadows, 0);
}

// Labels: a text, a text with the bullet prefix, a bitmap picture ({"bmp": PATH} for 0x134) and an
// icon from an ".ico" file, each 60 x 30 on the white root.
TEST(Gwdemo, RendersLabels)
{
    QImage bitmap(8, 8, QImage::Format_RGB32);
    bitmap.fill(QColor(0, 0, 255));
    const auto bmp = prefix() / "blue.bmp";
    ASSERT_TRUE(bitmap.save(QString::fromStdString(bmp.string()), "BMP"));
    QImage icon(16, 16, QImage::Format_ARGB32);
    icon.fill(QColor(255, 0, 0));
    const auto ico = prefix() / "red.ico";
    ASSERT_TRUE(icon.save(QString::fromStdString(ico.string()), "ICO"));
    const auto out = prefix() / "labels.png";
    const std::string json = R"({"widgets": [
       {"name": "root", "class": "root", "attrs": [["0x33",0],["0x34",0],["0x37",200],["0x38",100]]},
       {"name": "text", "class": "label", "parent": "root",
        "attrs": [["0x33",0],["0x34",0],["0x37",60],["0x38",30],[313,"Hi"]]},
       {"name": "prefix", "class": "label", "parent": "root",
        "attrs": [["0x33",100],["0x34",0],["0x37",60],["0x38",30],[15,1],[313," "]]},
       {"name": "picture", "class": "label", "parent": "root",
        "attrs": [["0x33",0],["0x34",50],["0x37",60],["0x38",30],["0x134",{"bmp": ")" +
                             bmp.string() + R"("}]]},
       {"name": "icon", "class": "label", "parent": "root",
        "attrs": [["0x33",100],["0x34",50],["0x37",60],["0x38",30],[349,")" +
                             ico.string() + R"("]]}]})";
    const ProgramRun run = renderTree(json, out);
    ASSERT_EQ(run.exit, 0) << run.err;
    const QImage image(QString::fromStdString(out.string()));
    const auto inked = [&](const QRect& area) {
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                if (QColor(image.pixel(x, y)) == QColor(0, 0, 0))
                    return true;
        return false;
    };
    EXPECT_TRUE(inked(QRect(0, 0, 60, 30)));   // the text in black
    EXPECT_TRUE(inked(QRect(100, 0, 20, 30))); // the bullet in the prefix column
    EXPECT_FALSE(inked(QRect(0, 50, 60, 30)));
    // The pictures at their own size, centred: 8 x 8 from (26, 61), 16 x 16 from (122, 57).
    EXPECT_EQ(QColor(image.pixel(26, 61)), QColor(0, 0, 255));
    EXPECT_EQ(QColor(image.pixel(33, 68)), QColor(0, 0, 255));
    EXPECT_EQ(QColor(image.pixel(25, 61)), QColor(255, 255, 255));
    EXPECT_EQ(QColor(image.pixel(122, 57)), QColor(255, 0, 0));
    EXPECT_EQ(QColor(image.pixel(137, 72)), QColor(255, 0, 0));
    EXPECT_EQ(QColor(image.pixel(121, 57)), QColor(255, 255, 255));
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
        R"({"widgets": [{"name": "r", "class": "root", "attrs": [["0x134", {"bmp": "/no/such.bmp"}]]}]})",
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
