// vreg: reg.exe for the registry stand-in.
//
//   vreg query KEY [/v NAME | /ve] [/s]
//   vreg add KEY [/v NAME | /ve] [/t TYPE] [/s SEPARATOR] [/d DATA] [/f]
//   vreg delete KEY [/v NAME | /ve | /va] [/f]
//   vreg export KEY FILE [/y]
//   vreg import FILE
//
// KEY starts with a root: HKLM, HKCU, HKCR, HKU or their long names, in any case. Exit status 0 on
// success, 1 on failure with one "ERROR: ..." line on stderr. There is no console to ask: add
// overwrites an existing value and delete deletes without /f as with it, and export overwrites
// FILE.
#include "base/atomic_file.h"
#include "base/error.h"
#include "base/prefix.h"
#include "base/program_usage.h"
#include "base/text.h"
#include "base/writable_folder.h"
#include "reg_file.h"
#include "reg_text.h"
#include "registry/name_fold.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

using namespace vantor;

namespace {

// A failure to report; the message is printed after "ERROR: ".
struct Failure {
    // Thrown by the command functions and caught in programMain, which prints it after "ERROR: "
    // on stderr and returns 1.
    std::string message;
};

// Printed by programMain for "/?", "-?" or "help" as the command, and handed to guardedMain with
// programMain.
const vantor::ProgramUsage kUsage{"vreg", R"(usage: vreg query KEY [/v NAME | /ve] [/s]
       vreg add KEY [/v NAME | /ve] [/t TYPE] [/s SEPARATOR] [/d DATA] [/f]
       vreg delete KEY [/v NAME | /ve | /va] [/f]
       vreg export KEY FILE [/y]
       vreg import FILE

Reads and writes the registry of $VANTOR_PREFIX with reg.exe's syntax. KEY starts with a root:
HKLM, HKCU, HKCR, HKU or their long names, in any case. Switches may also start with "-".
  /v NAME      the value NAME          /ve   the key's default value      /va  every value
  /s           query: the subkeys too; add: the separator of REG_MULTI_SZ data
  /t TYPE      REG_SZ (default), REG_EXPAND_SZ, REG_MULTI_SZ, REG_DWORD, REG_QWORD, REG_BINARY, ...
  /d DATA      the value's data
  /f, /y       accepted: with no console to ask, add overwrites, delete deletes and export
               overwrites FILE without them
  -h, --help, /?   print this help
Exit status 0, 1 with one "ERROR: ..." line on stderr, 2 for an unknown command or switch.
)"};

// The one message for a missing key or value, used by query, delete and export alike.
const char* const kNotFound = "The system was unable to find the specified registry key or value.";

// Filled by parseOptions. valueName and allValues are never both set, because setName and the /va
// branch each refuse when the other came first. /s lands in recurse or in separator depending on
// the command.
struct Options {
    std::vector<std::string> positional;
    std::optional<std::string> valueName; // /v NAME, or "" for /ve
    bool allValues = false;               // /va
    bool recurse = false;                 // /s (query)
    std::optional<std::string> type;      // /t
    std::optional<std::string> data;      // /d
    std::optional<std::string> separator; // /s (add)
};

// The rest of the argument must equal name as a whole, compared with iequalsAscii. So "/V" and
// "-v" match "v", but "/ve" does not. A bare "/" or "-" never matches.
bool isSwitch(const std::string& arg, const char* name)
{
    return arg.size() >= 2 && (arg[0] == '/' || arg[0] == '-') && iequalsAscii(std::string_view(arg).substr(1), name);
}

// "/x" to "/xyz": a switch. Anything longer, such as the path "/tmp/x.reg", is an argument.
bool looksLikeSwitch(const std::string& arg)
{
    // Example: "/ab" and "-xyz" count as switches, while "/a.reg", "/abcd" and "-1" are taken as
    // positional arguments.
    if (arg.size() < 2 || arg.size() > 4 || (arg[0] != '/' && arg[0] != '-'))
        return false;
    return std::all_of(arg.begin() + 1, arg.end(), [](char c) { return std::isalpha(static_cast<unsigned char>(c)); });
}

// Parses the arguments after the command, accepting only the switches that the command takes.
Options parseOptions(const std::vector<std::string>& args, std::string_view command)
{
    // Options are returned by value; every refusal throws Failure, except an unknown switch, which
    // throws UsageError.
    Options o;
    // Advances i past the value so the loop skips it. The value is taken as is, so "/d /x" stores
    // the text "/x". A switch given as the last argument throws.
    auto needValue = [&](std::size_t& i, const std::string& sw) -> std::string {
        if (i + 1 >= args.size())
            throw Failure{"Invalid syntax: " + sw + " needs a value."};
        return args[++i];
    };
    auto setName = [&](std::string name) {
        if (o.valueName || o.allValues)
            throw Failure{"Invalid syntax: /v, /ve and /va exclude each other."};
        o.valueName = std::move(name);
    };
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (isSwitch(a, "v")) {
            setName(needValue(i, a));
        } else if (isSwitch(a, "ve")) {
            setName("");
        } else if (isSwitch(a, "va") && command == "delete") {
            if (o.valueName)
                throw Failure{"Invalid syntax: /v, /ve and /va exclude each other."};
            o.allValues = true;
        } else if (isSwitch(a, "s") && command == "query") {
            o.recurse = true;
        } else if (isSwitch(a, "s") && command == "add") {
            o.separator = needValue(i, a);
        } else if (isSwitch(a, "t") && command == "add") {
            o.type = needValue(i, a);
        } else if (isSwitch(a, "d") && command == "add") {
            o.data = needValue(i, a);
        } else if (isSwitch(a, "f") && (command == "add" || command == "delete")) {
            // Nothing to confirm without a console.
        } else if (isSwitch(a, "y") && command == "export") {
            // Export always overwrites.
        } else if (looksLikeSwitch(a)) {
            // programMain rethrows UsageError rather than printing it; the help text gives exit
            // status 2 for an unknown switch.
            throw UsageError("unknown switch " + a + " for " + std::string(command));
        } else {
            o.positional.push_back(a);
        }
    }
    return o;
}

