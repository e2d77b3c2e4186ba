// Where text and mirrored sheets land: TEXT ALIGNMENT and CHARACTER ORIENTATION place and turn a
// text, in its box, its painting and the press on it alike; a VDC EXTENT given right to left or top
// to bottom mirrors the sheet, in painting and pressing alike. Boxes worked out by hand from the
// face's advances (A: 0.667 of the height), ascent 0.905, descent 0.212 and cap height 0.716.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QPainter>

#include "viewer/cgm/cgm_reader.h"
#include "viewer/cgm/cgm_render.h"
#include "viewer/cgm/cgm_session.h"
#include "viewer/cgm/cgm_writer.h"
#include "qtui/testing/test_application.h"

namespace vantor::viewer::cgm {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Text is drawn through the font database, which needs an application.
// The program's one application, shared with the control tests (see cgm_control_test.cpp).
void ensureGuiApplication()
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qtui::testApplication();
}

Bytes int16s(std::initializer_list<int> values)
{
    Bytes d;
    for (int v : values)
        CgmWriter::putInt16(d, v);
    return d;
}

struct TextCase {
    const char* name;
    Bytes orientation; // up x, up y, base x, base y
    int horizontal, vertical;
    Box box;       // the drawn box in drawing units
    Point pressed; // a drawing point inside the drawn box, outside the box of an unplaced text
};

// "AB" at (100, 50), 10 units high, on a 200 x 100 sheet, in a group "T".
Bytes textSheet(const TextCase& c)
{
    CgmWriter w("text");
    w.beginPicture("Sheet", 0, 0, 200, 100);
    w.element(5, 15, int16s({10}));
    w.element(5, 16, c.orientation);
    // Horizontal and vertical alignment, then the two continuous values (16.16 fixed reals).
    w.element(5, 18, int16s({c.horizontal, c.vertical, 0, 0, 0, 0}));
    w.beginGroup("T");
    w.text(Point{100, 50}, "AB");
    w.endGroup();
    w.endPicture();
    return w.finish();
}

// The box of the non-white pixels of a painting.
QRect inked(const QImage& image)
{
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 160)
                box |= QRect(x, y, 1, 1);
    return box;
}

TEST(CgmGeometry, TextIsPlacedByItsAlignmentAndTurnedByItsOrientation)
{
    ensureGuiApplication();
    const double width = 2 * 0.667 * 10; // 13.34
    const TextCase cases[] = {
        // Centred on the point across and at half the cap height up.
        {"centre, half", int16s({0, 1, 1, 0}), 2, 3,
         Box{100 - width / 2, 50 - 3.58 - 2.12, 100 + width / 2, 50 - 3.58 + 9.05, false}, Point{94, 46}},
        // Right end on the point, top on the point.
        {"right, top", int16s({0, 1, 1, 0}), 3, 1, Box{100 - width, 50 - 9.05 - 2.12, 100, 50, false}, Point{90, 45}},
        // Running up the sheet: base along +y, up along -x.
        {"up the edge", int16s({-1, 0, 0, 1}), 0, 0, Box{100 - 9.05, 50, 100 + 2.12, 50 + width, false}, Point{95, 60}},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Drawing d = readCgm(textSheet(c));
        ASSERT_EQ(d.pictures.size(), 1u);
        ASSERT_EQ(d.pictures[0].primitives.size(), 1u);
        const Box box = d.pictures[0].primitives[0].bounds();
        EXPECT_NEAR(box.x1, c.box.x1, 0.01);
        EXPECT_NEAR(box.y1, c.box.y1, 0.01);
        EXPECT_NEAR(box.x2, c.box.x2, 0.01);
        EXPECT_NEAR(box.y2, c.box.y2, 0.01);

        // Painted at 4 pixels a unit (800 x 400), the ink lies inside the box and fills most of it
        // along the text's run.
        CgmSession session;
        session.setPixelSize(800, 400);
        session.openDrawing(readCgm(textSheet(c)));
        QImage page(800, 400, QImage::Format_RGB32);
        page.fill(Qt::white);
        {
            QPainter painter(&page);
            paintSheet(painter, session, displayMapping(session), QRectF(0, 0, 800, 400));
        }
        const QRect ink = inked(page);
        ASSERT_FALSE(ink.isEmpty());
        const QRectF expected(c.box.x1 * 4, (100 - c.box.y2) * 4, (c.box.x2 - c.box.x1) * 4, (c.box.y2 - c.box.y1) * 4);
        EXPECT_TRUE(expected.adjusted(-3, -3, 3, 3).contains(QRectF(ink)))
            << ink.x() << "," << ink.y() << " " << ink.width() << "x" << ink.height();
        const bool upright = c.box.x2 - c.box.x1 > c.box.y2 - c.box.y1;
        EXPECT_GT(upright ? ink.width() : ink.height(), 0.8 * width * 4);

        // The press on a point of the drawn box finds the group.
        const Point px = session.toPixel(c.pressed);
        EXPECT_EQ(session.groupTextAt(px.x, px.y), "Sheet\nT\n");
    }
}

