// The sample installation: a catalogue database with its stored queries, a notes database, the
// program folder's side files and the catalogue's settings, generated deterministically from a
// size and a seed.
#pragma once

#include "controls/vin_database.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace sampledata {

struct SampleOptions {
    bool large = false; // >= 1,000,000 part lines and 5 languages, for benchmarks
    std::uint64_t seed = 1;
    // The large sample's sections per group; fewer give a part of its lines (105 about a quarter,
    // 210 about a half), for benchmarks that compare costs as a catalogue grows.
    int largeSectionsPerGroup = 420;
};

struct CatalogueCounts {
    long models = 0, groups = 0, sections = 0, lines = 0, parts = 0, languages = 0;
};

// Where the sample puts its files, below the prefix's drive C.
struct SampleLayout {
    explicit SampleLayout(const std::filesystem::path& prefix);
    std::filesystem::path appDir;        // drive_c/TOVI/KVO: models.ini, BuildID.ini, YrnBldID.ini, bundles
    std::filesystem::path dataDir;       // "Data Path": KVO-01-00.MDB and YRN-01-00.MDB
    std::filesystem::path notesDir;      // "Notes Path": KVONOTES.MDB and YRNNOTES.MDB
    std::filesystem::path imageDir;      // "Image Path"
    std::filesystem::path newsDir;       // "News Path"
    std::filesystem::path catalogueFile; // dataDir / "KVO-01-00.MDB"
    std::filesystem::path secondEditionCatalogueFile;
    std::filesystem::path notesFile;
    std::filesystem::path secondEditionNotesFile;
};

// Writes the catalogue database to `file` (replacing it). Throws vantor::Error on failure.
CatalogueCounts writeCatalogue(const std::filesystem::path& file, const SampleOptions& options);
// The second edition's catalogue: the same release with catalogue 5 named as its accessories
// catalogue (kAccessoriesModelName), written to `file` (replacing it). Throws vantor::Error.
inline constexpr int kSecondEditionCatalogue = 5;
inline constexpr const char* kAccessoriesModelName = "ACCE. Accessories";
void writeSecondEditionCatalogue(const std::filesystem::path& catalogueFile, const std::filesystem::path& file);
// The large sample catalogue that the benchmarks and the long tests of one build share:
// buildDir/fixtures/sample-large/KVO-01-00.MDB, generated on first use (about 15 s), or the file
// that VANTOR_BENCH_CATALOGUE names.
std::filesystem::path largeSampleCatalogue(const std::filesystem::path& buildDir);
// Writes the notes database with a few notes (replacing it).
void writeNotes(const std::filesystem::path& file);
// Writes "models.ini", "BuildID.ini" and "YrnBldID.ini" into the program folder.
void writeProgramFiles(const std::filesystem::path& appDir);

// The vehicles the sample's "VIN.MDB" decodes, and the database at appDir (the "Vin Path").
std::vector<vin::VehicleRow> sampleVinVehicles();
void writeVinDatabase(const std::filesystem::path& appDir);
// Copies the language bundles found in `shippedDir` ("KVO_*.json", "YRN_*.json") and every picture
// they name into the program folder; returns how many files were copied. A bundle that does not
// load is copied without its pictures. Throws vantor::Error when a copy fails.
int copyLanguageBundles(const std::filesystem::path& shippedDir, const std::filesystem::path& appDir);
// Copies the catalogue's program icons ("kvoicon.ico", "yrnicon.ico") that ship beside this program
// into the program folder; returns how many were there.
int copyProgramIcons(const std::filesystem::path& shippedDir, const std::filesystem::path& appDir);

// One module picture per section of the catalogue at `catalogueFile`, in
// imageDir/<first two characters of the image number>/<image number>.QZM, with a call-out hotspot
// per position of the section's lines; returns how many were written. Throws vantor::Error.
long writeIllustrations(const std::filesystem::path& catalogueFile, const std::filesystem::path& imageDir);

// The printing page's colour sample "colcmyk.emf" (four colour fields) at `file`.
void writeColourFields(const std::filesystem::path& file);
// "ModelInfo_ENG.rtf" and "ModelInfo_DEU.rtf" in the program folder.
void writeModelInformation(const std::filesystem::path& appDir);

} // namespace sampledata
