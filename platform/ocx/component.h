// What a component library declares about its classes, the registration keys written from it,
// and the exported entry points every component library has.
//
// Usage (in the component library, one .cpp):
//   const vantor::ocx::Component& component() {
//       static const vantor::ocx::Component c{typeLibId, "VINLib", {ClassInfo{...}}};
//       return c;
//   }
//   VANTOR_OCX_COMPONENT(component)
// which exports DllRegisterServer, DllUnregisterServer, DllGetClassObject, DllCanUnloadNow and
// VantorOcxAbiVersion. Registration finds the library's own absolute path with dladdr.
//
// Keys written below HKEY_CLASSES_ROOT, for each class:
//   CLSID\{clsid}              = type name
//     InprocServer32           = absolute path of the library; ThreadingModel = "Apartment"
//     ProgID                   = ProgID
//     Control, Insertable      (empty keys, when the class is a control / insertable)
//     MiscStatus = "0", MiscStatus\1 = the OLEMISC bits in decimal
//     TypeLib = {libid}, Version = "1.0"
//   <ProgID> = type name, <ProgID>\CLSID = {clsid}
//   Interface\{iid} = name, with ProxyStubClsid32 = the dispatch proxy and TypeLib = {libid}
// and for the library: TypeLib\{libid}\1.0 = name, with 0\win32 = path, FLAGS = "0", HELPDIR = folder.
#pragma once

#include "ocx/control.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vantor::ocx {

struct InterfaceInfo {
    Guid iid;
    std::string name;
};

struct ClassInfo {
    Guid clsid;
    std::string progId;
    std::string typeName;
    std::vector<InterfaceInfo> interfaces; // the dispinterface and the event interface
    bool control = true;
    bool insertable = false;
    std::uint32_t miscStatus =
        0x20191; // OLEMISC_RECOMPOSEONRESIZE|CANTLINKINSIDE|INSIDEOUT|ACTIVATEWHENVISIBLE|SETCLIENTSITEFIRST
    // Makes an object; empty for a class whose factory exists but makes none.
    std::function<std::unique_ptr<Control>()> create;
};

struct Component {
    Guid typeLib;
    std::string typeLibName;
    std::vector<ClassInfo> classes;
};

// Writes (or removes) the keys of every class of `component`, registered at `library`.
HRESULT registerComponent(const Component& component, const std::filesystem::path& library);
HRESULT unregisterComponent(const Component& component);

// The absolute path of the shared object that holds `address`.
std::filesystem::path libraryPathOf(const void* address);

// Entry-point bodies used by VANTOR_OCX_COMPONENT.
HRESULT componentClassObject(const Component& component, const Guid* clsid, ClassFactory** out);

// The entry points' names and types, as the host looks them up.
using GetClassObjectFunction = HRESULT (*)(const Guid* clsid, ClassFactory** out);
using AbiVersionFunction = int (*)();
inline constexpr const char* kGetClassObjectName = "DllGetClassObject";
inline constexpr const char* kAbiVersionName = "VantorOcxAbiVersion";

} // namespace vantor::ocx

#define VANTOR_OCX_COMPONENT(componentFunction)                                                                        \
    extern "C" __attribute__((visibility("default"))) vantor::com::HRESULT DllRegisterServer()                         \
    {                                                                                                                  \
        return vantor::ocx::registerComponent(                                                                         \
            componentFunction(), vantor::ocx::libraryPathOf(reinterpret_cast<const void*>(&DllRegisterServer)));       \
    }                                                                                                                  \
    extern "C" __attribute__((visibility("default"))) vantor::com::HRESULT DllUnregisterServer()                       \
    {                                                                                                                  \
        return vantor::ocx::unregisterComponent(componentFunction());                                                  \
    }                                                                                                                  \
    extern "C" __attribute__((visibility("default"))) vantor::com::HRESULT DllGetClassObject(                          \
        const vantor::com::Guid* clsid, vantor::ocx::ClassFactory** out)                                               \
    {                                                                                                                  \
        return vantor::ocx::componentClassObject(componentFunction(), clsid, out);                                     \
    }                                                                                                                  \
    /* Never: hosts keep component libraries loaded (their Qt metadata would dangle). */                               \
    extern "C" __attribute__((visibility("default"))) vantor::com::HRESULT DllCanUnloadNow()                           \
    {                                                                                                                  \
        return vantor::com::S_FALSE;                                                                                   \
    }                                                                                                                  \
    extern "C" __attribute__((visibility("default"))) int VantorOcxAbiVersion()                                        \
    {                                                                                                                  \
        return vantor::ocx::kAbiVersion;                                                                               \
    }