TEST(CgmGeometry, ASelectedCalloutKeepsItsNumberReadable)
{
    ensureGuiApplication();
    // A disc of radius 40 at (100, 50) with "8" 40 units high on it, on a 200 x 100 sheet painted
    // at 2 pixels a unit: the disc spans pixels 120..280 across and 20..180 down.
    CgmWriter w("callout");
    w.beginPicture("Sheet", 0, 0, 200, 100);
    w.element(5, 15, int16s({40}));
    w.beginGroup("IsoO0");
    w.groupName("8");
    w.interiorStyle(InteriorStyle::Solid);
    w.fillColour({255, 255, 160});
    w.circle({100, 50}, 40);
    w.textColour({0, 0, 0});
    w.text({89, 36}, "8");
    w.endGroup();
    w.endPicture();
    CgmSession session;
    session.setPixelSize(400, 200);
    session.openDrawing(readCgm(w.finish()));
    session.command("changegroup -s \"Sheet\" -g IsoO0 -co white"); // selected: drawn red
    QImage page(400, 200, QImage::Format_RGB32);
    page.fill(Qt::black);
    {
        QPainter painter(&page);
        paintSheet(painter, session, displayMapping(session), QRectF(0, 0, 400, 200));
    }
    // Inside the disc (the square of half-side 40 / sqrt 2 around its centre): the red fill and the
    // white number on it.
    int red = 0, white = 0;
    for (int y = 100 - 56; y <= 100 + 56; ++y)
        for (int x = 200 - 56; x <= 200 + 56; ++x) {
            const QRgb pixel = page.pixel(x, y) & 0xFFFFFF;
            red += pixel == 0xFF0000;
            white += pixel == 0xFFFFFF;
        }
    EXPECT_GT(red, 5000) << "the selected disc is red";
    EXPECT_GT(white, 100) << "its number shows on it";
}

// A 1000 x 500 sheet with a filled 100 x 100 square at the origin, in group "S": the first corner of
// the extent is the lower left, so (0, 500)-(1000, 0) puts the origin at the top left and
// (1000, 0)-(0, 500) at the bottom right.
TEST(CgmGeometry, AReversedExtentMirrorsTheSheet)
{
    struct MirrorCase {
        const char* name;
        int x1, y1, x2, y2;
        QRect square; // in pixels on a 200 x 100 window (5 units a pixel)
    };
    const MirrorCase cases[] = {
        {"as usual", 0, 0, 1000, 500, QRect(0, 80, 20, 20)},
        {"top to bottom", 0, 500, 1000, 0, QRect(0, 0, 20, 20)},
        {"right to left", 1000, 0, 0, 500, QRect(180, 80, 20, 20)},
    };
    for (const MirrorCase& c : cases) {
        SCOPED_TRACE(c.name);
        CgmWriter w("mirror");
        w.beginPicture("Sheet", c.x1, c.y1, c.x2, c.y2);
        w.beginGroup("S");
        w.interiorStyle(InteriorStyle::Solid);
        w.fillColour(Rgb{0, 0, 0});
        w.rectangle(Point{0, 0}, Point{100, 100});
        w.endGroup();
        w.endPicture();
        const Bytes bytes = w.finish();
        for (const bool printed : {false, true}) {
            CgmSession session;
            session.setPixelSize(200, 100);
            session.openDrawing(readCgm(bytes));
            QImage page(200, 100, QImage::Format_RGB32);
            page.fill(Qt::white);
            {
                QPainter painter(&page);
                const DeviceMapping mapping =
                    printed ? fittedMapping(*session.sheet(), QRectF(0, 0, 200, 100)) : displayMapping(session);
                paintSheet(painter, session, mapping, QRectF(0, 0, 200, 100));
            }
            const QRect ink = inked(page);
            EXPECT_LE(std::abs(ink.left() - c.square.left()), 1) << printed;
            EXPECT_LE(std::abs(ink.top() - c.square.top()), 1) << printed;
            EXPECT_LE(std::abs(ink.right() - c.square.right()), 1) << printed;
            EXPECT_LE(std::abs(ink.bottom() - c.square.bottom()), 1) << printed;
            // The press where the square shows finds it; its mirror image does not.
            const QPoint centre = c.square.center();
            EXPECT_EQ(session.groupTextAt(centre.x(), centre.y()), "Sheet\nS\n");
            EXPECT_EQ(session.groupTextAt(199 - centre.x(), 99 - centre.y()), std::nullopt);
        }
    }
}

