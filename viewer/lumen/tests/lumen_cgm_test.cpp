// CGM drawings in the Lumen control: the shared CGM viewer driving a recording fake control
// registered under the CGM control's class id (command sequences, tables, colours, re-centring,
// panning, the overview, group presses, reuse), and the same viewer on the stand-in CGMVIEW.OCX
// (pixels, a click, a zipped drawing, printing).
#include "lumen_fixture.h"

#include "viewer/archive_extract.h"
#include "viewer/cgm/cgm_reader.h"
#include "viewer/cgm/cgm_writer.h"
#include "viewer/cgm_viewer.h"
#include "viewer/pcd.h"
#include "viewer/widgets/viewer_widget.h"

#include "gdi/dc.h"
#include "gdi/handles.h"
#include "gdi/testing/gdi_test_support.h"
#include "ocx/component.h"
#include "path/path.h"
#include "testing/test_prefix.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QPdfWriter>

#include <zip.h>

#include <sstream>
#include <stdexcept>

namespace vantor::viewer::testing {
namespace {

using com::Variant;

struct CgmEventRecorder final : ocx::EventSink {
    std::vector<std::vector<std::string>> touched; // HotspotTouched arguments
    void onEvent(std::int32_t dispid, std::span<const Variant> args) override
    {
        if (dispid != lumen::kHotspotTouched)
            return;
        std::vector<std::string> texts;
        for (const Variant& a : args)
            texts.push_back(com::toText(a));
        touched.push_back(std::move(texts));
    }
};

// Registers a library under the CGM control's class id in the test's prefix.
void registerCgmLibrary(const char* library)
{
    static const ocx::Component component{com::guidOf("{6A1F3C31-8B4D-4E5A-9C71-2D0E4F6B8A10}"),
                                          "CgmTestLib",
                                          {ocx::ClassInfo{com::guidOf(CActiveCGM::kClassId),
                                                          "CGMTEST.Cgm.1",
                                                          "CGM control under test",
                                                          {},
                                                          true,
                                                          false,
                                                          0x20191,
                                                          nullptr}}};
    ASSERT_EQ(ocx::registerComponent(component, library), com::S_OK);
}

void sendMouse(QWidget* window, QEvent::Type type, QPoint at, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, QPointF(at), QPointF(window->mapToGlobal(at)), Qt::LeftButton, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &event);
}

std::string nameQuery(const std::string& sheet, int n)
{
    return "querygroup -s \"" + sheet + "\"-g IsoO" + std::to_string(n) + " -e name -v";
}
std::string boxQuery(const std::string& sheet, int n)
{
    return "querygroup -s \"" + sheet + "\"-g IsoO" + std::to_string(n) + " -surro";
}

class LumenCgm : public LumenTest {
protected:
    void SetUp() override
    {
        LumenTest::SetUp();
        m_control->advise(&m_sink);
        m_control->CreateViewer();
    }
    void TearDown() override
    {
        m_control->unadvise(&m_sink);
        LumenTest::TearDown();
        EXPECT_EQ(CGMViewer::Shared(), nullptr); // the viewer went with its owner
    }
    GWV_CViewerWidget& viewer() { return *m_control->viewer(); }
    CGMViewer& cgm()
    {
        CGMViewer* shared = CGMViewer::Shared();
        EXPECT_NE(shared, nullptr);
        return *shared;
    }
    // The CGM control's window; a test without one ends here.
    QWidget* cgmWindow()
    {
        CGMViewer* shared = CGMViewer::Shared();
        CActiveCGM* object = shared ? shared->windowObject() : nullptr;
        QWidget* window = object ? object->window() : nullptr;
        if (!window)
            throw std::runtime_error("no CGM window");
        return window;
    }
    CgmEventRecorder m_sink;
};

// --- With the recording fake ---

class LumenCgmFake : public LumenCgm {
protected:
    void SetUp() override
    {
        LumenCgm::SetUp();
        registerCgmLibrary(FAKE_CGM_LIBRARY);
    }
    std::string fake(int dispid, std::vector<Variant> args = {})
    {
        Variant result;
        EXPECT_EQ(cgm().windowObject()->site().invoke(dispid, ocx::InvokeKind::Method, args, &result), com::S_OK);
        return com::toText(result);
    }
    std::vector<std::string> log()
    {
        std::vector<std::string> lines;
        std::istringstream in(fake(100));
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }
    void clearLog() { fake(101); }
    void answer(const std::string& command, const std::string& text)
    {
        fake(102, {Variant::fromBstr(command), Variant::fromBstr(text)});
    }
    // Loads a first drawing (no groups), then scripts sheet "S" with its groups and loads a second
    // one into the same viewer; the log then starts at the second load.
    void loadWithGroups(const std::vector<std::pair<std::string, std::string>>& groups)
    {
        ASSERT_EQ(m_control->LoadImageFile(file("first.CGM", "x"), ""), 0);
        answer("querysheets", "S\nT\n");
        for (std::size_t n = 0; n < groups.size(); ++n) {
            answer(nameQuery("S", int(n)), groups[n].first);
            answer(boxQuery("S", int(n)), groups[n].second);
        }
        clearLog();
        ASSERT_EQ(m_control->LoadImageFile(file("second.CGM", "x"), ""), 0);
    }
    std::vector<std::string> logAfter(const std::function<void()>& action)
    {
        clearLog();
        action();
        return log();
    }
};

TEST_F(LumenCgmFake, OpeningSendsTheCommandSequenceAndASecondLoadReusesTheViewer)
{
    const std::string path = file("a.CGM", "x");
    ASSERT_EQ(m_control->LoadImageFile(path, ""), 0);
    CGMViewer* first = CGMViewer::Shared();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(cgmWindow(), nullptr);
    EXPECT_EQ(cgmWindow()->parentWidget(), viewer().client());
    EXPECT_EQ(cgmWindow()->objectName(), "CGM");
    EXPECT_EQ(cgmWindow()->property("controlId").toInt(), 1064);
    EXPECT_EQ(cgm().windowObject()->className(), "VTCGMBrowser");
    EXPECT_TRUE(cgmWindow()->isVisible());

    std::vector<std::string> expected{"closesheet -a", "openfile -f " + path, "querysheets"};
    for (int n = 0; n < 200; ++n) {
        expected.push_back(nameQuery("", n));
        expected.push_back(boxQuery("", n));
    }
    for (const char* query : {"querydisplaycenter", "queryzoomfactor", "querydisplaywidth"})
        expected.push_back(query);
    const std::vector<std::string> sent = log();
    ASSERT_GE(sent.size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(sent.begin(), sent.begin() + std::ptrdiff_t(expected.size())), expected);
    for (const std::string& command : sent)
        EXPECT_EQ(command.rfind("changegroup", 0), std::string::npos) << command;

    // The second load: the same viewer opens the file and reads the tables of its sheet.
    answer("querysheets", "S\nT\n");
    answer(nameQuery("S", 0), "12\n");
    answer(boxQuery("S", 0), "10 20 110 220");
    answer(nameQuery("S", 1), "12x\n");
    answer(boxQuery("S", 1), "-10 -20 30 40");
    answer(nameQuery("S", 2), "\n");
    answer(boxQuery("S", 2), "1 2 3 4");
    clearLog();
    const std::string second = file("b.CGM", "x");
    ASSERT_EQ(m_control->LoadImageFile(second, ""), 0);
    EXPECT_EQ(CGMViewer::Shared(), first);
    const std::vector<std::string> again = log();
    ASSERT_GE(again.size(), 4u);
    EXPECT_EQ(again[0], "closesheet -a");
    EXPECT_EQ(again[1], "openfile -f " + second);
    EXPECT_EQ(again[2], "querysheets");
    EXPECT_EQ(again[3], nameQuery("S", 0));
    EXPECT_EQ(cgm().sheetName(), "S");
    ASSERT_EQ(cgm().groups().table1().size(), 1u);
    ASSERT_EQ(cgm().groups().table2().size(), 1u);
    const auto& one = cgm().groups().table1()[0];
    EXPECT_EQ(one.group, "IsoO0");
    EXPECT_EQ(one.id, "12");
    EXPECT_EQ(one.state, 1);
    EXPECT_EQ((std::vector<int>{one.box.left, one.box.top, one.box.right, one.box.bottom}),
              (std::vector<int>{10, 220, 110, 20}));
    const auto& two = cgm().groups().table2()[0];
    EXPECT_EQ(two.group, "IsoO1");
    EXPECT_EQ(two.id, "12");
    EXPECT_EQ((std::vector<int>{two.box.left, two.box.top, two.box.right, two.box.bottom}),
              (std::vector<int>{-9, 40, 30, 20}));
    // Each group shows its deselected look at once: table 1 native, table 2 white.
    EXPECT_NE(std::find(again.begin(), again.end(), "changegroup -s \"S\" -g IsoO0 -co native"), again.end());
    EXPECT_NE(std::find(again.begin(), again.end(), "changegroup -s \"S\" -g IsoO1 -co white"), again.end());
}

TEST_F(LumenCgmFake, TablesHoldAtMost150EntriesEach)
{
    std::vector<std::pair<std::string, std::string>> groups;
    for (int n = 0; n < 200; ++n)
        groups.emplace_back(std::to_string(n) + "\n", "1 2 3 4");
    loadWithGroups(groups);
    EXPECT_EQ(cgm().groups().table1().size(), 150u);
    EXPECT_EQ(cgm().groups().table1().back().group, "IsoO149");
    const std::vector<std::string> sent = log();
    EXPECT_EQ(std::count(sent.begin(), sent.end(), nameQuery("S", 149)), 1);
    EXPECT_EQ(std::count(sent.begin(), sent.end(), nameQuery("S", 150)), 0);
}

TEST_F(LumenCgmFake, SetAllHotspotStatesSendsTheTableColours)
{
    loadWithGroups({{"12\n", "10 20 110 220"}, {"12x\n", "1 2 3 4"}, {"7\n", "20 10 40 30"}});
    EXPECT_EQ(
        logAfter([&] { m_control->SetAllHotspotStates(2); }),
        (std::vector<std::string>{"changegroup -s \"S\" -g IsoO0 -co white", "changegroup -s \"S\" -g IsoO2 -co white",
                                  "changegroup -s \"S\" -g IsoO1 -co blue"}));
    EXPECT_EQ(logAfter([&] { m_control->SetAllHotspotStates(2); }), std::vector<std::string>{}); // all selected
    EXPECT_EQ(logAfter([&] { m_control->SetAllHotspotStates(1); }),
              (std::vector<std::string>{"changegroup -s \"S\" -g IsoO0 -co native",
                                        "changegroup -s \"S\" -g IsoO2 -co native",
                                        "changegroup -s \"S\" -g IsoO1 -co white"}));
}

TEST_F(LumenCgmFake, SelectingRecentresOnlyOnAGroupOutsideTheZoomBox)
{
    loadWithGroups({{"12\n", "10 20 110 220"}, {"12x\n", "1 2 3 4"}, {"7\n", "20 10 40 30"}});
    answer("queryzoombox", "0.000000 0.000000 100.000000 50.000000");
    // "12": table 1 then table 2 coloured; the first box's centre (60, 120) lies above the zoom box.
    EXPECT_EQ(
        logAfter([&] { m_control->SetHotspotState("12", 2); }),
        (std::vector<std::string>{"changegroup -s \"S\" -g IsoO0 -co white", "changegroup -s \"S\" -g IsoO1 -co blue",
                                  "queryzoombox", "setdisplay -x 60.000000 -y 120.000000"}));
    // "7": centre (30, 20) is inside: only the colour.
    EXPECT_EQ(logAfter([&] { m_control->SetHotspotState("7", 2); }),
              (std::vector<std::string>{"changegroup -s \"S\" -g IsoO2 -co white", "queryzoombox"}));
    EXPECT_EQ(logAfter([&] { m_control->SetHotspotState("7", 1); }),
              (std::vector<std::string>{"changegroup -s \"S\" -g IsoO2 -co native", "queryzoombox"}));
    // No group with the ID: nothing sent, no jump.
    EXPECT_EQ(logAfter([&] { m_control->SetHotspotState("99", 2); }), std::vector<std::string>{});
}

TEST_F(LumenCgmFake, AGroupPressIsATouchedHotspotWhenTheGroupIsInATable)
{
    loadWithGroups({{"12\n", "10 20 110 220"}, {"12x\n", "1 2 3 4"}});
    answer(nameQuery("S", 5), "55\n");
    EXPECT_EQ(logAfter([&] { fake(103, {Variant::fromBstr("S\nIsoO1\n")}); }),
              std::vector<std::string>{nameQuery("S", 1)});
    ASSERT_EQ(m_sink.touched.size(), 1u);
    EXPECT_EQ(m_sink.touched[0], (std::vector<std::string>{"12", "0", "1"})); // cut at the "x"; state 1
    m_control->SetHotspotState("12", 2);
    fake(103, {Variant::fromBstr("S\nIsoO0\n")});
    ASSERT_EQ(m_sink.touched.size(), 2u);
    EXPECT_EQ(m_sink.touched[1], (std::vector<std::string>{"12", "0", "2"}));
    fake(103, {Variant::fromBstr("S\nIsoO5\n")}); // not in a table: state 0, no event
    EXPECT_EQ(m_sink.touched.size(), 2u);
}

TEST_F(LumenCgmFake, DraggingPansFromThreePixelsOnTheNextMove)
{
    ASSERT_EQ(m_control->LoadImageFile(file("a.CGM", "x"), ""), 0);
    QWidget* window = cgmWindow();
    ASSERT_NE(window, nullptr);
    const int width = cgm().size().cx;
    ASSERT_GT(width, 0);
    answer("querydisplaycenter", "100.000000 50.000000");
    answer("querydisplaywidth", std::to_string(width) + ".000000"); // one unit per pixel
    const std::vector<std::string> pressed = logAfter([&] {
        sendMouse(window, QEvent::MouseButtonPress, {100, 100}, Qt::LeftButton);
        sendMouse(window, QEvent::MouseMove, {102, 98}, Qt::LeftButton);  // 2 pixels: no pan
        sendMouse(window, QEvent::MouseMove, {103, 100}, Qt::LeftButton); // 3 pixels: panning from now
    });
    EXPECT_EQ(pressed, (std::vector<std::string>{"querydisplaycenter", "querydisplaywidth"}));
    EXPECT_TRUE(cgm().panning());
    EXPECT_FALSE(viewer().zoomInButton()->GetValueOf(attr::kVisible) > 0); // children hidden while pressed
    // The drawing follows the pointer; the y axis points up.
    EXPECT_EQ(logAfter([&] {
                  sendMouse(window, QEvent::MouseMove, {110, 104}, Qt::LeftButton);
              }),
              std::vector<std::string>{"setdisplay -x 90.000000 -y 54.000000"});
    EXPECT_EQ(logAfter([&] {
                  sendMouse(window, QEvent::MouseButtonRelease, {110, 104}, Qt::NoButton);
              }),
              std::vector<std::string>{});
    EXPECT_FALSE(cgm().mouseDown());
    EXPECT_FALSE(cgm().panning());
    EXPECT_GT(viewer().zoomInButton()->GetValueOf(attr::kVisible), 0);
}

TEST_F(LumenCgmFake, TheOverviewShowsTheBoxAndReturnsToTheRegionUnderIt)
{
    ASSERT_EQ(m_control->LoadImageFile(file("a.CGM", "x"), ""), 0);
    viewer().ZoomIn();
    ASSERT_EQ(viewer().zoomLevel(), 1);
    EXPECT_GT(viewer().overviewButton()->GetValueOf(attr::kVisible), 0); // a CGM picture above level 0
    const auto script = [&] {
        answer("querypixelwidth", "400.000000");
        answer("querypixelheight", "200.000000");
        answer("queryzoombox", "50.000000 25.000000 150.000000 75.000000"); // the region before
        answer("queryzoombox", "0.000000 0.000000 200.000000 100.000000");  // the fitted display
        answer("querydisplaywidth", "100.000000");
        answer("querydisplaywidth", "200.000000");
    };
    script();
    EXPECT_EQ(logAfter([&] { EXPECT_EQ(viewer().ToggleOverview(), 1); }),
              (std::vector<std::string>{"querypixelwidth", "querypixelheight", "queryzoombox", "querydisplaywidth",
                                        "zoom -f", "queryzoombox", "querydisplaywidth"}));
    EXPECT_TRUE(viewer().overviewActive());
    EXPECT_EQ(viewer().zoomLevel(), 0);
    // left (50 - 0) / 200 x 400, top 200 - 75 / 100 x 200, right 150 / 200 x 400, bottom 200 - 25 / 100 x 200.
    EXPECT_EQ(viewer().overviewBox(), (gdi::Rect{100, 50, 300, 150}));
    EXPECT_TRUE(viewer().overviewReturnButton()->GetValueOf(attr::kVisible) > 0);
    EXPECT_FALSE(viewer().overviewButton()->GetValueOf(attr::kVisible) > 0);
    // Off again without moving the box: the former region (centre 100, 50; width 100) and level.
    EXPECT_EQ(logAfter([&] { EXPECT_EQ(viewer().ToggleOverview(), 1); }),
              (std::vector<std::string>{"querypixelwidth", "querypixelheight",
                                        "setdisplay -x 100.000000 -y 50.000000 -z 100.000000"}));
    EXPECT_FALSE(viewer().overviewActive());
    EXPECT_EQ(viewer().zoomLevel(), 1);
    EXPECT_TRUE(viewer().overviewBox().isEmpty());

    // The box dragged right by a quarter of the window (100 of 400 pixels): the display centre moves
    // right by a quarter of the fitted width (50 of 200).
    script();
    viewer().ToggleOverview();
    QWidget* window = cgmWindow();
    const std::vector<std::string> dragged = logAfter([&] {
        sendMouse(window, QEvent::MouseButtonPress, {150, 100}, Qt::LeftButton);
        sendMouse(window, QEvent::MouseMove, {200, 100}, Qt::LeftButton);
        sendMouse(window, QEvent::MouseMove, {250, 100}, Qt::LeftButton);
        sendMouse(window, QEvent::MouseButtonRelease, {250, 100}, Qt::NoButton);
    });
    EXPECT_EQ(dragged, std::vector<std::string>{}); // the box moves; the drawing does not pan
    EXPECT_EQ(viewer().overviewBox(), (gdi::Rect{200, 50, 400, 150}));
    EXPECT_EQ(logAfter([&] { viewer().ToggleOverview(); }),
              (std::vector<std::string>{"querypixelwidth", "querypixelheight",
                                        "setdisplay -x 150.000000 -y 50.000000 -z 100.000000"}));
}

TEST_F(LumenCgmFake, ZoomStepsFitAndResizeGoThroughTheControl)
{
    ASSERT_EQ(m_control->LoadImageFile(file("a.CGM", "x"), ""), 0);
    EXPECT_EQ(logAfter([&] { viewer().ZoomIn(); }), std::vector<std::string>{"zoom -i"});
    EXPECT_EQ(logAfter([&] { viewer().ZoomOut(); }), std::vector<std::string>{"zoom -o"});
    EXPECT_EQ(viewer().zoomLevel(), 0);
    // A resize keeps the left edge and the scale: from width W to 2W with display width W and centre
    // (50, 20) the display becomes centre 50 - W/2 + 2W/2, width 2W.
    const int width = cgm().size().cx;
    const int height = cgm().size().cy;
    answer("querydisplaywidth", std::to_string(width) + ".000000");
    answer("querydisplaycenter", "50.000000 20.000000");
    const std::vector<std::string> resized = logAfter([&] { cgm().Resize(gdi::Size{2 * width, height}); });
    char expected[128];
    std::snprintf(expected, sizeof expected, "setdisplay -x %f -y %f -z %f", 50.0 + width / 2.0, 20.0, 2.0 * width);
    EXPECT_EQ(resized, (std::vector<std::string>{"querydisplaywidth", "querydisplaycenter", expected}));
    EXPECT_EQ(cgmWindow()->width(), 2 * width);
    // With refit on resize the display is fitted instead.
    viewer().SetValue(gwv::kRefitOnResize, 1, 0);
    EXPECT_EQ(logAfter([&] {
                  cgm().Resize(gdi::Size{width, height});
              }),
              (std::vector<std::string>{"querydisplaywidth", "querydisplaycenter", "zoom -f"}));
}

// A pan of the viewer itself scrolls its child windows, the CGM window among them; the release puts
// the CGM window back at the viewer's top left.
TEST_F(LumenCgmFake, TheViewersReleaseMovesTheCgmWindowBack)
{
    ASSERT_EQ(m_control->LoadImageFile(file("a.CGM", "x"), ""), 0);
    cgmWindow()->move(30, 40);
    viewer().OnButtonDown(10, 10);
    viewer().OnButtonUp(10, 10);
    EXPECT_EQ(cgmWindow()->pos(), QPoint(0, 0));
}

TEST_F(LumenCgmFake, AnotherKindOfPictureHidesTheWindowAndACgmShowsItAgain)
{
    ASSERT_EQ(m_control->LoadImageFile(file("a.CGM", "x"), ""), 0);
    QWidget* window = cgmWindow();
    EXPECT_TRUE(window->isVisible());
    ASSERT_EQ(m_control->LoadImageFile(bmpFile(), ""), 0);
    EXPECT_FALSE(window->isVisible());
    ASSERT_EQ(m_control->LoadImageFile(file("b.CGM", "x"), ""), 0);
    EXPECT_EQ(cgmWindow(), window);
    EXPECT_TRUE(window->isVisible());
    // The viewer's paint of a CGM picture updates the buttons later, once: it starts no paint loop.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    const int renders = viewer().renderCount();
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(viewer().renderCount(), renders);
}

TEST(CgmViewerWithoutWindow, QueriesAnswerTheirDefaultsAndNothingIsSent)
{
    CGMViewer viewer(nullptr);
    float x = 0, y = 0;
    viewer.QueryDisplayCentre(x, y);
    EXPECT_EQ(x, 1.0f);
    EXPECT_EQ(y, 1.0f);
    EXPECT_EQ(viewer.QueryDisplayWidth(), 0.0f);
    EXPECT_EQ(viewer.QueryPixelWidth(), 0.0f);
    EXPECT_EQ(viewer.QueryPixelHeight(), 0.0f);
    EXPECT_EQ(viewer.QueryZoomFactor(), 0.0f);
    float x1 = 9, x2 = 9, y2 = 9, y1 = 9;
    viewer.QueryZoomBox(x1, x2, y2, y1);
    EXPECT_EQ((std::vector<float>{x1, x2, y2, y1}), (std::vector<float>{0, 0, 1, 1}));
    viewer.Resize(gdi::Size{100, 100});
    viewer.OnBrowserMouse(1, gdi::Point{0, 0});
    viewer.OnBrowserMouse(1, gdi::Point{10, 10});
    viewer.OnBrowserMouse(1, gdi::Point{20, 20});
    viewer.OnBrowserMouse(0, gdi::Point{0, 0});
    EXPECT_FALSE(viewer.ControlWindowAlive());
    EXPECT_EQ(viewer.GetGroupState("S\nIsoO0\n"), 0);
}

// --- With the stand-in CGMVIEW.OCX ---

// Sheet "Sheet 1", extent (0, 0)-(200, 100): IsoO0 name "5", a red square (20, 20)-(80, 80);
// IsoO1 name "6x", a green square (120, 20)-(180, 80).
std::string standInDrawing()
{
    cgm::CgmWriter w("lumen test");
    w.beginPicture("Sheet 1", 0, 0, 200, 100);
    w.interiorStyle(cgm::InteriorStyle::Solid);
    w.beginGroup("IsoO0");
    w.groupName("5");
    w.fillColour({200, 150, 0});
    w.rectangle({20, 20}, {80, 80});
    w.endGroup();
    w.beginGroup("IsoO1");
    w.groupName("6x");
    w.fillColour({0, 160, 0});
    w.rectangle({120, 20}, {180, 80});
    w.endGroup();
    w.endPicture();
    const std::vector<std::uint8_t> bytes = w.finish();
    return std::string(bytes.begin(), bytes.end());
}

class LumenCgmStandIn : public LumenCgm {
protected:
    void SetUp() override
    {
        LumenCgm::SetUp();
        registerCgmLibrary(CGMVIEW_LIBRARY);
    }
    // The window pixel of a drawing point under the fitted display of a 200 x 100 extent:
    // dw = max(200, 100 x pw / ph), centre (100, 50).
    QPoint pixelOf(double x, double y)
    {
        const double pw = cgmWindow()->width();
        const double ph = cgmWindow()->height();
        const double dw = std::max(200.0, 100.0 * pw / ph);
        return QPoint(int(std::lround((x - 100) * pw / dw + pw / 2)), int(std::lround((50 - y) * pw / dw + ph / 2)));
    }
    QColor windowPixel(QPoint at)
    {
        return cgmWindow()->grab().toImage().convertToFormat(QImage::Format_RGB32).pixelColor(at);
    }
};

TEST_F(LumenCgmStandIn, GroupsTakeTheirColoursByStateAndAClickTouchesTheHotspot)
{
    ASSERT_EQ(m_control->LoadImageFile(file("sheet.CGM", standInDrawing()), ""), 0);
    ASSERT_NE(cgmWindow(), nullptr);
    EXPECT_EQ(cgm().sheetName(), "Sheet 1");
    const QPoint red = pixelOf(50, 50);
    const QPoint green = pixelOf(150, 50);
    const QColor ochre(200, 150, 0), ownGreen(0, 160, 0);
    // A selected call-out shows the selection red; a deselected one of table 2 ("white") keeps
    // the drawing's own colour on the white sheet.
    EXPECT_EQ(windowPixel(red), ochre);
    EXPECT_EQ(windowPixel(green), ownGreen);
    m_control->SetHotspotState("6", 2);
    EXPECT_EQ(windowPixel(green), QColor(0, 0, 255));
    m_control->SetHotspotState("5", 2);
    EXPECT_EQ(windowPixel(red), QColor(255, 0, 0));
    m_control->SetAllHotspotStates(1);
    EXPECT_EQ(windowPixel(red), ochre);
    EXPECT_EQ(windowPixel(green), ownGreen);

    sendMouse(cgmWindow(), QEvent::MouseButtonPress, red, Qt::LeftButton);
    sendMouse(cgmWindow(), QEvent::MouseButtonRelease, red, Qt::NoButton);
    ASSERT_EQ(m_sink.touched.size(), 1u);
    EXPECT_EQ(m_sink.touched[0], (std::vector<std::string>{"5", "0", "1"}));
    sendMouse(cgmWindow(), QEvent::MouseButtonPress, pixelOf(100, 95), Qt::LeftButton); // no group
    sendMouse(cgmWindow(), QEvent::MouseButtonRelease, pixelOf(100, 95), Qt::NoButton);
    EXPECT_EQ(m_sink.touched.size(), 1u);
}

TEST_F(LumenCgmStandIn, TheOverviewBoxIsDrawnOverTheFittedDrawing)
{
    ASSERT_EQ(m_control->LoadImageFile(file("sheet.CGM", standInDrawing()), ""), 0);
    viewer().ZoomIn();
    viewer().ZoomIn();
    viewer().ToggleOverview();
    // A quarter of the display width and height around the centre, in the fitted window.
    const gdi::Rect box = viewer().overviewBox();
    const int pw = cgmWindow()->width();
    const int ph = cgmWindow()->height();
    EXPECT_NEAR(box.width(), pw / 4, 2);
    EXPECT_NEAR(box.height(), ph / 4, 2);
    EXPECT_NEAR((box.left + box.right) / 2, pw / 2, 2);
    EXPECT_NEAR((box.top + box.bottom) / 2, ph / 2, 2);
    QCoreApplication::processEvents();
    const QImage shown = cgmWindow()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    int black = 0;
    for (int y = box.top; y < box.bottom; ++y)
        black += shown.pixelColor(box.left + 1, y) == QColor(0, 0, 0) ? 1 : 0;
    EXPECT_GT(black, box.height() / 4); // the halftone frame's left border
    viewer().ToggleOverview();
    QCoreApplication::processEvents();
    const QImage after = cgmWindow()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    black = 0;
    for (int y = box.top; y < box.bottom; ++y)
        black += after.pixelColor(box.left + 1, y) == QColor(0, 0, 0) ? 1 : 0;
    EXPECT_EQ(black, 0);
}

TEST_F(LumenCgmStandIn, AZippedDrawingIsExtractedShownAndItsCopyDeleted)
{
    const std::filesystem::path archive = nativePath("D:\\IMG\\0A.zip");
    std::filesystem::create_directories(archive.parent_path());
    const std::string bytes = standInDrawing();
    int error = 0;
    zip_t* zip = zip_open(archive.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(zip, nullptr);
    zip_source_t* source = zip_source_buffer(zip, bytes.data(), bytes.size(), 0);
    ASSERT_GE(zip_file_add(zip, "XYZ12345.CGM", source, ZIP_FL_OVERWRITE), 0);
    ASSERT_EQ(zip_close(zip), 0);

    ASSERT_EQ(m_control->LoadImageFile("D:\\IMG\\XYZ12345.CGM", ""), 0);
    ASSERT_NE(cgmWindow(), nullptr);
    EXPECT_EQ(cgm().sheetName(), "Sheet 1");
    EXPECT_EQ(windowPixel(pixelOf(50, 50)), QColor(200, 150, 0));
    EXPECT_TRUE(std::filesystem::is_empty(extractionFolder()));

    // A drawing named in the system's form (drive letter, backslashes) opens its native file.
    vantor::testing::writeFile(nativePath("D:\\IMG\\PLAIN.CGM"), bytes);
    ASSERT_EQ(m_control->LoadImageFile("D:\\IMG\\PLAIN.CGM", ""), 0);
    EXPECT_EQ(cgm().sheetName(), "Sheet 1");
    EXPECT_EQ(windowPixel(pixelOf(50, 50)), QColor(200, 150, 0));
}

TEST_F(LumenCgmStandIn, PrintingFitsTheSheetIntoTheRectangle)
{
    ASSERT_EQ(m_control->LoadImageFile(file("sheet.CGM", standInDrawing()), ""), 0);
    m_control->SetZoomLevel(2); // the screen display does not matter to printing
    QImage page = gdi::testing::whiteImage(300, 300);
    {
        gdi::Dc dc(page);
        gdi::ScopedDcHandle token(dc);
        EXPECT_EQ(m_control->PrintPicture(std::int32_t(token.handle()), 0, 0, 300, 300), 0);
    }
    // 200 x 100 fitted into 300 x 300: 1.5 pixels per unit, rows 75 to 225. The ochre square
    // (20, 20)-(80, 80) lies at x 30..120, y 225 - 120 = 105 .. 225 - 30 = 195; the green one
    // (120, 20)-(180, 80), deselected in table 2, in its own colour at x 180..270.
    const QRect inked = gdi::testing::inkedBox(page);
    EXPECT_NEAR(inked.left(), 30, 2);
    EXPECT_NEAR(inked.right(), 270, 2);
    EXPECT_NEAR(inked.top(), 105, 2);
    EXPECT_NEAR(inked.bottom(), 195, 2);
    EXPECT_EQ(gdi::testing::pixel(page, 75, 150), QColor(200, 150, 0));
    EXPECT_EQ(gdi::testing::pixel(page, 225, 150), QColor(0, 160, 0));

    // A selected call-out prints in the selection red.
    m_control->SetHotspotState("5", 2);
    QImage selected = gdi::testing::whiteImage(300, 300);
    {
        gdi::Dc dc(selected);
        gdi::ScopedDcHandle token(dc);
        EXPECT_EQ(m_control->PrintPicture(std::int32_t(token.handle()), 0, 0, 300, 300), 0);
    }
    EXPECT_EQ(gdi::testing::pixel(selected, 75, 150), QColor(255, 0, 0));
    EXPECT_EQ(gdi::testing::pixel(selected, 225, 150), QColor(0, 160, 0));
}

TEST_F(LumenCgmStandIn, PrintingIntoAPdfPageHoldsTheDrawingFitted)
{
    if (std::system("command -v pdftoppm >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "no pdftoppm";
    ASSERT_EQ(m_control->LoadImageFile(file("sheet.CGM", standInDrawing()), ""), 0);
    m_control->SetHotspotState("5", 2); // printed in the selection red
    const std::filesystem::path pdfFile = vantor::testing::prefix() / "page.pdf";
    {
        QPdfWriter pdf(QString::fromStdString(pdfFile.string()));
        pdf.setResolution(72); // A4: 595 x 842 device units
        pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
        gdi::Dc dc(pdf);
        gdi::ScopedDcHandle token(dc);
        EXPECT_EQ(m_control->PrintPicture(std::int32_t(token.handle()), 0, 0, pdf.width(), pdf.height()), 0);
    }
    const std::filesystem::path png = vantor::testing::prefix() / "page";
    const std::string command = "pdftoppm -r 72 -png -singlefile '" + pdfFile.string() + "' '" + png.string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const QImage page = QImage(QString::fromStdString(png.string() + ".png")).convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(page.size(), QSize(595, 842));
    // Fitted to the width: 595 / 200 = 2.975 per unit, the sheet 297.5 high, centred: from
    // 421 - 148.75 = 272.25. The selected square: x 59.5..238, y 272.25 + 20 x 2.975 = 331.75 ..
    // 272.25 + 80 x 2.975 = 510.25; the green square ends at x 180 x 2.975 = 535.5.
    const QRect inked = gdi::testing::inkedBox(page);
    EXPECT_NEAR(inked.left(), 59.5, 3);
    EXPECT_NEAR(inked.right(), 535.5, 3);
    EXPECT_NEAR(inked.top(), 331.75, 3);
    EXPECT_NEAR(inked.bottom(), 510.25, 3);
    const QColor middle = gdi::testing::pixel(page, 150, 420);
    EXPECT_GE(middle.red(), 250);
    EXPECT_LE(middle.green() + middle.blue(), 5);
}

// The real drawings (their folder absent: skipped). None has an "IsoO<N>" group, so the tables
// stay empty and a press on a group touches nothing; each sheet still renders, and the elements
// the control skipped are in the diagnostic log. Lower-case names are copied to ".CGM" names (the
// holder's extension test counts case).
TEST_F(LumenCgmStandIn, RealDrawingsRenderWithEmptyTables)
{
    const std::filesystem::path folder = std::filesystem::path(VANTOR_VIEWER_TESTDATA) / "cgm";
    ASSERT_TRUE(std::filesystem::is_directory(folder)) << "no folder " << folder;
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (!entry.is_regular_file())
            continue;
        SCOPED_TRACE(entry.path().filename().string());
        ++files;
        const std::string stem = entry.path().stem().string();
        const std::filesystem::path copy = vantor::testing::prefix() / "real" / (stem + ".CGM");
        std::filesystem::create_directories(copy.parent_path());
        std::filesystem::copy_file(entry.path(), copy, std::filesystem::copy_options::overwrite_existing);
        const std::vector<std::string> notes = cgm::readCgmFile(copy.string()).notes;
        ::testing::internal::CaptureStderr();
        ASSERT_EQ(m_control->LoadImageFile(copy.string(), ""), 0);
        const std::string log = ::testing::internal::GetCapturedStderr();
        for (const std::string& note : notes)
            EXPECT_NE(log.find("CGMVIEW: " + note), std::string::npos) << note;
        ASSERT_NE(cgmWindow(), nullptr);
        EXPECT_TRUE(cgm().groups().table1().empty());
        EXPECT_TRUE(cgm().groups().table2().empty());
        const QImage shown = cgmWindow()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QRect inked = gdi::testing::inkedBox(shown);
        if (stem == "test_edgevis") { // clear text: refused, nothing shown
            EXPECT_EQ(cgm().sheetName(), "");
            EXPECT_TRUE(inked.isEmpty());
            continue;
        }
        EXPECT_FALSE(inked.isEmpty());
        EXPECT_TRUE(shown.rect().contains(inked));
        if (stem.find("00537") == std::string::npos)
            continue;
        EXPECT_EQ(cgm().sheetName(), "Picture 1");
        // hot007's region centre (21.176149, 70.316639) under the fitted display of the extent
        // 2.546616 7.504059 167.103394 94.322159.
        const double pw = cgmWindow()->width();
        const double ph = cgmWindow()->height();
        const double cx = (2.546616 + 167.103394) / 2;
        const double cy = (7.504059 + 94.322159) / 2;
        const double dw = std::max(167.103394 - 2.546616, (94.322159 - 7.504059) * pw / ph);
        const QPoint at(int((21.176149 - cx) * pw / dw + pw / 2), int((cy - 70.316639) * pw / dw + ph / 2));
        sendMouse(cgmWindow(), QEvent::MouseButtonPress, at, Qt::LeftButton);
        sendMouse(cgmWindow(), QEvent::MouseButtonRelease, at, Qt::NoButton);
        EXPECT_TRUE(m_sink.touched.empty());
    }
    EXPECT_EQ(files, 7);
}

} // namespace
} // namespace vantor::viewer::testing
