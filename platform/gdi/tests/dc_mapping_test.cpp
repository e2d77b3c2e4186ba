// The window-to-viewport mapping: mode defaults, the isotropic adjustment, refused extents and GDI's
// rounding of logical-to-device conversions.
#include "gdi/dc.h"
#include "gdi/mapping.h"
#include "gdi/testing/gdi_test_support.h"

#include <gtest/gtest.h>

#include <limits>

namespace vantor::gdi {
namespace {

// 320 x 240 mm at 1024 x 768: 0.3125 mm per pixel on both axes.
const DeviceMetrics kScreen{1024, 768, 320, 240, 96, 96, false};

// The window-to-viewport scales would be 400 / 1000 = 0.4 and 300 / 1000 = 0.3. Isotropic mode
// uses the smaller scale on both axes, so the x viewport extent shrinks to 1000 × 0.3 = 300.
TEST(MappingTest, IsotropicShrinksTheViewportAxisWithTheLargerUnit)
{
    Mapping m(kScreen);
    m.setMapMode(MM_ISOTROPIC);
    ASSERT_TRUE(m.setWindowExt(1000, 1000));
    ASSERT_TRUE(m.setViewportExt(400, 300));
    EXPECT_DOUBLE_EQ(m.scaleX(), 0.3);
    EXPECT_DOUBLE_EQ(m.scaleY(), 0.3);
    EXPECT_EQ(m.viewportExt(), (Size{300, 300}));
}

// The window extents are the screen's millimetres in tenths (320 × 10, 240 × 10). The negative y
// viewport extent makes logical y grow upward.
TEST(MappingTest, IsotropicStartsFromLowMetricExtents)
{
    Mapping m(kScreen);
    m.setMapMode(MM_ISOTROPIC);
    EXPECT_EQ(m.windowExt(), (Size{3200, 2400}));
    EXPECT_EQ(m.viewportExt(), (Size{1024, -768}));
}

// A zero on either axis makes the whole call fail without changing either extent.
TEST(MappingTest, ZeroExtentIsRefusedAndKeepsThePreviousOne)
{
    Mapping m(kScreen);
    m.setMapMode(MM_ANISOTROPIC);
    ASSERT_TRUE(m.setWindowExt(500, 400));
    ASSERT_TRUE(m.setViewportExt(250, 100));
    EXPECT_FALSE(m.setWindowExt(0, 10));
    EXPECT_FALSE(m.setWindowExt(10, 0));
    EXPECT_FALSE(m.setViewportExt(0, 0));
    EXPECT_EQ(m.windowExt(), (Size{500, 400}));
    EXPECT_EQ(m.viewportExt(), (Size{250, 100}));
}

// The default text mode and the fixed metric modes refuse extent changes. An unknown mode returns
// 0 and leaves the current mode in place.
TEST(MappingTest, FixedModesIgnoreExtentChanges)
{
    Mapping m(kScreen);
    EXPECT_FALSE(m.setWindowExt(10, 10));
    m.setMapMode(MM_LOMETRIC);
    EXPECT_FALSE(m.setViewportExt(10, 10));
    EXPECT_EQ(m.windowExt(), (Size{3200, 2400}));
    EXPECT_EQ(m.setMapMode(99), 0);
    EXPECT_EQ(m.mapMode(), MM_LOMETRIC);
}

// 1633771873 mm × 10 exceeds the int range, so the x extent saturates. The y extents are still
// computed: 240 × 10 = 2400 in tenths of a millimetre, and 240 / 25.4 × 1440 = 13606.3 twips,
// truncated to 13606.
TEST(MappingTest, MetricModesClampTheExtentsOfAnOversizedDevice)
{
    // A damaged metafile can name a reference device of any size; the metric extents saturate
    // instead of overflowing.
    const DeviceMetrics huge{1024, 768, 1633771873, 240, 96, 96, false};
    const int most = std::numeric_limits<int>::max();
    Mapping m(huge);
    m.setMapMode(MM_LOMETRIC);
    EXPECT_EQ(m.windowExt(), (Size{most, 2400}));
    m.setMapMode(MM_TWIPS);
    EXPECT_EQ(m.windowExt(), (Size{most, 13606}));
}

struct ConversionCase {
    Point logical;
    Point device;
};

// Each logical unit is half a device pixel, and y is flipped. An odd offset from the window origin
// lands on a half pixel, which is rounded up.
TEST(DcMappingTest, LogicalToDeviceRoundsAsGdiAndRoundTrips)
{
    Dc dc;
    dc.setMapMode(MM_ANISOTROPIC);
    dc.setWindowOrg(100, 50);
    dc.setWindowExt(1000, 500);
    dc.setViewportOrg(10, 20);
    dc.setViewportExt(500, -250);
    // x' = (x - 100) / 2 + 10, y' = -(y - 50) / 2 + 20, halves rounded up (floor(v + 0.5)).
    const ConversionCase cases[] = {
        {{100, 50}, {10, 20}},        {{300, 150}, {110, -30}}, {{101, 51}, {11, 20}}, // 10.5 -> 11, 19.5 -> 20
        {{99, 49}, {10, 21}},                                                          // 9.5 -> 10, 20.5 -> 21
        {{-900, 1050}, {-490, -480}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(dc.lpToDp(c.logical), c.device) << c.logical.x << "," << c.logical.y;
    }
    // Every offset from the window origin here is even, so halving loses nothing and dpToLp gives
    // back the exact point. An odd offset would not round-trip.
    for (const Point even : {Point{100, 50}, Point{300, 150}, Point{-900, 1050}, Point{2100, -350}})
        EXPECT_EQ(dc.dpToLp(dc.lpToDp(even)), even);
}

TEST(DcMappingTest, WorldTransformAppliesBeforeTheMapping)
{
    Dc dc;
    dc.setMapMode(MM_ANISOTROPIC);
    dc.setWindowExt(2, 2);
    dc.setViewportExt(1, 1);
    dc.setViewportOrg(5, 0);
    ASSERT_TRUE(dc.setWorldTransform(QTransform(2, 0, 0, 2, 10, 0))); // x' = 2x + 10
    // world: (20, 6) -> (50, 12); mapping halves it and moves it 5 right: (30, 6).
    EXPECT_EQ(dc.lpToDp(Point{20, 6}), (Point{30, 6}));
    // With the identity world transform, only the mapping applies: (20, 6) halved is (10, 3),
    // moved 5 right is (15, 3).
    ASSERT_TRUE(dc.modifyWorldTransform(QTransform(), MWT_IDENTITY));
    EXPECT_EQ(dc.lpToDp(Point{20, 6}), (Point{15, 3}));
    // A matrix with determinant zero cannot be inverted and is refused.
    EXPECT_FALSE(dc.setWorldTransform(QTransform(0, 0, 0, 0, 0, 0)));
}

// restoreDC(-1) undoes only the innermost save. restoreDC(level) then brings back the defaults
// saved first, leaving level 0. After that, neither level 1 nor 0 exists to restore.
TEST(DcMappingTest, SaveAndRestoreBringBackTheWholeState)
{
    Dc dc;
    const int level = dc.saveDC();
    EXPECT_EQ(level, 1);
    dc.setMapMode(MM_LOMETRIC);
    dc.setTextColor(rgb(1, 2, 3));
    dc.selectPen({PS_DASH, 3, rgb(9, 9, 9)});
    dc.moveTo(7, 8);
    dc.intersectClipRect(0, 0, 10, 10);
    dc.saveDC();
    dc.setTextAlign(TA_CENTER);
    EXPECT_TRUE(dc.restoreDC(-1));
    EXPECT_EQ(dc.getTextAlign(), 0u);
    EXPECT_EQ(dc.getMapMode(), MM_LOMETRIC);
    EXPECT_TRUE(dc.restoreDC(level));
    EXPECT_EQ(dc.getMapMode(), MM_TEXT);
    EXPECT_EQ(dc.getTextColor(), 0u);
    EXPECT_EQ(dc.pen(), stockBlackPen());
    EXPECT_EQ(dc.currentPosition(), (Point{0, 0}));
    EXPECT_FALSE(dc.clipRegion().has_value());
    EXPECT_FALSE(dc.restoreDC(1));
    EXPECT_FALSE(dc.restoreDC(0));
}

// The i-th save holds window origin x = i. Restoring to save 500 gives x = 500 and level 499, and
// -499 steps back to 0. Saves beyond kMaxSaveDepth return 0.
TEST(DcMappingTest, ThousandNestedSavesUnwindAndTheDepthIsBounded)
{
    Dc dc;
    for (int i = 1; i <= 1000; ++i) {
        dc.setWindowOrg(i, 0);
        ASSERT_EQ(dc.saveDC(), i);
    }
    EXPECT_TRUE(dc.restoreDC(500));
    EXPECT_EQ(dc.getWindowOrg().x, 500);
    EXPECT_TRUE(dc.restoreDC(-499));
    EXPECT_EQ(dc.saveLevel(), 0);
    for (int i = 0; i < Dc::kMaxSaveDepth; ++i)
        dc.saveDC();
    EXPECT_EQ(dc.saveDC(), 0);
}

// 320 mm over 1024 pixels is 0.3125 mm, or 31.25 hundredths of a millimetre per pixel. The bad
// forms each lack "mm", have a zero size, carry trailing text, use letters, or drop a dimension.
TEST(ScreenMetricsTest, ScreenTextParsesOnlyTheDocumentedForm)
{
    const auto good = parseScreenSize("320x240mm@1024x768");
    ASSERT_TRUE(good);
    EXPECT_EQ(good->horzSize, 320);
    EXPECT_EQ(good->vertRes, 768);
    EXPECT_FLOAT_EQ(good->hundredthsPerPixelX(), 31.25f);
    for (const char* bad :
         {"", "320x240@1024x768", "0x240mm@1024x768", "320x240mm@1024x768x", "axbmm@cxd", "320x240mm@1024"})
        EXPECT_FALSE(parseScreenSize(bad)) << bad;
}

TEST(ScreenMetricsTest, EnvironmentComesBeforeTheScreen)
{
    ::setenv("VANTOR_SCREEN", "400x300mm@800x600", 1);
    // The variable is put back to the value the global environment set before anything is checked,
    // so later tests still see the pinned screen. Here 300 mm over 600 rows is 0.5 mm, or 50
    // hundredths per pixel.
    const DeviceMetrics m = screenMetrics();
    ::setenv("VANTOR_SCREEN", "320x240mm@1024x768", 1);
    EXPECT_EQ(m.horzRes, 800);
    EXPECT_EQ(m.deviceCaps(HORZSIZE), 400);
    EXPECT_EQ(m.deviceCaps(NUMCOLORS), -1);
    EXPECT_EQ(m.deviceCaps(TECHNOLOGY), DT_RASDISPLAY);
    EXPECT_FLOAT_EQ(m.hundredthsPerPixelY(), 50.0f);
}

} // namespace
} // namespace vantor::gdi
