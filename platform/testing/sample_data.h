// The small sample installation in a test's prefix: a copy of the sample that the build generates
// once (build/fixtures/sample-small), so that every test starts from the same catalogue, notes
// database, program folder files and registry settings (HKEY_LOCAL_MACHINE of the prefix), and
// may change its copy freely.
#pragma once

#include <filesystem>

namespace vantor::testing {

struct SamplePaths {
    std::filesystem::path appDir;                     // the program folder: models.ini, BuildID.ini, YrnBldID.ini
    std::filesystem::path dataDir;                    // "Data Path"
    std::filesystem::path notesDir;                   // "Notes Path"
    std::filesystem::path catalogueFile;              // KVO-01-00.MDB
    std::filesystem::path secondEditionCatalogueFile; // YRN-01-00.MDB
    std::filesystem::path notesFile;                  // KVONOTES.MDB
    std::filesystem::path settingsFile;               // the same settings as a ".reg" file
};

// Copies the small sample into the current test's prefix and points VANTOR_APPDIR at its program
// folder. Throws std::runtime_error when the build has not generated the sample (a test target
// that calls this needs the `sample_small` target, which every test program depends on).
SamplePaths installSmallSample();

} // namespace vantor::testing
