/*
 * Builds a working installation step by step. It copies the large catalogue into a data folder and
 * the small sample's notes database into a notes folder. It copies the build's .json and .png
 * files into a program folder and sets VANTOR_APPDIR to it. It then registers the hosted controls
 * with regsvr32 and writes three settings into the registry that point at those folders. The
 * registry is written last, so the folders it names already exist. Any failing step prints a line
 * and returns nothing, and the earlier steps' files and registrations are left in place.
 */
#include "large_installation.h"

#include "large_sample.h"

#include "core/settings.h"
#include "process/process.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace fs = std::filesystem;

namespace bench {
namespace {

// The settings key under HKEY_LOCAL_MACHINE where the three values are written.
const char* kKey = "Software\\Vantor\\KVO\\Settings";
// The build folder fixed at compile time, from which every source file below is taken.
const fs::path kBuild = VANTOR_DEFAULT_BUILD_DIR;

bool run(const fs::path& program, std::vector<std::string> args)
{
    vantor::process::Command command;
    command.program = program;
    command.arguments = std::move(args);
    const auto result = vantor::process::runAndWait(command, std::chrono::seconds(60));
    // A run counts as success only on a normal exit with status 0 within 60 seconds.
    return result.outcome == vantor::process::Outcome::Exited && result.exitCode == 0;
}

} // namespace

std::optional<fs::path> prepareLargeInstallation(const PrivatePrefix& prefix, HostedControls controls)
{
    const fs::path shared = largeCatalogue();
    const fs::path data = prefix.path() / "data";
    const fs::path notes = prefix.path() / "notes";
    const fs::path appDir = prefix.path() / "program";
    fs::create_directories(data);
    fs::create_directories(notes);
    fs::create_directories(appDir);
    // One error_code is shared by both copies; a copy that succeeds clears it, so the second check
    // sees only its own failure.
    std::error_code error;
    // A copy of the installation's own: the catalogue opens its file exclusively, so another
    // process holding the build's shared one (a test, another benchmark) would otherwise stop this.
    const fs::path catalogue = data / shared.filename();
    // overwrite_existing gives a fresh copy even when a kept VANTOR_PREFIX already holds one from
    // an earlier run.
    fs::copy_file(shared, catalogue, fs::copy_options::overwrite_existing, error);
    if (error) {
        std::fprintf(stderr, "could not copy the large sample %s into %s: %s\n", shared.c_str(), data.c_str(),
                     error.message().c_str());
        return std::nullopt;
    }
    fs::copy_file(kBuild / "fixtures/sample-small/drive_c/TOVI/KVO/NOTES/KVONOTES.MDB", notes / "KVONOTES.MDB",
                  fs::copy_options::overwrite_existing, error);
    if (error) {
        std::fprintf(stderr, "no notes database: build the sample_small target first (%s)\n", error.message().c_str());
        return std::nullopt;
    }
    // These calls take no error_code, so a missing bin folder or a failed copy throws instead of
    // returning nothing.
    for (const auto& entry : fs::directory_iterator(kBuild / "bin"))
        if (entry.path().extension() == ".json" || entry.path().extension() == ".png")
            fs::copy_file(entry.path(), appDir / entry.path().filename(), fs::copy_options::overwrite_existing);
    ::setenv("VANTOR_APPDIR", appDir.c_str(), 1);

    const fs::path regsvr32 = kBuild / "bin" / "regsvr32";
    // The controls a dealer's medium carries (tools/mkmedia), or the tests' recording viewer in
    // place of the image viewer.
    std::vector<fs::path> registered = {kBuild / "bin" / "VIN.OCX", kBuild / "bin" / "MSMASK32.OCX",
                                        kBuild / "bin" / "Tesmark.OCX"};
    // This gives five controls for Dealer and four otherwise, the first three shared.
    if (controls == HostedControls::Dealer) {
        registered.push_back(kBuild / "bin" / "Lumen.OCX");
        registered.push_back(kBuild / "bin" / "CGMVIEW.OCX");
    } else {
        registered.push_back(kBuild / "tests" / "RecordingLumen.OCX");
    }
    // Registration stops at the first failure; the controls registered before it stay registered.
    for (const fs::path& control : registered)
        if (!run(regsvr32, {"/s", control.string()})) {
            std::fprintf(stderr, "could not register %s\n", control.c_str());
            return std::nullopt;
        }
    // The || chain stops at the first failed write, so the later values are not written. "Data
    // Path" is the data folder that holds the copied catalogue.
    if (!kvo::SetRegistryString(vantor::HKEY_LOCAL_MACHINE, kKey, "Data Path", catalogue.parent_path().string()) ||
        !kvo::SetRegistryString(vantor::HKEY_LOCAL_MACHINE, kKey, "Notes Path", notes.string()) ||
        !kvo::SetRegistryString(vantor::HKEY_LOCAL_MACHINE, kKey, "Language", "ENG")) {
        std::fprintf(stderr, "could not write the catalogue's settings\n");
        return std::nullopt;
    }
    return appDir;
}

} // namespace bench
