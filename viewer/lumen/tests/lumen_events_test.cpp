// Events from simulated input, and the trace line on the monitor socket.
#include "lumen_fixture.h"

#include "viewer/tests/tiff_writer.h"

#include "viewer/lumen/monitor.h"

#include "viewer/hotspot.h"
#include "viewer/pcd.h"
#include "viewer/widgets/viewer_widget.h"

#include "gdi/dc.h"

#include <QCoreApplication>
#include <QImage>
#include <QMouseEvent>

#include <cstring>

#include <tiffio.h>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace vantor::viewer::testing {
namespace {

using com::Variant;

struct Recorder final : ocx::EventSink {
    struct Event {
        int dispid;
        std::vector<std::string> args;
    };
    std::vector<Event> events;
    void onEvent(std::int32_t dispid, std::span<const Variant> args) override
    {
        Event e{dispid, {}};
        for (const Variant& a : args)
            e.args.push_back(com::toText(a));
        events.push_back(std::move(e));
    }
};

class LumenEvents : public LumenTest {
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
    }
    GWV_CViewerWidget& viewer() { return *m_control->viewer(); }
    // The device rectangle of a hotspot's picture rectangle.
    QRect deviceRect(const std::string& id)
    {
        for (const auto& h : viewer().holder()->GetPictureObj()->hotspots())
            if (h->id == id) {
                gdi::Rect r = h->rect;
                viewer().PictureToDevice(r);
                return QRect(QPoint(r.left, r.top), QPoint(r.right - 1, r.bottom - 1));
            }
        ADD_FAILURE() << "no hotspot " << id;
        return {};
    }
    // A hotspot's picture rectangle; empty when there is none.
    gdi::Rect rectOf(const std::string& id)
    {
        for (const auto& h : viewer().holder()->GetPictureObj()->hotspots())
            if (h->id == id)
                return h->rect;
        ADD_FAILURE() << "no hotspot " << id;
        return {};
    }
    void click(GW_CWidget& widget, QPoint p)
    {
        widget.mousePress(p.x(), p.y());
        widget.mouseRelease(p.x(), p.y());
    }
    Recorder m_sink;
};

const Variant kMissing = Variant::fromError(com::DISP_E_PARAMNOTFOUND);

TEST_F(LumenEvents, TouchedHotspotAndRightClickReportTheirArguments)
{
    ASSERT_EQ(m_control->LoadImageFile(bmpFile(), ""), 0);
    m_control->AddHotspot("7", "7", kMissing, Variant::fromI4(2), Variant::fromI4(2), Variant::fromI4(10),
                          Variant::fromI4(5));
    m_control->SetHotspotState("7", kHotspotSelected);
    const QRect box = deviceRect("7");
    click(viewer(), box.center());
    ASSERT_EQ(m_sink.events.size(), 1u);
    EXPECT_EQ(m_sink.events[0].dispid, lumen::kHotspotTouched);
    EXPECT_EQ(m_sink.events[0].args, (std::vector<std::string>{"7", "0", "2"}));

    // A right click reports the point in the viewer's pixels.
    m_sink.events.clear();
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        const QPointF local(31, 17);
        QMouseEvent event(type, local, viewer().client()->mapToGlobal(local), Qt::RightButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::RightButton, Qt::NoModifier);
        QCoreApplication::sendEvent(viewer().client(), &event);
    }
    ASSERT_EQ(m_sink.events.size(), 1u);
    EXPECT_EQ(m_sink.events[0].dispid, lumen::kRightMouseClick);
    EXPECT_EQ(m_sink.events[0].args, (std::vector<std::string>{"31", "17"}));
}

TEST_F(LumenEvents, SizeButtonsSwapAndTheFlipButtonFires)
{
    ASSERT_EQ(m_control->LoadImageFile(bmpFile(), ""), 0);
    GW_CWidget* maximise = m_control->maximiseButton();
    GW_CWidget* restore = m_control->restoreButton();
    GW_CWidget* flip = m_control->flipButton();
    for (GW_CWidget* b : {maximise, restore, flip})
        b->SetValue(attr::kVisible, 1, 1);
    click(*maximise, {3, 3});
    ASSERT_FALSE(m_sink.events.empty());
    EXPECT_EQ(m_sink.events.back().dispid, lumen::kSetViewerSize);
    EXPECT_EQ(m_sink.events.back().args, (std::vector<std::string>{"True"}));
    EXPECT_EQ(maximise->GetValueOf(attr::kVisible), 0);
    EXPECT_EQ(restore->GetValueOf(attr::kVisible), 1);

    click(*restore, {3, 3});
    EXPECT_EQ(m_sink.events.back().dispid, lumen::kSetViewerSize);
    EXPECT_EQ(m_sink.events.back().args, (std::vector<std::string>{"False"}));
    EXPECT_EQ(maximise->GetValueOf(attr::kVisible), 1);
    EXPECT_EQ(restore->GetValueOf(attr::kVisible), 0);

    m_sink.events.clear();
    click(*flip, {3, 3});
    ASSERT_EQ(m_sink.events.size(), 1u);
    EXPECT_EQ(m_sink.events[0].dispid, lumen::kFlipImage);
    EXPECT_TRUE(m_sink.events[0].args.empty());
}

