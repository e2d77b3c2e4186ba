// The client list: registration through the store, the registry mirror, loading from the registry,
// and the published lists of the strip.
#include "toolbar_fixture.h"

#include "path/path.h"
#include "registry/registry.h"

#include <algorithm>
#include <filesystem>

using namespace std::chrono_literals;

namespace wexo::testing {
namespace {

// The registry key under which the toolbar mirrors persistent clients, one subkey per client key.
const char* const kClientsKey = "Software\\Wexo\\Toolbar\\Clients";

std::vector<std::string> buttonKeys(const Toolbar& toolbar)
{
    std::vector<std::string> keys;
    for (const auto& button : toolbar.buttons())
        keys.push_back(button.key);
    return keys;
}

class ClientListTest : public ToolbarTest {
protected:
    void SetUp() override
    {
        ToolbarTest::SetUp();
        kvo = program("C:\\TOVI\\KVO\\KVO.EXE");
    }
    // Registers a client the way another program does, by writing its key to the advised action
    // key.
    void registerClient(const std::string& key) { otherWrites("Wexo/Action/ClientRegister", Variant::fromBstr(key)); }
    std::string kvo;
};

TEST_F(ClientListTest, RegistrationFollowsTheProgramFileAndPersistence)
{
    startToolbar();
    // An installer's entry for KVO, which a registration without persistence forgets.
    registryClient("KVO", kvo, "App", "1");

    // The file of GONE is never created, so its registration is refused and no registry entry is
    // made for it.
    writeClient("GONE", "C:\\TOVI\\GONE\\GONE.EXE", "App", 2, true);
    registerClient("GONE");
    EXPECT_EQ(toolbar->clients().Item("GONE"), nullptr);
    EXPECT_FALSE(vantor::registry::keyExists(vantor::HKEY_LOCAL_MACHINE, std::string(kClientsKey) + "\\GONE"));

    writeClient("KVO", kvo, "App", 1);
    registerClient("KVO");
    ASSERT_NE(toolbar->clients().Item("KVO"), nullptr);
    // A registration without persistence removes the client's registry entry, including the
    // installer's entry made above.
    EXPECT_FALSE(vantor::registry::keyExists(vantor::HKEY_LOCAL_MACHINE, std::string(kClientsKey) + "\\KVO"));

    hub.write("KVO/About/Persistent", Variant::fromBoolRaw(1));
    hub.write("KVO/About/IconPath", Variant::fromBstr("C:\\TOVI\\KVO\\kvoicon.ico"));
    hub.write("KVO/About/ToolTipText", Variant::fromBstr("Parts catalogue"));
    registerClient("KVO");
    const std::string base = std::string(kClientsKey) + "\\KVO";
    // With persistence on, all five fields are written as subkeys whose default values hold the
    // text.
    EXPECT_EQ(vantor::registry::subkeys(vantor::HKEY_LOCAL_MACHINE, base),
              (std::vector<std::string>{"About/AppPath", "About/IconPath", "About/IsServer", "About/ToolBarOrder",
                                        "About/ToolTipText"}));
    EXPECT_EQ(setting("Clients\\KVO\\About/AppPath"), kvo);
    EXPECT_EQ(setting("Clients\\KVO\\About/IconPath"), "C:\\TOVI\\KVO\\kvoicon.ico");
    EXPECT_EQ(setting("Clients\\KVO\\About/ToolTipText"), "Parts catalogue");
    EXPECT_EQ(setting("Clients\\KVO\\About/ToolBarOrder"), "1");
    EXPECT_EQ(setting("Clients\\KVO\\About/IsServer"), "App");

    // Unregistering leaves the registry as it was.
    otherWrites("Wexo/Action/UnClientRegister", Variant::fromBstr("KVO"));
    // Unregistering only drops the client from the list; the registry entry from the persistent
    // registration stays.
    EXPECT_EQ(toolbar->clients().Item("KVO"), nullptr);
    EXPECT_EQ(setting("Clients\\KVO\\About/AppPath"), kvo);
}

TEST_F(ClientListTest, ARegistrationRebuildsOnlyWhenSomethingChanged)
{
    int changes = 0;
    startToolbar();
    writeClient("KVO", kvo, "App", 1);
    registerClient("KVO");
    const auto count = [&] { return hub.calls().size(); };
    struct Case {
        const char* field;
        Variant value;
        bool rebuilds;
    } cases[] = {
        {"KVO/About/AppPath", Variant::fromBstr("c:\\tovi\\kvo\\kvo.exe"), false},
        {"KVO/About/ToolTipText", Variant::fromBstr("kvo"), false},
        {"KVO/About/IsServer", Variant::fromBstr("APP"), true},
        {"KVO/About/ToolBarOrder", Variant::fromBstr("01"), false},
        {"KVO/About/ToolBarOrder", Variant::fromBstr("3"), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        hub.write(c.field, c.value);
        const auto before = count();
        registerClient("KVO");
        const auto published = writes(before);
        // A rebuild is detected by the publication of the installed programs among the store
        // writes made after `before`.
        const bool rebuilt =
            std::find(published.begin(), published.end(), "Wexo/About/InstalledApps") != published.end();
        EXPECT_EQ(rebuilt, c.rebuilds);
        changes += rebuilt;
    }
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(toolbar->clients().Item("KVO")->IsServer, "APP");
}

TEST_F(ClientListTest, RegistryAndStoreClientsMakeTheStripAndTheLists)
{
    registryClient("A", program("C:\\P\\A.EXE"), "App", "9");
    registryClient("B", program("C:\\P\\B.EXE"), "Server", "0");
    registryClient("C", program("C:\\P\\C.EXE"), "Both", "10");
    registryClient("D", program("C:\\P\\D.EXE"), "App", "11");
    registryClient("E", program("C:\\P\\E.EXE"), "App", "-1");
    startToolbar();
    writeClient("F", program("C:\\P\\F.EXE"), "App", 9);
    registerClient("F");

    // D (order 11) and E (order -1) get no button and are left out; B is a server only. A and F
    // share order 9, and A comes first because registry clients are loaded before the store
    // registration.
    EXPECT_EQ(text("Wexo/About/InstalledApps"), "A,F,C");
    // Servers are the "Server" and "Both" kinds; the parallel list holds each one's
    // "<key>/AppPath" entry, with the path itself under that name.
    EXPECT_EQ(text("Wexo/About/Servers"), "B,C");
    EXPECT_EQ(text("Wexo/Servers"), "B/AppPath,C/AppPath");
    EXPECT_EQ(text("Wexo/Servers/B/AppPath"), "C:\\P\\B.EXE");
    EXPECT_EQ(text("Wexo/Servers/C/AppPath"), "C:\\P\\C.EXE");
    // C shares order 10 with the fixed cells, which were listed first.
    EXPECT_EQ(buttonKeys(*toolbar), (std::vector<std::string>{"S1", "A", "F", "MINIMIZE", "S4", "C"}));
    EXPECT_TRUE(toolbar->tidyEnabled());

    // A program whose file has gone leaves at the next rebuild; its registry entry stays.
    std::filesystem::remove(vantor::nativePath("C:\\P\\A.EXE"));
    toolbar->ShowToolBar();
    EXPECT_EQ(text("Wexo/About/InstalledApps"), "F,C");
    EXPECT_EQ(setting("Clients\\A\\About/AppPath"), "C:\\P\\A.EXE");
}

TEST_F(ClientListTest, RegistryEntriesTakeDefaultsAndExactSubkeyNames)
{
    const std::string a = program("C:\\P\\A.EXE");
    const std::string base = "Software\\Wexo\\Toolbar\\Clients\\";
    // No IsServer: "App". A path under a name that matches only without case: no path, skipped.
    vantor::registry::writeString(vantor::HKEY_LOCAL_MACHINE, base + "A\\About/AppPath", "", a);
    vantor::registry::writeString(vantor::HKEY_LOCAL_MACHINE, base + "A\\About/ToolBarOrder", "", "first");
    // The subkey names are matched exactly, so Z's lower-case names give no program path and Z is
    // not loaded.
    vantor::registry::writeString(vantor::HKEY_LOCAL_MACHINE, base + "Z\\about/apppath", "", a);
    startToolbar();
    const auto record = toolbar->clients().Item("A");
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->IsServer, "App");
    // The tool tip defaults to the client key.
    EXPECT_EQ(record->ToolBarOrder, 9) << "a non-numeric order places the button at 9";
    EXPECT_EQ(record->ToolTipText, "A");
    EXPECT_EQ(toolbar->clients().Item("Z"), nullptr);
}

TEST_F(ClientListTest, AStoreClientWithoutAKindHasNoButtonAndBreaksNothing)
{
    startToolbar();
    writeClient("Q", program("C:\\P\\Q.EXE"), "", 4);
    registerClient("Q");
    ASSERT_NE(toolbar->clients().Item("Q"), nullptr);
    EXPECT_EQ(toolbar->clients().Item("Q")->IsServer, "");
    EXPECT_EQ(text("Wexo/About/InstalledApps"), "");
    // Focusing a client that has no button leaves the current button empty and logs nothing.
    otherWrites("Wexo/Action/AppInFocus", Variant::fromBstr("Q"));
    EXPECT_EQ(toolbar->currentButton(), "");
    EXPECT_EQ(logBook(), "") << "no error for a client without a button";
}

TEST_F(ClientListTest, KeysDifferingInCaseAreOneClient)
{
    startToolbar();
    writeClient("KVO", kvo, "App", 1);
    registerClient("KVO");
    writeClient("kvo", kvo, "App", 2);
    registerClient("kvo");
    // The count is the single client plus the three fixed cells, as in the 1000-client test; the
    // second registration updated the existing record, whose order is now 2.
    EXPECT_EQ(toolbar->clients().Count(), 4u);
    EXPECT_EQ(toolbar->clients().Item("KVO")->ToolBarOrder, 2);
    EXPECT_EQ(logBook(), "");
}

TEST_F(ClientListTest, BadProgramPathsAreRefused)
{
    program("C:\\P\\OK.EXE");
    program("C:\\P\\NOEXEC.EXE", false);
    std::filesystem::create_directories(vantor::nativePath("C:\\P\\FOLDER"));
    // Refused in turn: a relative path, a drive-relative path, a UNC path, a path climbing out
    // with "..", a folder, a file without execute permission, empty and blank text, and a missing
    // file.
    const char* paths[] = {"P\\OK.EXE",
                           "C:P\\OK.EXE",
                           "\\\\server\\share\\OK.EXE",
                           "C:\\..\\..\\OK.EXE",
                           "C:\\P\\FOLDER",
                           "C:\\P\\NOEXEC.EXE",
                           "",
                           "   ",
                           "C:\\P\\MISSING.EXE"};
    startToolbar();
    for (const char* path : paths) {
        SCOPED_TRACE(path);
        writeClient("X", path, "App", 3, true);
        registerClient("X");
        EXPECT_EQ(toolbar->clients().Item("X"), nullptr);
    }
    // The same key is accepted once the path is valid, so the refusals left nothing behind that
    // blocks it.
    writeClient("X", "C:\\P\\OK.EXE", "App", 3, true);
    registerClient("X");
    EXPECT_NE(toolbar->clients().Item("X"), nullptr);
}

TEST_F(ClientListTest, ManyAndOversizedClientsAreTaken)
{
    const std::string a = program("C:\\P\\A.EXE");
    for (int i = 0; i < 1000; ++i)
        registryClient("C" + std::to_string(i), a, "App", i % 3 == 0 ? "x" : std::to_string(i % 12));
    startToolbar();
    EXPECT_EQ(toolbar->clients().Count(), 1003u);
    // Orders 0..10 get buttons (the x's are at 9); 11 gets none.
    std::size_t withButtons = 0;
    for (const auto& record : toolbar->clients())
        withButtons += record->hasProgramButton();
    // The strip holds each client with a program button plus the three fixed cells.
    EXPECT_EQ(toolbar->buttons().size(), withButtons + 3);

    const std::string tip(100000, 'T');
    writeClient("LONG", a, "App", 5);
    hub.write("LONG/About/ToolTipText", Variant::fromBstr(tip));
    registerClient("LONG");
    // A tool tip taken from the store keeps all 100000 characters, unlike registry text, which is
    // read with a 1023-byte limit.
    EXPECT_EQ(toolbar->clients().Item("LONG")->ToolTipText, tip);
    EXPECT_EQ(logBook(), "");
}

} // namespace
} // namespace wexo::testing
