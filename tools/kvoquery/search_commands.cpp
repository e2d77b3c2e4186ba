/*
 * Holds the search, footnote and notes commands and the row printer that all commands share. Each
 * command takes its inputs from the positional arguments and --name values in Options, calls the
 * database, and writes every result through PrintFields as one tab-separated line, with fields
 * escaped so a row never spans two lines. Search and footnotes use the catalogue database that
 * main.cpp has already opened. The notes command opens its own CNotesDatabase at the path it is
 * given.
 */
#include "search_commands.h"

#include "core/notes_database.h"

#include <cstdio>
#include <stdexcept>

namespace kvoquery {

namespace {

// Escapes carriage returns as \r, besides the line breaks, tabs and backslashes the help text
// names. Backslashes are doubled so "a\tb" written as text can be told apart from a real tab.
std::string escaped(const std::string& text)
{
    std::string out;
    for (char c : text) {
        switch (c) {
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\\': out += "\\\\"; break;
        default: out += c;
        }
    }
    return out;
}

std::string n(long value)
{
    return std::to_string(value);
}

// Gives -1 for an absent option. RunSearchCommand tests the model against -1 to require --model
// for function searches.
short optionalShort(const Options& options, const char* name)
{
    const auto value = NumberOption(options, name, false);
    return value ? static_cast<short>(*value) : static_cast<short>(-1);
}

// Index 0 is the first word after the command, for example the search kind. A missing word throws
// with the name given in what.
const std::string& argument(const Options& options, std::size_t index, const char* what)
{
    if (options.arguments.size() <= index)
        throw std::runtime_error(std::string("missing ") + what);
    return options.arguments[index];
}

// Usage matching is on when --usage is absent. Any value other than on or off throws.
bool usageSwitch(const Options& options)
{
    const auto it = options.values.find("usage");
    if (it == options.values.end() || it->second == "on")
        return true;
    if (it->second == "off")
        return false;
    throw std::runtime_error("--usage must be on or off");
}

// found is the result of the first search call, which has already filled line. Later rows come
// from GetNextSearchResult on the same record.
void printLines(kvo::CCatalogueDatabase& db, bool found, kvo::CKVOTextline& line)
{
    for (bool more = found; more; more = db.GetNextSearchResult(&line))
        PrintFields({n(line.m_catalogue), n(line.m_group), n(line.m_section), n(line.m_lineNo), line.m_partNo,
                     line.m_description});
}

// All three keys are required, and a missing one throws before the notes database is read or
// written.
template <typename Note>
void selectNote(Note& note, const Options& options)
{
    note.m_catalogue = static_cast<short>(*NumberOption(options, "catalogue", true));
    note.m_group = static_cast<short>(*NumberOption(options, "group", true));
    note.m_section = static_cast<short>(*NumberOption(options, "section", true));
}

// Section notes pass an empty part number, so both kinds of row have the same columns.
template <typename Note>
void printNote(const char* kind, const Note& note, const std::string& partNo)
{
    PrintFields({kind, n(note.m_catalogue), n(note.m_group), n(note.m_section), partNo, note.m_lastChanged.toText(),
                 note.m_text});
}

} // namespace

// Each field is followed by a tab, and the last tab is replaced by the line break: {"1", "a\nb"}
// prints "1\ta\\nb\n".
void PrintFields(const std::vector<std::string>& fields)
{
    std::string line;
    for (const auto& f : fields)
        line += escaped(f) + '\t';
    line.back() = '\n';
    std::fputs(line.c_str(), stdout);
}

// Model, year and group are -1 when absent. The kind and the text are the first two arguments, and
// both are required for every kind.
void RunSearchCommand(kvo::CCatalogueDatabase& db, const Options& options)
{
    const std::string& kind = argument(options, 0, "search kind");
    const std::string& typed = argument(options, 1, "search text");
    const short model = optionalShort(options, "model");
    const short year = optionalShort(options, "year");
    const short group = optionalShort(options, "group");
    kvo::CKVOTextline line;
    // Both kinds use SearchByPartNumber; the last argument is true only for "equivalent".
    if (kind == "partno" || kind == "equivalent") {
        printLines(db, db.SearchByPartNumber(&line, model, year, group, typed, kind == "equivalent"), line);
    } else if (kind == "description") {
        printLines(db, db.SearchByDescription(&line, model, year, group, typed, usageSwitch(options)), line);
    } else if (kind == "keyword") {
        kvo::CKeywordRecord record;
        record.m_keyword = typed;
        // record.m_keyword holds the typed text when FindFirstKeyword is called, and each call
        // refills the record with the next match.
        for (bool more = db.FindFirstKeyword(&record, usageSwitch(options)); more; more = db.FindNextKeyword(&record))
            PrintFields({record.m_keyword, n(record.m_descriptionNo), record.m_description});
    } else if (kind == "function") {
        if (model == -1)
            throw std::runtime_error("search function needs --model");
        kvo::CFunctionCodeSet set(db.GetDatabase());
        // The code is read as a number, so hex is allowed. At most one row is printed.
        if (set.FindFunctionCode(model, static_cast<int>(NumberValue(typed, "code")), group))
            PrintFields({n(set.m_GROUP_NO), n(set.m_SECTION_NO), n(set.m_FUNCTION_CODE)});
    } else if (kind == "replacement") {
        std::vector<std::string> list;
        // Only entries after the first are printed, so a list of zero or one entries prints
        // nothing.
        db.BuildReplacementList(typed, list);
        for (std::size_t i = 1; i < list.size(); ++i)
            PrintFields({list[i]});
    } else {
        throw std::runtime_error("unknown search kind \"" + kind + "\"");
    }
}

// Each footnote number is printed as typed in the first column: "0xC" prints as "0xC" while
// footnote 12 is read.
void RunFootnotesCommand(kvo::CCatalogueDatabase& db, const Options& options)
{
    const auto catalogue = static_cast<short>(*NumberOption(options, "catalogue", true));
    if (options.arguments.empty())
        throw std::runtime_error("missing footnote number");
    for (const std::string& word : options.arguments) {
        const auto footnote = static_cast<short>(NumberValue(word, "footnote"));
        PrintFields({word, db.GetFootnoteText(catalogue, footnote)});
    }
}

// The action is checked for presence before the database is opened. A failed Open returns 1.
int RunNotesCommand(const std::string& path, const Options& options)
{
    const std::string& action = argument(options, 0, "notes action (list, get, set or delete)");
    kvo::CNotesDatabase notes;
    if (!notes.Open(path))
        return 1;
    const auto part = options.values.find("part");
    if (action == "list") {
        // Without --since, the date starts at 1899-12-30, the zero of OLE dates.
        vantor::dao::COleDateTime since(1899, 12, 30, 0, 0, 0);
        if (const auto it = options.values.find("since"); it != options.values.end()) {
            since = vantor::dao::COleDateTime::fromText(it->second);
            // A date that does not parse makes the status invalid and the command fails with
            // status 1.
            if (since.GetStatus() != vantor::dao::COleDateTime::valid)
                throw std::runtime_error("--since needs a date YYYY-MM-DD");
        }
        kvo::CKVOSectionNote section;
        section.m_catalogue = static_cast<short>(*NumberOption(options, "catalogue", true));
        section.m_group = static_cast<short>(*NumberOption(options, "group", true));
        // m_lastChanged carries the --since date into the search. The test lists only notes
        // changed on 2003-04-05 or later for --since 2003-04-05.
        section.m_lastChanged = since;
        for (bool more = notes.GetFirstSectionNote(&section); more; more = notes.GetNextSectionNote(&section))
            printNote("section", section, {});
        kvo::CKVOUserNote user;
        user.m_catalogue = static_cast<short>(*NumberOption(options, "catalogue", true));
        user.m_group = static_cast<short>(*NumberOption(options, "group", true));
        user.m_lastChanged = since;
        for (bool more = notes.GetFirstUserNote(&user); more; more = notes.GetNextUserNote(&user))
            printNote("part", user, user.m_partNo);
        return 0;
    }
    // Only get, set and delete remain after list has returned.
    if (action != "get" && action != "set" && action != "delete")
        throw std::runtime_error("unknown notes action \"" + action + "\"");
    std::string text;
    // Only set takes --text. Delete leaves the text empty, so it runs as an edit and save with
    // empty text.
    if (action == "set") {
        const auto it = options.values.find("text");
        if (it == options.values.end() || it->second.empty())
            throw std::runtime_error("notes set needs a non-empty --text");
        text = it->second;
    }
    bool ok = true;
    // --part selects a part note, and without it the section note is used.
    if (part != options.values.end()) {
        kvo::CKVOUserNote note;
        selectNote(note, options);
        note.m_partNo = part->second;
        if (action == "get") {
            // When there is no note, get prints nothing and still returns 0.
            if (notes.GetUserNote(&note))
                printNote("part", note, note.m_partNo);
            return 0;
        }
        // The save runs only when EditUserNote succeeds and leaves m_editFlag at 0. The text is
        // assigned after the edit call, just before the save.
        ok = notes.EditUserNote(&note) && note.m_editFlag == 0;
        note.m_text = text;
        ok = ok && notes.SaveUserNote(&note);
    } else {
        kvo::CKVOSectionNote note;
        selectNote(note, options);
        if (action == "get") {
            if (notes.GetSectionNote(&note))
                printNote("section", note, {});
            return 0;
        }
        ok = notes.EditSectionNote(&note) && note.m_editFlag == 0;
        note.m_text = text;
        ok = ok && notes.SaveSectionNote(&note);
    }
    // A failed edit and a failed save give the same message and status 1.
    if (!ok)
        std::fputs("kvoquery: the note could not be saved\n", stderr);
    return ok ? 0 : 1;
}

} // namespace kvoquery
