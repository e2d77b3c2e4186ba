// The variant control lumendax: its identity and registration beside Lumen's, and what its profile
// changes in the members a host calls.
#include "lumen_fixture.h"
#include "picture_fixtures.h"

#include "viewer_variant/lumendax_component.h"

#include "registry/registry.h"
#include "testing/test_prefix.h"

#include "viewer/emf_dump_picture.h"
#include "viewer/pcd.h"
#include "viewer/widgets/label_widget.h"
#include "viewer/widgets/root_widget.h"
#include "viewer/widgets/viewer_widget.h"

#include "gdi/dc.h"
#include "gdi/metafile/load_metafile.h"

#include <QImage>
#include <QLabel>

#include <dlfcn.h>
#include <fstream>
#include <memory>
#include <sys/stat.h>

namespace vantor::viewer::testing {
namespace {

using com::Variant;
using ocx::InvokeKind;

// Reuses the Lumen fixture and overrides only the profile it asks for, so m_control, m_boxes and
// the helpers stay Lumen's while the profile is lumendax's.
class LumendaxTest : public LumenTest {
protected:
    const ViewerProfile& profile() const override { return lumendaxProfile(); }
};

std::string read(const std::string& key, const std::string& value = "")
{
    return registry::readString(HKEY_CLASSES_ROOT, key, value).value_or("<none>");
}

TEST_F(LumendaxTest, RegistersItsOwnKeysBesideLumenAndRemovesOnlyThose)
{
    const std::filesystem::path lumen = vantor::testing::prefix() / "Lumen.OCX";
    const std::filesystem::path lumendax = vantor::testing::prefix() / "LUMENDAX.OCX";
    // Lumen is registered first, into the same registry; the tail of the test reads its keys back
    // to prove lumendax neither overwrote nor removed them.
    ASSERT_EQ(ocx::registerComponent(lumenComponent(), lumen), com::S_OK);
    ASSERT_EQ(ocx::registerComponent(lumendaxComponent(), lumendax), com::S_OK);

    // The control's CLSID key: its value is the display name from the identity, and its subkeys
    // hold the server path, threading model, ProgID and type library.
    const std::string key = "CLSID\\{B8E13E14-333B-11D1-95ED-0000F830AF93}";
    EXPECT_EQ(read(key), "lumendax Control");
    EXPECT_EQ(read(key + "\\InprocServer32"), lumendax.string());
    EXPECT_EQ(read(key + "\\InprocServer32", "ThreadingModel"), "Apartment");
    EXPECT_EQ(read(key + "\\ProgID"), "LUMENDAX.LumendaxCtrl.1");
    EXPECT_EQ(read(key + "\\TypeLib"), "{B8E13E11-333B-11D1-95ED-0000F830AF93}");
    EXPECT_EQ(read(key + "\\MiscStatus\\1"), "655761");
    // The ProgID key points back to the class id, closing the two-way link with the ProgID subkey
    // checked above.
    EXPECT_EQ(read("LUMENDAX.LumendaxCtrl.1\\CLSID"), "{B8E13E14-333B-11D1-95ED-0000F830AF93}");
    // The type library is registered under version 1.0 with the library name given in the
    // identity.
    EXPECT_EQ(read("TypeLib\\{B8E13E11-333B-11D1-95ED-0000F830AF93}\\1.0"), "lumendaxLib");
    EXPECT_EQ(read("Interface\\{B8E13E12-333B-11D1-95ED-0000F830AF93}"), "_Dlumendax");
    EXPECT_EQ(read("Interface\\{B8E13E13-333B-11D1-95ED-0000F830AF93}"), "_DlumendaxEvents");
    const std::string page = "CLSID\\{B8E13E15-333B-11D1-95ED-0000F830AF93}";
    EXPECT_EQ(read(page), "lumendax Property Page");
    EXPECT_EQ(read(page + "\\ProgID"), "LUMENDAX.LumendaxPropPage.1");

    // Only lumendax is unregistered; the four keys checked next are the roots of its trees, and
    // none of them may remain.
    ASSERT_EQ(ocx::unregisterComponent(lumendaxComponent()), com::S_OK);
    EXPECT_FALSE(registry::keyExists(HKEY_CLASSES_ROOT, key));
    EXPECT_FALSE(registry::keyExists(HKEY_CLASSES_ROOT, page));
    EXPECT_FALSE(registry::keyExists(HKEY_CLASSES_ROOT, "LUMENDAX.LumendaxCtrl.1"));
    EXPECT_FALSE(registry::keyExists(HKEY_CLASSES_ROOT, "TypeLib\\{B8E13E11-333B-11D1-95ED-0000F830AF93}"));
    // Lumen's keys stay.
    EXPECT_EQ(read(std::string("CLSID\\") + kLumenClassId + "\\InprocServer32"), lumen.string());
    EXPECT_EQ(read("LUMEN.LumenCtrl.1\\CLSID"), kLumenClassId);
    EXPECT_EQ(read(std::string("TypeLib\\") + kLumenTypeLib + "\\1.0"), "LUMENLib");
    EXPECT_EQ(read(std::string("CLSID\\") + kLumenPropPageClassId), "Lumen Property Page");
}

// Both control libraries export the holder's SetFailDrawMessage and GetAnnotationObjs under
// their C++ names, so a program can find them in the library it loaded.
TEST(HolderExports, BothControlLibrariesExportTheTwoHolderMembersByName)
{
    // Mangled C++ names, so dlsym finds the members without a C wrapper; any change to either
    // member's signature changes its name and fails the lookup.
    const char* const members[] = {
        "_ZN6vantor6viewer4CPCD18SetFailDrawMessageERKNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEE",
        "_ZNK6vantor6viewer4CPCD17GetAnnotationObjsERSt6vectorINS0_11CAnnotationESaIS3_EE",
    };
    // Both files are loaded from the build's binary folder, not from the test prefix used for
    // registration.
    for (const char* file : {"LUMENDAX.OCX", "Lumen.OCX"}) {
        const std::string path = std::string(VANTOR_BIN_DIR) + "/" + file;
        // RTLD_LOCAL keeps each library's symbols out of the global scope, so each lookup below
        // must find the member in the library just opened.
        void* library = dlopen(path.c_str(), RTLD_LAZY | RTLD_LOCAL);
        ASSERT_NE(library, nullptr) << path << ": " << dlerror();
        for (const char* member : members)
            EXPECT_NE(dlsym(library, member), nullptr) << file << " " << member;
        dlclose(library);
    }
}

TEST_F(LumendaxTest, ClassesMakeTheControlWithItsProfileAndThePage)
{
    const ocx::Component& component = lumendaxComponent();
    // Index 0 is the control and index 1 its property page; the rest of the test depends on that
    // order.
    ASSERT_EQ(component.classes.size(), 2u);
    const std::unique_ptr<ocx::Control> control = component.classes[0].create();
    // The lumendax control is Lumen's CLumenCtrl class. Profiles are compared by address, so the
    // control must hold the very object lumendaxProfile() returns.
    auto* viewer = dynamic_cast<CLumenCtrl*>(control.get());
    ASSERT_NE(viewer, nullptr);
    EXPECT_EQ(&viewer->profile(), &lumendaxProfile());
    // Lumen's factory, by contrast, binds lumenProfile().
    const std::unique_ptr<ocx::Control> lumen = lumenComponent().classes[0].create();
    EXPECT_EQ(&dynamic_cast<CLumenCtrl&>(*lumen).profile(), &lumenProfile());

    const std::unique_ptr<ocx::Control> pageObject = component.classes[1].create();
    // The page window is made with no parent, an empty rectangle and 0; the unique_ptr deletes it
    // when the test ends.
    std::unique_ptr<QWidget> page(pageObject->createWindow(nullptr, QRect(), 0));
    EXPECT_EQ(page->windowTitle(), "General");
    EXPECT_EQ(page->size(), QSize(375, 101)); // 250 x 62 dialog units
    const QLabel* text = page->findChild<QLabel*>();
    ASSERT_NE(text, nullptr);
    // The label text begins with the display name from the identity.
    EXPECT_EQ(text->text(), "lumendax Control has no properties to set here.");
}

TEST_F(LumendaxTest, MembersAndEventsAreLumensWithTheSameDispidsAndTypes)
{
    // A default-constructed Lumen control is the reference.
    CLumenCtrl lumen;
    const auto& ours = m_control->members();
    const auto& theirs = lumen.members();
    // Members are compared index by index, so their order must match as well as their set.
    ASSERT_EQ(ours.size(), theirs.size());
    for (std::size_t i = 0; i < ours.size(); ++i) {
        EXPECT_EQ(ours[i].dispid, theirs[i].dispid) << i;
        EXPECT_EQ(ours[i].kind, theirs[i].kind) << i;
        EXPECT_EQ(ours[i].name, theirs[i].name) << i;
        EXPECT_EQ(ours[i].params, theirs[i].params) << ours[i].name;
        EXPECT_EQ(ours[i].result, theirs[i].result) << ours[i].name;
    }
    // Exactly five events, compared by dispid and name only.
    ASSERT_EQ(m_control->events().size(), 5u);
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(m_control->events()[i].dispid, lumen.events()[i].dispid);
        EXPECT_EQ(m_control->events()[i].name, lumen.events()[i].name);
    }
}

TEST_F(LumendaxTest, LoadsTheFiveKindsAndRefusesCgmZipAndTheRest)
{
    // The viewer is created before any load.
    m_control->CreateViewer();
    // Known kinds load whatever the case of the extension.
    EXPECT_EQ(m_control->LoadImageFile(bmpFile("red.bmp"), ""), 0);
    EXPECT_EQ(m_control->GetImageWidth(), 30);
    EXPECT_EQ(m_control->LoadImageFile(tiffFile("two.tif"), ""), 0);
    EXPECT_EQ(m_control->GetImageWidth(), 20);
    EXPECT_EQ(m_control->LoadImageFile(emfFile("red.Emf"), ""), 0);
    EXPECT_EQ(m_control->GetImageWidth(), 3125); // 100 pixels of 31.25 hundredths
    EXPECT_EQ(m_control->LoadImageFile(moduleFile("pic.qzm"), ""), 0);
    // No message box after the four successful loads.
    EXPECT_TRUE(m_boxes->boxTexts().empty());

    // CGM in both cases, a zip, the four-letter TIFF spelling and PCX are refused by name; their
    // content is the placeholder text.
    const std::string names[] = {"drawing.CGM", "drawing.cgm", "pictures.zip", "x.TIFF", "x.pcx"};
    // Six boxes: one per refused name plus the damaged TIF below.
    expectBoxes(int(std::size(names)) + 1);
    std::vector<std::string> expected;
    for (const std::string& name : names) {
        const std::string path = file(name, "not looked at");
        EXPECT_EQ(m_control->LoadImageFile(path, ""), 1) << name;
        expected.push_back("Failed to load " + path + "\nImage type not supported");
    }
    // A TIF the kit cannot load: the kit's negative code, and no full stop after "Image".
    const std::string corrupt = file("crash.TIF", std::string("II*\0\x08\0\0\0garbage", 15));
    // The kit is called directly to learn the exact negative code it gives this file, so the
    // expected message does not hard-code a number.
    HIGEAR probe = 0;
    const int code = IG_load_file(corrupt.c_str(), &probe);
    ASSERT_LT(code, 0);
    EXPECT_EQ(m_control->LoadImageFile(corrupt, ""), 1);
    expected.push_back("Failed to load " + corrupt + "\nImage Accusoft error code " + std::to_string(code));
    // All six messages, in load order.
    EXPECT_EQ(m_boxes->boxTexts(), expected);
}

TEST_F(LumendaxTest, MetafilesAreSizedWithRoundingSharedAndWrittenAtEveryPaint)
{
    // The test depends on the drawing in the test-data folder.
    const std::filesystem::path drawing = std::filesystem::path(VANTOR_VIEWER_TESTDATA) / "emf" / "drawing.emf";
    ASSERT_TRUE(std::filesystem::exists(drawing)) << "no " << drawing;
    m_control->CreateViewer();
    ASSERT_EQ(m_control->LoadImageFile(drawing.string(), ""), 0);
    // Frame 2899 hundredths / 31.25 per pixel = 92.77, + 0.5, truncated: 93 pixels (Lumen: 92).
    CPCD* holder = m_control->viewer()->holder();
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(holder->GetPosition(), (gdi::Rect{0, 0, 93, 93}));
    EXPECT_EQ(m_control->GetImageWidth(), 2906); // 93 x 31.25, truncated

    // The picture keeps the host's metafile: the same token comes back.
    const gdi::Metafile metafile = gdi::LoadMetaFileAsEnh(drawing.string());
    // A separate holder with metafile dumping on, loaded straight from the metafile.
    CPCD own;
    own.SetMetafileDump(true);
    ASSERT_EQ(own.LoadPicture(kSourceMetafile, metafile), 0);
    // GetImage returns the metafile's identity as an integer, so equality shows the holder kept
    // that metafile.
    EXPECT_EQ(own.GetImage(), reinterpret_cast<std::intptr_t>(metafile.identity()));

    // Every paint replaces tmp.emf in the private folder with the metafile's bytes.
    const std::filesystem::path dump = CEMFDumpPicture::dumpPath();
    // The dump is removed first, so the stat after the first paint proves that paint created it.
    std::filesystem::remove(dump);
    QImage image(200, 200, QImage::Format_RGB32);
    // Paints once, then stats the dump; the inode number returned tells two writes apart.
    const auto paintAndStat = [&] {
        gdi::Dc dc(image);
        own.Paint(dc, gdi::Rect{0, 0, 93, 93}, gdi::Rect{0, 0, 93, 93});
        struct stat status {};
        EXPECT_EQ(::stat(dump.c_str(), &status), 0);
        return status.st_ino;
    };
    const auto first = paintAndStat();
    const auto second = paintAndStat();
    // A different inode after the second paint shows the file was replaced, not rewritten in
    // place.
    EXPECT_NE(first, second);
    std::ifstream in(dump, std::ios::binary);
    const std::vector<std::uint8_t> written{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const auto bytes = metafile.bytes();
    // The file holds exactly the metafile's bytes.
    EXPECT_EQ(written, std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
    // Lumen's control writes nothing.
    std::filesystem::remove(dump);
    // A holder without SetMetafileDump.
    CPCD lumen;
    ASSERT_EQ(lumen.LoadPicture(kSourceMetafile, metafile), 0);
    {
        gdi::Dc dc(image);
        lumen.Paint(dc, gdi::Rect{0, 0, 92, 92}, gdi::Rect{0, 0, 92, 92});
    }
    EXPECT_FALSE(std::filesystem::exists(dump));
    // The same 2899-hundredth frame gives 92 here, one less than the rounded 93 above.
    EXPECT_EQ(lumen.GetPosition(), (gdi::Rect{0, 0, 92, 92}));
}

TEST_F(LumendaxTest, TheViewerHasOnlyTheZoomButtonsItsAttributesEndAt0x4BDAndLabelsLoadNoIcons)
{
    m_control->CreateViewer();
    GWV_CViewerWidget* viewer = m_control->viewer();
    ASSERT_NE(viewer, nullptr);
    // Only the zoom buttons exist; both overview buttons are null, and ToggleOverview returns 0.
    EXPECT_NE(viewer->zoomOutButton(), nullptr);
    EXPECT_NE(viewer->zoomInButton(), nullptr);
    EXPECT_EQ(viewer->overviewButton(), nullptr);
    EXPECT_EQ(viewer->overviewReturnButton(), nullptr);
    EXPECT_EQ(viewer->ToggleOverview(), 0);
    // 0x4BE (hide navigation) to 0x4C2 go to the base, which refuses them: panning is never locked.
    for (int id = gwv::kHideNavigation; id <= gwv::kStoredB; ++id) {
        EXPECT_EQ(viewer->SetValue(id, 1, 0), 0) << std::hex << id;
        // The value is seeded with 7, but only the return codes are checked.
        AttrValue value = 7;
        EXPECT_EQ(viewer->GetValue(id, &value), 0) << std::hex << id;
    }
    // The attributes below stay the viewer's own.
    m_control->SetMovableHotspots(1);
    EXPECT_EQ(m_control->GetMovableHotspots(), 1);

    // Its labels load no icon by number or name (the buttons' own pictures are given, not loaded).
    // Never realised, so no window owns them: the test deletes both labels itself.
    auto label = std::make_unique<GWL_CLabelWidget>(m_control->root(), 1);
    // Icon 148 is set by number; lumendax's label keeps mainPicture null.
    label->SetValue(label::kIcon, 148, 0);
    EXPECT_EQ(label->mainPicture(), nullptr);

    // Lumen's viewer has the overview buttons, and its buttons show their icons.
    CLumenCtrl lumen;
    QWidget host;
    // Lumen's control gets a 400 x 300 host window before its viewer is created.
    lumen.createWindow(&host, QRect(0, 0, 400, 300), 1064);
    lumen.CreateViewer();
    EXPECT_NE(lumen.viewer()->overviewButton(), nullptr);
    auto lumenLabel = std::make_unique<GWL_CLabelWidget>(lumen.root(), 1);
    lumenLabel->SetValue(label::kIcon, 148, 0);
    // The same icon number gives Lumen's label a picture.
    EXPECT_NE(lumenLabel->mainPicture(), nullptr);
}

TEST_F(LumendaxTest, TiffBytesAreTakenOnlyWithTheirMarkAndAFailedLoadSaysWidPcd1)
{
    m_control->CreateViewer();
    // A well-formed two-colour TIFF from the picture fixtures.
    const std::vector<std::uint8_t> good = twoColourTiff();
    // The same fifteen bytes as crash.TIF above; the explicit length keeps the embedded zeros.
    const std::string junk = std::string("II*\0\x08\0\0\0garbage", 15);
    const std::string unmarked = "XX not a TIFF at all";
    // Hands the span's address to the viewer as kSourceTiffBytes and reports whether the holder
    // then has a picture object.
    const auto load = [this](std::span<const std::uint8_t> bytes) {
        const std::span<const std::uint8_t> data = bytes;
        // The pointer is to a local span, valid only while this SetValue call runs.
        m_control->viewer()->SetValue(kSourceTiffBytes, ptrValue(&data), 0);
        return m_control->viewer()->holder()->GetPictureObj() != nullptr;
    };
    EXPECT_TRUE(load(good));
    EXPECT_TRUE(m_boxes->boxTexts().empty());
    EXPECT_FALSE(load({reinterpret_cast<const std::uint8_t*>(unmarked.data()), unmarked.size()}));
    // Unmarked bytes are refused without a box.
    EXPECT_TRUE(m_boxes->boxTexts().empty());
    // Only now is one box expected, for the marked but unreadable bytes.
    expectBoxes(1);
    EXPECT_FALSE(load({reinterpret_cast<const std::uint8_t*>(junk.data()), junk.size()}));
    // The box holds the fixed code WID-PCD-1, not a path-based message.
    EXPECT_EQ(m_boxes->boxTexts(), std::vector<std::string>{"WID-PCD-1"});
}

} // namespace
} // namespace vantor::viewer::testing