TEST_F(LumenEvents, AMovedHotspotIsClampedIntoThePictureAndReportedInHostUnits)
{
    // The metafile is 100 x 40 screen pixels at 31.25 hundredths of a millimetre each.
    ASSERT_EQ(m_control->LoadImageFile(emfFile(), ""), 0);
    m_control->SetMovableHotspots(1);
    // (10, 10) px, 20 x 10 px plus the 19 x 8 margin.
    m_control->AddHotspot("M", "M", Variant::fromI4(625), Variant::fromI4(312), Variant::fromI4(312),
                          Variant::fromI4(20), Variant::fromI4(10));
    const gdi::Rect before = rectOf("M");
    ASSERT_EQ(before.left, 10);
    const QRect box = deviceRect("M");
    const QPoint start = box.center();
    // Dragged far to the left and up: clamped to (0, 0).
    viewer().mousePress(start.x(), start.y());
    viewer().mouseMove(start.x() - 5, start.y() - 5);
    viewer().mouseMove(start.x() - 200, start.y() - 200);
    viewer().mouseRelease(start.x() - 200, start.y() - 200);
    ASSERT_FALSE(m_sink.events.empty());
    EXPECT_EQ(m_sink.events.back().dispid, lumen::kHotspotMoved);
    EXPECT_EQ(m_sink.events.back().args, (std::vector<std::string>{"M", "0", "0", "0"}));
    EXPECT_EQ(rectOf("M").left, 0);
    EXPECT_EQ(rectOf("M").width(), before.width());

    // Dragged far to the right and down: it ends at the picture's right and bottom edges.
    m_sink.events.clear();
    const QPoint again = deviceRect("M").center();
    viewer().mousePress(again.x(), again.y());
    viewer().mouseMove(again.x() + 5, again.y() + 5);
    viewer().mouseMove(again.x() + 300, again.y() + 300);
    viewer().mouseRelease(again.x() + 300, again.y() + 300);
    ASSERT_FALSE(m_sink.events.empty());
    const int left = 100 - before.width();
    const int top = 40 - before.height();
    EXPECT_EQ(m_sink.events.back().args, (std::vector<std::string>{"M", "0", std::to_string(int(float(left) * 31.25f)),
                                                                   std::to_string(int(float(top) * 31.25f))}));
}

// A 1-bit drawing larger than 2^26 pixels is the picture at its own size: the control reports it,
// a hotspot placed in its pixels lies there and is pressed there, and a line pair one pixel apart
// is two lines when a region is drawn at full size. A page beyond 2^31 pixels (here wider than
// 65536) is held reduced by 2, and still reported and drawn at its own size: its lines, each
// covering a reduced pixel, come out as the two page pixels that pixel covers.
TEST_F(LumenEvents, LargeBilevelPagesKeepTheirOwnSize)
{
    struct Case {
        std::uint32_t width, height;
        std::uint32_t pair; // rows pair and pair + 2 black across columns [pair - 500, pair + 500)
        int thickness;      // page pixels a line covers as drawn
    };
    for (const Case& c : {Case{9000, 9000, 4500, 1}, Case{70000, 64, 40, 2}}) {
        SCOPED_TRACE(c.width);
        const std::string page = testing::bilevelTiff(c.width, c.height, COMPRESSION_CCITTFAX4,
                                                      [&](std::uint32_t y, std::vector<std::uint8_t>& ink) {
                                                          if (y == c.pair || y == c.pair + 2)
                                                              for (std::uint32_t x = c.pair - 32; x < c.pair + 32; ++x)
                                                                  ink[x / 8] |= std::uint8_t(0x80 >> (x % 8));
                                                      });
        ASSERT_EQ(m_control->LoadImageFile(file("page.TIF", page), ""), 0);
        EXPECT_EQ(m_control->GetImageWidth(), std::int32_t(c.width));
        EXPECT_EQ(m_control->GetImageHeight(), std::int32_t(c.height));

        // Drawn at full size from page pixel (pair - 8, pair - 8): the lines at rows 8 and 10 (and,
        // reduced, 9 and 11 as well).
        CPicture* picture = viewer().holder()->GetPictureObj();
        ASSERT_NE(picture, nullptr);
        QImage region(16, 16, QImage::Format_RGB32);
        region.fill(Qt::red);
        {
            gdi::Dc dc(region);
            const int left = int(c.pair) - 8, top = int(c.pair) - 8;
            picture->Paint(dc, {0, 0, 16, 16}, {left, top, left + 16, top + 16});
        }
        for (int y = 0; y < 16; ++y) {
            const bool ink = (y >= 8 && y < 8 + c.thickness) || (y >= 10 && y < 10 + c.thickness);
            EXPECT_EQ(region.pixel(4, y), ink ? qRgb(0, 0, 0) : qRgb(255, 255, 255)) << y;
        }
    }

    // A hotspot over the 9000 x 9000 drawing's line pair: placed and pressed in the page's pixels.
    const std::string page =
        testing::bilevelTiff(9000, 9000, COMPRESSION_CCITTFAX4, [](std::uint32_t, std::vector<std::uint8_t>&) {});
    ASSERT_EQ(m_control->LoadImageFile(file("page.TIF", page), ""), 0);
    m_control->AddHotspot("pair", "pair", kMissing, Variant::fromI4(4200), Variant::fromI4(4200), Variant::fromI4(600),
                          Variant::fromI4(600));
    EXPECT_EQ(rectOf("pair").left, 4200);
    EXPECT_EQ(rectOf("pair").top, 4200);
    m_control->SetHotspotState("pair", kHotspotSelected);
    // The page fits the window (30 page pixels a device pixel): pressed 6 pixels inside the
    // hotspot's top-left corner, near the middle of the window.
    const QPoint inside = deviceRect("pair").topLeft() + QPoint(6, 6);
    ASSERT_TRUE(QRect(0, 0, 400, 300).contains(inside)) << inside.x() << "," << inside.y();
    click(viewer(), inside);
    ASSERT_EQ(m_sink.events.size(), 1u);
    EXPECT_EQ(m_sink.events[0].dispid, lumen::kHotspotTouched);
    EXPECT_EQ(m_sink.events[0].args.front(), "pair");
}

