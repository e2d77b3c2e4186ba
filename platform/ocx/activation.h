// Activation of in-process components: class id (or ProgID) → registered library → class object
// → object.
//
// Usage:
//   std::unique_ptr<Control> decoder;
//   HRESULT hr = vantor::ocx::createInstance("{F07A9003-ED45-11D0-85D4-0000F800AFEF}", decoder);
// getClassObject() is what a start-up check asks ("is the class registered and loadable?").
//
// Only an absolute library path is trusted: a relative path, or a library file or folder that is
// writable by group or others or owned by another user than this one or root, is refused
// (E_ACCESSDENIED) before anything is loaded. Results: REGDB_E_CLASSNOTREG (no class key or no
// InprocServer32 path, or an unknown ProgID), E_MOD_NOT_FOUND (the library is missing or is not a
// loadable shared library), CO_E_ERRORINDLL (no entry points, or another ABI version),
// CLASS_E_CLASSNOTAVAILABLE (the library does not make that class). Libraries stay loaded.
#pragma once

#include "ocx/control.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace vantor::ocx {

struct ClassObject {
    HRESULT result = com::REGDB_E_CLASSNOTREG;
    ClassFactory* factory = nullptr; // owned by the library, lives as long as the process
    std::string error;               // what went wrong, for logs and tools
};

ClassObject getClassObject(const Guid& clsid);

// Loads the library that serves the class, with the checks above, without asking it for anything:
// for a program that loads its components on a thread of its own while it starts. Any thread; a
// getClassObject meanwhile waits for the load. False when the library cannot be loaded, which
// getClassObject then reports.
bool preloadServer(const Guid& clsid);

// "{...}" or a ProgID ("LUMEN.LumenCtrl.1") as a class id; std::nullopt for an unknown ProgID.
std::optional<Guid> classIdOf(std::string_view clsidOrProgId);

// Creates an object of the class; `error` (when given) receives the reason of a failure.
HRESULT createInstance(std::string_view clsidOrProgId, std::unique_ptr<Control>& out, std::string* error = nullptr);

// Why `library` may not be loaded; std::nullopt when it may (see the top of this file).
std::optional<std::string> libraryPathProblem(const std::filesystem::path& library);

} // namespace vantor::ocx
