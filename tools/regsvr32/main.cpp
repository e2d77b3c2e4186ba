// regsvr32 [/u] [/s] FILE: loads a component library and calls its exported DllRegisterServer
// (or, with /u, DllUnregisterServer). FILE may be a Windows-form path ("C:\...\Lumen.OCX"), mapped
// as every path from data is, or a native one; the library is always loaded by absolute path, so
// the loader's search path never picks another file.
//
// Exit status, as callers of the Windows tool test it:
//   0 registered (the function returned a success code)
//   2 bad arguments (the usage on stderr)
//   3 the file could not be loaded
//   4 the library has no such function
//   5 the function returned a failure code
//   1 the prefix, whose registry the library writes, cannot be used (one line on stderr)
// Without /s one line on stdout tells the outcome; with /s nothing is printed there.
#include "base/error.h"
#include "base/prefix.h"
#include "base/program_usage.h"
#include "path/path.h"

#include <cstdint>
#include <cstdio>
#include <dlfcn.h>
#include <filesystem>
#include <string>

namespace {

enum ExitCode { kOk = 0, kCannotLoad = 3, kNoEntry = 4, kFailed = 5 };

const vantor::ProgramUsage kUsage{"regsvr32", R"(usage: regsvr32 [/u] [/s] FILE

Loads the component library FILE (a native path or a Windows-form one such as
"C:\TOVI\KVO\Lumen.OCX") and calls its DllRegisterServer, which writes its classes into the
registry of $VANTOR_PREFIX.
  /u            call DllUnregisterServer instead
  /s            silent: print nothing on standard output
  -h, --help    print this help
Switches may also be written -u, -s and in either case. Exit status: 0 done, 1 the prefix cannot be
used, 2 bad arguments, 3 FILE cannot be loaded, 4 it has no such function, 5 the function failed.
)"};

// HRESULT: negative means failure.
using RegisterFunction = std::int32_t (*)();

// Switches are one letter after "/" or "-"; anything longer is a file (a native path starts with
// "/" too).
bool isSwitch(const std::string& arg)
{
    return arg.size() == 2 && (arg[0] == '/' || arg[0] == '-');
}

} // namespace

static int programMain(int argc, char** argv)
{
    bool unregister = false;
    bool silent = false;
    std::string file;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (isSwitch(arg)) {
            char letter = static_cast<char>(arg[1] | 0x20);
            if (letter == 'u')
                unregister = true;
            else if (letter == 's')
                silent = true;
            else
                throw vantor::UsageError("unknown switch " + arg);
        } else if (file.empty() && !arg.empty()) {
            file = arg;
        } else {
            throw vantor::UsageError("one file only");
        }
    }
    if (file.empty())
        throw vantor::UsageError("no file given");
    // The library's registration writes the prefix's registry and can only return a failure code;
    // a prefix that cannot be made is named here instead.
    vantor::ensurePrefixDir();

    const char* entry = unregister ? "DllUnregisterServer" : "DllRegisterServer";
    std::filesystem::path library;
    try {
        library = std::filesystem::absolute(vantor::nativePath(file));
    } catch (const std::exception& e) {
        if (!silent)
            std::printf("%s could not be loaded: %s\n", file.c_str(), e.what());
        return kCannotLoad;
    }

    void* handle = ::dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        if (!silent)
            std::printf("%s could not be loaded: %s\n", file.c_str(), ::dlerror());
        return kCannotLoad;
    }
    auto function = reinterpret_cast<RegisterFunction>(::dlsym(handle, entry));
    if (!function) {
        if (!silent)
            std::printf("%s was loaded, but it has no %s function.\n", file.c_str(), entry);
        ::dlclose(handle);
        return kNoEntry;
    }
    std::int32_t result = function();
    ::dlclose(handle);
    if (result < 0) {
        if (!silent)
            std::printf("%s in %s failed with code 0x%08X.\n", entry, file.c_str(), static_cast<unsigned>(result));
        return kFailed;
    }
    if (!silent)
        std::printf("%s in %s succeeded.\n", entry, file.c_str());
    return kOk;
}

int main(int argc, char** argv)
{
    return vantor::guardedMain(kUsage, argc, argv, programMain);
}