// On a page 2^31 - 1 pixels long, a moved hotspot's top is reported as the pixel it is, beyond
// what a float holds exactly. The control's 396 x 296 viewer shows the page at origin
// (197, 22215344) with 29 pixels per 214748364 units, 7405116 units a pixel. The hotspot, 13 x
// 20000012 with its margin at (0, 1000000001), starts at y 1022215345 / 7405116 = 138.04, rounded
// 138; dragged by 2 pixels its top is 140 x 7405116 - 22215344 = 1014500896 (a float holds
// 1014500864). Wider than the page, it ends at the page's right edge: left 1 - 13 = -12.
TEST_F(LumenEvents, AHotspotMovedOnAPageTwoToThe31LongIsReportedExactly)
{
    const std::string page = testing::bilevelTiff(
        1, 2147483647, COMPRESSION_CCITTFAX4, [](std::uint32_t, std::vector<std::uint8_t>&) {}, ORIENTATION_TOPLEFT,
        16);
    ASSERT_EQ(m_control->LoadImageFile(file("long.TIF", page), ""), 0);
    ASSERT_EQ(viewer().scrollOrigin(), (gdi::Point{197, 22215344}));
    m_control->SetMovableHotspots(1);
    m_control->AddHotspot("tall", "T", kMissing, Variant::fromI4(0), Variant::fromI4(1000000001), Variant::fromI4(1),
                          Variant::fromI4(20000000));
    ASSERT_EQ(rectOf("tall"), (gdi::Rect{0, 1000000001, 13, 1020000013}));
    viewer().mousePress(200, 139);
    viewer().mouseMove(200, 141);
    viewer().mouseRelease(200, 141);
    ASSERT_EQ(m_sink.events.size(), 1u);
    EXPECT_EQ(m_sink.events[0].dispid, lumen::kHotspotMoved);
    EXPECT_EQ(m_sink.events[0].args, (std::vector<std::string>{"tall", "0", "-12", "1014500896"}));
}

TEST_F(LumenTest, AddHotspotOnAModulePictureSendsTheTraceLine)
{
    // Listen where the control looks for the monitor.
    const std::string path = monitorSocketPath().string();
    const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);

    m_control->CreateViewer();
    ASSERT_EQ(m_control->LoadImageFile(moduleFile(), ""), 0);
    m_control->AddHotspot("1", "1", kMissing, kMissing, kMissing, kMissing, kMissing);
    pollfd p{fd, POLLIN, 0};
    ASSERT_EQ(::poll(&p, 1, 2000), 1);
    char buffer[2048];
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    MonitorLine line;
    ASSERT_TRUE(parseMonitorDatagram(std::string_view(buffer, std::size_t(n)), line));
    EXPECT_EQ(line.level, 0);
    EXPECT_EQ(line.text, "No image viewer or no image loaded");
    EXPECT_EQ(n, 12 + 35); // header, then the text's 34 characters and its zero
    ::close(fd);
    ::unlink(path.c_str());

    // A long line is cut at the buffer; MonPrintf with a level gives that level.
    EXPECT_EQ(MonPrintf(3, "%s", std::string(5000, 'x').c_str()), 1023);
}

} // namespace
} // namespace vantor::viewer::testing
