// Registration keys, activation by class id and ProgID with the library checks, and the host site.
#include "ocx/activation.h"
#include "ocx/component.h"
#include "ocx/host_site.h"
#include "ocx/property_frame.h"
#include "qtui/testing/test_application.h"
#include "registry/registry.h"
#include "test_control.h"
#include "testing/test_prefix.h"

#include <QTabWidget>
#include <QWidget>

#include <fstream>
#include <future>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace vantor::ocx {
namespace {

using namespace com;

// The test control's library copied into a folder of the prefix (the build tree's own folder
// may be shared), registered there.
class Activation : public ::testing::Test {
protected:
    // Each test starts with a fresh copy of the library, mode 0755, in a folder that is also 0755.
    // The refusal test depends on this, since its world-writable copies must be the only ones
    // refused for permissions.
    void SetUp() override
    {
        // A Qt application must exist before any widget or control window is created.
        qtui::testApplication();
        m_folder = vantor::testing::prefix() / "controls";
        fs::create_directories(m_folder);
        ::chmod(m_folder.c_str(), 0755);
        m_library = m_folder / "TestControl.OCX";
        fs::copy_file(OCX_TEST_CONTROL, m_library);
        ::chmod(m_library.c_str(), 0755);
    }
    // Registers the component normally, then overwrites the default value of InprocServer32. This
    // points the class at any path, including relative, missing or empty ones.
    void registerAt(const std::string& path)
    {
        ASSERT_EQ(registerComponent(testing::testComponent(), m_library), S_OK);
        registry::writeString(HKEY_CLASSES_ROOT, std::string("CLSID\\") + testing::kTestClassId + "\\InprocServer32",
                              "", path);
    }
    // Scans this process's memory maps for the library path. This tells a library refused before
    // loading apart from one that was loaded and then failed.
    static bool mapped(const fs::path& library)
    {
        std::ifstream maps("/proc/self/maps");
        std::string line;
        while (std::getline(maps, line))
            if (line.find(library.string()) != std::string::npos)
                return true;
        return false;
    }

    // Runs preloadServer on a separate thread and waits for its boolean result.
    static bool preloadOnAThread(const char* classId)
    {
        return std::async(std::launch::async, [classId] { return preloadServer(guidOf(classId)); }).get();
    }