// "LLL" at (100, 50), 10 units high, in group "T", on a 200 x 100 sheet painted at 4 pixels a unit,
// in each of the four extent orientations. Its box in drawing units is x 100..116.68 (three
// advances of 0.556) and y 47.88..59.05 (descent 0.212, ascent 0.905); the sheet maps x to
// 4x or 4(200 - x) and y to 4(100 - y) or 4y. Each glyph's stem stands at its start, on the side of
// the point, and its foot on the base line, so the ink shows which way the vectors were mapped.
TEST(CgmGeometry, TextInAMirroredSheetIsInkedWherePressesFindIt)
{
    ensureGuiApplication();
    struct MirrorCase {
        const char* name;
        int x1, y1, x2, y2;
        QRectF box;    // the drawn box in pixels
        bool leftward; // the text runs from the point towards -x
        bool downward; // its ascent lies towards +y
    };
    const MirrorCase cases[] = {
        {"as usual", 0, 0, 200, 100, QRectF(QPointF(400, 163.8), QPointF(466.72, 208.48)), false, false},
        {"top to bottom", 0, 100, 200, 0, QRectF(QPointF(400, 191.52), QPointF(466.72, 236.2)), false, true},
        {"right to left", 200, 0, 0, 100, QRectF(QPointF(333.28, 163.8), QPointF(400, 208.48)), true, false},
        {"both reversed", 200, 100, 0, 0, QRectF(QPointF(333.28, 191.52), QPointF(400, 236.2)), true, true},
    };
    const QPoint point(400, 200); // the text's point, on its base line
    for (const MirrorCase& c : cases) {
        SCOPED_TRACE(c.name);
        CgmWriter w("mirrored text");
        w.beginPicture("Sheet", c.x1, c.y1, c.x2, c.y2);
        w.element(5, 15, int16s({10}));
        w.beginGroup("T");
        w.text(Point{100, 50}, "LLL");
        w.endGroup();
        w.endPicture();
        const Bytes bytes = w.finish();
        CgmSession session;
        session.setPixelSize(800, 400);
        session.openDrawing(readCgm(bytes));
        ASSERT_NE(session.sheet(), nullptr);
        QRect shownInk;
        for (const bool printed : {false, true}) {
            SCOPED_TRACE(printed ? "printed" : "shown");
            QImage page(800, 400, QImage::Format_RGB32);
            page.fill(Qt::white);
            {
                QPainter painter(&page);
                const DeviceMapping mapping =
                    printed ? fittedMapping(*session.sheet(), QRectF(0, 0, 800, 400)) : displayMapping(session);
                paintSheet(painter, session, mapping, QRectF(0, 0, 800, 400));
            }
            const QRect ink = inked(page);
            ASSERT_FALSE(ink.isEmpty());
            if (!printed)
                shownInk = ink;
            EXPECT_TRUE(c.box.adjusted(-3, -3, 3, 3).contains(QRectF(ink)))
                << ink.x() << "," << ink.y() << " " << ink.width() << "x" << ink.height();
            EXPECT_GT(ink.width(), 0.8 * c.box.width());
            EXPECT_GT(ink.height(), 0.5 * c.box.height());
            auto columnInk = [&](int x) {
                int n = 0;
                for (int y = ink.top(); y <= ink.bottom(); ++y)
                    n += qGray(page.pixel(x, y)) < 160;
                return n;
            };
            auto rowInk = [&](int y) {
                int n = 0;
                for (int x = ink.left(); x <= ink.right(); ++x)
                    n += qGray(page.pixel(x, y)) < 160;
                return n;
            };
            // The stem beside the point spans the ink; the foot's far end is a few pixels high.
            const int nearColumn = c.leftward ? ink.right() : ink.left();
            const int farColumn = c.leftward ? ink.left() : ink.right();
            EXPECT_GT(columnInk(nearColumn), ink.height() / 2);
            EXPECT_LT(columnInk(farColumn), ink.height() / 3);
            // The feet on the base line run along the ink; the stems' tops are three short dashes.
            const int baseRow = c.downward ? ink.top() : ink.bottom();
            const int topRow = c.downward ? ink.bottom() : ink.top();
            EXPECT_LE(std::abs(baseRow - point.y()), 2);
            EXPECT_GT(rowInk(baseRow), ink.width() / 2);
            EXPECT_LT(rowInk(topRow), ink.width() / 3);
        }
        // A press on the ink finds the group; one at its mirror image across the base line, or
        // across the point along the base line, finds nothing.
        ASSERT_FALSE(shownInk.isEmpty());
        const QPoint stem(c.leftward ? shownInk.right() : shownInk.left(), shownInk.center().y());
        EXPECT_EQ(session.groupTextAt(stem.x(), stem.y()), "Sheet\nT\n");
        const QPoint centre = shownInk.center();
        EXPECT_EQ(session.groupTextAt(centre.x(), centre.y()), "Sheet\nT\n");
        EXPECT_EQ(session.groupTextAt(centre.x(), 2 * point.y() - centre.y()), std::nullopt);
        EXPECT_EQ(session.groupTextAt(2 * point.x() - centre.x(), centre.y()), std::nullopt);
    }
}

} // namespace
} // namespace vantor::viewer::cgm
