/*
 * Writes and removes a component's registration under HKEY_CLASSES_ROOT, and hands out the class
 * factories that the exported entry points return. registerComponent writes the type library keys
 * in one registry transaction and commits them before it writes the class, ProgID and interface
 * keys in a second transaction. So a failure in the second step returns SELFREG_E_CLASS with the
 * type library keys already written. componentClassObject keeps one Factory per ClassInfo for the
 * rest of the process, in a static map guarded by a mutex.
 */
#include "ocx/component.h"

#include "registry/registry.h"

#include <dlfcn.h>
#include <map>
#include <mutex>

namespace vantor::ocx {

using namespace com;

namespace {

// The dispatch proxy/stub class every dispinterface names (PSDispatch).
constexpr const char* kDispatchProxy = "{00020420-0000-0000-C000-000000000046}";
constexpr HRESULT SELFREG_E_TYPELIB = hr(0x80040200);
constexpr HRESULT SELFREG_E_CLASS = hr(0x80040201);

// Sets the default value of the key at `path`, which is how most of the registration keys below
// are written.
void writeDefault(std::string_view path, std::string_view text)
{
    registry::writeString(HKEY_CLASSES_ROOT, path, "", text);
}

// Serves one ClassInfo: a class with no create function gives CLASS_E_CLASSNOTAVAILABLE, and a
// create function that returns null gives E_OUTOFMEMORY.
class Factory final : public ClassFactory {
public:
    explicit Factory(const ClassInfo& info) : m_info(info) {}
    HRESULT createInstance(std::unique_ptr<Control>& out) override
    {
        assertGuiThread("createInstance");
        if (!m_info.create)
            return CLASS_E_CLASSNOTAVAILABLE;
        out = m_info.create();
        return out ? S_OK : E_OUTOFMEMORY;
    }

private:
    // Holds a reference, not a copy, so the ClassInfo must live as long as the factory, and
    // componentClassObject keeps the factory until the process ends.
    const ClassInfo& m_info;
};

} // namespace

// dladdr finds the shared object that contains `address`, and the result is an empty path when it
// cannot. When absolute() fails, the name that dladdr reported is returned as it is and may be
// relative, which registerComponent then refuses.
std::filesystem::path libraryPathOf(const void* address)
{
    Dl_info info{};
    if (::dladdr(address, &info) == 0 || !info.dli_fname)
        return {};
    std::error_code error;
    const std::filesystem::path path = std::filesystem::absolute(info.dli_fname, error);
    return error ? std::filesystem::path(info.dli_fname) : path.lexically_normal();
}

HRESULT registerComponent(const Component& component, const std::filesystem::path& library)
{
    // A missing or relative path fails with SELFREG_E_CLASS before any key is written.
    if (library.empty() || !library.is_absolute())
        return SELFREG_E_CLASS;
    const std::string libid = component.typeLib.toString();
    // Any exception from the registry becomes SELFREG_E_TYPELIB, and the class keys are not
    // attempted then.
    try {
        registry::Transaction transaction;
        const std::string typeLibKey = "TypeLib\\" + libid + "\\1.0";
        writeDefault(typeLibKey, component.typeLibName);
        writeDefault(typeLibKey + "\\0\\win32", library.string());
        writeDefault(typeLibKey + "\\FLAGS", "0");
        writeDefault(typeLibKey + "\\HELPDIR", library.parent_path().string());
        transaction.commit();
    } catch (const std::exception&) {
        return SELFREG_E_TYPELIB;
    }
    // All classes share one transaction, so they are written together. A throw gives
    // SELFREG_E_CLASS after the type library step above has already committed.
    try {
        registry::Transaction transaction;
        for (const ClassInfo& c : component.classes) {
            const std::string key = "CLSID\\" + c.clsid.toString();
            writeDefault(key, c.typeName);
            writeDefault(key + "\\InprocServer32", library.string());
            registry::writeString(HKEY_CLASSES_ROOT, key + "\\InprocServer32", "ThreadingModel", "Apartment");
            writeDefault(key + "\\ProgID", c.progId);
            if (c.control)
                registry::createKey(HKEY_CLASSES_ROOT, key + "\\Control");
            if (c.insertable)
                registry::createKey(HKEY_CLASSES_ROOT, key + "\\Insertable");
            writeDefault(key + "\\MiscStatus", "0");
            writeDefault(key + "\\MiscStatus\\1", std::to_string(c.miscStatus));
            writeDefault(key + "\\TypeLib", libid);
            writeDefault(key + "\\Version", "1.0");
            // The ProgID key sits at the root of HKEY_CLASSES_ROOT and maps that name back to the
            // class id.
            writeDefault(c.progId, c.typeName);
            writeDefault(c.progId + "\\CLSID", c.clsid.toString());
            for (const InterfaceInfo& i : c.interfaces) {
                const std::string interfaceKey = "Interface\\" + i.iid.toString();
                writeDefault(interfaceKey, i.name);
                // Every interface of every class names the same dispatch proxy class.
                writeDefault(interfaceKey + "\\ProxyStubClsid32", kDispatchProxy);
                writeDefault(interfaceKey + "\\TypeLib", libid);
                registry::writeString(HKEY_CLASSES_ROOT, interfaceKey + "\\TypeLib", "Version", "1.0");
            }
        }
        transaction.commit();
    } catch (const std::exception&) {
        return SELFREG_E_CLASS;
    }
    return S_OK;
}

HRESULT unregisterComponent(const Component& component)
{
    try {
        registry::Transaction transaction;
        for (const ClassInfo& c : component.classes) {
            registry::deleteTree(HKEY_CLASSES_ROOT, "CLSID\\" + c.clsid.toString());
            registry::deleteTree(HKEY_CLASSES_ROOT, c.progId);
            for (const InterfaceInfo& i : c.interfaces)
                registry::deleteTree(HKEY_CLASSES_ROOT, "Interface\\" + i.iid.toString());
        }
        // The type library tree is removed once, after all classes, inside the same transaction.
        registry::deleteTree(HKEY_CLASSES_ROOT, "TypeLib\\" + component.typeLib.toString());
        transaction.commit();
    } catch (const std::exception&) {
        return SELFREG_E_CLASS;
    }
    return S_OK;
}

HRESULT componentClassObject(const Component& component, const Guid* clsid, ClassFactory** out)
{
    assertGuiThread("DllGetClassObject");
    if (!clsid || !out)
        return E_INVALIDARG;
    *out = nullptr;
    // One factory per class for the life of the process; the host never frees it.
    static std::mutex mutex;
    // The map is keyed by the ClassInfo's address, and the Factory stores a reference to that
    // ClassInfo.
    static std::map<const ClassInfo*, std::unique_ptr<Factory>> factories;
    // When two classes share a class id, only the first one in `component.classes` is ever served.
    for (const ClassInfo& c : component.classes) {
        if (c.clsid != *clsid)
            continue;
        std::lock_guard lock(mutex);
        // operator[] inserts a null entry the first time, which is then filled below under the
        // same lock.
        auto& factory = factories[&c];
        if (!factory)
            factory = std::make_unique<Factory>(c);
        *out = factory.get();
        return S_OK;
    }
    // When no class matches, `*out` stays null.
    return CLASS_E_CLASSNOTAVAILABLE;
}

} // namespace vantor::ocx