// Drops one trailing backslash, so "HKLM\Software\" names the same key as "HKLM\Software". Depth
// comes from storedKeyDepth, which adds 2 for HKCR. Example: "HKCR\a\b" counts as 4 levels against
// kMaxKeyDepth.
std::pair<HKEY, std::string> parseKey(const std::string& text)
{
    const auto split = registry::splitRootedPath(text);
    if (!split)
        throw Failure{"Invalid key name \"" + text +
                      "\": it must start with HKLM, HKCU, HKCR, HKU or their long names."};
    std::string path = split->second;
    if (!path.empty() && path.back() == '\\')
        path.pop_back();
    if (vreg::storedKeyDepth(split->first, path) > vreg::kMaxKeyDepth)
        throw Failure{"Invalid key name: the path is deeper than " + std::to_string(vreg::kMaxKeyDepth) + " levels."};
    return {split->first, path};
}

// With an empty path only the root's name is printed, with no trailing backslash.
std::string fullName(HKEY root, const std::string& path)
{
    return registry::rootName(root) + (path.empty() ? "" : "\\" + path);
}

// An empty name is the key's default value and is shown as "(Default)".
std::string valueLine(const std::string& name, DWORD type, const std::string& data)
{
    return "    " + (name.empty() ? std::string("(Default)") : name) + "    " + vreg::typeName(type) + "    " +
           vreg::displayData(type, data) + "\n";
}

// At the root the path is empty, so a child path gets no leading backslash.
std::string childPath(const std::string& path, const std::string& child)
{
    return path.empty() ? child : path + "\\" + child;
}

// Prints the keys of the tree that hold the value; returns how many did.
int queryValueTree(HKEY root, const std::string& path, const std::string& name, bool recurse)
{
    // Both names go through registry::foldName before they are compared. Each match prints its
    // key's full name above it. Counts from subkeys are summed so the caller can report kNotFound
    // only when no key in the whole tree held the value.
    int found = 0;
    const std::string wanted = registry::foldName(name);
    for (const auto& value : registry::values(root, path)) {
        if (registry::foldName(value.name) != wanted)
            continue;
        std::cout << fullName(root, path) << "\n" << valueLine(value.name, value.type, value.data) << "\n";
        ++found;
    }
    if (recurse)
        for (const std::string& child : registry::subkeys(root, path))
            found += queryValueTree(root, childPath(path, child), name, true);
    return found;
}

