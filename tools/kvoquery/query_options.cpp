/*
 * Turns argv into an Options record and reads numbers from its values. Global options (--edition,
 * --language, --db) may come only before the command. The first other word is the command, later
 * plain words are its arguments, and every other --name value pair goes into a map. A bad command
 * line throws std::runtime_error with a one-line reason. An option name that is not known throws
 * vantor::UsageError instead, so the caller can answer with the usage. NumberValue accepts decimal
 * or 0x hexadecimal within a 32-bit signed-or-unsigned range.
 */
#include "query_options.h"

#include "base/program_usage.h"

#include <algorithm>
#include <charconv>
#include <iterator>
#include <stdexcept>

namespace kvoquery {

// The columns listed here describe the rows that main.cpp and search_commands.cpp print, so they
// must be changed together with those PrintFields calls.
const char* const kUsageText = R"(usage: kvoquery [--edition KVO|YRN] [--language CODE] [--db FILE] COMMAND [OPTIONS]

Prints what the catalogue shows, as tab-separated lines, reading the catalogue's settings from the
registry of $VANTOR_PREFIX (or the database named by --db). Line breaks, tabs and backslashes inside a
field are written as \n, \t and \\.

Commands and their columns:
  models
      model number, name, first model year, last model year
  groups --model N
      group number, group designation, description
  sections --model N [--year Y] [FILTER]
      catalogue, group, section, image, heading 1, heading 2, usage, notes, year text
      (without --year no year is chosen: every section and line, whatever its years)
  lines --catalogue C --group G --section S [--year Y] [FILTER]
      line number, position, part number, quantity, dots, description, usage, notes,
      supplementary description, function code
  search partno|equivalent|description TEXT [--model N] [--year Y] [--group G] [--usage on|off]
      catalogue, group, section, line number, part number, description (no vehicle filter)
  search keyword TEXT [--usage on|off]
      keyword, description number, description
  search function CODE --model N [--group G]
      group, section, function code
  search replacement PARTNO
      one replacement part number a line
  footnotes --catalogue C NUMBER...
      footnote number, text (in language 2 when the language has none)
  notes list --catalogue C --group G [--since YYYY-MM-DD]
  notes get|delete --catalogue C --group G --section S [--part P]
  notes set --catalogue C --group G --section S [--part P] --text TEXT
      kind (section or part), catalogue, group, section, part number, last change, text;
      the notes database is found from "Notes Path" or named by --notes-db FILE

FILTER (the vehicle filter; on unless --filter off):
  --filter on|off  --gearbox CODE  --body VALUE  --drive TEXT  --market CODE  --engine NAMES
  --chassis TEXT (eight characters: year letter, digit, serial)  --variant TEXT

  -h, --help   print this help
)";

// Pairs the program name with the help text for guardedMain.
const vantor::ProgramUsage kUsage{"kvoquery", kUsageText};

namespace {

// The options a command may take after its name; any other is refused rather than ignored, so a
// misspelt filter never gives the unfiltered list.
bool isCommandOption(const std::string& name)
{
    // A new command option has to be added here, or ParseOptions rejects it as unknown even where
    // a command reads it.
    static const char* const kNames[] = {"model",   "year",  "catalogue", "group",  "section", "filter",
                                         "gearbox", "body",  "drive",     "market", "engine",  "chassis",
                                         "variant", "usage", "since",     "part",   "text",    "notes-db"};
    return std::any_of(std::begin(kNames), std::end(kNames), [&](const char* known) { return name == known; });
}

} // namespace

// Parses argv in a single pass from argv[1]; whether a word is global or belongs to the command
// depends on whether a command word has been seen yet.
Options ParseOptions(int argc, char** argv)
{
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        if (word.rfind("--", 0) == 0) {
            const bool global = word == "--edition" || word == "--language" || word == "--db";
            // Before the command, both global and command options pass, so "--model 1 groups" is
            // accepted. After it, only command options pass, so "models --db f" throws UsageError.
            if (!(options.command.empty() && global) && !isCommandOption(word.substr(2)))
                throw vantor::UsageError("unknown option " + word);
            // A missing value is a runtime_error (status 1), not a usage error.
            if (i + 1 >= argc)
                throw std::runtime_error("option " + word + " needs a value");
            // The next word is always taken as the value, even when it starts with "--".
            const std::string value = argv[++i];
            if (options.command.empty() && word == "--edition")
                options.edition = value;
            else if (options.command.empty() && word == "--language")
                options.language = value;
            else if (options.command.empty() && word == "--db")
                options.database = value;
            else
                options.values[word.substr(2)] = value;
        } else if (options.command.empty()) {
            // For "search partno 123" the command is "search" and the arguments are "partno" and
            // "123".
            options.command = word;
        } else {
            options.arguments.push_back(word);
        }
    }
    // An empty command line ends here, with status 1 in the test.
    if (options.command.empty())
        throw std::runtime_error("no command given");
    // The edition is checked after the whole line is read, so "--edition ABC models" fails here.
    if (options.edition != "KVO" && options.edition != "YRN")
        throw std::runtime_error("edition must be KVO or YRN");
    return options;
}

// Looks the option up in values and hands its text to NumberValue. When it is absent, the result
// is empty, or the call throws if required is true.
std::optional<long> NumberOption(const Options& options, const std::string& name, bool required)
{
    const auto it = options.values.find(name);
    if (it == options.values.end()) {
        if (required)
            throw std::runtime_error("--" + name + " is required");
        return std::nullopt;
    }
    return NumberValue(it->second, name);
}

// Reads the whole text as a number: "0x" followed by hex digits, or decimal digits with an
// optional minus. For example "0xA" gives 10. "0x" has no digits, and "0X1" stops at X with text
// left over, so both are refused.
long NumberValue(const std::string& text, const std::string& name)
{
    // "0x..." is hexadecimal; from_chars wants the digits without the prefix.
    const bool hex = text.rfind("0x", 0) == 0;
    const char* first = text.data() + (hex ? 2 : 0);
    const char* last = text.data() + text.size();
    long value = 0;
    const auto [end, error] = std::from_chars(first, last, value, hex ? 16 : 10);
    // from_chars with base 16 still accepts a leading minus, so "0x-1" is refused here by hand.
    // end == last refuses trailing text such as "12abc".
    const bool wellFormed = first != last && !(hex && *first == '-') && error == std::errc() && end == last;
    // The range takes both signed and unsigned 32-bit values, so 4294967295 and -2147483648 both
    // pass.
    if (!wellFormed || value < -2147483648L || value > 4294967295L)
        throw std::runtime_error("--" + name + " needs a number, not \"" + text + "\"");
    return value;
}

} // namespace kvoquery
