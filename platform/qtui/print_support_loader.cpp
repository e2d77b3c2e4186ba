// The print support from its module, beside the library this file is part of (print_support.h).
#include "qtui/print_support.h"

#include "ocx/component.h"

#include <dlfcn.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace vantor::qtui {

namespace {

constexpr const char* kModuleName = "libvantor_print_support.so";

// The module's path: in the folder of the shared object holding this function.
std::filesystem::path modulePath()
{
    const std::filesystem::path self = vantor::ocx::libraryPathOf(reinterpret_cast<const void*>(&modulePath));
    return self.empty() ? std::filesystem::path(kModuleName) : self.parent_path() / kModuleName;
}

PrintSupport* load()
{
    const std::string path = modulePath().string();
    void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        const char* reason = ::dlerror();
        std::fprintf(stderr, "printing is not available: %s\n", reason ? reason : path.c_str());
        return nullptr;
    }
    using Entry = PrintSupport* (*)();
    const auto entry = reinterpret_cast<Entry>(::dlsym(module, "vantor_print_support"));
    if (!entry) {
        std::fprintf(stderr, "printing is not available: %s has no entry point\n", path.c_str());
        return nullptr;
    }
    // The module stays loaded for the rest of the program.
    return entry();
}

} // namespace

PrintSupport* printSupport()
{
    static PrintSupport* const support = load();
    return support;
}

} // namespace vantor::qtui