// Prints the key's name, its values and a blank line. Without recurse each child shows only its
// full name; with recurse each child is printed as a full block, depth first.
void queryKeyTree(HKEY root, const std::string& path, bool recurse)
{
    std::cout << fullName(root, path) << "\n";
    for (const auto& value : registry::values(root, path))
        std::cout << valueLine(value.name, value.type, value.data);
    std::cout << "\n";
    const auto children = registry::subkeys(root, path);
    for (const std::string& child : children) {
        if (recurse)
            queryKeyTree(root, childPath(path, child), true);
        else
            std::cout << fullName(root, childPath(path, child)) << "\n";
    }
}

int query(const std::vector<std::string>& args)
{
    const Options o = parseOptions(args, "query");
    if (o.positional.size() != 1)
        throw Failure{"Invalid syntax: vreg query KEY [/v NAME | /ve] [/s]"};
    // The path as the user typed it; storedPath below gives the spelling that is stored.
    const auto [root, typed] = parseKey(o.positional[0]);
    // A prefix not made yet holds an empty registry; one that can never be made (a file, a folder
    // under /proc) holds none, and an empty answer would hide that.
    const std::filesystem::path prefix = prefixDir();
    std::error_code ec;
    // Only a prefix that is not yet a directory is checked. A prefix that could still be made is
    // treated as an empty registry, while one that cannot be made fails with the reason.
    if (!std::filesystem::is_directory(prefix, ec))
        if (const auto why = whyNotWritableFolder(prefix))
            throw Failure{"The registry of " + prefix.string() + " (VANTOR_PREFIX) cannot be read: " + *why + "."};
    // An empty result means the key does not exist. From here on the stored spelling is used, both
    // for reading and in the printed names.
    const auto stored = registry::storedPath(root, typed);
    if (!stored)
        throw Failure{kNotFound};
    const std::string& path = *stored;
    // With no /v or /ve, the whole key is shown.
    if (!o.valueName) {
        queryKeyTree(root, path, o.recurse);
        return 0;
    }
    // Only without /s. With /s, an empty name goes to queryValueTree like any other name and fails
    // if no key in the tree has a default value.
    if (o.valueName->empty() && !o.recurse && !registry::readValue(root, path, "")) {
        // reg.exe shows an unset default value rather than failing.
        std::cout << fullName(root, path) << "\n    (Default)    REG_SZ    (value not set)\n\n";
        return 0;
    }
    if (queryValueTree(root, path, *o.valueName, o.recurse) == 0)
        throw Failure{kNotFound};
    return 0;
}

// Example: "0aFF" gives the bytes 0x0a and 0xff. Odd lengths are refused before the loop, so
// digits[i + 1] is always in range. An empty string gives empty data.
std::string hexBytes(const std::string& digits)
{
    if (digits.size() % 2 != 0)
        throw Failure{"Invalid data: hex digits must come in pairs."};
    std::string bytes;
    for (std::size_t i = 0; i < digits.size(); i += 2) {
        if (!std::isxdigit(static_cast<unsigned char>(digits[i])) ||
            !std::isxdigit(static_cast<unsigned char>(digits[i + 1])))
            throw Failure{"Invalid data: \"" + digits + "\" is not hex digits."};
        bytes += static_cast<char>(std::stoi(digits.substr(i, 2), nullptr, 16));
    }
    return bytes;
}

