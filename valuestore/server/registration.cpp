/*
 * Writes and removes the server's registration under HKEY_CLASSES_ROOT, and finds the registration
 * switch on a command line. Two tables drive both directions: each class row gives its ProgID,
 * version-independent ProgID and CLSID keys, and each interface row gives an Interface key tied to
 * the type library and the automation marshaller. registerServer and unregisterServer each make
 * their changes inside one registry Transaction and commit it only after the last change.
 */
#include "valuestore/server/registration.h"

#include "base/text.h"
#include "registry/registry.h"
#include "valuestore/engine/kaplo_ids.h"

#include <string>

namespace vantor::valuestore {

namespace {

// One class's registration row; classId is a reference, so it must name a global id that outlives
// the table.
struct ClassScript {
    const com::Guid& classId;
    const char* progId;
    const char* independentProgId;
    const char* description;
};

const ClassScript kClasses[] = {
    {CLSID_StoreManager, "KAPLO.StoreManager.1", "KAPLO.StoreManager", "StoreManager Class"},
    {CLSID_ValueStoreAsync, "KAPLO.ValueStoreAsync.1", "KAPLO.ValueStoreAsync", "ValueStoreAsync Class"},
    {CLSID_Monitor, "KAPLO.Monitor.1", "KAPLO.Monitor", "Monitor Class"},
};

struct InterfaceEntry {
    const com::Guid& id;
    const char* name;
};

// Incoming interfaces and the event dispatch interfaces (DIID_) each get their own Interface key.
const InterfaceEntry kInterfaces[] = {
    {IID_IStoreManager, "IStoreManager"},
    {DIID_IStoreManagerEvents, "_IStoreManagerEvents"},
    {IID_IValueStoreAsync, "IValueStoreAsync"},
    {DIID_IValueStoreAsyncEvents, "_IValueStoreAsyncEvents"},
    {IID_IMonitor, "IMonitor"},
    {DIID_IMonitorEvents, "_IMonitorEvents"},
};

// Used both in the TypeLib key's path and as the Version value under each interface's TypeLib key,
// so the two always match.
constexpr const char* kTypeLibraryVersion = "2.1";
constexpr const char* kTypeLibraryHelp = "Vantor ValueStoreAsync 2.1 Type Library";
// The automation marshaller that Windows names for interfaces described by a type library.
constexpr const char* kTypeLibraryMarshaller = "{00020424-0000-0000-C000-000000000046}";

std::string clsidKey(const com::Guid& id)
{
    return "CLSID\\" + id.toString();
}

std::string typeLibraryKey()
{
    return "TypeLib\\" + kLibraryId.toString();
}

} // namespace

RegistrationSwitch findRegistrationSwitch(std::string_view commandLine)
{
    // Example: "-Embedding /regserver" tries the rest after '-' at 0 ("Embedding /regserver", no
    // match), then the rest after '/' at 11 ("regserver", RegServer). "--RegServer" matches at its
    // second '-'. Because the rest must match whole, a switch followed by more words is never
    // found.
    for (std::size_t at = commandLine.find_first_of("-/"); at != std::string_view::npos;
         at = commandLine.find_first_of("-/", at + 1)) {
        const std::string_view rest = commandLine.substr(at + 1);
        if (iequalsAscii(rest, "UnregServer"))
            return RegistrationSwitch::UnregServer;
        if (iequalsAscii(rest, "RegServer"))
            return RegistrationSwitch::RegServer;
    }
    return RegistrationSwitch::None;
}

void registerServer(const std::filesystem::path& module)
{
    using namespace registry;
    const HKEY root = HKEY_CLASSES_ROOT;
    const std::string appId = kAppId.toString();
    const std::string libraryId = kLibraryId.toString();
    Transaction transaction;

    writeString(root, "AppID\\" + appId, "", "KAPLO");
    writeString(root, std::string("AppID\\") + kServerProgram, "AppID", appId);

    for (const auto& c : kClasses) {
        const std::string classId = c.classId.toString();
        writeString(root, c.progId, "", c.description);
        writeString(root, std::string(c.progId) + "\\CLSID", "", classId);
        writeString(root, c.independentProgId, "", c.description);
        writeString(root, std::string(c.independentProgId) + "\\CLSID", "", classId);
        writeString(root, std::string(c.independentProgId) + "\\CurVer", "", c.progId);

        // The class's key is replaced whole, so nothing of an older registration stays.
        const std::string key = clsidKey(c.classId);
        deleteTree(root, key);
        writeString(root, key, "", c.description);
        writeString(root, key, "AppID", appId);
        writeString(root, key + "\\ProgID", "", c.progId);
        writeString(root, key + "\\VersionIndependentProgID", "", c.independentProgId);
        createKey(root, key + "\\Programmable");
        // The server program itself is what a client's activation starts for every class.
        writeString(root, key + "\\LocalServer32", "", module.string());
        writeString(root, key + "\\TypeLib", "", libraryId);
    }

    const std::string library = typeLibraryKey() + "\\" + kTypeLibraryVersion;
    writeString(root, library, "", kTypeLibraryHelp);
    writeString(root, library + "\\FLAGS", "", "0");
    // The type library is named as the server program's own file, and its folder becomes HELPDIR.
    writeString(root, library + "\\0\\win32", "", module.string());
    writeString(root, library + "\\HELPDIR", "", module.parent_path().string());
    for (const auto& i : kInterfaces) {
        const std::string key = "Interface\\" + i.id.toString();
        writeString(root, key, "", i.name);
        writeString(root, key + "\\ProxyStubClsid32", "", kTypeLibraryMarshaller);
        writeString(root, key + "\\TypeLib", "", libraryId);
        writeString(root, key + "\\TypeLib", "Version", kTypeLibraryVersion);
    }
    // Reached only when every write above has returned without throwing.
    transaction.commit();
}

void unregisterServer()
{
    using namespace registry;
    const HKEY root = HKEY_CLASSES_ROOT;
    Transaction transaction;
    // The parent keys CLSID and AppID stay: other programs register below them.
    deleteTree(root, "AppID\\" + kAppId.toString());
    deleteTree(root, std::string("AppID\\") + kServerProgram);
    for (const auto& c : kClasses) {
        deleteTree(root, c.progId);
        deleteTree(root, c.independentProgId);
        deleteTree(root, clsidKey(c.classId));
    }
    // The whole TypeLib key goes, with every version below it, not only the version that
    // registerServer writes.
    deleteTree(root, typeLibraryKey());
    for (const auto& i : kInterfaces)
        deleteTree(root, "Interface\\" + i.id.toString());
    transaction.commit();
}

} // namespace vantor::valuestore
