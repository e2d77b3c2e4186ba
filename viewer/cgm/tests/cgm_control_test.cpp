// The stand-in CGM control in-process: its member and event through dispatch, a left press over a
// group, the window's pixels before and after "changegroup", and printing fitted into a rectangle.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QWidget>
#include <filesystem>
#include <fstream>

#include "viewer/cgm/cgm_control.h"
#include "viewer/cgm/tests/cgm_fixture.h"

namespace vantor::viewer::cgm {
namespace {

using com::Variant;

QApplication& app() {
  static int argc = 1;
  static char name[] = "viewer_cgm_control_tests";
  static char* argv[] = {name, nullptr};
  qputenv("QT_QPA_PLATFORM", "offscreen");
  static QApplication application(argc, argv);
  return application;
}

struct Recorder final : ocx::EventSink {
  std::vector<std::pair<int, std::vector<std::string>>> events;
  void onEvent(std::int32_t dispid, std::span<const Variant> args) override {
    std::vector<std::string> texts;
    for (const Variant& a : args) texts.push_back(com::toText(a));
    events.emplace_back(dispid, std::move(texts));
  }
};

class CgmControlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    app();
    path = std::filesystem::path(::testing::TempDir()) / "fixture.CGM";
    const auto bytes = testing::fixtureDrawing();
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
    parent = std::make_unique<QWidget>();
    parent->resize(400, 200);
    window = control.createWindow(parent.get(), QRect(0, 0, 400, 200), 1064);
    control.advise(&sink);
  }
  void TearDown() override { control.unadvise(&sink); }

  std::string call(const std::string& text) {
    std::vector<Variant> args{Variant::fromBstr(text)};
    Variant result;
    EXPECT_EQ(control.invoke(CgmControl::kMLCommand, ocx::InvokeKind::Method, args, &result), 0);
    return com::toText(result);
  }
  QImage grab() { return window->grab().toImage().convertToFormat(QImage::Format_RGB32); }

  std::filesystem::path path;
  std::unique_ptr<QWidget> parent;
  CgmControl control;
  QWidget* window = nullptr;
  Recorder sink;
};

TEST_F(CgmControlTest, MemberAndEventTable) {
  ASSERT_EQ(control.members().size(), 1u);
  EXPECT_EQ(control.members()[0].dispid, 4);
  EXPECT_EQ(control.members()[0].name, "MLCommand");
  ASSERT_EQ(control.events().size(), 1u);
  EXPECT_EQ(control.events()[0].dispid, 0x11);
  EXPECT_EQ(control.events()[0].name, "button1pressgroup");
}

TEST_F(CgmControlTest, CommandsThroughDispatchUseTheWindowSize) {
  EXPECT_EQ(call("openfile -f " + path.string()), "");
  EXPECT_EQ(call("querysheets"), "Sheet A\nSheet B \n");
  EXPECT_EQ(call("querypixelwidth"), "400.000000");
  EXPECT_EQ(call("queryzoombox"), "0.000000 0.000000 200.000000 100.000000");
  window->resize(200, 200);  // fitted width max(200, 100 x 200 / 200) = 200: the box grows upward
  call("zoom -f");
  EXPECT_EQ(call("queryzoombox"), "0.000000 -50.000000 200.000000 150.000000");
}

TEST_F(CgmControlTest, LeftPressOverAGroupFiresTheGroupText) {
  call("openfile -f " + path.string());
  control.press(1, 50, 130);   // (25, 35): IsoO2 inside IsoO0
  control.press(3, 50, 130);   // right button: nothing
  control.press(1, 380, 20);   // no group
  ASSERT_EQ(sink.events.size(), 1u);
  EXPECT_EQ(sink.events[0].first, 0x11);
  EXPECT_EQ(sink.events[0].second, (std::vector<std::string>{"1", "Sheet A\nIsoO2\n", "", ""}));
}

TEST_F(CgmControlTest, ChangeGroupRecoloursPixels) {
  call("openfile -f " + path.string());
  // IsoO2's red square (20, 30)-(40, 50) lies at pixels (40..80, 100..140); its centre (60, 120).
  EXPECT_EQ(grab().pixelColor(60, 120), QColor(255, 0, 0));
  call("changegroup -s \"Sheet A\" -g IsoO0 -co blue");  // nested in IsoO0: blue too
  EXPECT_EQ(grab().pixelColor(60, 120), QColor(0, 0, 255));
  call("changegroup -s \"Sheet A\" -g IsoO0 -co white");
  EXPECT_EQ(grab().pixelColor(60, 120), QColor(255, 255, 255));
  call("changegroup -s \"Sheet A\" -g IsoO0 -co native");
  EXPECT_EQ(grab().pixelColor(60, 120), QColor(255, 0, 0));
  EXPECT_EQ(grab().pixelColor(390, 190), QColor(255, 255, 255));  // background
}

TEST_F(CgmControlTest, PrintingFitsTheWholeSheet) {
  call("openfile -f " + path.string());
  call("zoom -i");
  call("zoom -i");  // the display does not matter to printing
  QImage page(300, 300, QImage::Format_RGB32);
  page.fill(Qt::gray);
  {
    QPainter painter(&page);
    control.draw(painter, QRect(0, 0, 300, 300));
  }
  // 200 x 100 units fitted into 300 x 300: 1.5 px per unit, centred vertically (75..225).
  // The red square (20, 30)-(40, 50) -> x 30..60, y 225 - 75 = 150 .. 225 - 45 = 180.
  EXPECT_EQ(page.pixelColor(45, 165), QColor(255, 0, 0));
  EXPECT_EQ(page.pixelColor(150, 20), QColor(255, 255, 255));  // the bounds are cleared to white
  CgmControl empty;
  QImage blank(10, 10, QImage::Format_RGB32);
  blank.fill(Qt::gray);
  {
    QPainter painter(&blank);
    empty.draw(painter, QRect(0, 0, 10, 10));
  }
  EXPECT_EQ(blank.pixelColor(5, 5), QColor(Qt::gray));
}

}  // namespace
}  // namespace vantor::viewer::cgm