// Decimal, or hex after "0x". Because hex needs more than two characters, "0x" alone is read as
// decimal and refused. Up to 20 digits are allowed, which covers the largest 64-bit decimal
// number.
std::uint64_t number(const std::string& text, std::uint64_t max)
{
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const std::string digits = hex ? text.substr(2) : text;
    if (digits.empty() || digits.size() > 20)
        throw Failure{"Invalid data: \"" + text + "\" is not a number."};
    std::uint64_t value = 0;
    for (char c : digits) {
        const auto u = static_cast<unsigned char>(c);
        if (hex ? !std::isxdigit(u) : !std::isdigit(u))
            throw Failure{"Invalid data: \"" + text + "\" is not a number."};
        const unsigned digit =
            std::isdigit(u) ? static_cast<unsigned>(u - '0') : static_cast<unsigned>(std::tolower(u) - 'a' + 10);
        const unsigned base = hex ? 16 : 10;
        // Checks overflow before multiplying. Example with max 0xFFFFFFFF and "4294967296": at the
        // last digit, value is 429496729 and (4294967295 - 6) / 10 is 429496728, so the text is
        // refused. "4294967295" passes, since (4294967295 - 5) / 10 is 429496729.
        if (value > (max - digit) / base)
            throw Failure{"Invalid data: \"" + text + "\" is out of range."};
        value = value * base + digit;
    }
    return value;
}

// Turns the /d text into the stored bytes for the given type.
std::string encodeData(DWORD type, const std::string& data, const std::string& separator)
{
    switch (type) {
    case REG_SZ:
    // Text values are stored with one terminating NUL.
    case REG_EXPAND_SZ: return data + '\0';
    case REG_DWORD: return registry::dwordBytes(static_cast<DWORD>(number(data, 0xFFFFFFFFu)));
    case REG_QWORD: {
        const std::uint64_t v = number(data, ~std::uint64_t{0});
        std::string bytes;
        // Least significant byte first.
        for (int i = 0; i < 8; ++i)
            bytes += static_cast<char>((v >> (8 * i)) & 0xFF);
        return bytes;
    }
    // The data is split on the separator. The default is the two characters backslash and zero, so
    // "a\0b" gives "a" and "b". An empty /d gives an empty list. An empty piece, as in "a\0\0b" or
    // with a trailing separator, is refused.
    case REG_MULTI_SZ: {
        std::vector<std::string> strings;
        if (!data.empty()) {
            std::size_t start = 0;
            for (;;) {
                const std::size_t end = data.find(separator, start);
                // With no separator left, substr with npos takes the rest of the data.
                strings.push_back(data.substr(start, end == std::string::npos ? end : end - start));
                if (strings.back().empty())
                    throw Failure{"Invalid data: REG_MULTI_SZ cannot hold an empty string."};
                if (end == std::string::npos)
                    break;
                start = end + separator.size();
            }
        }
        return registry::joinMultiString(strings);
    }
    // REG_BINARY and REG_NONE, the only other types add lets through, take their data as hex digit
    // pairs.
    default: return hexBytes(data);
    }
}

int add(const std::vector<std::string>& args)
{
    const Options o = parseOptions(args, "add");
    if (o.positional.size() != 1)
        throw Failure{"Invalid syntax: vreg add KEY [/v NAME | /ve] [/t TYPE] [/s SEPARATOR] [/d DATA] [/f]"};
    const auto [root, path] = parseKey(o.positional[0]);
    DWORD type = REG_SZ;
    if (o.type) {
        const auto t = vreg::typeFromName(*o.type);
        // typeFromName may know more types than add accepts; any type not in this list is refused.
        static const DWORD kAddable[] = {REG_SZ,    REG_EXPAND_SZ, REG_MULTI_SZ, REG_DWORD,
                                         REG_QWORD, REG_BINARY,    REG_NONE};
        if (!t || std::find(std::begin(kAddable), std::end(kAddable), *t) == std::end(kAddable))
            throw Failure{"Invalid type " + *o.type + "."};
        type = *t;
    }
    // Refused before any write. /s without /t REG_MULTI_SZ fails here even though the type
    // defaults to REG_SZ.
    if (o.separator && (o.separator->empty() || type != REG_MULTI_SZ))
        throw Failure{"Invalid syntax: /s takes a separator and only goes with REG_MULTI_SZ."};
    // /ve sets valueName to "", so it counts as naming a value. Only a bare "add KEY" creates the
    // key without writing a value.
    if (!o.valueName && !o.type && !o.data) {
        registry::createKey(root, path);
        return 0;
    }
    // A missing /d means empty data. That stores a single NUL for REG_SZ, and number throws "not a
    // number" for REG_DWORD.
    const std::string data = encodeData(type, o.data.value_or(""), o.separator.value_or("\\0"));
    registry::writeValue(root, path, o.valueName.value_or(""), type, data);
    return 0;
}

