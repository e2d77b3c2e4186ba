// kvoquery: the catalogue's models, groups, sections and part lines as stable text, for testing
// and support.
#include "base/prefix.h"
#include "query_options.h"
#include "search_commands.h"

#include "core/catalogue_database.h"
#include "core/database_file.h"
#include "core/language_table.h"
#include "core/language_texts.h"
#include "core/settings.h"
#include "resources/resources.h"

#include <algorithm>
#include <filesystem>
#include <cstdio>
#include <iostream>
#include <stdexcept>
#include <utility>

namespace {

using kvoquery::NumberOption;
using kvoquery::Options;
using kvoquery::PrintFields;

// Decimal text for a numeric column, so numbers in the model, group, section and line rows all
// print the same way.
std::string text(long n)
{
    return std::to_string(n);
}

// Applies the vehicle filter options to the database before a section or line listing. Only
// options that were given are set, except the filter switch: it is always set, and it is on unless
// --filter off is given. A --filter value other than on or off throws, which the test expects to
// end with status 1.
void applyFilter(kvo::CCatalogueDatabase& db, const Options& options)
{
    // Returns a pointer into options.values, or null when the option was not given, so a given but
    // empty text can be told apart from an absent one.
    const auto value = [&](const char* name) -> const std::string* {
        const auto it = options.values.find(name);
        return it == options.values.end() ? nullptr : &it->second;
    };
    if (const auto* filter = value("filter")) {
        if (*filter != "on" && *filter != "off")
            throw std::runtime_error("--filter must be on or off");
        db.m_filterOn = *filter == "on";
    } else {
        db.m_filterOn = 1;
    }
    // NumberOption with required false is empty when the option is absent. A value that is not a
    // number throws rather than being skipped.
    if (auto gearbox = NumberOption(options, "gearbox", false))
        db.SetGearboxFilter(static_cast<short>(*gearbox));
    if (auto body = NumberOption(options, "body", false))
        db.SetBodyStyleFilter(static_cast<std::int32_t>(*body));
    // Drive, engine, chassis and variant go to the database as the text typed, with no check here.
    if (const auto* drive = value("drive"))
        db.SetDriveFilter(*drive);
    if (auto market = NumberOption(options, "market", false))
        db.SetMarketFilter(static_cast<short>(*market));
    if (const auto* engine = value("engine"))
        db.SetEngineFilter(*engine);
    if (const auto* chassis = value("chassis"))
        db.SetChassisNumber(*chassis);
    if (const auto* variant = value("variant"))
        db.m_variant = *variant;
}

// One row for each model that FillModelList returns: number, name, first and last model year.
void listModels(kvo::CCatalogueDatabase& db)
{
    std::vector<kvo::CModelRecord> models;
    db.FillModelList(false, models);
    for (const auto& m : models)
        PrintFields({text(m.m_modelNo), m.m_name, text(m.m_fromYear), text(m.m_toYear)});
}

// --model is required. The same record goes to GetFirstGroup and then to each GetNextGroup, and
// each call refills it, until one returns false. No filter or year is applied to groups.
void listGroups(kvo::CCatalogueDatabase& db, const Options& options)
{
    kvo::CGroupRecord group;
    group.m_catalogue = static_cast<short>(*NumberOption(options, "model", true));
    for (bool more = db.GetFirstGroup(&group); more; more = db.GetNextGroup(&group))
        PrintFields({text(group.m_group), group.m_groupName, group.m_description});
}

// Group numbers are all gathered before the first section walk starts, so the group walk and the
// section walks over the same database object never interleave.
void listSections(kvo::CCatalogueDatabase& db, const Options& options)
{
    const auto model = static_cast<short>(*NumberOption(options, "model", true));
    // No --year: no year chosen, as SetYear below 1 means.
    const auto year = static_cast<short>(NumberOption(options, "year", false).value_or(0));
    // The filter and year are set before the group walk, so both are in place before any group or
    // section is read.
    applyFilter(db, options);
    db.SetYear(year);
    std::vector<short> groups;
    kvo::CGroupRecord group;
    group.m_catalogue = model;
    for (bool more = db.GetFirstGroup(&group); more; more = db.GetNextGroup(&group))
        groups.push_back(group.m_group);
    for (short g : groups) {
        kvo::CSectionRecord s;
        s.m_catalogue = model;
        s.m_group = g;
        // The section record carries the year too: 0 when --year is absent.
        s.m_modelYear = year;
        // The last column is read after each GetFirstSection or GetNextSection call, so it is the
        // year text of the section just read. The test expects "1992, 1985" for a section with the
        // years 1985-1987 and 1990-1992 when no year is given.
        for (bool more = db.GetFirstSection(&s); more; more = db.GetNextSection(&s))
            PrintFields({text(s.m_catalogue), text(s.m_group), text(s.m_section), s.m_imageNo, s.m_heading1,
                         s.m_heading2, s.m_usage, s.m_notes, db.GetSectionYearText()});
    }
}

// All three of catalogue, group and section are required. The filter and year are set before the
// first line is read, and the function code is the last column.
void listLines(kvo::CCatalogueDatabase& db, const Options& options)
{
    kvo::CKVOTextline line;
    line.m_catalogue = static_cast<short>(*NumberOption(options, "catalogue", true));
    line.m_group = static_cast<short>(*NumberOption(options, "group", true));
    line.m_section = static_cast<short>(*NumberOption(options, "section", true));
    applyFilter(db, options);
    db.SetYear(static_cast<short>(NumberOption(options, "year", false).value_or(0)));
    for (bool more = db.GetFirstLine(&line); more; more = db.GetNextLine(&line))
        PrintFields({text(line.m_lineNo), line.m_position, line.m_partNo, line.m_quantity, line.m_dots,
                     line.m_description, line.m_usage, line.m_allNotes, line.m_supplDesc, text(line.m_functionCode)});
}

// Checks the command, works out the language and installs the loader for its texts, then runs the
// notes command on its own database, or finds and opens the catalogue and runs the chosen listing.
// Returns 1 when OpenCatalogue fails and 0 after a listing. Bad input is thrown for programMain to
// report.
int run(const Options& options)
{
    // The command is checked before any registry or file access, so "frobnicate" fails with status
    // 1 even when no catalogue is installed.
    static const char* const kCommands[] = {"models", "groups", "sections", "lines", "search", "footnotes", "notes"};
    if (std::find(std::begin(kCommands), std::end(kCommands), options.command) == std::end(kCommands))
        throw std::runtime_error("unknown command \"" + options.command + "\"");
    // The settings are read from the prefix's registry: a prefix that is not a folder holds none,
    // which names the cause better than the empty database pattern it would lead to.
    const bool named = options.database || options.values.count("notes-db") != 0;
    if (const auto prefix = vantor::prefixDir(); !named && !std::filesystem::is_directory(prefix))
        throw std::runtime_error(prefix.string() + ": the prefix is not a folder, so no catalogue is installed there");
    // For the default edition this is Software\Vantor\KVO\Settings.
    const std::string key = "Software\\Vantor\\" + options.edition + "\\Settings";
    // --language takes precedence over the registry's Language value. When neither gives a code,
    // ENG is used below.
    const std::string code =
        options.language.value_or(kvo::GetRegistryString(vantor::HKEY_LOCAL_MACHINE, key, "Language"));
    // A negative index means the code is unknown; the test expects "--language xx" to end with
    // status 1.
    const int index = kvo::LanguageIndexFromCode(code.empty() ? "ENG" : code);
    if (index < 0)
        throw std::runtime_error("unknown language code \"" + code + "\"");
    // The texts of the database's error box come from the language's bundle, as in the catalogue;
    // without one they would show as "missing string N". Only its texts are read, and only when a
    // box needs one.
    kvo::SetLanguageBundleLoader([edition = options.edition, code = std::string(kvo::LanguageCodeFromIndex(index))]() {
        namespace res = vantor::resources;
        // A code with no bundle of its own falls back to kFallbackCode. Any status other than
        // Loaded gives a null bundle.
        res::LoadResult language = res::loadLanguageBundle(edition, code, res::BundleParts::TextsOnly);
        if (language.status == res::LoadStatus::UnknownCode)
            language = res::loadLanguageBundle(edition, res::kFallbackCode, res::BundleParts::TextsOnly);
        return language.status == res::LoadStatus::Loaded ? language.bundle : nullptr;
    });

    // The notes command never opens the catalogue. Its database is named by --notes-db, or it is
    // looked up from the Notes Path registry value, with the edition as prefix.
    if (options.command == "notes") {
        kvo::DatabaseLocations locations;
        locations.notesPath = kvo::GetRegistryString(vantor::HKEY_LOCAL_MACHINE, key, "Notes Path");
        locations.prefix = options.edition;
        const auto it = options.values.find("notes-db");
        const auto found = it != options.values.end() ? std::optional<std::string>(it->second)
                                                      : kvo::FindDatabaseCandidate(kvo::DatabaseKind::Notes, locations);
        if (!found)
            throw std::runtime_error("no notes database matches " +
                                     kvo::DatabaseFilePattern(kvo::DatabaseKind::Notes, locations));
        // The status of the notes command is the program's exit status.
        return kvoquery::RunNotesCommand(*found, options);
    }

    // --db is used as given. Otherwise the catalogue is looked up from the Data Path registry
    // value, and no match throws with the pattern that was searched.
    std::string path;
    if (options.database) {
        path = *options.database;
    } else {
        kvo::DatabaseLocations locations;
        locations.dataPath = kvo::GetRegistryString(vantor::HKEY_LOCAL_MACHINE, key, "Data Path");
        locations.prefix = options.edition;
        const auto found = kvo::FindDatabaseCandidate(kvo::DatabaseKind::Catalogue, locations);
        if (!found)
            throw std::runtime_error("no catalogue database matches " +
                                     kvo::DatabaseFilePattern(kvo::DatabaseKind::Catalogue, locations));
        path = *found;
    }

    kvo::CCatalogueDatabase db;
    // LanguageDbNumber(index) selects the language of the catalogue texts. When the open fails,
    // this function prints nothing and returns 1.
    if (!db.OpenCatalogue(path, kvo::LanguageDbNumber(index)))
        return 1;
    // The final else is reached only for "lines": every other command is one of the branches,
    // notes has already returned, and unknown commands were refused above.
    if (options.command == "models")
        listModels(db);
    else if (options.command == "groups")
        listGroups(db, options);
    else if (options.command == "sections")
        listSections(db, options);
    else if (options.command == "search")
        kvoquery::RunSearchCommand(db, options);
    else if (options.command == "footnotes")
        kvoquery::RunFootnotesCommand(db, options);
    else
        listLines(db, options);
    return 0;
}

} // namespace

// A UsageError is thrown on to guardedMain; the test expects status 2 for an unknown option. Any
// other std::exception is written as one line "kvoquery: reason" on stderr and gives status 1.
static int programMain(int argc, char** argv)
{
    try {
        return run(kvoquery::ParseOptions(argc, argv));
    } catch (const vantor::UsageError&) {
        throw;
    } catch (const std::exception& e) {
        std::cerr << "kvoquery: " << e.what() << "\n";
        return 1;
    }
}

int main(int argc, char** argv)
{
    // kUsage gives guardedMain the help text. ParseOptions has no --help of its own, and the test
    // expects --help to exit with status 0.
    return vantor::guardedMain(kvoquery::kUsage, argc, argv, programMain);
}
