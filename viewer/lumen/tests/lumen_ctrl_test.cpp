// The control's members without and with a viewer, its widget tree, registration and printing.
#include "lumen_fixture.h"

#include "viewer/lumen/lumen_component.h"
#include "viewer/lumen/property_page.h"

#include "viewer/hotspot.h"
#include "viewer/pcd.h"
#include "viewer/widgets/viewer_widget.h"
#include "viewer/widgets/widget.h"
#include "viewer/widgets/widget_set.h"

#include "gdi/dc.h"
#include "gdi/handles.h"
#include "gdi/testing/gdi_test_support.h"
#include "registry/registry.h"
#include "testing/test_prefix.h"

#include <QImage>
#include <QPdfWriter>

#include <climits>
#include <cstdlib>

namespace vantor::viewer::testing {
namespace {

using com::Variant;
using ocx::InvokeKind;

Variant call(CLumenCtrl& control, int dispid, std::vector<Variant> args = {}, InvokeKind kind = InvokeKind::Method)
{
    Variant result;
    EXPECT_EQ(control.invoke(dispid, kind, args, &result), com::S_OK) << dispid;
    return result;
}

TEST_F(LumenTest, MembersAndEventsAreThoseOfTheInterfaceInOrder)
{
    const char* const names[] = {"ImageWidth",
                                 "ImageHeight",
                                 "ZoomPercentage",
                                 "ZoomLevel",
                                 "MovableHotspots",
                                 "CreateViewer",
                                 "DeleteViewer",
                                 "DeleteHotspot",
                                 "PrintPictureMM",
                                 "SetHotspotSelectedAttributes",
                                 "SetHotspotDeselectedAttributes",
                                 "SetHotspotPhysicalAttributes",
                                 "SetAllHotspotStates",
                                 "SetHotspotState",
                                 "GetHotspotState",
                                 "PrintPicture",
                                 "SetFlipButtonVisibility",
                                 "SetSizeButtonVisibility",
                                 "LoadImageFile",
                                 "SetIndividualHotspotState",
                                 "AddHotspot"};
    for (int dispid = 1; dispid <= 21; ++dispid) {
        const ocx::MemberInfo* member = ocx::findMember(*m_control, names[dispid - 1], InvokeKind::Method);
        if (!member)
            member = ocx::findMember(*m_control, names[dispid - 1], InvokeKind::PropertyGet);
        ASSERT_NE(member, nullptr) << names[dispid - 1];
        EXPECT_EQ(member->dispid, dispid) << names[dispid - 1];
    }
    const auto& events = m_control->events();
    ASSERT_EQ(events.size(), 5u);
    const char* const eventNames[] = {"HotspotTouched", "RightMouseClick", "SetViewerSize", "FlipImage",
                                      "HotspotMoved"};
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(events[i].dispid, int(i + 1));
        EXPECT_EQ(events[i].name, eventNames[i]);
    }
}

TEST_F(LumenTest, WithoutAViewerMembersGiveTheirNoViewerValues)
{
    call(*m_control, lumen::kDeleteViewer); // before any CreateViewer: harmless
    EXPECT_EQ(call(*m_control, lumen::kMovableHotspots, {}, InvokeKind::PropertyGet).i2(), -1);
    call(*m_control, lumen::kMovableHotspots, {Variant::fromI2(0)}, InvokeKind::PropertyPut);
    EXPECT_EQ(call(*m_control, lumen::kMovableHotspots, {}, InvokeKind::PropertyGet).i2(), -1);
    EXPECT_FALSE(m_control->modified());
    EXPECT_EQ(call(*m_control, lumen::kZoomPercentage, {}, InvokeKind::PropertyGet).i4(), 0);
    EXPECT_EQ(call(*m_control, lumen::kZoomLevel, {}, InvokeKind::PropertyGet).i4(), 0);
    EXPECT_EQ(call(*m_control, lumen::kDeleteHotspot, {Variant::fromBstr("1"), Variant::fromI2(0)}).i2(), 1);
    EXPECT_EQ(call(*m_control, lumen::kGetHotspotState, {Variant::fromBstr("1")}).i2(), 0);
    EXPECT_EQ(call(*m_control, lumen::kSetHotspotState, {Variant::fromBstr("1"), Variant::fromI2(2)}).i2(), 0);
    EXPECT_EQ(
        call(*m_control, lumen::kSetSizeButtonVisibility, {Variant::fromBool(true), Variant::fromBool(true)}).i2(), 0);
    // A zoom write without a viewer still marks the control modified.
    call(*m_control, lumen::kZoomPercentage, {Variant::fromI4(200)}, InvokeKind::PropertyPut);
    EXPECT_TRUE(m_control->modified());
    EXPECT_EQ(m_control->viewer(), nullptr);
}

TEST_F(LumenTest, CreateViewerPutsTheViewerTwoPixelsInsideWithItsButtons)
{
    // The control alone is white.
    const QImage blank = grab();
    EXPECT_EQ(gdi::testing::inkedBox(blank), QRect());
    m_control->CreateViewer();
    GWV_CViewerWidget* viewer = m_control->viewer();
    ASSERT_NE(viewer, nullptr);
    ASSERT_NE(viewer->window(), nullptr);
    EXPECT_EQ(viewer->window()->parentWidget(), m_control->window());
    // The client is the control's rectangle less 2 pixels; the viewer's frame band lies around it.
    EXPECT_EQ(QRect(viewer->client()->mapTo(m_control->window(), QPoint(0, 0)), viewer->client()->size()),
              QRect(2, 2, 396, 296));
    ASSERT_NE(m_control->maximiseButton(), nullptr);
    ASSERT_NE(m_control->restoreButton(), nullptr);
    ASSERT_NE(m_control->flipButton(), nullptr);
    EXPECT_EQ(m_control->maximiseButton()->GetValueOf(attr::kButtonStyle), kStyleMaximise);
    EXPECT_EQ(m_control->restoreButton()->GetValueOf(attr::kButtonStyle), kStyleRestore);
    EXPECT_EQ(m_control->flipButton()->GetValueOf(attr::kButtonStyle), kStyleFlip);

    m_control->CreateViewer(); // a viewer exists: nothing happens
    EXPECT_EQ(m_control->viewer(), viewer);

    // The flip button's visibility follows the member.
    m_control->SetFlipButtonVisibility(0);
    EXPECT_EQ(m_control->flipButton()->GetValueOf(attr::kVisible), 0);
    m_control->SetSizeButtonVisibility(true, false);
    EXPECT_EQ(m_control->restoreButton()->GetValueOf(attr::kVisible), 0);
    m_control->SetSizeButtonVisibility(false, true);
    EXPECT_EQ(m_control->maximiseButton()->GetValueOf(attr::kVisible), 1);

    // OnSize: the viewer follows the window, 4 pixels smaller.
    m_control->window()->resize(300, 200);
    EXPECT_EQ(viewer->client()->size(), QSize(296, 196));

    EXPECT_EQ(m_control->GetMovableHotspots(), 0);
    m_control->SetMovableHotspots(1);
    EXPECT_EQ(m_control->GetMovableHotspots(), 1);
    EXPECT_TRUE(m_control->modified());

    m_control->DeleteViewer();
    EXPECT_EQ(m_control->viewer(), nullptr);
    EXPECT_FALSE(GW_CWidget::isLive(viewer));
    EXPECT_EQ(m_control->GetMovableHotspots(), -1);
}

TEST_F(LumenTest, AddHotspotConvertsHostUnitsAndAddsTheMargin)
{
    m_control->CreateViewer();
    const CPicture* picture = nullptr;
    const auto rectOf = [&](const std::string& id) {
        picture = m_control->viewer()->holder()->GetPictureObj();
        for (const auto& h : picture->hotspots())
            if (h->id == id)
                return h->rect;
        ADD_FAILURE() << "no hotspot " << id;
        return gdi::Rect{};
    };
    const Variant missing = Variant::fromError(com::DISP_E_PARAMNOTFOUND);

    // A raster picture: factors 1, margin = text height (12 when missing).
    ASSERT_EQ(m_control->LoadImageFile(bmpFile(), ""), 0);
    EXPECT_EQ(m_control->AddHotspot("7", "7", missing, Variant::fromI4(10), Variant::fromI4(20), Variant::fromI4(30),
                                    Variant::fromI4(40)),
              0);
    const gdi::Rect raster = rectOf("7");
    EXPECT_EQ(raster.left, 10);
    EXPECT_EQ(raster.top, 20);
    EXPECT_EQ(raster.right, 52);
    EXPECT_EQ(raster.bottom, 72);
    EXPECT_EQ(m_control->GetHotspotState("7"), kHotspotDeselected);

    // A metafile on 31.25 hundredths per pixel: text 625 -> 20 px, (3125, 6250) -> (100, 200), margins
    // 600 / 31.25 = 19 and 250 / 31.25 = 8.
    ASSERT_EQ(m_control->LoadImageFile(emfFile(), ""), 0);
    m_control->AddHotspot("8", "8", Variant::fromI4(625), Variant::fromI4(3125), Variant::fromI4(6250),
                          Variant::fromI4(50), Variant::fromI4(20));
    const gdi::Rect vector = rectOf("8");
    EXPECT_EQ(vector.left, 100);
    EXPECT_EQ(vector.top, 200);
    EXPECT_EQ(vector.right, 169);
    EXPECT_EQ(vector.bottom, 228);

    // Without W and H the box is the text's width and the text height, plus the margin.
    m_control->AddHotspot("9", "A long label", Variant::fromI4(625), Variant::fromI4(3125), Variant::fromI4(3125),
                          missing, missing);
    const gdi::Rect measured = rectOf("9");
    EXPECT_EQ(measured.height(), 20 + 8);
    EXPECT_GT(measured.width(), 19 + 40); // twelve characters of 20-pixel text are wider than 40 pixels

    // Only the state changes when SetHotspotPhysicalAttributes gets the ID and State alone.
    std::vector<Variant> args(10, missing);
    args[1] = Variant::fromI2(kHotspotSelected);
    m_control->SetHotspotPhysicalAttributes("8", args);
    EXPECT_EQ(m_control->GetHotspotState("8"), kHotspotSelected);
    const gdi::Rect after = rectOf("8");
    EXPECT_EQ(after.left, 100);
    EXPECT_EQ(after.right, 169);
    // X in host units becomes pixels.
    args[1] = missing;
    args[6] = Variant::fromI4(625); // 20 px
    m_control->SetHotspotPhysicalAttributes("8", args);
    EXPECT_EQ(rectOf("8").left, 20);
    EXPECT_EQ(rectOf("8").width(), 69);

    m_control->SetAllHotspotStates(kHotspotInactive);
    EXPECT_EQ(m_control->GetHotspotState("8"), kHotspotInactive);
    EXPECT_EQ(m_control->GetHotspotState("9"), kHotspotInactive);
    m_control->SetIndividualHotspotState("9", 0, kHotspotSelected);
    EXPECT_EQ(m_control->GetHotspotState("9"), kHotspotSelected);
    EXPECT_EQ(m_control->DeleteHotspot("9", 0), 0);
    EXPECT_EQ(m_control->GetHotspotState("9"), 0);

    // A module picture takes no added hotspots.
    ASSERT_EQ(m_control->LoadImageFile(moduleFile(), ""), 0);
    ASSERT_NE(m_control->viewer()->holder()->GetPictureObj(), nullptr);
    m_control->AddHotspot("10", "10", missing, Variant::fromI4(10), Variant::fromI4(10), Variant::fromI4(10),
                          Variant::fromI4(10));
    EXPECT_TRUE(m_control->viewer()->holder()->GetPictureObj()->hotspots().empty());
}

// A host may place a hotspot anywhere in 32 bits, with any size and text height: on a raster picture
// the position and size are pixels as they are (rounded by adding 0.5 and truncating, which moves a
// negative value by one), the margin (the text height) is added to the size and the size to the
// left and top, and an edge that would pass the end of int stops there.
TEST_F(LumenTest, HotspotsPlacedAtTheEndsOfIntStopThere)
{
    m_control->CreateViewer();
    ASSERT_EQ(m_control->LoadImageFile(bmpFile(), ""), 0);
    constexpr int kNone = 0x7EEEEEEE; // the argument is missing
    struct Case {
        const char* name;
        int textHeight, x, y, w, h;
        gdi::Rect rect;
    };
    const Case cases[] = {
        // A float would hold 2147483000 as 2147483008.
        {"a left near the end", kNone, 2147483000, 5, 1000, 10, {2147483000, 5, INT_MAX, 27}},
        {"the widest width", kNone, 1, 5, INT_MAX, 10, {1, 5, INT_MAX, 27}},
        {"the tallest height", kNone, 1, 5, 10, INT_MAX, {1, 5, 23, INT_MAX}},
        {"the tallest text", INT_MAX, 5, 5, 10, 10, {5, 5, INT_MAX, INT_MAX}},
        // Text height -2147483647: the box's height and its margin.
        {"the most negative text", INT_MIN, 5, 5, 10, kNone, {5, 5, INT_MIN + 16, INT_MIN + 5}},
        {"a negative box", kNone, INT_MIN, INT_MIN, -20, -20, {INT_MIN + 1, INT_MIN + 1, INT_MIN, INT_MIN}},
    };
    const auto argument = [](int v) {
        return v == kNone ? Variant::fromError(com::DISP_E_PARAMNOTFOUND) : Variant::fromI4(v);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_control->AddHotspot(c.name, "H", argument(c.textHeight), argument(c.x), argument(c.y), argument(c.w),
                              argument(c.h));
        const CPicture* picture = m_control->viewer()->holder()->GetPictureObj();
        ASSERT_FALSE(picture->hotspots().empty());
        EXPECT_EQ(picture->hotspots().back()->id, c.name);
        EXPECT_EQ(picture->hotspots().back()->rect, c.rect);
    }
}

TEST_F(LumenTest, PrintPictureDrawsThroughARegisteredContextOnly)
{
    m_control->CreateViewer();
    ASSERT_EQ(m_control->LoadImageFile(bmpFile(), ""), 0);
    QImage page = gdi::testing::whiteImage(200, 100);
    {
        gdi::Dc dc(page);
        EXPECT_EQ(m_control->PrintPicture(12345, 0, 0, 200, 100), 0); // no such context: nothing drawn
        gdi::ScopedDcHandle token(dc);
        EXPECT_EQ(m_control->PrintPicture(std::int32_t(token.handle()), 0, 0, 200, 100), 0);
    }
    // 30 x 20 fitted into 200 x 100 and centred: 150 x 100 at x = 25.
    const QRect inked = gdi::testing::inkedBox(page);
    EXPECT_NEAR(inked.left(), 25, 1);
    EXPECT_NEAR(inked.right(), 174, 1);
    EXPECT_EQ(gdi::testing::pixel(page, 100, 50), QColor(255, 0, 0));
    EXPECT_EQ(gdi::testing::pixel(page, 5, 50), QColor(Qt::white));

    // In millimetres: the same picture into (10, 10)-(60, 60) mm of a 300 dpi page.
    QImage paper = gdi::testing::whiteImage(1000, 1000);
    paper.setDotsPerMeterX(11811);
    paper.setDotsPerMeterY(11811);
    {
        gdi::Dc dc(paper);
        gdi::ScopedDcHandle token(dc);
        EXPECT_EQ(m_control->PrintPictureMM(std::int32_t(token.handle()), 10, 10, 50, 50), 0);
    }
    EXPECT_FALSE(gdi::testing::inkedBox(paper).isEmpty());
}

// A printer context: the picture fitted into the whole page and centred, as pdftoppm shows it.
TEST_F(LumenTest, PrintPictureIntoAPdfPageFitsAndCentres)
{
    if (std::system("command -v pdftoppm >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "no pdftoppm";
    m_control->CreateViewer();
    ASSERT_EQ(m_control->LoadImageFile(bmpFile(), ""), 0);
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
    const QImage page(QString::fromStdString(png.string() + ".png"));
    ASSERT_EQ(page.size(), QSize(595, 842));
    // 30 x 20 fitted to the width: 595 / 30 = 19.83 device units per picture pixel; the page is
    // 42 picture pixels high, so the picture starts 11 pixels down (centred in whole picture
    // pixels): y = 11 x 19.83 = 218 to 31 x 19.83 = 615.
    const QRect inked = gdi::testing::inkedBox(page.convertToFormat(QImage::Format_RGB32));
    EXPECT_NEAR(inked.left(), 0, 1);
    EXPECT_NEAR(inked.right(), 594, 1);
    EXPECT_NEAR(inked.top(), 218, 1);
    EXPECT_NEAR(inked.bottom(), 615, 1);
    const QColor middle = gdi::testing::pixel(page, 297, 421); // red, give or take the renderer's rounding
    EXPECT_GE(middle.red(), 250);
    EXPECT_LE(middle.green() + middle.blue(), 5);
}

TEST_F(LumenTest, RegistrationWritesTheControlAndItsPropertyPage)
{
    const std::filesystem::path library = vantor::testing::prefix() / "Lumen.OCX";
    ASSERT_EQ(ocx::registerComponent(lumenComponent(), library), com::S_OK);
    const std::string key = std::string("CLSID\\") + kLumenClassId;
    EXPECT_EQ(registry::readString(HKEY_CLASSES_ROOT, key, ""), "Lumen Control");
    EXPECT_EQ(registry::readString(HKEY_CLASSES_ROOT, key + "\\InprocServer32", ""), library.string());
    EXPECT_EQ(registry::readString(HKEY_CLASSES_ROOT, key + "\\InprocServer32", "ThreadingModel"), "Apartment");
    EXPECT_EQ(registry::readString(HKEY_CLASSES_ROOT, key + "\\ProgID", ""), "LUMEN.LumenCtrl.1");
    EXPECT_TRUE(registry::keyExists(HKEY_CLASSES_ROOT, key + "\\Control"));
    EXPECT_TRUE(registry::keyExists(HKEY_CLASSES_ROOT, key + "\\Insertable"));
    EXPECT_EQ(registry::readString(HKEY_CLASSES_ROOT, key + "\\MiscStatus\\1", ""), "655761"); // 0xA0191
    EXPECT_EQ(registry::readString(HKEY_CLASSES_ROOT, key + "\\TypeLib", ""), kLumenTypeLib);
    EXPECT_EQ(registry::readString(HKEY_CLASSES_ROOT, std::string("TypeLib\\") + kLumenTypeLib + "\\1.0", ""),
              "LUMENLib");
    EXPECT_EQ(registry::readString(HKEY_CLASSES_ROOT, std::string("Interface\\") + kLumenDispatch, ""), "_DLumen");
    EXPECT_EQ(registry::readString(HKEY_CLASSES_ROOT, std::string("Interface\\") + kLumenEvents, ""), "_DLumenEvents");
    const std::string page = std::string("CLSID\\") + kLumenPropPageClassId;
    EXPECT_EQ(registry::readString(HKEY_CLASSES_ROOT, page, ""), "Lumen Property Page");
    EXPECT_EQ(registry::readString(HKEY_CLASSES_ROOT, page + "\\ProgID", ""), "LUMEN.LumenPropPage.1");

    ASSERT_EQ(ocx::unregisterComponent(lumenComponent()), com::S_OK);
    EXPECT_FALSE(registry::keyExists(HKEY_CLASSES_ROOT, key));
    EXPECT_FALSE(registry::keyExists(HKEY_CLASSES_ROOT, page));
    EXPECT_FALSE(registry::keyExists(HKEY_CLASSES_ROOT, "LUMEN.LumenCtrl.1"));

    LumenPropertyPage propertyPage;
    std::unique_ptr<QWidget> window(propertyPage.createWindow(nullptr, QRect(), 0));
    EXPECT_EQ(window->windowTitle(), "General");
    EXPECT_EQ(window->size(), QSize(375, 101)); // 250 x 62 dialog units
}

} // namespace
} // namespace vantor::viewer::testing
