// Clip regions cut into parts that Qt's raster engine can hold: each part within the budget, the
// parts together the region, none sharing a pixel.
#include "gdi/raster_clip_parts.h"

#include <gtest/gtest.h>

#include <vector>

namespace vantor::gdi {
namespace {

// `rows` rows of `perRow` one-pixel rectangles, every other pixel, each row shifted one pixel from
// the one above (so that no two rows share a band).
QRegion staircase(int rows, int perRow)
{
    std::vector<QRect> rects;
    for (int y = 0; y < rows; ++y)
        for (int i = 0; i < perRow; ++i)
            rects.emplace_back(y % 2 + 2 * i, y, 1, 1);
    QRegion region;
    region.setRects(rects.data(), int(rects.size()));
    return region;
}

void expectPartsMakeTheRegion(const std::vector<QRegion>& parts, const QRegion& region, std::int64_t budget)
{
    QRegion together;
    for (const QRegion& part : parts) {
        EXPECT_LE(rasterClipSpans(part), budget);
        EXPECT_TRUE((together & part).isEmpty());
        together |= part;
    }
    EXPECT_TRUE((together ^ region).isEmpty());
}

// Worked by hand: 100 rows of 50 rectangles ask Qt for 100 x 5000 spans. With a budget of 1000, a
// part of k rows costs k x 50k, so parts take 4 rows (800; 5 rows would be 1250): 25 parts. One band
// of 1000 rows and 10 rectangles costs 10,000 and goes in pieces of 1000 / 10 = 100 rows: 10 parts.
TEST(RasterClipPartsTest, PartsStayWithinTheBudgetAndMakeTheRegion)
{
    const QRegion stairs = staircase(100, 50);
    EXPECT_EQ(rasterClipSpans(stairs), 100 * 5000);
    const std::vector<QRegion> stairParts = rasterClipParts(stairs, 1000);
    EXPECT_EQ(stairParts.size(), 25u);
    expectPartsMakeTheRegion(stairParts, stairs, 1000);

    std::vector<QRect> columns;
    for (int i = 0; i < 10; ++i)
        columns.emplace_back(3 * i, 0, 2, 1000);
    QRegion band;
    band.setRects(columns.data(), int(columns.size()));
    const std::vector<QRegion> bandParts = rasterClipParts(band, 1000);
    EXPECT_EQ(bandParts.size(), 10u);
    expectPartsMakeTheRegion(bandParts, band, 1000);

    // A band wider than the budget goes a row at a time.
    const std::vector<QRegion> rowParts = rasterClipParts(band, 5);
    EXPECT_EQ(rowParts.size(), 1000u);
    expectPartsMakeTheRegion(rowParts, band, 10);
}

TEST(RasterClipPartsTest, RegionsWithinTheBudgetStayWhole)
{
    for (const QRegion& region : {QRegion(), QRegion(0, 0, 1 << 20, 1 << 20), staircase(10, 10)}) {
        const std::vector<QRegion> parts = rasterClipParts(region, 1000);
        ASSERT_EQ(parts.size(), 1u);
        EXPECT_EQ(parts.front(), region);
    }
}

} // namespace
} // namespace vantor::gdi
