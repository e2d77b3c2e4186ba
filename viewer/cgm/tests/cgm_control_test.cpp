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
#include "viewer/cgm/cgm_reader.h"
#include "viewer/cgm/cgm_render.h"
#include "viewer/cgm/cgm_writer.h"
#include "viewer/cgm/tests/cgm_fixture.h"
#include "qtui/testing/test_application.h"
#include "testing/test_prefix.h"

namespace vantor::viewer::cgm {
namespace {

using com::Variant;

// One application for the whole program, shared with the tile and geometry tests whichever runs
// first: two application objects in one process crash when the second is destroyed.
QApplication& app()
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return qtui::testApplication();
}

struct Recorder final : ocx::EventSink {
    std::vector<std::pair<int, std::vector<std::string>>> events;
    void onEvent(std::int32_t dispid, std::span<const Variant> args) override
    {
        std::vector<std::string> texts;
        for (const Variant& a : args)
            texts.push_back(com::toText(a));
        events.emplace_back(dispid, std::move(texts));
    }
};

class CgmControlTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        app();
        path = vantor::testing::prefix() / "fixture.CGM";
        const auto bytes = testing::fixtureDrawing();
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        parent = std::make_unique<QWidget>();
        parent->resize(400, 200);
        window = control.createWindow(parent.get(), QRect(0, 0, 400, 200), 1064);
        control.advise(&sink);
    }
    void TearDown() override { control.unadvise(&sink); }

    std::string call(const std::string& text)
    {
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

TEST_F(CgmControlTest, MemberAndEventTable)
{
    ASSERT_EQ(control.members().size(), 1u);
    EXPECT_EQ(control.members()[0].dispid, 4);
    EXPECT_EQ(control.members()[0].name, "MLCommand");
    ASSERT_EQ(control.events().size(), 1u);
    EXPECT_EQ(control.events()[0].dispid, 0x11);
    EXPECT_EQ(control.events()[0].name, "button1pressgroup");
}

TEST_F(CgmControlTest, CommandsThroughDispatchUseTheWindowSize)
{
    EXPECT_EQ(call("openfile -f " + path.string()), "");
    EXPECT_EQ(call("querysheets"), "Sheet A\nSheet B \n");
    EXPECT_EQ(call("querypixelwidth"), "400.000000");
    EXPECT_EQ(call("queryzoombox"), "0.000000 0.000000 200.000000 100.000000");
    window->resize(200, 200); // fitted width max(200, 100 x 200 / 200) = 200: the box grows upward
    call("zoom -f");
    EXPECT_EQ(call("queryzoombox"), "0.000000 -50.000000 200.000000 150.000000");
}

TEST_F(CgmControlTest, LeftPressOverAGroupFiresTheGroupText)
{
    call("openfile -f " + path.string());
    control.press(1, 50, 130); // (25, 35): IsoO2 inside IsoO0
    control.press(3, 50, 130); // right button: nothing
    control.press(1, 380, 20); // no group
    ASSERT_EQ(sink.events.size(), 1u);
    EXPECT_EQ(sink.events[0].first, 0x11);
    EXPECT_EQ(sink.events[0].second, (std::vector<std::string>{"1", "Sheet A\nIsoO2\n", "", ""}));
}

TEST_F(CgmControlTest, ChangeGroupRecoloursPixels)
{
    call("openfile -f " + path.string());
    // IsoO2's red square (20, 30)-(40, 50) lies at pixels (40..80, 100..140); its centre (60, 120).
    EXPECT_EQ(grab().pixelColor(60, 120), QColor(255, 0, 0));
    call("changegroup -s \"Sheet A\" -g IsoO0 -co blue"); // nested in IsoO0: blue too
    EXPECT_EQ(grab().pixelColor(60, 120), QColor(0, 0, 255));
    call("changegroup -s \"Sheet A\" -g IsoO0 -co white"); // selected: red, never the sheet's white
    EXPECT_EQ(grab().pixelColor(60, 120), QColor(255, 0, 0));
    call("changegroup -s \"Sheet A\" -g IsoO0 -co green");
    EXPECT_EQ(grab().pixelColor(60, 120), QColor(0, 255, 0));
    call("changegroup -s \"Sheet A\" -g IsoO0 -co native");
    EXPECT_EQ(grab().pixelColor(60, 120), QColor(255, 0, 0));
    EXPECT_EQ(grab().pixelColor(390, 190), QColor(255, 255, 255)); // background
}

TEST_F(CgmControlTest, PrintingFitsTheWholeSheet)
{
    call("openfile -f " + path.string());
    call("zoom -i");
    call("zoom -i"); // the display does not matter to printing
    QImage page(300, 300, QImage::Format_RGB32);
    page.fill(Qt::gray);
    {
        QPainter painter(&page);
        control.draw(painter, QRect(0, 0, 300, 300));
    }
    // 200 x 100 units fitted into 300 x 300: 1.5 px per unit, centred vertically (75..225).
    // The red square (20, 30)-(40, 50) -> x 30..60, y 225 - 75 = 150 .. 225 - 45 = 180.
    EXPECT_EQ(page.pixelColor(45, 165), QColor(255, 0, 0));
    EXPECT_EQ(page.pixelColor(150, 20), QColor(255, 255, 255)); // the bounds are cleared to white
    CgmControl empty;
    QImage blank(10, 10, QImage::Format_RGB32);
    blank.fill(Qt::gray);
    {
        QPainter painter(&blank);
        empty.draw(painter, QRect(0, 0, 10, 10));
    }
    EXPECT_EQ(blank.pixelColor(5, 5), QColor(Qt::gray));
}

// Markers, dashed lines and a text without CHARACTER HEIGHT are drawn, not skipped. A 200 x 100
// sheet fitted into 800 x 400: four pixels per unit, y = 400 - 4 x drawing y.
TEST(CgmRender, MarkersLineTypesAndDefaultTextHeightAreDrawn)
{
    app();
    auto index16 = [](int v) {
        std::vector<std::uint8_t> out;
        CgmWriter::putInt16(out, v);
        return out;
    };
    CgmWriter w;
    w.beginPicture("P", 0, 0, 200, 100);
    w.element(5, 6, index16(2));     // marker type: plus
    w.element(4, 3, {0, 50, 0, 50}); // POLYMARKER at (50, 50)
    w.element(5, 2, index16(2));     // line type: dash
    w.polyline({{0, 10}, {200, 10}});
    w.text({100, 80}, "HHHHHHHH"); // height 200 / 100 = 2 units, 8 pixels
    // CELL ARRAY: P (120, 60), Q (160, 20), R (160, 60); 2 x 2 cells of 8-bit direct colour, packed:
    // red, green over blue, black.
    std::vector<std::uint8_t> cells;
    for (int v : {120, 60, 160, 20, 160, 60, 2, 2, 8, 1})
        CgmWriter::putInt16(cells, v);
    for (int v : {0xFF, 0, 0, 0, 0xFF, 0, 0, 0, 0xFF, 0, 0, 0})
        cells.push_back(static_cast<std::uint8_t>(v));
    w.element(4, 9, cells);
    w.endPicture();
    const Drawing drawing = readCgm(w.finish());
    ASSERT_EQ(drawing.pictures.size(), 1u);
    for (const std::string& note : drawing.notes)
        EXPECT_EQ(note.find("skipped"), std::string::npos) << note;

    CgmSession session;
    session.openDrawing(drawing);
    QImage page(800, 400, QImage::Format_RGB32);
    page.fill(Qt::gray);
    {
        QPainter painter(&page);
        paintSheet(painter, session, fittedMapping(*session.sheet(), QRectF(0, 0, 800, 400)), QRectF(0, 0, 800, 400));
    }
    auto black = [&](int x, int y) { return qGray(page.pixel(x, y)) < 128; };
    // The plus: a nominal 7 pixels across around (200, 200), its arms off the centre.
    EXPECT_TRUE(black(200, 200));
    EXPECT_TRUE(black(203, 200));
    EXPECT_TRUE(black(200, 197));
    EXPECT_FALSE(black(203, 203));
    // The dashed line along y = 360: both ink and gaps.
    int inked = 0;
    for (int x = 10; x < 790; ++x)
        inked += black(x, 359) || black(x, 360) || black(x, 361) ? 1 : 0;
    EXPECT_GT(inked, 200);
    EXPECT_LT(inked, 700);
    // The text: ink right of (400, 80), within its 8-pixel height above the base line.
    int text = 0;
    for (int y = 68; y <= 83; ++y)
        for (int x = 400; x < 500; ++x)
            text += black(x, y) ? 1 : 0;
    EXPECT_GT(text, 20);
    // The cells: P at (480, 160), R at (640, 160), Q at (640, 320).
    EXPECT_EQ(page.pixel(520, 200), qRgb(255, 0, 0));
    EXPECT_EQ(page.pixel(600, 200), qRgb(0, 255, 0));
    EXPECT_EQ(page.pixel(520, 280), qRgb(0, 0, 255));
    EXPECT_EQ(page.pixel(600, 280), qRgb(0, 0, 0));
    EXPECT_EQ(page.pixel(470, 200), qRgb(255, 255, 255));
}

} // namespace
} // namespace vantor::viewer::cgm
