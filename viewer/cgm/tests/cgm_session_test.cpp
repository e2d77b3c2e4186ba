#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <string>

#include "viewer/cgm/cgm_reader.h"
#include "viewer/cgm/cgm_session.h"
#include "viewer/cgm/cgm_writer.h"
#include "viewer/cgm/tests/cgm_fixture.h"

namespace vantor::viewer::cgm {
namespace {

// The fixture on a 400 x 200 window: fitted width max(200, 100 x 400 / 200) = 200, centre
// (100, 50), half a drawing unit per pixel.
class CgmSessionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        session.setPixelSize(400, 200);
        session.openDrawing(readCgm(testing::fixtureDrawing()));
    }
    CgmSession session;
};

TEST_F(CgmSessionTest, AnswersEachQueryInItsFormat)
{
    const std::pair<const char*, const char*> transcript[] = {
        {"querysheets", "Sheet A\nSheet B \n"},
        {"querygroup -s \"Sheet A\"-g IsoO0 -e name -v", "12\n"},
        {"querygroup -s \"Sheet A\"-g IsoO1 -e name -v", "12x\n"},
        {"querygroup -s \"Sheet A\"-g IsoO2 -e name -v", "\n"},
        {"querygroup -s \"Sheet A\"-g IsoO4 -e name -v", ""},  // no name attribute
        {"querygroup -s \"Sheet A\"-g IsoO9 -e name -v", ""},  // no such group
        {"querygroup -s \"Sheet B \"-g IsoO0 -e name -v", ""}, // not the sheet shown
        {"querygroup -s \"Sheet A\" -g IsoO0 -e name -v", "12\n"},
        {"querygroup -s \"Sheet A\"-g IsoO0 -surro", "10.000000 20.000000 110.000000 70.000000"},
        {"querygroup -s \"Sheet A\"-g IsoO1 -surro", "100.000000 10.000000 150.000000 40.000000"},
        {"querygroup -s \"Sheet A\"-g IsoO3 -surro", "-10.000000 -20.000000 30.000000 40.000000"},
        {"querydisplaycenter", "100.000000 50.000000"},
        {"querydisplaywidth", "200.000000"},
        {"querypixelwidth", "400.000000"},
        {"querypixelheight", "200.000000"},
        {"queryzoomfactor", "1.000000"},
        {"queryzoombox", "0.000000 0.000000 200.000000 100.000000"},
        {"frobnicate", ""},
        {"querysheets now", ""},
        {"querygroup -s \"Sheet A-g IsoO0 -e name -v", ""}, // unclosed quote
    };
    for (const auto& [command, answer] : transcript)
        EXPECT_EQ(session.command(command), answer) << command;
}

TEST_F(CgmSessionTest, ZoomAndSetDisplayMoveTheZoomBox)
{
    const std::pair<const char*, const char*> steps[] = {
        {"zoom -i", "50.000000 25.000000 150.000000 75.000000"},
        {"setdisplay -x 30 -y 40 -z 50", "5.000000 27.500000 55.000000 52.500000"},
        {"zoom -o", "-20.000000 15.000000 80.000000 65.000000"},
        {"setdisplay -x 60.5 -y 10", "10.500000 -15.000000 110.500000 35.000000"},
        {"setdisplay -x 1 -y 1 -z 0", "10.500000 -15.000000 110.500000 35.000000"}, // a zero width is refused
        {"setdisplay -x 1", "10.500000 -15.000000 110.500000 35.000000"},
        {"setdisplay -x one -y 2", "10.500000 -15.000000 110.500000 35.000000"},
        {"zoom -f", "0.000000 0.000000 200.000000 100.000000"},
    };
    for (const auto& [command, box] : steps) {
        EXPECT_EQ(session.command(command), "") << command;
        EXPECT_EQ(session.command("queryzoombox"), box) << command;
    }
    session.command("zoom -i");
    session.command("zoom -i");
    EXPECT_EQ(session.command("queryzoomfactor"), "4.000000");
}

// A German locale for LC_NUMERIC (a decimal comma). Where the system has none installed (CI's
// image), the one the build made with localedef (tests/CMakeLists.txt) is named in LOCPATH; its
// sources come with the locales package (scripts/install-deps). Returns how it failed, or "".
std::string chooseGermanNumbers()
{
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8"))
        return "";
#ifdef VANTOR_TEST_LOCPATH
    ::setenv("LOCPATH", VANTOR_TEST_LOCPATH, 1);
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8"))
        return "";
    return "the locale built in " VANTOR_TEST_LOCPATH " cannot be chosen";
#else
    return "no de_DE.UTF-8 and no localedef to build it";
#endif
}

TEST_F(CgmSessionTest, NumbersIgnoreTheProcessLocale)
{
    const char* old = std::setlocale(LC_NUMERIC, nullptr);
    const std::string saved = old ? old : "C";
    ASSERT_EQ(chooseGermanNumbers(), "");
    ASSERT_EQ(std::localeconv()->decimal_point, std::string(",")) << "the locale gives no decimal comma";
    session.command("setdisplay -x 30.5 -y 40 -z 50");
    EXPECT_EQ(session.command("querydisplaycenter"), "30.500000 40.000000");
    std::setlocale(LC_NUMERIC, saved.c_str());
    ::unsetenv("LOCPATH");
}