    fs::path m_folder;
    fs::path m_library;
};

TEST_F(Activation, RegistrationWritesTheClassKeysAndUnregistrationRemovesThem)
{
    ASSERT_EQ(registerComponent(testing::testComponent(), m_library), S_OK);
    const std::string key = std::string("CLSID\\") + testing::kTestClassId;
    EXPECT_EQ(registry::readString(HKEY_CLASSES_ROOT, key, ""), "Vantor test control");
    EXPECT_EQ(registry::readString(HKEY_CLASSES_ROOT, key + "\\InprocServer32", ""), m_library.string());
    EXPECT_EQ(registry::readString(HKEY_CLASSES_ROOT, key + "\\InprocServer32", "ThreadingModel"), "Apartment");
    EXPECT_EQ(registry::readString(HKEY_CLASSES_ROOT, key + "\\ProgID", ""), testing::kTestProgId);
    EXPECT_TRUE(registry::keyExists(HKEY_CLASSES_ROOT, key + "\\Control"));
    EXPECT_FALSE(registry::keyExists(HKEY_CLASSES_ROOT, key + "\\Insertable"));
    // 131473 is the 0x20191 given to this class in testComponent, written in decimal.
    EXPECT_EQ(registry::readString(HKEY_CLASSES_ROOT, key + "\\MiscStatus\\1", ""), "131473");
    EXPECT_EQ(registry::readString(HKEY_CLASSES_ROOT, std::string(testing::kTestProgId) + "\\CLSID", ""),
              testing::kTestClassId);
    EXPECT_TRUE(registry::keyExists(HKEY_CLASSES_ROOT, "Interface\\{5E1F0A01-0C0C-4E57-9A11-7E57C0471101}"));
    // A class key that belongs to no component. Unregistration must leave it in place, which is
    // checked at the end.
    registry::writeString(HKEY_CLASSES_ROOT, "CLSID\\{00000000-0000-0000-0000-00000000000A}", "", "someone else's");

    ASSERT_EQ(unregisterComponent(testing::testComponent()), S_OK);
    EXPECT_FALSE(registry::keyExists(HKEY_CLASSES_ROOT, key));
    EXPECT_FALSE(registry::keyExists(HKEY_CLASSES_ROOT, testing::kTestProgId));
    // The TypeLib key is named by the component's own library id, the first field of
    // testComponent.
    EXPECT_FALSE(registry::keyExists(HKEY_CLASSES_ROOT, "TypeLib\\{5E1F0A01-0C0C-4E57-9A11-7E57C04710FF}"));
    EXPECT_FALSE(registry::keyExists(HKEY_CLASSES_ROOT, "Interface\\{5E1F0A01-0C0C-4E57-9A11-7E57C0471101}"));
    EXPECT_TRUE(registry::keyExists(HKEY_CLASSES_ROOT, "CLSID\\{00000000-0000-0000-0000-00000000000A}"));
}

TEST_F(Activation, CreatesByClassIdOrProgIdOnceRegistered)
{
    std::unique_ptr<Control> control;
    // Before registration, neither the class id nor the ProgID resolves.
    EXPECT_EQ(createInstance(testing::kTestClassId, control), REGDB_E_CLASSNOTREG);
    EXPECT_EQ(createInstance(testing::kTestProgId, control), REGDB_E_CLASSNOTREG);
    ASSERT_EQ(registerComponent(testing::testComponent(), m_library), S_OK);
    for (const char* name : {testing::kTestClassId, testing::kTestProgId}) {
        SCOPED_TRACE(name);
        std::string error;
        ASSERT_EQ(createInstance(name, control, &error), S_OK) << error;
        std::vector<Variant> args{Variant(), Variant()};
        // DISPID 3 is Outs, which writes "forty-two" into its second argument. Getting that value
        // back shows a working object was made from either name.
        EXPECT_EQ(control->invoke(3, InvokeKind::Method, args, nullptr), S_OK);
        EXPECT_EQ(args[1].bstr(), "forty-two");
    }
    // The class object exists, the class makes no object.
    EXPECT_EQ(getClassObject(guidOf(testing::kNoInstanceClassId)).result, S_OK);
    // This class is registered with a null factory, so a class object exists but creation is
    // refused.
    EXPECT_EQ(createInstance(testing::kNoInstanceClassId, control), CLASS_E_CLASSNOTAVAILABLE);
}

TEST_F(Activation, AServerPreloadedOnAnotherThreadGivesTheClassObjectLater)
{
    ASSERT_EQ(registerComponent(testing::testComponent(), m_library), S_OK);
    // Registration alone does not load the library.
    ASSERT_FALSE(mapped(m_library));
    EXPECT_TRUE(preloadOnAThread(testing::kTestClassId));
    EXPECT_TRUE(mapped(m_library));
    const ClassObject object = getClassObject(guidOf(testing::kTestClassId));
    EXPECT_EQ(object.result, S_OK) << object.error;
    EXPECT_NE(object.factory, nullptr);
    // A class id that no one registered gives false.
    EXPECT_FALSE(preloadOnAThread("{5E1F0A01-0C0C-4E57-9A11-7E57C04710AA}")) << "a class nobody registered";
}

TEST_F(Activation, RefusesUntrustedOrBrokenLibrariesWithoutLoadingThem)
{
    const fs::path writable = m_folder / "Writable.OCX";
    fs::copy_file(m_library, writable);
    ::chmod(writable.c_str(), 0757);
    const fs::path openFolder = vantor::testing::prefix() / "open";
    fs::create_directories(openFolder);
    fs::copy_file(m_library, openFolder / "InOpen.OCX");
    ::chmod((openFolder / "InOpen.OCX").c_str(), 0755);
    ::chmod(openFolder.c_str(), 0777);
    const fs::path text = m_folder / "Text.OCX";
    vantor::testing::writeFile(text, "not a library");
    ::chmod(text.c_str(), 0644);
    // A real shared library from the build that lacks the component entry points. It is expected
    // to fail with CO_E_ERRORINDLL rather than as a missing module.
    const fs::path noEntries = m_folder / "NoEntries.OCX";
    fs::copy_file(vantor::testing::buildDir() / "lib" / "libvantor_messages.so", noEntries);
    ::chmod(noEntries.c_str(), 0755);

    struct Case {
        const char* name;
        std::string path;
        HRESULT expected;
    } cases[] = {
        {"relative", "controls/TestControl.OCX", E_ACCESSDENIED},
        {"world-writable file", writable.string(), E_ACCESSDENIED},
        {"world-writable folder", (openFolder / "InOpen.OCX").string(), E_ACCESSDENIED},
        {"missing", (m_folder / "Gone.OCX").string(), E_MOD_NOT_FOUND},
        {"not a library", text.string(), E_MOD_NOT_FOUND},
        {"no entry points", noEntries.string(), CO_E_ERRORINDLL},
        {"empty", "", REGDB_E_CLASSNOTREG},
    };
    // Each case re-registers, so only the InprocServer32 path changes between cases. Preloading
    // must fail, and getClassObject must give the expected HRESULT, no factory and a non-empty
    // message.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        registerAt(c.path);
        EXPECT_FALSE(preloadOnAThread(testing::kTestClassId));
        const ClassObject object = getClassObject(guidOf(testing::kTestClassId));
        EXPECT_EQ(object.result, c.expected) << object.error;
        EXPECT_EQ(object.factory, nullptr);
        EXPECT_FALSE(object.error.empty());
    }
    // The two world-writable copies never appear in the maps, so the permission checks run before
    // any load.
    EXPECT_FALSE(mapped(writable));
    EXPECT_FALSE(mapped(openFolder / "InOpen.OCX"));
    ::chmod(openFolder.c_str(), 0755);

