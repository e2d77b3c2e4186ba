// The viewer widget: zoom levels and percentages, the worked mapping of a 1000 x 500 picture in a
// 400 x 320 window, clicks against pans, hotspot drags, selection, centring and revealing on the
// longest page the viewer shows, the snapshot counter and printing.
#include "widget_fixture.h"

#include "viewer/widgets/button_widget.h"
#include "viewer/widgets/viewer_widget.h"

#include "viewer/dib.h"
#include "viewer/hotspot.h"
#include "viewer/image_kit.h"
#include "viewer/pcd.h"
#include "viewer/picture.h"
#include "viewer/picture_records.h"
#include "viewer/tests/tiff_writer.h"

#include "gdi/dc.h"
#include "gdi/metrics.h"
#include "gdi/testing/gdi_test_support.h"

#include <QCoreApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QWidget>

#include <tiffio.h>

#include <climits>
#include <functional>
#include <memory>
#include <span>

namespace vantor::viewer::testing {
namespace {

using gdi::testing::pixel;

class ViewerTest : public WidgetTest {
protected:
    // A viewer of `width` x `height` under a root of the same size, showing a `pw` x `ph` bitmap.
    GWV_CViewerWidget* makeViewer(int width, int height, int pw = 1000, int ph = 500)
    {
        delete m_root; // one tree at a time
        m_root = nullptr;
        makeRoot(width, height);
        auto* v = new GWV_CViewerWidget(m_root);
        const AttrPair pairs[] = {{attr::kLeft, 0}, {attr::kTop, 0}, {attr::kWidth, width}, {attr::kHeight, height}};
        v->Realize(pairs, 4);
        if (pw > 0)
            load(v, pw, ph);
        return v;
    }
    void load(GWV_CViewerWidget* v, int pw, int ph, QColor colour = QColor(200, 200, 200))
    {
        QImage image(pw, ph, QImage::Format_RGB888);
        image.fill(colour);
        m_dib = CDIB::BitmapToDIB(image, nullptr);
        v->SetValue(kSourceDib, ptrValue(&m_dib), 1);
    }
    QImage render()
    {
        QImage image(m_root->window()->size(), QImage::Format_ARGB32);
        image.fill(Qt::white);
        m_root->window()->render(&image);
        return image;
    }
    // A hotspot made through the attributes, as the control makes them.
    CHotspot* addHotspot(GWV_CViewerWidget* v, const char* id, gdi::Rect r)
    {
        EXPECT_EQ(v->SetValue(gwv::kHotspotCreate, ptrValue(id), 0), 1);
        v->SetValue(gwv::kHotspotLeft, r.left, 0);
        v->SetValue(gwv::kHotspotTop, r.top, 0);
        v->SetValue(gwv::kHotspotWidth, r.width(), 0);
        v->SetValue(gwv::kHotspotHeight, r.height(), 0);
        return v->currentHotspot();
    }
    static void click(GWV_CViewerWidget* v, int x, int y, int dx = 0, int dy = 0)
    {
        v->mousePress(x, y);
        if (dx || dy)
            v->mouseMove(x + dx, y + dy);
        v->mouseRelease(x + dx, y + dy);
    }