TEST_F(CgmSessionTest, PressReportsTheInnermostGroup)
{
    struct Case {
        double px, py;
        std::optional<std::string> group;
    };
    const Case cases[] = {
        {50, 130, "Sheet A\nIsoO2\n"},  // (25, 35): IsoO0, IsoO3 and the nested IsoO2
        {30, 150, "Sheet A\nIsoO3\n"},  // (15, 25): IsoO0 and the later IsoO3
        {240, 140, "Sheet A\nIsoO1\n"}, // (120, 30): IsoO1's region only
        {380, 20, std::nullopt},        // (190, 90): nothing
    };
    for (const Case& c : cases)
        EXPECT_EQ(session.groupTextAt(c.px, c.py), c.group) << c.px << "," << c.py;
    // After a pan the same pixel is over another place.
    session.command("setdisplay -x 195 -y 90"); // the window centre is now (195, 90): no group
    EXPECT_EQ(session.groupTextAt(200, 100), std::nullopt);
    session.command("setdisplay -x 180 -y 80");
    EXPECT_EQ(session.groupTextAt(200, 100), "Sheet A\nIsoO4\n");
}

TEST_F(CgmSessionTest, ChangeGroupSetsAndRestoresColours)
{
    EXPECT_EQ(session.command("changegroup -s \"Sheet A\" -g IsoO0 -co blue"), "");
    EXPECT_EQ(session.overrideFor(0), (Rgb{0, 0, 255}));
    EXPECT_EQ(session.overrideFor(1), (Rgb{0, 0, 255})); // nested in IsoO0
    EXPECT_EQ(session.overrideFor(3), std::nullopt);
    // "white" selects: the sheet is white, so the group shows the selection red.
    session.command("changegroup -s \"Sheet A\" -g IsoO2 -co white");
    EXPECT_EQ(session.overrideFor(1), (Rgb{255, 0, 0}));               // the innermost recoloured group wins
    session.command("changegroup -s \"Sheet A\" -g IsoO0 -co mauve");  // unknown colour: nothing
    session.command("changegroup -s \"Sheet B \" -g IsoO0 -co white"); // not the sheet shown
    EXPECT_EQ(session.overrideFor(0), (Rgb{0, 0, 255}));
    session.command("changegroup -s \"Sheet A\" -g IsoO0 -co native");
    EXPECT_EQ(session.overrideFor(0), std::nullopt);
    EXPECT_EQ(session.overrideFor(1), (Rgb{255, 0, 0}));
    // On a group named "12x" (a second-table call-out) "white" deselects: its own colours.
    session.command("changegroup -s \"Sheet A\" -g IsoO1 -co blue");
    EXPECT_EQ(session.overrideFor(2), (Rgb{0, 0, 255})); // IsoO1 is the third group
    session.command("changegroup -s \"Sheet A\" -g IsoO1 -co white");
    EXPECT_EQ(session.overrideFor(2), std::nullopt);
    session.command("closesheet -a");
    EXPECT_EQ(session.overrideFor(1), std::nullopt);
    EXPECT_EQ(session.command("querysheets"), "");
}

// Two call-outs on a 200 x 100 sheet, as the catalogue's drawings hold them: IsoO0 "7" a disc
// filled light grey at (50, 50) radius 20 with its number on it, and a caption far off the disc in
// the same group; IsoO1 "8" a hollow circle at (150, 50) with its number.
std::vector<std::uint8_t> calloutDrawing()
{
    CgmWriter w("callouts");
    w.beginPicture("Sheet", 0, 0, 200, 100);
    w.element(5, 15, [] {
        std::vector<std::uint8_t> d;
        CgmWriter::putInt16(d, 10);
        return d;
    }());
    w.beginGroup("IsoO0");
    w.groupName("7");
    w.interiorStyle(InteriorStyle::Solid);
    w.fillColour({220, 220, 220});
    w.circle({50, 50}, 20);
    w.textColour({0, 0, 0});
    w.text({47, 46}, "7");
    w.text({5, 90}, "far");
    w.endGroup();
    w.beginGroup("IsoO1");
    w.groupName("8");
    w.interiorStyle(InteriorStyle::Hollow);
    w.circle({150, 50}, 20);
    w.text({147, 46}, "8");
    w.endGroup();
    w.endPicture();
    return w.finish();
}