    // A class key without InprocServer32.
    registry::deleteTree(HKEY_CLASSES_ROOT, std::string("CLSID\\") + testing::kTestClassId + "\\InprocServer32");
    // With the class key present but no server path, the class counts as not registered.
    EXPECT_EQ(getClassObject(guidOf(testing::kTestClassId)).result, REGDB_E_CLASSNOTREG);
}

TEST_F(Activation, TheHostSiteEmbedsTheWindowRoutesEventsAndTearsDownInOrder)
{
    ASSERT_EQ(registerComponent(testing::testComponent(), m_library), S_OK);
    QWidget page;
    std::vector<std::string> seen;
    {
        HostSite site;
        // QRect(8, 9, 100, 50) must reach the window unchanged, and 1064 is only the control id
        // passed through.
        ASSERT_EQ(site.create(testing::kTestProgId, &page, QRect(8, 9, 100, 50), 1064), S_OK);
        QWidget* window = site.widget();
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->parentWidget(), &page);
        EXPECT_EQ(window->geometry(), QRect(8, 9, 100, 50));
        // DISPID 1 is Touched. Calling Fire (DISPID 5) with "H7" makes the control raise Touched
        // with "H7" as its first argument.
        site.onEvent(1, [&](std::span<const Variant> args) { seen.push_back(toText(args[0])); });
        std::vector<Variant> args{Variant::fromBstr("H7")};
        EXPECT_EQ(site.invoke(5, InvokeKind::Method, args), S_OK);
        // The control's label is the page's only child while the site lives.
        EXPECT_EQ(page.children().size(), 1);
    }
    // The handler ran once, and leaving the scope destroyed the site along with its window.
    EXPECT_EQ(seen, (std::vector<std::string>{"H7"}));
    EXPECT_TRUE(page.children().isEmpty()); // the widget went with the site

    HostSite empty;
    std::vector<Variant> none;
    // A site with no control answers any call with DISP_E_EXCEPTION.
    EXPECT_EQ(empty.invoke(5, InvokeKind::Method, none), DISP_E_EXCEPTION);
}

TEST_F(Activation, ThePropertyFrameShowsEveryPageTheControlNamesThatCanBeMade)
{
    ASSERT_EQ(registerComponent(testing::testComponent(), m_library), S_OK);
    HostSite site;
    // With no parent the control has no window, but the frame only needs its page list.
    ASSERT_EQ(site.create(testing::kTestProgId, nullptr, QRect(), 1), S_OK);
    PropertyFrame frame(*site.control(), "Vantor test control");
    EXPECT_EQ(frame.windowTitle(), "Vantor test control Properties");
    const std::vector<PropertyPageInfo>& pages = frame.pages();
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[0].clsid, guidOf(testing::kTestPageClassId));
    EXPECT_EQ(pages[0].result, S_OK);
    EXPECT_EQ(pages[0].progId, testing::kTestPageProgId);
    EXPECT_EQ(pages[0].typeName, "Vantor test page");
    EXPECT_EQ(pages[0].caption, "Page one");
    EXPECT_EQ(pages[0].size, QSize(200, 80)); // the page's own size, not an empty rectangle's
    // The unregistered page is listed with its failure and gets no tab.
    EXPECT_EQ(pages[1].clsid, guidOf(testing::kUnregisteredPageClassId));
    EXPECT_EQ(pages[1].result, REGDB_E_CLASSNOTREG);
    EXPECT_EQ(pages[1].typeName, "");
    // Only the page that could be made gets a tab, and the tab's text is the page window's title.
    ASSERT_EQ(frame.tabs()->count(), 1);
    EXPECT_EQ(frame.tabs()->tabText(0), "Page one");

    // A control without pages gives an empty frame.
    std::unique_ptr<Control> page;
    ASSERT_EQ(createInstance(testing::kTestPageProgId, page), S_OK);
    // TestPage lists no property pages of its own, so this frame has neither entries nor tabs.
    PropertyFrame none(*page, "Vantor test page");
    EXPECT_TRUE(none.pages().empty());
    EXPECT_EQ(none.tabs()->count(), 0);
}

TEST_F(Activation, AThousandHostedControlsComeAndGo)
{
    ASSERT_EQ(registerComponent(testing::testComponent(), m_library), S_OK);
    QWidget page;
    // A thousand create-and-destroy rounds, each with a window. Every teardown must remove its
    // window from the parent, leaving the parent with no children.
    for (int i = 0; i < 1000; ++i) {
        HostSite site;
        ASSERT_EQ(site.create(testing::kTestClassId, &page, QRect(0, 0, 10, 10), i), S_OK);
    }
    EXPECT_TRUE(page.children().isEmpty());
}

} // namespace
} // namespace vantor::ocx
