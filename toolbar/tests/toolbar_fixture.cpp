/*
 * Builds and drives the toolbar that the tests share. make() turns the prefix paths and the
 * overrides into a ToolbarConfig. It wires the fake scheduler, the fake windows, the host behind
 * toolbarHost and the hub's factory into a new Toolbar, and startToolbar() starts it and advances
 * 100 ms so it connects. The other helpers set the scene or read it back: program files, clients
 * in the store or the registry, writes as another program, store text, registry settings, the put
 * log, and the log book and INI files.
 */
#include "toolbar_fixture.h"

#include "path/path.h"
#include "registry/registry.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace wexo::testing {

// iniPath must be set before make(), which copies it into the configuration.
void ToolbarTest::SetUp()
{
    iniPath = (vantor::testing::prefix() / "WexoBar.INI").string();
}

// A second call replaces the toolbar and destroys the first. toolbarHost is read here, so a
// fixture that swaps the host must do so before this call.
Toolbar& ToolbarTest::make(const std::string& commandLine, std::optional<int> restartCount)
{
    ToolbarConfig config;
    config.iniPath = iniPath;
    config.logBook = vantor::testing::prefix() / "LOGBOOK.TXT";
    config.appPath = "C:\\WEXOBAR\\WEXOBAR.EXE";
    config.commandLine = commandLine;
    config.restartCount = restartCount;
    toolbar = std::make_unique<Toolbar>(config, scheduler, windows, *toolbarHost, hub.factory());
    return *toolbar;
}

Toolbar& ToolbarTest::startToolbar()
{
    make();
    EXPECT_TRUE(toolbar->start([] { return false; }));
    scheduler.advance(std::chrono::milliseconds(100));
    EXPECT_TRUE(toolbar->started());
    return *toolbar;
}

std::string ToolbarTest::program(const std::string& path, bool executable)
{
    const auto native = vantor::nativePath(path);
    // The file holds one shell script line. With executable false it gets only owner read and
    // write, so it exists but cannot be run.
    vantor::testing::writeFile(native, "#!/bin/sh\n");
    std::filesystem::permissions(native,
                                 executable ? std::filesystem::perms::owner_all
                                            : std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    return path;
}

void ToolbarTest::writeClient(const std::string& key, const std::string& appPath, const std::string& kind, int order,
                              std::optional<bool> persistent)
{
    hub.write(key + "/About/AppPath", Variant::fromBstr(appPath));
    // IsServer is skipped for an empty kind, and Persistent is written only when given, so those
    // keys can stay absent.
    if (!kind.empty())
        hub.write(key + "/About/IsServer", Variant::fromBstr(kind));
    hub.write(key + "/About/ToolBarOrder", Variant::fromBstr(std::to_string(order)));
    if (persistent)
        hub.write(key + "/About/Persistent", Variant::fromBoolRaw(*persistent ? 1 : 0));
}

void ToolbarTest::registryClient(const std::string& key, const std::string& appPath, const std::string& kind,
                                 const std::string& order)
{
    const std::string base = "Software\\Wexo\\ToolBar\\Clients\\" + key + "\\";
    vantor::registry::writeString(vantor::HKEY_LOCAL_MACHINE, base + "About/AppPath", "", appPath);
    vantor::registry::writeString(vantor::HKEY_LOCAL_MACHINE, base + "About/IsServer", "", kind);
    vantor::registry::writeString(vantor::HKEY_LOCAL_MACHINE, base + "About/ToolBarOrder", "", order);
}

void ToolbarTest::otherWrites(const std::string& name, const Variant& value)
{
    hub.write(name, value);
    // The settle lets the toolbar react to the write before the test checks anything.
    scheduler.settle();
}

std::string ToolbarTest::text(const std::string& name)
{
    Variant value;
    if (hub.data().getValue(name, value) < 0)
        return "<missing>";
    return vantor::com::toText(value);
}

std::optional<std::string> ToolbarTest::setting(const std::string& name)
{
    return vantor::registry::readString(vantor::HKEY_LOCAL_MACHINE, "Software\\Wexo\\Toolbar\\" + name, "");
}

std::vector<std::string> ToolbarTest::writes(std::size_t from) const
{
    std::vector<std::string> names;
    const auto& calls = hub.calls();
    // Only entries of the form Put(name) count: "Put(Wexo/Context)" becomes "Wexo/Context" once
    // the four leading characters and the one trailing character are dropped.
    for (std::size_t i = from; i < calls.size(); ++i)
        if (calls[i].rfind("Put(", 0) == 0)
            names.push_back(calls[i].substr(4, calls[i].size() - 5));
    return names;
}

namespace {
std::string slurp(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}
} // namespace

std::string ToolbarTest::logBook() const
{
    return slurp(vantor::testing::prefix() / "LOGBOOK.TXT");
}

std::string ToolbarTest::ini() const
{
    return slurp(iniPath);
}

} // namespace wexo::testing
