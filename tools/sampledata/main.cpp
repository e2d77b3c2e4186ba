// sampledata: writes a sample installation of the catalogue into a prefix, or summarises one.
//   sampledata --prefix DIR [--size small|large] [--seed N]
//   sampledata --prefix DIR --summary
#include "base/program_usage.h"
#include "sample_generator.h"
#include "settings.h"
#include "pictures.h"

#include "base/atomic_file.h"
#include "base/prefix.h"
#include "base/error.h"

#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

namespace {

const vantor::ProgramUsage kUsage{"sampledata", R"(usage: sampledata --prefix DIR [--size small|large] [--seed N]
       sampledata --prefix DIR --summary

Writes a sample installation of the catalogue (program folder, databases, pictures, registry
settings) into the prefix DIR, or summarises the one there.
  --prefix DIR    the prefix to write or read
  --size S        small (default) or large
  --seed N        the generator's seed, so that the same seed gives the same sample
  --summary       print what the installation in DIR holds
  -h, --help      print this help
)"};

int usage()
{
    return vantor::reportUsageError(kUsage, "unexpected command line");
}

long count(sqlite3* db, const char* sql)
{
    sqlite3_stmt* stmt = nullptr;
    long n = -1;
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW)
        n = long(sqlite3_column_int64(stmt, 0));
    sqlite3_finalize(stmt);
    return n;
}

int summary(const sampledata::SampleLayout& layout)
{
    sqlite3* db = nullptr;
    const std::string file = layout.catalogueFile.string();
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "sampledata: cannot open %s: %s\n", file.c_str(), db ? sqlite3_errmsg(db) : "");
        sqlite3_close(db);
        return 1;
    }
    std::printf("catalogue %s\n", file.c_str());
    std::printf("  models %ld, groups %ld, sections %ld, part lines %ld, part numbers %ld, stored queries %ld\n",
                count(db, "SELECT count(*) FROM CATALOGUE_MODEL"), count(db, "SELECT count(*) FROM CATALOGUE_GROUP"),
                count(db, "SELECT count(*) FROM SECTION"), count(db, "SELECT count(*) FROM TEXTLINE"),
                count(db, "SELECT count(*) FROM PARTNO"), count(db, "SELECT count(*) FROM MSysQueries"));
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db,
                           "SELECT MODEL_NO, TYPE_OF_CAR, FROM_MODEL_YEAR, TO_MODEL_YEAR FROM CATALOGUE_MODEL "
                           "ORDER BY DISPLAY_ORDER",
                           -1, &stmt, nullptr) == SQLITE_OK) {
        while (sqlite3_step(stmt) == SQLITE_ROW)
            std::printf("  model %2d %-15s %d-%d\n", sqlite3_column_int(stmt, 0),
                        reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1)), sqlite3_column_int(stmt, 2),
                        sqlite3_column_int(stmt, 3));
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return 0;
}

} // namespace

static int programMain(int argc, char** argv)
{
    std::string prefix, size = "small";
    bool wantSummary = false;
    sampledata::SampleOptions options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--prefix" && i + 1 < argc) {
            prefix = argv[++i];
        } else if (arg == "--size" && i + 1 < argc) {
            size = argv[++i];
        } else if (arg == "--seed" && i + 1 < argc) {
            char* end = nullptr;
            options.seed = std::strtoull(argv[++i], &end, 10);
            if (!end || *end)
                return usage();
        } else if (arg == "--summary") {
            wantSummary = true;
        } else {
            return usage();
        }
    }
    if (prefix.empty() || (size != "small" && size != "large"))
        return usage();
    options.large = size == "large";
    const sampledata::SampleLayout layout{std::filesystem::path(prefix)};
    if (wantSummary)
        return summary(layout);

    try {
        const auto start = std::chrono::steady_clock::now();
        std::filesystem::create_directories(layout.imageDir);
        std::filesystem::create_directories(layout.newsDir);
        const auto counts = sampledata::writeCatalogue(layout.catalogueFile, options);
        if (!options.large)
            sampledata::markBlankSections(layout.catalogueFile);
        // The second edition reads the same release under its own file name.
        sampledata::writeSecondEditionCatalogue(layout.catalogueFile, layout.secondEditionCatalogueFile);
        // The small sample's sections get illustrations (the large one's 25,200 would only slow it).
        if (!options.large)
            sampledata::writeIllustrations(layout.catalogueFile, layout.imageDir);
        sampledata::writeNotes(layout.notesFile);
        sampledata::writeNotes(layout.secondEditionNotesFile);
        sampledata::writeProgramFiles(layout.appDir);
        sampledata::writeVinDatabase(layout.appDir);
        // The language bundles ship beside this program (the build's bin/ or the installed folder).
        sampledata::copyLanguageBundles(vantor::executablePath().parent_path(), layout.appDir);
        sampledata::copyProgramIcons(vantor::executablePath().parent_path(), layout.appDir);
        // The settings go into the sample prefix's registry, whatever prefix this program runs in.
        ::setenv("VANTOR_PREFIX", std::filesystem::absolute(prefix).c_str(), 1);
        const auto settings = sampledata::sampleSettings();
        sampledata::writeSettingsToRegistry(settings);
        const auto settingsFile = std::filesystem::path(prefix) / "sample-settings.reg";
        vantor::writeFileAtomically(settingsFile, sampledata::settingsAsRegFile(settings));
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::printf("sampledata: %s sample (seed %llu) in %s: %ld models, %ld groups, %ld sections, %ld part lines, "
                    "%ld part numbers, %ld languages; %.1f s\n",
                    size.c_str(), static_cast<unsigned long long>(options.seed), prefix.c_str(), counts.models,
                    counts.groups, counts.sections, counts.lines, counts.parts, counts.languages, seconds);
        std::printf("sampledata: settings in the prefix's registry and in %s\n", settingsFile.string().c_str());
    } catch (const vantor::Error& e) {
        std::fprintf(stderr, "sampledata: %s (%s)\n", e.message().c_str(), e.context().c_str());
        return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "sampledata: %s\n", e.what());
        return 1;
    }
    return 0;
}

int main(int argc, char** argv)
{
    return vantor::guardedMain(kUsage, argc, argv, programMain);
}
