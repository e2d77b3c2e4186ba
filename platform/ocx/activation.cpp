/*
 * Turns a class id or ProgID into a component instance through the registry and shared libraries.
 * classIdOf resolves the name. serverLibrary reads the class's InprocServer32 path and rejects it
 * if the file or its folder is writable by others or owned by another user. It then loads the
 * library with dlopen once per path and keeps it in a mutex-guarded map that is never emptied.
 * getClassObject calls the library's entry point for a factory, createInstance asks that factory
 * for the control, and preloadServer only loads.
 */
#include "ocx/activation.h"

#include "ocx/component.h"
#include "registry/registry.h"

#include <QCoreApplication>
#include <QThread>

#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <map>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace vantor::ocx {

using namespace com;

void assertGuiThread(const char* where)
{
    const QCoreApplication* app = QCoreApplication::instance();
    // Without a QCoreApplication there is no GUI thread to compare with, and the check passes. Off
    // that thread the process aborts instead of returning an error.
    if (app && QThread::currentThread() != app->thread()) {
        std::fprintf(stderr, "ocx: %s called off the GUI thread\n", where);
        std::abort();
    }
}

namespace {

std::optional<std::string> ownershipProblem(const std::filesystem::path& path, const char* what)
{
    struct stat info {};
    // stat follows the path to its target. A path that cannot be stat-ed is left to the loader to
    // report.
    if (::stat(path.c_str(), &info) != 0)
        return std::nullopt; // a missing file is reported by the loader
    if (info.st_mode & (S_IWGRP | S_IWOTH))
        return std::string(what) + " " + path.string() + " is writable by others";
    // Files owned by root pass, as do files owned by the current user.
    if (info.st_uid != ::getuid() && info.st_uid != 0)
        return std::string(what) + " " + path.string() + " belongs to another user";
    return std::nullopt;
}

struct Library {
    void* handle = nullptr;
    GetClassObjectFunction getClassObject = nullptr;
};

std::mutex g_mutex;
std::map<std::string, Library> g_libraries; // by path; never unloaded
using LoadedLibrary = std::map<std::string, Library>::value_type;

} // namespace

std::optional<std::string> libraryPathProblem(const std::filesystem::path& library)
{
    // Relative paths are refused before any file check. Both the library and its folder must pass,
    // since write access to the folder also allows the file to be replaced.
    if (!library.is_absolute())
        return "library path " + library.string() + " is not absolute";
    if (auto problem = ownershipProblem(library, "library"))
        return problem;
    return ownershipProblem(library.parent_path(), "folder");
}

std::optional<Guid> classIdOf(std::string_view clsidOrProgId)
{
    if (auto guid = Guid::parse(clsidOrProgId))
        return guid;
    // A backslash would let the name reach other keys under the classes root, so such names
    // resolve to nothing, as do empty ones.
    if (clsidOrProgId.empty() || clsidOrProgId.find('\\') != std::string_view::npos)
        return std::nullopt;
    // Registry errors are swallowed, so an unreadable ProgID is treated like an unknown one.
    try {
        if (auto text = registry::readString(HKEY_CLASSES_ROOT, std::string(clsidOrProgId) + "\\CLSID", ""))
            return Guid::parse(*text);
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

namespace {

// The library that serves `clsid` (its path and entry point), loaded once per process and checked
// for the component's entry points; null, with `out`'s result and error set, when it cannot be.
// Safe on any thread: a second caller waits for a load in progress.
const LoadedLibrary* serverLibrary(const Guid& clsid, ClassObject& out)
{
    std::optional<std::string> path;
    try {
        // The registry lookup and the path checks run before the mutex is taken; only the load and
        // the map are guarded.
        path = registry::readString(HKEY_CLASSES_ROOT, "CLSID\\" + clsid.toString() + "\\InprocServer32", "");
    } catch (const std::exception& e) {
        out.error = e.what();
        return nullptr;
    }
    if (!path || path->empty()) {
        out.error = "class " + clsid.toString() + " is not registered";
        return nullptr;
    }
    if (auto problem = libraryPathProblem(*path)) {
        out.result = E_ACCESSDENIED;
        out.error = *problem;
        return nullptr;
    }

    std::lock_guard lock(g_mutex);
    auto found = g_libraries.find(*path);
    if (found == g_libraries.end()) {
        std::error_code error;
        if (!std::filesystem::is_regular_file(*path, error)) {
            out.result = E_MOD_NOT_FOUND;
            out.error = "library " + *path + " does not exist";
            return nullptr;
        }
        void* handle = ::dlopen(path->c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            out.result = E_MOD_NOT_FOUND;
            const char* reason = ::dlerror();
            out.error = "library " + *path + " cannot be loaded: " + (reason ? reason : "?");
            return nullptr;
        }
        auto abi = reinterpret_cast<AbiVersionFunction>(::dlsym(handle, kAbiVersionName));
        auto get = reinterpret_cast<GetClassObjectFunction>(::dlsym(handle, kGetClassObjectName));
        // The library must export both entry points and report this host's ABI version. A library
        // with both entry points but another version gets its own message.
        if (!abi || !get || abi() != kAbiVersion) {
            out.result = CO_E_ERRORINDLL;
            out.error = "library " + *path + (abi && get ? " was built for another host" : " is not a component");
            // A library that is no component has run no code of ours: it may go again.
            ::dlclose(handle);
            return nullptr;
        }
        found = g_libraries.emplace(*path, Library{handle, get}).first;
    }
    // Map nodes never move and none is erased, so the returned pointer stays valid for the life of
    // the process.
    return &*found;
}

} // namespace

ClassObject getClassObject(const Guid& clsid)
{
    assertGuiThread("getClassObject");
    ClassObject out;
    const LoadedLibrary* library = serverLibrary(clsid, out);
    if (!library)
        return out;
    ClassFactory* factory = nullptr;
    out.result = library->second.getClassObject(&clsid, &factory);
    // A success code with no factory becomes CLASS_E_CLASSNOTAVAILABLE, so a null factory always
    // comes with a failing code and an error message.
    if (succeeded(out.result) && factory)
        out.factory = factory;
    else if (succeeded(out.result))
        out.result = CLASS_E_CLASSNOTAVAILABLE;
    if (!out.factory)
        out.error = "library " + library->first + " does not make class " + clsid.toString();
    return out;
}

// Loads and checks the library without the GUI-thread check and without calling its entry point.
// The error text is dropped.
bool preloadServer(const Guid& clsid)
{
    ClassObject unused;
    return serverLibrary(clsid, unused) != nullptr;
}

HRESULT createInstance(std::string_view clsidOrProgId, std::unique_ptr<Control>& out, std::string* error)
{
    // Each failure keeps its own source: REGDB_E_CLASSNOTREG for an unknown name, the code and
    // message from getClassObject when there is no factory, and the factory's own code when it
    // makes nothing.
    const auto clsid = classIdOf(clsidOrProgId);
    if (!clsid) {
        if (error)
            *error = "no class " + std::string(clsidOrProgId);
        return REGDB_E_CLASSNOTREG;
    }
    ClassObject object = getClassObject(*clsid);
    if (!object.factory) {
        if (error)
            *error = object.error;
        return object.result;
    }
    const HRESULT result = object.factory->createInstance(out);
    if (failed(result) && error)
        *error = "class " + clsid->toString() + " makes no object";
    return result;
}

} // namespace vantor::ocx