int remove(const std::vector<std::string>& args)
{
    const Options o = parseOptions(args, "delete");
    if (o.positional.size() != 1)
        throw Failure{"Invalid syntax: vreg delete KEY [/v NAME | /ve | /va] [/f]"};
    const auto [root, path] = parseKey(o.positional[0]);
    // Checked first, so every form of delete on a missing key reports kNotFound.
    if (!registry::keyExists(root, path))
        throw Failure{kNotFound};
    if (o.valueName) {
        if (!registry::deleteValue(root, path, *o.valueName))
            throw Failure{kNotFound};
    } else if (o.allValues) {
        // The values are listed from the key itself, so deleteValue's result is not checked. The
        // transaction is committed only after the loop ends.
        registry::Transaction transaction;
        for (const auto& value : registry::values(root, path))
            registry::deleteValue(root, path, value.name);
        transaction.commit();
    } else {
        // An empty path is the root itself.
        if (path.empty())
            throw Failure{"A root key cannot be deleted."};
        registry::deleteTree(root, path);
    }
    return 0;
}

int exportKey(const std::vector<std::string>& args)
{
    const Options o = parseOptions(args, "export");
    if (o.positional.size() != 2)
        throw Failure{"Invalid syntax: vreg export KEY FILE [/y]"};
    const auto [root, path] = parseKey(o.positional[0]);
    // Checked before FILE is touched. exportRegFile builds the whole text before
    // writeFileAtomically is called, so a refused name leaves FILE as it was.
    if (!registry::keyExists(root, path))
        throw Failure{kNotFound};
    writeFileAtomically(o.positional[1], vreg::exportRegFile(root, path));
    return 0;
}

int importFile(const std::vector<std::string>& args)
{
    const Options o = parseOptions(args, "import");
    if (o.positional.size() != 1)
        throw Failure{"Invalid syntax: vreg import FILE"};
    const std::string& file = o.positional[0];
    // The whole file is parsed before anything is applied, so a bad line anywhere changes no key.
    const auto entries = vreg::readRegFile(file);
    vreg::applyRegEntries(entries);
    return 0;
}

} // namespace

static int programMain(int argc, char** argv)
{
    const std::vector<std::string> all(argv + 1, argv + argc);
    if (all.empty())
        throw UsageError("no command given");
    // Help is recognised before lower-casing; iequalsAscii makes "HELP" work too.
    if (isSwitch(all[0], "?") || iequalsAscii(all[0], "help")) {
        std::fputs(kUsage.text, stdout);
        return 0;
    }
    // Lower-cased so "QUERY" works, but the unknown-command message quotes the command as typed.
    const std::string command = toLowerAscii(all[0]);
    const std::vector<std::string> args(all.begin() + 1, all.end());
    try {
        if (command == "query")
            return query(args);
        if (command == "add")
            return add(args);
        if (command == "delete")
            return remove(args);
        if (command == "export")
            return exportKey(args);
        if (command == "import")
            return importFile(args);
        throw UsageError("unknown command \"" + all[0] + "\" (query, add, delete, export or import)");
    } catch (const UsageError&) {
        // UsageError is left to the caller. Every other error type below prints one "ERROR:" line
        // and falls through to return 1.
        throw;
    } catch (const Failure& f) {
        std::cerr << "ERROR: " << f.message << "\n";
    } catch (const vreg::RegFileError& e) {
        std::cerr << "ERROR: " << e.what() << "\n";
    } catch (const Error& e) {
        std::cerr << "ERROR: " << e.what() << "\n";
    } catch (const std::exception& e) {
        std::cerr << "ERROR: " << e.what() << "\n";
    }
    // Query lines printed before a failure are flushed before the status is returned.
    std::cout.flush();
    return 1;
}

int main(int argc, char** argv)
{
    // guardedMain receives the usage text along with programMain.
    return vantor::guardedMain(kUsage, argc, argv, programMain);
}