TEST(CgmSession, ASelectedDiscShowsItsNumberInTheContrastingColour)
{
    CgmSession session;
    session.setPixelSize(400, 200);
    session.openDrawing(readCgm(calloutDrawing()));
    const Picture* sheet = session.sheet();
    ASSERT_TRUE(sheet);
    auto textOf = [&](std::string_view shown) -> const Primitive& {
        for (const Primitive& p : sheet->primitives)
            if (p.kind == PrimitiveKind::Text && p.text == shown)
                return p;
        ADD_FAILURE() << shown;
        return sheet->primitives.front();
    };
    const Rgb white{255, 255, 255}, black{0, 0, 0}, red{255, 0, 0};
    EXPECT_EQ(session.overrideForText(textOf("7")), std::nullopt) << "unselected: its own colour";

    session.command("changegroup -s \"Sheet\" -g IsoO0 -co white"); // selected: red
    session.command("changegroup -s \"Sheet\" -g IsoO1 -co white");
    EXPECT_EQ(session.overrideFor(0), red);
    EXPECT_EQ(session.overrideForText(textOf("7")), white) << "white on the red disc";
    EXPECT_EQ(session.overrideForText(textOf("far")), red) << "off the disc the text takes the group's colour";
    EXPECT_EQ(session.overrideForText(textOf("8")), red) << "a hollow circle leaves the sheet's white behind";

    session.command("changegroup -s \"Sheet\" -g IsoO0 -co yellow");
    EXPECT_EQ(session.overrideForText(textOf("7")), black) << "black on a light disc";
    session.command("changegroup -s \"Sheet\" -g IsoO0 -co blue");
    EXPECT_EQ(session.overrideForText(textOf("7")), white);
}

TEST(CgmSession, OpenFileTakesTheRestVerbatimAndRefusesQuotedSheets)
{
    CgmSession session;
    session.setPixelSize(100, 100);
    session.command("openfile -f /no/such folder/a;b.CGM");
    EXPECT_EQ(session.command("querysheets"), "");
    ASSERT_FALSE(session.notes().empty());
    EXPECT_EQ(session.notes()[0], "/no/such folder/a;b.CGM: cannot open: No such file or directory");

    CgmWriter w;
    w.beginPicture("Bad\"Name", 0, 0, 10, 10);
    w.endPicture();
    w.beginPicture("Two\nLines", 0, 0, 10, 10);
    w.endPicture();
    w.beginPicture("Good", 0, 0, 10, 10);
    w.endPicture();
    session.openDrawing(readCgm(w.finish()));
    EXPECT_EQ(session.command("querysheets"), "Good\n");
}

TEST(CgmSession, WithoutAWindowSizeTheFitUsesTheExtentWidth)
{
    CgmSession session;
    session.openDrawing(readCgm(testing::fixtureDrawing()));
    EXPECT_EQ(session.command("querydisplaywidth"), "200.000000");
    EXPECT_EQ(session.command("queryzoombox"), "0.000000 50.000000 200.000000 50.000000");
    EXPECT_EQ(session.groupTextAt(1, 1), std::nullopt);
}

// Call-outs whose groups hold only text: each group's box is its text's extent (Arial advances,
// 0.212 of the height below the base line, 0.905 above), so a press on the number finds it, also
// where a layer covers it. A text with no CHARACTER HEIGHT takes 1/100 of the extent's larger side.
TEST(CgmSession, TextOnlyGroupsAreBoxedByTheirText)
{
    CgmWriter w;
    w.beginPicture("Sheet", 0, 0, 1000, 500);
    w.beginGroup("IsoO2"); // "12" at (300, 100), height 1000 / 100 = 10
    w.groupName("12");
    w.text({300, 100}, "12");
    w.endGroup();
    w.beginGroup("L", "layer");
    w.interiorStyle(InteriorStyle::Hollow);
    w.rectangle({0, 0}, {1000, 500});
    w.beginGroup("IsoO1"); // "7" at (100, 100), height 20
    w.groupName("7");
    std::vector<std::uint8_t> height;
    CgmWriter::putInt16(height, 20);
    w.element(5, 15, height);
    w.text({100, 100}, "7");
    w.endGroup();
    w.endGroup();
    w.beginGroup("L2", "layer"); // a layer beside the call-out, covering it
    w.rectangle({0, 0}, {1000, 500});
    w.endGroup();
    w.endPicture();
    const std::vector<std::uint8_t> bytes = w.finish();

    CgmSession session;
    session.setPixelSize(1000, 500); // one unit per pixel, y upward from the bottom row
    session.openDrawing(readCgm(bytes));
    // "7": 556 thousandths of 20 wide; from 100 - 4.24 to 100 + 18.1.
    EXPECT_EQ(session.command("querygroup -s \"Sheet\"-g IsoO1 -surro"), "100.000000 95.760000 111.120000 118.100000");
    // "12": 2 x 556 thousandths of 10 wide; from 100 - 2.12 to 100 + 9.05.
    EXPECT_EQ(session.command("querygroup -s \"Sheet\"-g IsoO2 -surro"), "300.000000 97.880000 311.120000 109.050000");
    EXPECT_EQ(session.groupTextAt(105, 500 - 105), "Sheet\nIsoO1\n"); // inside its layer
    EXPECT_EQ(session.groupTextAt(305, 500 - 103), "Sheet\nIsoO2\n"); // beside the layers
    EXPECT_EQ(session.groupTextAt(600, 250), "Sheet\nL2\n");
}

} // namespace
} // namespace vantor::viewer::cgm