    HDIB m_dib;
};

struct View {
    int level;
    gdi::Point origin;
    gdi::Size device;
};

void expectView(GWV_CViewerWidget* v, const View& expected)
{
    EXPECT_EQ(v->zoomLevel(), expected.level);
    EXPECT_EQ(v->scrollOrigin(), expected.origin);
    EXPECT_EQ(v->pictureDeviceSize(), expected.device);
}

// Window extent (100, 50), viewport (40, 32) made isotropic: 0.4 device pixels per unit; the window
// is 1000 x 800 logical units.
TEST_F(ViewerTest, WorkedMappingAtEachLevel)
{
    struct Case {
        const char* name;
        int level;
        View view;
    };
    const Case cases[] = {
        {"level 0", 0, {0, {0, 150}, {400, 200}}},
        // (0, 60) - (200, 160) = (-200, -100); x 2 + (200, 160) = (-200, -40) at 0.8 per unit.
        {"level 1", 1, {1, {-250, -50}, {800, 400}}},
        {"level 2", 2, {2, {-375, -150}, {1600, 800}}},
        // (-100, -50) + (200, 160) = (100, 110) at 0.2 per unit.
        {"level -1", -1, {-1, {500, 550}, {200, 100}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GWV_CViewerWidget* v = makeViewer(400, 320);
        expectView(v, {0, {0, 150}, {400, 200}});
        if (c.level != 0) {
            EXPECT_EQ(v->SetValue(gwv::kZoomLevel, c.level, 1), 1);
        }
        expectView(v, c.view);
        delete m_root;
        m_root = nullptr;
    }
}

TEST_F(ViewerTest, ZoomLevelsAndPercentages)
{
    GWV_CViewerWidget* v = makeViewer(400, 320);
    EXPECT_EQ(v->SetValue(gwv::kZoomLevel, 7, 1), 0);  // above the maximum 6
    EXPECT_EQ(v->SetValue(gwv::kZoomLevel, -3, 1), 0); // below the minimum -2
    EXPECT_EQ(v->SetValue(gwv::kZoomLevel, 0, 1), 0);  // the current level
    EXPECT_EQ(v->GetValueOf(gwv::kZoomLevel), 0);
    // The picture centre (500, 250) stays at the window centre (200, 160) at x 4 and x 8 (up to
    // the rounding of the origin to whole units: 3.2 pixels at level 3).
    for (int level : {2, 3}) {
        SCOPED_TRACE(level);
        GWV_CViewerWidget* z = makeViewer(400, 320);
        ASSERT_EQ(z->SetValue(gwv::kZoomLevel, level, 1), 1);
        const int scale = 1 << level;
        EXPECT_EQ(z->pictureDeviceSize(), (gdi::Size{400 * scale, 200 * scale}));
        gdi::Rect centre{500, 250, 500, 250};
        z->PictureToDevice(centre);
        EXPECT_NEAR(centre.left, 200, 2);
        EXPECT_NEAR(centre.top, 160, 2);
        delete m_root;
        m_root = nullptr;
    }
    v = makeViewer(400, 320);
    // The maximum level takes 1 to 10 only.
    EXPECT_EQ(v->SetValue(gwv::kMaxZoomLevel, 11, 0), 0);
    EXPECT_EQ(v->SetValue(gwv::kMaxZoomLevel, 0, 0), 0);
    EXPECT_EQ(v->SetValue(gwv::kMaxZoomLevel, 10, 0), 1);
    EXPECT_EQ(v->GetValueOf(gwv::kMaxZoomLevel), 10);
    EXPECT_EQ(v->SetValue(gwv::kZoomLevel, 1000000, 1), 0);

    GWV_CViewerWidget* fresh = makeViewer(400, 320);
    EXPECT_EQ(fresh->SetValue(gwv::kZoomPercentage, 100, 1), 0);
    EXPECT_EQ(fresh->SetValue(gwv::kZoomPercentage, -5, 1), 0);
    EXPECT_EQ(fresh->GetValueOf(gwv::kZoomPercentage), 200);
    EXPECT_EQ(fresh->SetValue(gwv::kZoomPercentage, 150, 1), 1);
    EXPECT_EQ(fresh->GetValueOf(gwv::kZoomPercentage), 150);
    EXPECT_EQ(fresh->GetValueOf(gwv::kZoomLevel), 0);
    fresh->ZoomIn();
    EXPECT_EQ(fresh->pictureDeviceSize(), (gdi::Size{600, 300})); // one step x 1.5
}

// A zoom whose picture would span more than 2^26 device pixels is refused like a level beyond the
// maximum, whatever the percentage: the mapping's extents stay within int.
TEST_F(ViewerTest, ZoomsBeyondTheMappingsRangeAreRefused)
{
    struct Case {
        const char* name;
        int percent;
        int maxLevel;
        int lastLevel; // the highest level accepted
    };
    const Case cases[] = {
        {"the largest percentage", 0x7FFFFFFF, 6, 0},
        // x 10 per step: 400 x 10^5 = 4 x 10^7 pixels fits, 4 x 10^8 does not.
        {"x 10", 1000, 10, 5},
        {"x 2 up to level 10", 200, 10, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GWV_CViewerWidget* v = makeViewer(400, 320);
        ASSERT_EQ(v->SetValue(gwv::kZoomPercentage, c.percent, 1), 1);
        ASSERT_EQ(v->SetValue(gwv::kMaxZoomLevel, c.maxLevel, 0), 1);
        for (int level = 1; level <= c.maxLevel; ++level)
            EXPECT_EQ(v->SetValue(gwv::kZoomLevel, level, 1), level <= c.lastLevel ? 1 : 0) << level;
        EXPECT_EQ(v->zoomLevel(), c.lastLevel);
        v->ZoomIn(); // at the last level that fits, a step in changes nothing
        if (c.lastLevel < c.maxLevel) {
            EXPECT_EQ(v->zoomLevel(), c.lastLevel);
        }
        const gdi::Size device = v->pictureDeviceSize();
        EXPECT_GT(device.cx, 0);
        EXPECT_LE(device.cx, 1 << 26);
        render();
        delete m_root;
        m_root = nullptr;
    }
    // Zooming out of the largest percentage leaves nothing to show: refused too.
    GWV_CViewerWidget* v = makeViewer(400, 320);
    ASSERT_EQ(v->SetValue(gwv::kZoomPercentage, 0x7FFFFFFF, 1), 1);
    EXPECT_EQ(v->SetValue(gwv::kZoomLevel, -1, 1), 0);
    v->ZoomOut();
    EXPECT_EQ(v->zoomLevel(), 0);
    EXPECT_EQ(v->pictureDeviceSize(), (gdi::Size{400, 200}));
    render();
}

TEST_F(ViewerTest, PansMoveTheOriginAndStopAtTheMiddle)
{
    struct Case {
        const char* name;
        gdi::Point move;
        bool lockX;
        gdi::Point origin;
    };
    const Case cases[] = {
        {"300 right", {300, 0}, false, {125, -50}},          // 300 device = 375 units at 0.8
        {"500 right, clamped", {500, 0}, false, {250, -50}}, // device x 300 clamped to 200
        {"locked across", {300, 40}, true, {-250, 0}},       // only the vertical offset: 40 = 50 units
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GWV_CViewerWidget* v = makeViewer(400, 320);
        ASSERT_EQ(v->SetValue(gwv::kZoomLevel, 1, 1), 1);
        v->SetValue(gwv::kLockPanX, c.lockX ? 1 : 0, 0);
        v->mousePress(200, 160);
        v->mouseMove(200 + c.move.x, 160 + c.move.y);
        EXPECT_TRUE(v->panning());
        v->mouseRelease(200 + c.move.x, 160 + c.move.y);
        EXPECT_FALSE(v->panning());
        EXPECT_EQ(v->scrollOrigin(), c.origin);
        EXPECT_FALSE(v->zoomCentrePending());
        delete m_root;
        m_root = nullptr;
    }
}

TEST_F(ViewerTest, AClickSetsThePendingZoomCentreAndMovesTheMarker)
{
    GWV_CViewerWidget* v = makeViewer(400, 320);
    click(v, 97, 77, 3, 3); // moved 3 pixels: still a click, at (100, 80)
    EXPECT_FALSE(v->panning());
    EXPECT_TRUE(v->zoomCentrePending());
    EXPECT_EQ(v->pendingZoomCentre(), (gdi::Point{-250, -50})); // (0, 150) - (250, 200)
    EXPECT_TRUE(v->marker().visible());
    EXPECT_EQ(v->marker().rect(), (gdi::Rect{94, 74, 106, 86}));
    const QImage image = render();
    EXPECT_EQ(pixel(image, 100, 79), QColor(0, 128, 255));
    // The next step brings the clicked point (250, 50) to the middle.
    ASSERT_EQ(v->SetValue(gwv::kZoomLevel, 1, 1), 1);
    EXPECT_EQ(v->scrollOrigin(), (gdi::Point{0, 150}));
    gdi::Rect clicked{250, 50, 250, 50};
    v->PictureToDevice(clicked);
    EXPECT_EQ(clicked.left, 200);
    EXPECT_EQ(clicked.top, 160);
    EXPECT_FALSE(v->zoomCentrePending());

    // Four pixels start a pan instead.
    v->mousePress(100, 100);
    v->mouseMove(104, 100);
    EXPECT_TRUE(v->panning());
    v->mouseRelease(104, 100);
    EXPECT_FALSE(v->zoomCentrePending());
}

TEST_F(ViewerTest, HotspotsAreTouchedDraggedAndClicked)
{
    GWV_CViewerWidget* v = makeViewer(400, 320);
    CHotspot* h = addHotspot(v, "7", {100, 100, 200, 150});
    ASSERT_NE(h, nullptr);
    CallbackLog touched;
    CallbackLog moved;
    touched.attach(v, reason::kHotspotTouched);
    moved.attach(v, reason::kHotspotMoved);
    // Picture (150, 125) is at device ((150 + 0) x 0.4, (125 + 150) x 0.4) = (60, 110).
    click(v, 60, 110);
    ASSERT_EQ(touched.calls.size(), 1u);
    EXPECT_EQ(touched.calls[0].callData, h);
    EXPECT_TRUE(v->zoomCentrePending()); // the clicked point is the next zoom centre
    EXPECT_FALSE(v->marker().visible()); // but the marker stays hidden

    v->SetValue(gwv::kMovableHotspots, 1, 0);
    click(v, 60, 110, 1, 0); // 1 pixel: a touch
    EXPECT_EQ(touched.calls.size(), 2u);
    EXPECT_TRUE(moved.calls.empty());
    click(v, 60, 110, 2, 4); // 2 pixels: moved by (5, 10) units
    ASSERT_EQ(moved.calls.size(), 1u);
    EXPECT_EQ(moved.calls[0].callData, h);
    EXPECT_EQ(h->rect, (gdi::Rect{105, 110, 205, 160}));
    EXPECT_EQ(touched.calls.size(), 2u);
    EXPECT_TRUE(v->dragRectangle().isEmpty());

    // Right clicks report client pixels.
    std::vector<gdi::Point> right;
    v->AddCallback(
        reason::kRightClick, &right,
        [](void* object, int, AttrValue, void* data) {
            static_cast<std::vector<gdi::Point>*>(object)->push_back(*static_cast<gdi::Point*>(data));
            return 0;
        },
        0);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(33, 44), v->client()->mapToGlobal(QPointF(33, 44)),
                      Qt::RightButton, Qt::RightButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(33, 44), v->client()->mapToGlobal(QPointF(33, 44)),
                        Qt::RightButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(v->client(), &press);
    QCoreApplication::sendEvent(v->client(), &release);
    EXPECT_EQ(right, (std::vector<gdi::Point>{{33, 44}}));
}

// A host may close the viewer from any of its handlers: the viewer stops touching itself, and the
// widget goes after the callback walk.
int closeViewer(void*, int, AttrValue clientWord, void*)
{
    valuePtr<GW_CWidget>(clientWord)->CloseWidget(0);
    return 0;
}

TEST_F(ViewerTest, AHostMayCloseTheViewerFromItsHandlers)
{
    struct Case {
        const char* name;
        int reason;
        std::function<void(GWV_CViewerWidget*)> act;
    };
    // The hotspot (100, 100) - (200, 150) is at device (40, 100) - (80, 120).
    const Case cases[] = {
        {"touched", reason::kHotspotTouched, [](GWV_CViewerWidget* v) { click(v, 60, 110); }},
        {"moved", reason::kHotspotMoved,
         [](GWV_CViewerWidget* v) {
             v->SetValue(gwv::kMovableHotspots, 1, 0);
             click(v, 60, 110, 5, 5);
         }},
        {"right click", reason::kRightClick, [](GWV_CViewerWidget* v) { v->OnRightButtonUp(5, 5); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GWV_CViewerWidget* v = makeViewer(400, 320);
        ASSERT_NE(addHotspot(v, "7", {100, 100, 200, 150}), nullptr);
        v->AddCallback(c.reason, nullptr, &closeViewer, ptrValue(static_cast<GW_CWidget*>(v)));
        c.act(v);
        EXPECT_FALSE(GW_CWidget::isLive(v));
        flushDeferredDeletes();
        delete m_root;
        m_root = nullptr;
    }
}

// A host may stretch a hotspot to the end of int: moved by the scroll origin and by a drag its far
// edge stays there, so it is painted where it lies and its drag frame follows the pointer.
TEST_F(ViewerTest, AHotspotReachingTheEndOfIntIsPaintedAndDraggedWhereItLies)
{
    GWV_CViewerWidget* v = makeViewer(400, 320);
    CHotspot* h = addHotspot(v, "long", {400, 10, 1400, INT_MAX - 5});
    ASSERT_NE(h, nullptr);
    for (const int look : {gwv::kDeselectedBackground, gwv::kDeselectedBorderColour})
        v->SetValue(look, 0x0000FF, 0); // red
    // Level 0 (origin (0, 150), 0.4 pixels a unit): from x 160 and y 64 down, past the window.
    const QImage level0 = render();
    const QColor red(255, 0, 0);
    EXPECT_EQ(pixel(level0, 300, 100), red);
    EXPECT_EQ(pixel(level0, 300, 310), red);
    EXPECT_NE(pixel(level0, 300, 40), red);
    EXPECT_NE(pixel(level0, 100, 100), red);

    // Level 2 (origin (-375, -150), 1.6 pixels a unit): left at x 40, top at y -224, the bottom
    // beyond what an int holds in pixels. Dragged by (10, 10) pixels, the frame's left border runs
    // down the window from x 50; released, the hotspot moves right by 6.25 units, rounded 6, and
    // down, keeping its size, until its bottom (INT_MAX - 5) reaches the end of int: by 5.
    ASSERT_EQ(v->SetValue(gwv::kZoomLevel, 2, 1), 1);
    ASSERT_EQ(v->scrollOrigin(), (gdi::Point{-375, -150}));
    v->SetValue(gwv::kMovableHotspots, 1, 0);
    CallbackLog moved;
    moved.attach(v, reason::kHotspotMoved);
    v->mousePress(200, 160);
    v->mouseMove(210, 170);
    const QImage dragged = render();
    int frame = 0;
    for (int y = 100; y < 200; ++y)
        frame += pixel(dragged, 51, y) == QColor(0, 0, 0);
    EXPECT_GE(frame, 40); // a halftone: every other pixel
    EXPECT_EQ(pixel(dragged, 60, 150), red);
    v->mouseRelease(210, 170);
    ASSERT_EQ(moved.calls.size(), 1u);
    EXPECT_EQ(h->rect, (gdi::Rect{406, 15, 1406, INT_MAX}));
}

TEST_F(ViewerTest, SelectingAHotspotRevealsIt)
{
    GWV_CViewerWidget* v = makeViewer(400, 320);
    // Level 2: 1.6 device pixels per unit, the window 250 x 200 units; origin (-375, -150) shows
    // picture x 375 to 625 and y 150 to 350.
    ASSERT_EQ(v->SetValue(gwv::kZoomLevel, 2, 1), 1);
    addHotspot(v, "in", {450, 200, 470, 220});
    addHotspot(v, "out", {900, 400, 920, 420});
    const gdi::Point before = v->scrollOrigin();
    EXPECT_EQ(before, (gdi::Point{-375, -150}));
    v->SetValue(gwv::kHotspotSelectId, ptrValue("in"), 0);
    EXPECT_EQ(v->SetValue(gwv::kHotspotStates, kHotspotSelected, 1), 1);
    EXPECT_EQ(v->scrollOrigin(), before); // visible: the view stays
    v->SetValue(gwv::kHotspotSelectId, ptrValue("out"), 0);
    EXPECT_EQ(v->SetValue(gwv::kHotspotStates, kHotspotSelected, 1), 1);
    // Centred on (910, 410): origin (125 - 910, 100 - 410), inside the clamp.
    EXPECT_EQ(v->scrollOrigin(), (gdi::Point{-785, -310}));
    gdi::Rect centre{910, 410, 910, 410};
    v->PictureToDevice(centre);
    EXPECT_EQ(centre.left, 200);
    EXPECT_EQ(centre.top, 160);
    EXPECT_FALSE(v->zoomCentrePending()); // selecting moves no zoom centre
}

// The longest page the viewer shows: a 1-bit page of 1 x (2^31 - 1) pixels (or turned, 2^31 - 1 x 1)
// in an 800 x 600 viewer. Its mapping's window is (1, 214748364) and its viewport (80, 60), made
// isotropic: along the page 60 device pixels per 214748364 units, the page 600 pixels long at level 0
// (300 at level -1); across it a pixel a unit (the isotropic viewport would round to 0 and keeps 1).
// The window is 800 x 2147483640 units at level 0 and 800 x 4294967280 at level -1, more than an int
// holds. Level 0 starts at origin (399, -3): ((0 - 1 + 800) / 2, (0 - 2147483647 + 2147483640) / 2),
// so y 3 to 2147483643 is visible. The clamp keeps the origin's device y within [300 - 600, 300] at
// level 0, [0, 300] at level -1: logical -1073741820 to 1073741820, 0 to 2147483640. Turned, the axes
// swap: (-3, 299), the window's half across it 300 instead of 400.
class LongPageTest : public ViewerTest {
protected:
    // Coordinates along the page and across it.
    struct Along {
        int along, across;
    };
    gdi::Point point(Along a) const { return m_turned ? gdi::Point{a.along, a.across} : gdi::Point{a.across, a.along}; }
    int centreAlongId() const { return m_turned ? gwv::kCentreX : gwv::kCentreY; }
    int halfAcross() const { return m_turned ? 300 : 400; }

    GWV_CViewerWidget* show(bool turned, int level)
    {
        m_turned = turned;
        GWV_CViewerWidget* v = makeViewer(800, 600, 0, 0); // the previous viewer is gone: its image may go
        dropImage();
        std::string& tiff = m_tiffs[turned ? 1 : 0];
        if (tiff.empty()) {
            // The data holds the first 16 rows: the kit shows the rest white.
            tiff = bilevelTiff(
                1, 2147483647, COMPRESSION_CCITTFAX4, [](std::uint32_t, std::vector<std::uint8_t>&) {},
                turned ? ORIENTATION_LEFTTOP : ORIENTATION_TOPLEFT, 16);
        }
        EXPECT_EQ(IG_load_mem(tiff.data(), tiff.size(), 1, 1, &m_image), 0);
        EXPECT_EQ(v->SetValue(kSourceKitImage, m_image, 1), 1);
        EXPECT_EQ(v->scrollOrigin(), point({-3, turned ? 299 : 399}));
        if (level != 0) {
            EXPECT_EQ(v->SetValue(gwv::kZoomLevel, level, 1), 1);
            // Level 0's origin in device units less the window's half, halved, plus the half: the
            // middle of the window stays at device 300 along, which is 1073741820 units at level -1.
            EXPECT_EQ(v->scrollOrigin(), point({1073741820, halfAcross()}));
        }
        return v;
    }
    void dropImage()
    {
        if (m_image)
            IG_image_delete(m_image);
        m_image = 0;
    }
    void TearDown() override
    {
        delete m_root; // the viewer lets go of the image first
        m_root = nullptr;
        dropImage();
        ViewerTest::TearDown();
    }

    bool m_turned = false;
    std::string m_tiffs[2]; // upright, turned
    HIGEAR m_image = 0;
};

// Selecting a hotspot reveals its centre, the integer half of its edges' sum: a visible one keeps the
// view, another is centred (origin: the window's half minus the centre, along and across).
TEST_F(LongPageTest, HotspotsAtTheEndsOfIntAreRevealed)
{
    constexpr int kStays = INT_MIN;
    struct Case {
        const char* name;
        int level;
        int from, to; // the hotspot's edges along the page; across it spans 0 to 1 (centre 0)
        int origin;   // along, or kStays
    };
    const Case cases[] = {
        {"the first pixel", 0, 0, 1, 1073741820},
        {"the second pixel", 0, 1, 2, 1073741819},
        {"the last pixel", 0, 2147483646, 2147483647, 1073741820 - 2147483646},
        {"a line at the end of int", 0, 2147483647, 2147483647, 1073741820 - 2147483647},
        {"the first visible row", 0, 3, 3, kStays},
        {"the row before it", 0, 2, 2, 1073741818},
        {"the last visible row", 0, 2147483643, 2147483643, kStays},
        {"the row after it", 0, 2147483644, 2147483644, 1073741820 - 2147483644},
        // At level -1 the whole page shows (y -1073741820 to 3221225460 is visible).
        {"the first pixel, all in view", -1, 0, 1, kStays},
        {"the last pixel, all in view", -1, 2147483646, 2147483647, kStays},
    };
    for (const bool turned : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (turned ? ", turned" : ""));
            GWV_CViewerWidget* v = show(turned, c.level);
            const gdi::Point before = v->scrollOrigin();
            const gdi::Point a = point({c.from, 0}), b = point({c.to, 1});
            addHotspot(v, "H", {a.x, a.y, b.x, b.y});
            ASSERT_EQ(v->SetValue(gwv::kHotspotStates, kHotspotSelected, 1), 1);
            EXPECT_EQ(v->scrollOrigin(), c.origin == kStays ? before : point({c.origin, halfAcross()}));
            // Revealed, the centre is visible, and selecting it again keeps the view.
            const gdi::Point revealed = v->scrollOrigin();
            AttrValue centre = (std::int64_t(c.from) + c.to) / 2;
            ASSERT_EQ(v->GetValue(centreAlongId(), &centre), 1);
            EXPECT_EQ(centre, 1);
            ASSERT_EQ(v->SetValue(gwv::kHotspotState, kHotspotSelected, 1), 1);
            EXPECT_EQ(v->scrollOrigin(), revealed);
        }
    }
}

// The centring attribute puts a point along the page in the window's middle, within the clamp; its
// get tells whether a point is in view (-origin <= point <= window - origin).
TEST_F(LongPageTest, CentringAndVisibilityAlongThePage)
{
    struct Centring {
        int level, value, origin;
    };
    const Centring centring[] = {
        {0, 0, 1073741820},
        {0, 1, 1073741819},
        {0, 2147483647, 1073741820 - 2147483647},
        // 1073741820 + 2^31 lies past the clamp: the page's start in the window's middle.
        {0, INT_MIN, 1073741820},
        // Half of 4294967280 units, less the point.
        {-1, 0, 2147483640},
        {-1, 2147483647, -7},
    };
    struct Visibility {
        int level;
        int centredOn; // the centring attribute's value first, or INT_MIN for the view as shown
        int value;
        bool visible;
    };
    const Visibility visibility[] = {
        {0, INT_MIN, 2, false},
        {0, INT_MIN, 3, true},
        {0, INT_MIN, 2147483643, true},
        {0, INT_MIN, 2147483644, false},
        // Origin -1073741826: 1073741826 to 3221225466 is visible.
        {0, 2147483646, 1073741825, false},
        {0, 2147483646, 1073741826, true},
        {0, 2147483646, 2147483647, true},
        // Origin 1073741820 at level -1: -1073741820 to 3221225460.
        {-1, INT_MIN, INT_MIN, false},
        {-1, INT_MIN, -1073741820, true},
        {-1, INT_MIN, 0, true},
        {-1, INT_MIN, 2147483647, true},
    };
    for (const bool turned : {false, true}) {
        for (const Centring& c : centring) {
            SCOPED_TRACE("centred on " + std::to_string(c.value) + " at level " + std::to_string(c.level) +
                         (turned ? ", turned" : ""));
            GWV_CViewerWidget* v = show(turned, c.level);
            const gdi::Point before = v->scrollOrigin();
            ASSERT_EQ(v->SetValue(centreAlongId(), c.value, 1), 1);
            // Only the coordinate along the page moves.
            EXPECT_EQ(v->scrollOrigin(), point({c.origin, turned ? before.y : before.x}));
        }
        for (const Visibility& c : visibility) {
            SCOPED_TRACE("is " + std::to_string(c.value) + " visible at level " + std::to_string(c.level) +
                         (turned ? ", turned" : ""));
            GWV_CViewerWidget* v = show(turned, c.level);
            if (c.centredOn != INT_MIN) {
                ASSERT_EQ(v->SetValue(centreAlongId(), c.centredOn, 1), 1);
            }
            AttrValue value = c.value;
            ASSERT_EQ(v->GetValue(centreAlongId(), &value), 1);
            EXPECT_EQ(value, c.visible ? 1 : 0);
        }
    }
}

// At level -2 the window would span 8589934560 units along the page, and the clamp would let the
// origin reach half of it, more than an int holds: the level is refused, by the attribute and by
// the zoom-out step, and the view stays. Level -1's window, 4294967280 units, is within twice
// int's.
TEST_F(LongPageTest, ALevelWhoseOriginNoIntHoldsIsRefused)
{
    for (const bool turned : {false, true}) {
        SCOPED_TRACE(turned ? "turned" : "upright");
        GWV_CViewerWidget* v = show(turned, -1);
        const gdi::Point before = v->scrollOrigin();
        EXPECT_EQ(v->SetValue(gwv::kZoomLevel, -2, 1), 0);
        v->ZoomOut();
        EXPECT_EQ(v->zoomLevel(), -1);
        EXPECT_EQ(v->scrollOrigin(), before);
    }
}

// At level -1 the window spans 4294967280 units along the page, more than an int holds; the page
// lies at device 150 to 450 along it (200 to 600 turned), 7158278.8 units a pixel (214748364 / 30;
// turned 5368709.1, 214748364 / 40), origin 1073741820. A hotspot over the page's last 47483647
// units, from 2100000000, is pressed and dragged where it is shown.
TEST_F(LongPageTest, AHotspotAtThePagesEndIsPressedAndDraggedWhereItIsShown)
{
    struct Case {
        bool turned;
        int press;   // along, in pixels: at 2126008804 units (447 x 7158278.8 or 596 x 5368709.1)
        int movedUp; // the frame's top, round(3173741820 / units a pixel), 10 pixels up, less the origin
    };
    // Up: 433 x 7158278.8 - 1073741820 = 2025792900; turned 581 x 5368709.1 - 1073741820 = 2045478167.
    const Case cases[] = {{false, 447, 2025792900}, {true, 596, 2045478167}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.turned ? "turned" : "upright");
        GWV_CViewerWidget* v = show(c.turned, -1);
        const gdi::Point a = point({2100000000, 0}), b = point({INT_MAX, 1});
        CHotspot* h = addHotspot(v, "end", {a.x, a.y, b.x, b.y});
        CallbackLog touched, moved;
        touched.attach(v, reason::kHotspotTouched);
        moved.attach(v, reason::kHotspotMoved);
        const gdi::Point press = point({c.press, halfAcross()});
        click(v, press.x, press.y);
        ASSERT_EQ(touched.calls.size(), 1u);
        EXPECT_EQ(touched.calls[0].callData, h);

        v->SetValue(gwv::kMovableHotspots, 1, 0);
        const gdi::Point up = point({-10, 0});
        click(v, press.x, press.y, up.x, up.y);
        ASSERT_EQ(moved.calls.size(), 1u);
        const gdi::Point top = point({c.movedUp, 0}), bottom = point({c.movedUp + 47483647, 1});
        EXPECT_EQ(h->rect, (gdi::Rect{top.x, top.y, bottom.x, bottom.y}));
        // Dragged 20 pixels down it would pass the end of int: it keeps its size and ends there.
        const gdi::Point down = point({20, 0});
        const gdi::Point from = point({c.press - 10, halfAcross()});
        click(v, from.x, from.y, down.x, down.y);
        ASSERT_EQ(moved.calls.size(), 2u);
        EXPECT_EQ(h->rect, (gdi::Rect{a.x, a.y, b.x, b.y}));
    }
}

// At level -1 the window spans 4294967280 units along the page, more than an int holds. The page,
// from origin 1073741820 to 1073741820 + 2147483647 units at 7158278.8 units a pixel (turned
// 5368709.1), is drawn whole: device 150 to 450 along it (turned 200 to 600), on a grey background.
// A hotspot over its last 47483647 units, from 2100000000, is drawn at 443.4 to 450 (turned 591.2
// to 600).
TEST_F(LongPageTest, AWindowBeyondIntShowsThePageWholeWithItsHotspots)
{
    struct Case {
        bool turned;
        int first, last; // device pixels along the page
        int hotspot;     // a device pixel along the hotspot
    };
    const Case cases[] = {{false, 150, 449, 447}, {true, 200, 599, 596}};
    const QColor white(255, 255, 255), grey(128, 128, 128), red(255, 0, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.turned ? "turned" : "upright");
        GWV_CViewerWidget* v = show(c.turned, -1);
        v->SetValue(attr::kBackground, 0x808080, 0);
        const QImage page = render();
        const auto at = [&](const QImage& image, int along) {
            const gdi::Point p = point({along, halfAcross()});
            return pixel(image, p.x, p.y);
        };
        EXPECT_EQ(at(page, c.first - 1), grey);
        EXPECT_EQ(at(page, c.first), white);
        EXPECT_EQ(at(page, (c.first + c.last) / 2), white);
        EXPECT_EQ(at(page, c.last), white);
        EXPECT_EQ(at(page, c.last + 1), grey);

        const gdi::Point a = point({2100000000, 0}), b = point({INT_MAX, 1});
        addHotspot(v, "end", {a.x, a.y, b.x, b.y});
        for (const int look : {gwv::kDeselectedBackground, gwv::kDeselectedBorderColour})
            v->SetValue(look, 0x0000FF, 0); // red
        const QImage withHotspot = render();
        EXPECT_EQ(at(withHotspot, c.hotspot), red);
        EXPECT_EQ(at(withHotspot, (c.first + c.last) / 2), white);
    }
}

TEST_F(ViewerTest, SelectionBySubIdZero)
{
    GWV_CViewerWidget* v = makeViewer(400, 320);
    CHotspot* a0 = addHotspot(v, "A", {10, 10, 20, 20});
    CHotspot* a1 = addHotspot(v, "A", {30, 10, 40, 20});
    EXPECT_EQ(a0->subId, 0);
    EXPECT_EQ(a1->subId, 1);
    addHotspot(v, "B", {50, 10, 60, 20});
    CHotspot* b1 = addHotspot(v, "B", {70, 10, 80, 20});
    CHotspot* b2 = addHotspot(v, "B", {90, 10, 99, 20});
    // Take B's SubID 0 away: B has SubIDs 1 and 2 only.
    v->SetValue(gwv::kHotspotSelectId, ptrValue("B"), 0);
    ASSERT_EQ(v->SetValue(gwv::kHotspotDelete, 0, 0), 1);

    v->SetValue(gwv::kHotspotSelectId, ptrValue("A"), 0);
    EXPECT_EQ(v->currentHotspot(), a0);
    EXPECT_EQ(v->SetValue(gwv::kHotspotStates, kHotspotSelected, 1), 1);
    EXPECT_EQ(a0->state, kHotspotSelected);
    EXPECT_EQ(a1->state, kHotspotSelected);
    EXPECT_EQ(v->GetValueOf(gwv::kHotspotStates), kHotspotSelected);

    v->SetValue(gwv::kHotspotSelectId, ptrValue("B"), 0);
    EXPECT_EQ(v->currentHotspot(), nullptr);
    EXPECT_EQ(v->SetValue(gwv::kHotspotStates, kHotspotSelected, 1), 0);
    EXPECT_EQ(b1->state, kHotspotDeselected);
    EXPECT_EQ(b2->state, kHotspotDeselected);
    AttrValue value = 0;
    EXPECT_EQ(v->GetValue(gwv::kHotspotStates, &value), 0);
    // Hotspot attributes without a current hotspot are refused.
    EXPECT_EQ(v->SetValue(gwv::kHotspotLeft, 5, 1), 0);
    EXPECT_EQ(v->SetValue(gwv::kHotspotState, 2, 1), 0);
    // A pointer that is no hotspot of the picture does not become current.
    CHotspot stranger;
    EXPECT_EQ(v->SetValue(gwv::kHotspotCurrent, ptrValue(&stranger), 0), 0);
    EXPECT_EQ(v->SetValue(gwv::kHotspotCurrent, ptrValue(b1), 0), 1);
    EXPECT_EQ(v->currentHotspot(), b1);
}

TEST_F(ViewerTest, TheSnapshotRendersOncePerChange)
{
    GWV_CViewerWidget* v = makeViewer(400, 320);
    render();
    EXPECT_EQ(v->renderCount(), 1);
    render();
    EXPECT_EQ(v->renderCount(), 1); // nothing changed
    const auto step = [&](const char* name, const std::function<void()>& change) {
        SCOPED_TRACE(name);
        const int before = v->renderCount();
        change();
        render();
        render();
        EXPECT_EQ(v->renderCount(), before + 1);
    };
    step("zoom", [&] { v->SetValue(gwv::kZoomLevel, 1, 1); });
    step("pan", [&] {
        v->mousePress(200, 160);
        v->mouseMove(260, 160);
        render(); // while panning the snapshot is only copied
        v->mouseRelease(260, 160);
    });
    step("load", [&] { load(v, 300, 300); });
    step("fit", [&] { v->Fit(); });
    step("zoom out", [&] { v->ZoomOut(); });
}

TEST_F(ViewerTest, AnEmptyViewerPaintsItsBackgroundWithoutASnapshot)
{
    GWV_CViewerWidget* v = makeViewer(400, 320, 0, 0);
    ASSERT_EQ(v->SetValue(attr::kBackground, 0x00336699, 1), 1); // COLORREF: red 0x99, green 0x66, blue 0x33
    const QImage empty = render();
    EXPECT_EQ(v->renderCount(), 0);
    EXPECT_FALSE(v->hasSnapshot());
    for (const QPoint p : {QPoint(0, 0), QPoint(399, 319), QPoint(200, 160)})
        EXPECT_EQ(empty.pixelColor(p), QColor(0x99, 0x66, 0x33)) << p.x() << "," << p.y();
    // A picture loaded later is drawn through a snapshot again.
    load(v, 1000, 500);
    const QImage shown = render();
    EXPECT_EQ(v->renderCount(), 1);
    EXPECT_TRUE(v->hasSnapshot());
    EXPECT_EQ(shown.pixelColor(200, 160), QColor(200, 200, 200));
}

TEST_F(ViewerTest, LoadingResetsTheViewAndReducesADoubledBackslash)
{
    GWV_CViewerWidget* v = makeViewer(400, 320);
    ASSERT_EQ(v->SetValue(gwv::kZoomLevel, 2, 1), 1);
    load(v, 1000, 500);
    expectView(v, {0, {0, 150}, {400, 200}});
    EXPECT_EQ(v->currentHotspot(), nullptr);

    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {"C:\\\\IMG\\\\x.TIF", "C:\\IMG\\\\x.TIF"}, // only the first pair
        {"\\\\SRV\\x.TIF", "\\\\SRV\\x.TIF"},       // a pair at the start stays
        {"C:\\IMG\\x.TIF", "C:\\IMG\\x.TIF"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GWV_CViewerWidget::reduceDoubledBackslash(c.in), c.out) << c.in;

    // A file that is no picture leaves an empty holder: nothing to zoom, no buttons.
    v->SetValue(kSourceDib, 0, 1);
    EXPECT_EQ(v->picture(), nullptr);
    EXPECT_EQ(v->zoomInButton()->GetValueOf(attr::kVisible), 0);
    v->mousePress(10, 10);
    v->mouseRelease(10, 10);
    EXPECT_FALSE(v->zoomCentrePending());
}

TEST_F(ViewerTest, OverviewCellAndButtons)
{
    setButtonFactory(&GWB_CButtonWidget::make);
    GWV_CViewerWidget* v = makeViewer(400, 320);
    ASSERT_NE(v->zoomInButton(), nullptr);
    ASSERT_NE(v->overviewButton(), nullptr);
    struct Case {
        int given;
        int stored;
    };
    for (const Case c : {Case{0, 3}, Case{1, 3}, Case{5, 5}}) {
        EXPECT_EQ(v->SetValue(gwv::kOverviewCell, c.given, 0), 1);
        EXPECT_EQ(v->overviewButton()->GetValueOf(attr::kButtonStripCell), c.stored) << c.given;
        EXPECT_EQ(v->overviewReturnButton()->GetValueOf(attr::kButtonStripCell), c.stored) << c.given;
    }
    // At level 0 both zoom buttons show; at the maximum the zoom-in button hides.
    EXPECT_EQ(v->zoomInButton()->GetValueOf(attr::kVisible), 1);
    EXPECT_EQ(v->zoomOutButton()->GetValueOf(attr::kVisible), 1);
    v->SetValue(gwv::kZoomLevel, 6, 1);
    v->UpdateButtons();
    EXPECT_EQ(v->zoomInButton()->GetValueOf(attr::kVisible), 0);
    // The zoom-out button zooms out.
    v->zoomOutButton()->mousePress(5, 5);
    v->zoomOutButton()->mouseRelease(5, 5);
    EXPECT_EQ(v->zoomLevel(), 5);
}

// A square picture printed into 200 x 100 device pixels: 100 x 100 with 50-pixel margins.
// A 40 x 40 viewer zoomed by 1677721 to level 1 (40 x 1677721 = 67108840 pixels, within the 2^26 a
// zoom may reach), enlarged to 2000 x 2000 and printed: printing takes 2000 as the base, and
// 2000 x 1677721 would pass int. The zoomed base stops at 2^26: the viewport is 6710886 both ways,
// made isotropic for the window (100, 50) at 67108.86 pixels a unit, so the 1000 x 500 picture is
// 67108860 x 33554430 pixels.
TEST_F(ViewerTest, PrintingAtALevelKeepsTheZoomWithinItsRange)
{
    GWV_CViewerWidget* v = makeViewer(40, 40);
    ASSERT_EQ(v->SetValue(gwv::kZoomPercentage, 167772100, 1), 1);
    ASSERT_EQ(v->SetValue(gwv::kZoomLevel, 1, 1), 1);
    render(); // painted: a resize keeps the view
    for (const int id : {attr::kWidth, attr::kHeight}) {
        m_root->SetValue(id, 2000, 1);
        v->SetValue(id, 2000, 1);
    }
    QImage page(300, 300, QImage::Format_RGB32);
    {
        gdi::Dc dc(page);
        v->PrintRect(dc, 0, 0, 200, 100);
    }
    v->SetValue(attr::kWidth, 2001, 1); // stores the picture's size in pixels again
    EXPECT_EQ(v->zoomLevel(), 1);
    EXPECT_EQ(v->pictureDeviceSize(), (gdi::Size{67108860, 33554430}));
}

TEST_F(ViewerTest, PrintRectFitsAndCentres)
{
    GWV_CViewerWidget* v = makeViewer(400, 320, 0, 0);
    load(v, 40, 40, QColor(255, 0, 0));
    QImage page(200, 100, QImage::Format_RGB32);
    page.fill(Qt::white);
    {
        gdi::Dc dc(page);
        v->PrintRect(dc, 0, 0, 200, 100);
    }
    EXPECT_EQ(v->printRectangle(), (gdi::Rect{0, 0, 200, 100}));
    EXPECT_EQ(pixel(page, 49, 50), QColor(255, 255, 255));
    EXPECT_EQ(pixel(page, 50, 50), QColor(255, 0, 0));
    EXPECT_EQ(pixel(page, 149, 50), QColor(255, 0, 0));
    EXPECT_EQ(pixel(page, 150, 50), QColor(255, 255, 255));
    EXPECT_EQ(pixel(page, 100, 0), QColor(255, 0, 0));
    EXPECT_EQ(pixel(page, 100, 99), QColor(255, 0, 0));
    EXPECT_EQ(v->GetValueOf(attr::kPrinting), 0);

    // Rectangles of zero or negative size draw nothing and do not fail.
    QImage blank(50, 50, QImage::Format_RGB32);
    blank.fill(Qt::white);
    {
        gdi::Dc dc(blank);
        v->PrintRect(dc, 10, 10, 10, 10);
        v->PrintRect(dc, 30, 30, 5, 5);
    }
}

TEST_F(ViewerTest, PrintMMConvertsThroughTheDeviceMetrics)
{
    GWV_CViewerWidget* v = makeViewer(400, 320);
    QImage page(2480, 3508, QImage::Format_RGB32);
    page.fill(Qt::white);
    gdi::DeviceMetrics a4 = gdi::screenMetrics();
    a4.horzRes = 2480;
    a4.horzSize = 210;
    a4.vertRes = 3508;
    a4.vertSize = 297;
    a4.printer = true;
    {
        QPainter painter(&page);
        gdi::Dc dc(painter, a4);
        v->PrintMM(dc, gdi::Rect{0, 0, 100, 50});
    }
    // 2480 / 210 x 100 = 1180.95, 3508 / 297 x 50 = 590.57, truncated; through logical units and back
    // an edge may move by one pixel.
    EXPECT_EQ(v->printMMDeviceRectangle(), (gdi::Rect{0, 0, 1180, 590}));
    EXPECT_NEAR(v->printRectangle().right, 1180, 1);
    EXPECT_NEAR(v->printRectangle().bottom, 590, 1);
    EXPECT_EQ(v->GetValueOf(attr::kPrinting), 0);
    // The screen mapping is back: level 0 shows the picture at 0.4.
    render();
    EXPECT_EQ(v->pictureDeviceSize(), (gdi::Size{400, 200}));
    EXPECT_EQ(v->scrollOrigin(), (gdi::Point{0, 150}));
}

// Painted on a printer context (as a printed widget tree paints it) the viewer prints itself into
// its own rectangle: the 40 x 40 picture fitted into 400 x 320 is 320 x 320 with 40-pixel margins.
TEST_F(ViewerTest, PaintedOnAPrinterItPrintsItself)
{
    GWV_CViewerWidget* v = makeViewer(400, 320, 0, 0);
    load(v, 40, 40, QColor(255, 0, 0));
    QImage page(400, 320, QImage::Format_RGB32);
    page.fill(Qt::white);
    gdi::DeviceMetrics printer = gdi::screenMetrics();
    printer.printer = true;
    {
        QPainter painter(&page);
        gdi::Dc dc(painter, printer);
        v->PaintContent(dc);
    }
    EXPECT_EQ(v->printRectangle(), (gdi::Rect{0, 0, 400, 320}));
    EXPECT_EQ(pixel(page, 39, 160), QColor(255, 255, 255));
    EXPECT_EQ(pixel(page, 40, 160), QColor(255, 0, 0));
    EXPECT_EQ(pixel(page, 359, 160), QColor(255, 0, 0));
    EXPECT_EQ(pixel(page, 360, 160), QColor(255, 255, 255));
    EXPECT_EQ(pixel(page, 200, 0), QColor(255, 0, 0));
    EXPECT_EQ(v->renderCount(), 0); // no snapshot for a printer
}

// A module picture whose only record is a point (300, 0): position (0, 0, 96, 0), no height. The
// mapping mode is set but no extents follow (a tenth of no height would divide by zero): the
// context keeps the extents the mode gives, and the window paints.
TEST_F(ViewerTest, AZeroHeightPictureKeepsTheContextsExtents)
{
    GWV_CViewerWidget* v = makeViewer(400, 320, 0, 0);
    records::StreamWriter stream;
    stream.parameter(0, 0, 300, 0, 0, 0);
    stream.end();
    const std::span<const std::uint8_t> code(stream.bytes().data(), stream.bytes().size());
    v->SetValue(kSourceModule, ptrValue(&code), 1);
    ASSERT_NE(v->picture(), nullptr);
    EXPECT_EQ(v->picture()->GetPosition().height(), 0);
    QImage image(400, 320, QImage::Format_RGB32);
    gdi::Dc dc(image);
    gdi::Dc isotropic(image);
    isotropic.setMapMode(gdi::MM_ISOTROPIC);
    dc.setMapMode(gdi::MM_ANISOTROPIC);
    dc.setWindowExt(7, 9);
    dc.setViewportExt(3, 5);
    v->DrawPicture(dc, gdi::Rect{0, 0, 400, 320});
    EXPECT_EQ(dc.getMapMode(), gdi::MM_ISOTROPIC);
    EXPECT_EQ(dc.getWindowExt(), isotropic.getWindowExt());
    EXPECT_EQ(dc.getViewportExt(), isotropic.getViewportExt());
    render();
    EXPECT_EQ(v->SetValue(gwv::kZoomLevel, 1, 1), 1);
    render();
}

// Hotspots made by the host are bounded like a module's: at most 65,536 in a picture, and no more
// than SubIDs 0 to 32,767 of one ID (SubIDs are 16-bit).
TEST_F(ViewerTest, CreatedHotspotsAreBounded)
{
    GWV_CViewerWidget* v = makeViewer(400, 320, 0, 0);
    records::StreamWriter stream;
    stream.beginBlock();
    records::HotspotRecord record;
    record.width = 10;
    record.height = 10;
    for (int i = 0; i < 65536; ++i) {
        record.id = std::to_string(i);
        stream.hotspot(record);
    }
    stream.endBlock();
    stream.end();
    const std::span<const std::uint8_t> code(stream.bytes().data(), stream.bytes().size());
    v->SetValue(kSourceModule, ptrValue(&code), 1);
    ASSERT_NE(v->picture(), nullptr);
    ASSERT_EQ(v->picture()->hotspots().size(), 65536u);
    EXPECT_EQ(v->SetValue(gwv::kHotspotCreate, ptrValue("one more"), 0), 0);
    EXPECT_EQ(v->picture()->hotspots().size(), 65536u);

    // SubIDs are numbered on from the highest of the ID: after 32,767 there is no next one.
    load(v, 100, 100);
    ASSERT_EQ(v->SetValue(gwv::kHotspotCreate, ptrValue("A"), 0), 1);
    CHotspot* last = v->currentHotspot();
    last->subId = 32766;
    ASSERT_EQ(v->SetValue(gwv::kHotspotCreate, ptrValue("A"), 0), 1);
    EXPECT_EQ(v->currentHotspot()->subId, 32767);
    last = v->currentHotspot();
    EXPECT_EQ(v->SetValue(gwv::kHotspotCreate, ptrValue("A"), 0), 0);
    EXPECT_EQ(v->picture()->hotspots().size(), 2u); // the refused one is gone
    EXPECT_EQ(v->currentHotspot(), last);
    EXPECT_EQ(v->SetValue(gwv::kHotspotCreate, ptrValue("B"), 0), 1);
    EXPECT_EQ(v->currentHotspot()->subId, 0);
}

TEST_F(ViewerTest, WithoutAPictureTheFailMessageIsPrinted)
{
    GWV_CViewerWidget* v = makeViewer(400, 320, 0, 0);
    EXPECT_EQ(v->SetValue(gwv::kFailMessage, ptrValue("No picture"), 1), 0);
    QImage page(200, 200, QImage::Format_RGB32);
    page.fill(Qt::white);
    {
        gdi::Dc dc(page);
        v->PrintRect(dc, 0, 0, 200, 200);
    }
    EXPECT_FALSE(gdi::testing::inkedBox(page).isEmpty());
    // Attributes that need a picture are refused.
    EXPECT_EQ(v->SetValue(gwv::kHotspotCreate, ptrValue("x"), 1), 0);
    EXPECT_EQ(v->SetValue(gwv::kZoomLevel, 1, 1), 1); // the level itself needs no picture
}

} // namespace
} // namespace vantor::viewer::testing
