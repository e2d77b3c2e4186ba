#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "viewer/cgm/cgm_reader.h"
#include "viewer/cgm/cgm_session.h"
#include "viewer/cgm/tests/cgm_fixture.h"

namespace vantor::viewer::cgm {
namespace {

// The fixture on a 400 x 200 window: fitted width max(200, 100 x 400 / 200) = 200, centre
// (100, 50), half a drawing unit per pixel.
class CgmSessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    session.setPixelSize(400, 200);
    session.openDrawing(readCgm(testing::fixtureDrawing()));
  }
  CgmSession session;
};

TEST_F(CgmSessionTest, AnswersEachQueryInItsFormat) {
  const std::pair<const char*, const char*> transcript[] = {
      {"querysheets", "Sheet A\nSheet B \n"},
      {"querygroup -s \"Sheet A\"-g IsoO0 -e name -v", "12\n"},
      {"querygroup -s \"Sheet A\"-g IsoO1 -e name -v", "12x\n"},
      {"querygroup -s \"Sheet A\"-g IsoO2 -e name -v", "\n"},
      {"querygroup -s \"Sheet A\"-g IsoO4 -e name -v", ""},   // no name attribute
      {"querygroup -s \"Sheet A\"-g IsoO9 -e name -v", ""},   // no such group
      {"querygroup -s \"Sheet B \"-g IsoO0 -e name -v", ""},  // not the sheet shown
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
      {"querygroup -s \"Sheet A-g IsoO0 -e name -v", ""},  // unclosed quote
  };
  for (const auto& [command, answer] : transcript) EXPECT_EQ(session.command(command), answer) << command;
}

TEST_F(CgmSessionTest, ZoomAndSetDisplayMoveTheZoomBox) {
  const std::pair<const char*, const char*> steps[] = {
      {"zoom -i", "50.000000 25.000000 150.000000 75.000000"},
      {"setdisplay -x 30 -y 40 -z 50", "5.000000 27.500000 55.000000 52.500000"},
      {"zoom -o", "-20.000000 15.000000 80.000000 65.000000"},
      {"setdisplay -x 60.5 -y 10", "10.500000 -15.000000 110.500000 35.000000"},
      {"setdisplay -x 1 -y 1 -z 0", "10.500000 -15.000000 110.500000 35.000000"},  // a zero width is refused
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

TEST_F(CgmSessionTest, NumbersIgnoreTheProcessLocale) {
  const char* old = std::setlocale(LC_NUMERIC, nullptr);
  const std::string saved = old ? old : "C";
  if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) GTEST_SKIP() << "no German locale";
  session.command("setdisplay -x 30.5 -y 40 -z 50");
  EXPECT_EQ(session.command("querydisplaycenter"), "30.500000 40.000000");
  std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST_F(CgmSessionTest, PressReportsTheInnermostGroup) {
  struct Case {
    double px, py;
    std::optional<std::string> group;
  };
  const Case cases[] = {
      {50, 130, "Sheet A\nIsoO2\n"},  // (25, 35): IsoO0, IsoO3 and the nested IsoO2
      {30, 150, "Sheet A\nIsoO3\n"},  // (15, 25): IsoO0 and the later IsoO3
      {240, 140, "Sheet A\nIsoO1\n"},  // (120, 30): IsoO1's region only
      {380, 20, std::nullopt},        // (190, 90): nothing
  };
  for (const Case& c : cases) EXPECT_EQ(session.groupTextAt(c.px, c.py), c.group) << c.px << "," << c.py;
  // After a pan the same pixel is over another place.
  session.command("setdisplay -x 195 -y 90");  // the window centre is now (195, 90): no group
  EXPECT_EQ(session.groupTextAt(200, 100), std::nullopt);
  session.command("setdisplay -x 180 -y 80");
  EXPECT_EQ(session.groupTextAt(200, 100), "Sheet A\nIsoO4\n");
}

TEST_F(CgmSessionTest, ChangeGroupSetsAndRestoresColours) {
  EXPECT_EQ(session.command("changegroup -s \"Sheet A\" -g IsoO0 -co blue"), "");
  EXPECT_EQ(session.overrideFor(0), (Rgb{0, 0, 255}));
  EXPECT_EQ(session.overrideFor(1), (Rgb{0, 0, 255}));  // nested in IsoO0
  EXPECT_EQ(session.overrideFor(3), std::nullopt);
  session.command("changegroup -s \"Sheet A\" -g IsoO2 -co white");
  EXPECT_EQ(session.overrideFor(1), (Rgb{255, 255, 255}));  // the innermost recoloured group wins
  session.command("changegroup -s \"Sheet A\" -g IsoO0 -co mauve");  // unknown colour: nothing
  session.command("changegroup -s \"Sheet B \" -g IsoO0 -co white");  // not the sheet shown
  EXPECT_EQ(session.overrideFor(0), (Rgb{0, 0, 255}));
  session.command("changegroup -s \"Sheet A\" -g IsoO0 -co native");
  EXPECT_EQ(session.overrideFor(0), std::nullopt);
  EXPECT_EQ(session.overrideFor(1), (Rgb{255, 255, 255}));
  session.command("closesheet -a");
  EXPECT_EQ(session.overrideFor(1), std::nullopt);
  EXPECT_EQ(session.command("querysheets"), "");
}

TEST(CgmSession, OpenFileTakesTheRestVerbatimAndRefusesQuotedSheets) {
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

TEST(CgmSession, WithoutAWindowSizeTheFitUsesTheExtentWidth) {
  CgmSession session;
  session.openDrawing(readCgm(testing::fixtureDrawing()));
  EXPECT_EQ(session.command("querydisplaywidth"), "200.000000");
  EXPECT_EQ(session.command("queryzoombox"), "0.000000 50.000000 200.000000 50.000000");
  EXPECT_EQ(session.groupTextAt(1, 1), std::nullopt);
}

}  // namespace
}  // namespace vantor::viewer::cgm
