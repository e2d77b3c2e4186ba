// Reading a language bundle's JSON text into a Bundle: syntax, limits and schema, each fault
// reported with the file and the member at fault.
#include "resources/resources.h"

#include "base/error.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <nlohmann/json.hpp>
#include <set>

namespace fs = std::filesystem;
using nlohmann::json;

namespace vantor::resources {

namespace {

// The only format value read() accepts; any other number in the "format" member is refused before
// anything else is built.
constexpr int kBundleFormat = 1;
// Upper bound for every id checked in this file: object keys, "id" members, control ids and
// toolbar buttons, so each fits in 16 bits.
constexpr std::uint32_t kMaxId = 65535;
// Top-level menu lists are parsed at depth 0, so with this limit at most nine levels of menu lists
// are accepted (depths 0 to 8).
constexpr int kMaxMenuDepth = 8;

// Keep in step with the classes the template builder knows (catalogue/ui).
constexpr std::array<std::string_view, 42> kStyleFlags = {"WS_TABSTOP",
                                                          "WS_GROUP",
                                                          "WS_DISABLED",
                                                          "WS_VSCROLL",
                                                          "WS_HSCROLL",
                                                          "WS_BORDER",
                                                          "NOT_VISIBLE",
                                                          "BS_PUSHBUTTON",
                                                          "BS_DEFPUSHBUTTON",
                                                          "BS_AUTORADIOBUTTON",
                                                          "BS_RADIOBUTTON",
                                                          "BS_AUTOCHECKBOX",
                                                          "BS_CHECKBOX",
                                                          "BS_GROUPBOX",
                                                          "BS_ICON",
                                                          "ES_MULTILINE",
                                                          "ES_READONLY",
                                                          "ES_WANTRETURN",
                                                          "ES_PASSWORD",
                                                          "ES_AUTOHSCROLL",
                                                          "ES_AUTOVSCROLL",
                                                          "ES_NUMBER",
                                                          "ES_UPPERCASE",
                                                          "LBS_NOTIFY",
                                                          "LBS_EXTENDEDSEL",
                                                          "LBS_MULTIPLESEL",
                                                          "LBS_OWNERDRAWFIXED",
                                                          "LBS_OWNERDRAWVARIABLE",
                                                          "LBS_USETABSTOPS",
                                                          "LBS_WANTKEYBOARDINPUT",
                                                          "LBS_NOINTEGRALHEIGHT",
                                                          "LBS_HASSTRINGS",
                                                          "LBS_SORT",
                                                          "CBS_DROPDOWNLIST",
                                                          "CBS_DROPDOWN",
                                                          "CBS_SORT",
                                                          "SS_ICON",
                                                          "SS_CENTER",
                                                          "SS_RIGHT",
                                                          "SS_SUNKEN",
                                                          "TVS_HASLINES",
                                                          "LVS_REPORT"};

// Schema errors name the member at fault, as "strings.1006".
[[noreturn]] void fail(const fs::path& file, const std::string& where, const std::string& what)
{
    // Every schema fault ends here with EINVAL, giving messages such as "invalid language bundle:
    // strings.1006: not a text" together with the file's path.
    throw Error(EINVAL, "invalid language bundle: " + where + ": " + what, file.string());
}

// Turns a byte offset into a 1-based line and column, with the column counted in bytes and not
// characters, returned through the out-parameter; offsets past the end are clamped to the text's
// length.
std::size_t lineOf(std::string_view text, std::size_t byte, std::size_t& column)
{
    std::size_t line = 1, lineStart = 0;
    byte = std::min(byte, text.size());
    for (std::size_t i = 0; i < byte; ++i)
        if (text[i] == '\n') {
            ++line;
            lineStart = i + 1;
        }
    column = byte - lineStart + 1;
    return line;
}

// Watches the parse as it goes: nesting depth, keys given twice in one object and over-long
// texts, each named by its path ("dialogs.1009.controls[2].text").
class ParseGuard {
public:
    // m_file is kept by reference, so the guard must not outlive the path it was given; read()
    // keeps both alive for the whole parse.
    ParseGuard(const fs::path& file, BundleParts parts) : m_file(file), m_parts(parts) {}

    // Returns whether the parsed element is kept.
    bool operator()(int depth, json::parse_event_t event, json& parsed)
    {
        // Inside a member read past, the parser reports no closing events: the depth it gives
        // with each other event says which frames are still open.
        if (event != json::parse_event_t::object_end && event != json::parse_event_t::array_end &&
            m_frames.size() > static_cast<std::size_t>(std::max(depth, 0)))
            m_frames.resize(static_cast<std::size_t>(depth));
        switch (event) {
        case json::parse_event_t::object_start:
        case json::parse_event_t::array_start:
            // Counting happens before the nesting check, so a fault on an array that is too deep
            // is reported with the index of that array inside its parent.
            countElement();
            // m_frames holds one frame per open object or array, so this refuses a new container
            // once kMaxNesting of them are already open.
            if (m_frames.size() >= static_cast<std::size_t>(kMaxNesting))
                fail(m_file, path(), "nests too deep (limit is " + std::to_string(kMaxNesting) + " levels)");
            // The index starts at -1 because countElement raises it before each element, which
            // makes the first element [0].
            m_frames.push_back(Frame{event == json::parse_event_t::array_start, {}, {}, -1});
            break;
        case json::parse_event_t::object_end:
        // Each closing event drops the frame opened by its matching start, which keeps path() in
        // step with the text being read.
        case json::parse_event_t::array_end: m_frames.pop_back(); break;
        case json::parse_event_t::key: {
            Frame& top = m_frames.back();
            // The key is stored before the duplicate check, so a repeated key's fault path ends
            // with that key, as in "strings.1006".
            top.key = parsed.get<std::string>();
            if (!top.keys.insert(top.key).second)
                fail(m_file, path(), "given twice");
            // A top-level member the program does not take is read past, not built.
            if (m_parts == BundleParts::TextsOnly && m_frames.size() == 1 && !isTextMember(top.key))
                return false;
            break;
        }
        case json::parse_event_t::value:
            countElement();
            // Only string values are measured; object keys are not held to kMaxTextBytes.
            if (parsed.is_string() && parsed.get_ref<const std::string&>().size() > kMaxTextBytes)
                fail(m_file, path(), "text longer than " + std::to_string(kMaxTextBytes) + " bytes");
            break;
        }
        return true;
    }

private:
    // The members kept under BundleParts::TextsOnly. dialogFont, commandPrompts, menus,
    // accelerators, dialogs, toolbars, bitmaps and icons are all discarded in that mode.
    static bool isTextMember(const std::string& key)
    {
        return key == "format" || key == "language" || key == "strings" || key == "singulars";
    }

    // One open container: array tells the two kinds apart, keys collects the keys already seen in
    // an object, key is the latest key and index is the latest array position.
    struct Frame {
        bool array;
        std::set<std::string> keys;
        std::string key;
        long index;
    };

    // Only elements directly inside an array move its index; an element of an object leaves it
    // alone.
    void countElement()
    {
        if (!m_frames.empty() && m_frames.back().array)
            ++m_frames.back().index;
    }

    // Builds a path such as "dialogs.1009.controls[2].text": object frames add ".key" and array
    // frames add "[n]", and an object with no key read yet adds nothing.
    std::string path() const
    {
        std::string out;
        for (const Frame& f : m_frames) {
            if (f.array) {
                // An array frame whose index is still -1 has seen no element yet; it is shown as
                // [0] and not [-1].
                out += "[" + std::to_string(std::max(0L, f.index)) + "]";
            } else if (!f.key.empty()) {
                if (!out.empty())
                    out += ".";
                out += f.key;
            }
        }
        return out.empty() ? "(top)" : out;
    }

    const fs::path& m_file;
    BundleParts m_parts;
    std::vector<Frame> m_frames;
};

// Accepts only decimal keys of one to five digits with no leading zero except "0" itself. So "007"
// and "1e3" are refused, and "65536" passes the digit test but fails the bound. Because the
// spelling is unique, two keys can never name the same id.
std::uint32_t parseId(const fs::path& file, const std::string& where, const std::string& key)
{
    bool digits = !key.empty() && key.size() <= 5 && key.find_first_not_of("0123456789") == std::string::npos &&
                  (key.size() == 1 || key[0] != '0');
    if (!digits || std::stoul(key) > kMaxId)
        fail(file, where, "\"" + key + "\" is not an id (0 to 65535)");
    return static_cast<std::uint32_t>(std::stoul(key));
}

// Both a missing member and a member of the wrong type are reported as one fault; the type must
// match exactly, so for format a negative or fractional number is refused, since only non-negative
// integers are unsigned.
const json& member(const fs::path& file, const json& object, const std::string& where, const char* name,
                   json::value_t type)
{
    auto it = object.find(name);
    if (it == object.end() || it->type() != type)
        fail(file, where + "." + name, "missing or of the wrong type");
    return *it;
}

// An absent member yields an empty string, so callers that need the text test for emptiness, and
// an explicit "" counts as missing there.
std::string textMember(const fs::path& file, const json& object, const std::string& where, const char* name)
{
    auto it = object.find(name);
    if (it == object.end())
        return {};
    if (!it->is_string())
        fail(file, where + "." + name, "not a text");
    return it->get<std::string>();
}

// An absent member yields fallback; a present one must be an integer inside [low, high], both
// inclusive. The default range is that of a signed 16-bit value.
int intMember(const fs::path& file, const json& object, const std::string& where, const char* name, int fallback = 0,
              int low = -32768, int high = 32767)
{
    auto it = object.find(name);
    if (it == object.end())
        return fallback;
    // The bounds are tested on a long long so that out-of-range values are refused before they are
    // narrowed to int.
    if (!it->is_number_integer() || it->get<long long>() < low || it->get<long long>() > high)
        fail(file, where + "." + name,
             "not a whole number from " + std::to_string(low) + " to " + std::to_string(high));
    return it->get<int>();
}

// An absent id gives 0, the same as an explicit "id": 0. Negative numbers are parsed as signed
// integers, not unsigned, and so fail the unsigned test.
std::uint32_t idMember(const fs::path& file, const json& object, const std::string& where)
{
    auto it = object.find("id");
    if (it == object.end())
        return 0;
    if (!it->is_number_unsigned() || it->get<std::uint64_t>() > kMaxId)
        fail(file, where + ".id", "not an id (0 to 65535)");
    return static_cast<std::uint32_t>(it->get<std::uint64_t>());
}

// A plain file name in the bundle's folder: no folder part, so a bundle never names a file
// elsewhere.
std::string fileNameValue(const fs::path& file, const json& value, const std::string& where)
{
    std::string name = value.is_string() ? value.get<std::string>() : std::string();
    // A non-string value becomes an empty name and is refused. The separator set is built with an
    // explicit length of 3 so that the NUL byte is included in it.
    if (name.empty() || name == "." || name == ".." || name.find_first_of(std::string("/\\\0", 3)) != std::string::npos)
        fail(file, where, "not a plain file name");
    return name;
}

// Iterates an optional object member keyed by ids.
template <typename F>
void forEachId(const fs::path& file, const json& root, const char* name, F f)
{
    auto it = root.find(name);
    if (it == root.end())
        return;
    // The member itself may be left out, but if it is present it must be an object, because its
    // keys are the ids.
    if (!it->is_object())
        fail(file, name, "not an object");
    // Each value is handed on with a path such as "dialogs.1009", which becomes the prefix of any
    // fault found inside it.
    for (auto& [key, value] : it->items()) {
        std::string where = std::string(name) + "." + key;
        f(parseId(file, where, key), value, where);
    }
}

// Calls f with each element and its indexed path, such as "menus.200[3]"; anything that is not an
// array is a fault naming what the list should hold.
template <typename F>
void forEachElement(const fs::path& file, const json& list, const std::string& where, const char* what, F f)
{
    if (!list.is_array())
        fail(file, where, std::string("not a list of ") + what);
    for (std::size_t i = 0; i < list.size(); ++i)
        f(list[i], where + "[" + std::to_string(i) + "]");
}

std::vector<MenuItem> parseMenuItems(const fs::path& file, const json& items, const std::string& where, int depth)
{
    // Checked before the items are read, so a list nested too deeply is refused even when it is
    // empty.
    if (depth > kMaxMenuDepth)
        fail(file, where, "menus nest too deep (limit is " + std::to_string(kMaxMenuDepth) + ")");
    std::vector<MenuItem> out;
    forEachElement(file, items, where, "menu items", [&](const json& item, const std::string& at) {
        if (!item.is_object())
            fail(file, at, "not a menu item");
        MenuItem m;
        auto sep = item.find("separator");
        if (sep != item.end() && !sep->is_boolean())
            fail(file, at + ".separator", "not true or false");
        // The type was checked just above, so value() here only supplies false when "separator" is
        // absent.
        m.separator = item.value("separator", false);
        m.text = textMember(file, item, at, "text");
        m.id = idMember(file, item, at);
        // Submenus recurse with depth + 1 and the path "...[i].items"; operator[] is only reached
        // after contains() has confirmed the key.
        if (item.contains("items"))
            m.items = parseMenuItems(file, item["items"], at + ".items", depth + 1);
        out.push_back(std::move(m));
    });
    return out;
}

Accelerator parseAccelerator(const fs::path& file, const json& value, const std::string& at)
{
    if (!value.is_object())
        fail(file, at, "not an accelerator");
    Accelerator a;
    a.key = textMember(file, value, at, "key");
    // A key given as "" is treated the same as a missing one.
    if (a.key.empty())
        fail(file, at + ".key", "missing");
    a.id = idMember(file, value, at);
    if (value.contains("modifiers")) {
        const json& mods = value["modifiers"];
        if (!mods.is_array())
            fail(file, at + ".modifiers", "not a list");
        // Names are matched exactly and are case-sensitive; a repeated modifier just sets its flag
        // again, and a value that is not a string is reported as "".
        for (const json& m : mods) {
            std::string name = m.is_string() ? m.get<std::string>() : std::string();
            if (name == "Ctrl")
                a.ctrl = true;
            else if (name == "Shift")
                a.shift = true;
            else if (name == "Alt")
                a.alt = true;
            else
                fail(file, at + ".modifiers", "\"" + name + "\" is not Ctrl, Shift or Alt");
        }
    }
    return a;
}

DialogFont parseFont(const fs::path& file, const json& value, const std::string& where)
{
    if (!value.is_object())
        fail(file, where, "not a font");
    DialogFont font;
    font.face = textMember(file, value, where, "face");
    if (font.face.empty())
        fail(file, where + ".face", "missing");
    // When "points" is absent it defaults to 8; a value of 0 or 73 is refused, since the range is
    // 1 to 72.
    font.points = intMember(file, value, where, "points", 8, 1, 72);
    return font;
}

DialogControl parseControl(const fs::path& file, const json& value, const std::string& at)
{
    if (!value.is_object())
        fail(file, at, "not a control");
    DialogControl c;
    // The lowest allowed id is kUnnamedControlId, and a control with no "id" gets 0.
    c.id = intMember(file, value, at, "id", 0, kUnnamedControlId, static_cast<int>(kMaxId));
    c.kind = textMember(file, value, at, "class");
    c.text = textMember(file, value, at, "text");
    c.x = intMember(file, value, at, "x");
    c.y = intMember(file, value, at, "y");
    c.width = intMember(file, value, at, "width", 0, 0, 32767);
    c.height = intMember(file, value, at, "height", 0, 0, 32767);
    // The style names keep the bundle's order, and duplicates are kept; each must appear in
    // kStyleFlags.
    if (value.contains("style"))
        forEachElement(file, value["style"], at + ".style", "style flags", [&](const json& flag, const std::string& f) {
            std::string name = flag.is_string() ? flag.get<std::string>() : std::string();
            if (!isKnownStyleFlag(name))
                fail(file, f, "\"" + name + "\" is not a style flag this program knows");
            c.styles.push_back(std::move(name));
        });
    return c;
}

DialogTemplate parseDialog(const fs::path& file, const json& value, const std::string& where)
{
    if (!value.is_object())
        fail(file, where, "not a dialog template");
    DialogTemplate d;
    d.caption = textMember(file, value, where, "caption");
    d.width = intMember(file, value, where, "width", 0, 0, 32767);
    d.height = intMember(file, value, where, "height", 0, 0, 32767);
    if (value.contains("font"))
        d.font = parseFont(file, value["font"], where + ".font");
    if (value.contains("controls")) {
        std::set<int> ids;
        forEachElement(file, value["controls"], where + ".controls", "controls",
                       [&](const json& c, const std::string& at) {
                           DialogControl control = parseControl(file, c, at);
                           // Ids must be unique within a single dialog, except kUnnamedControlId,
                           // which any number of controls may share; two dialogs may reuse the
                           // same ids.
                           if (control.id != kUnnamedControlId && !ids.insert(control.id).second)
                               fail(file, at + ".id", "control " + std::to_string(control.id) + " is given twice");
                           d.controls.push_back(std::move(control));
                       });
    }
    return d;
}

Toolbar parseToolbar(const fs::path& file, const json& value, const std::string& where)
{
    if (!value.is_object())
        fail(file, where, "not a toolbar");
    Toolbar t;
    auto image = value.find("image");
    if (image == value.end())
        fail(file, where + ".image", "missing");
    t.image = fileNameValue(file, *image, where + ".image");
    // A missing cell size defaults to 16 by 15; each side must lie from 1 to 256.
    t.cellWidth = intMember(file, value, where, "cellWidth", 16, 1, 256);
    t.cellHeight = intMember(file, value, where, "cellHeight", 15, 1, 256);
    if (value.contains("buttons"))
        forEachElement(file, value["buttons"], where + ".buttons", "command ids",
                       [&](const json& b, const std::string& at) {
                           // Each button entry is a bare command id and not an object.
                           if (!b.is_number_unsigned() || b.get<std::uint64_t>() > kMaxId)
                               fail(file, at, "not a command id (0 to 65535)");
                           t.buttons.push_back(static_cast<std::uint32_t>(b.get<std::uint64_t>()));
                       });
    return t;
}

} // namespace

// A linear, case-sensitive search of the 42 names in kStyleFlags, so "ws_tabstop" is not accepted.
bool isKnownStyleFlag(std::string_view flag)
{
    return std::find(kStyleFlags.begin(), kStyleFlags.end(), flag) != kStyleFlags.end();
}

// Builds a Bundle member by member; a friend of Bundle.
class BundleReader {
public:
    // Being a friend, read() fills Bundle's private members directly.
    static Bundle read(std::string_view text, const fs::path& file, BundleParts parts);
};

Bundle BundleReader::read(std::string_view text, const fs::path& file, BundleParts parts)
{
    json root;
    try {
        ParseGuard guard(file, parts);
        // The guard is passed through std::ref, so the parser calls this one guard object and not
        // a copy of it; the Error that fail() throws is not a parse_error and passes through the
        // catch below unchanged.
        root = json::parse(text.begin(), text.end(), std::ref(guard));
    } catch (const json::parse_error& e) {
        std::size_t column = 0;
        // e.byte is stepped back by one to reach the offset of the faulty byte, while 0 is kept as
        // 0 so that it cannot wrap below zero.
        std::size_t line = lineOf(text, e.byte == 0 ? 0 : e.byte - 1, column);
        throw Error(EINVAL,
                    "bad JSON in language bundle at line " + std::to_string(line) + ", column " +
                        std::to_string(column) + ": " + e.what(),
                    file.string());
    }
    // Syntax errors have already been raised above; schema checks start here, beginning with the
    // root itself.
    if (!root.is_object())
        fail(file, "(top)", "not an object");
    // Format is checked before any other member, so a bundle of an unknown format gets that fault
    // and no other.
    const json& format = member(file, root, "(top)", "format", json::value_t::number_unsigned);
    if (format.get<std::uint64_t>() != kBundleFormat)
        fail(file, "format", "format " + format.dump() + " is not known (this program reads format 1)");

    Bundle b;
    b.m_file = file;
    b.m_language = textMember(file, root, "(top)", "language");
    if (root.contains("dialogFont"))
        b.m_dialogFont = parseFont(file, root["dialogFont"], "dialogFont");
    // into[id] cannot overwrite an entry, since the guard refuses repeated keys and parseId allows
    // one spelling per id.
    auto texts = [&](const char* name, std::map<std::uint32_t, std::string>& into) {
        forEachId(file, root, name, [&](std::uint32_t id, const json& v, const std::string& where) {
            if (!v.is_string())
                fail(file, where, "not a text");
            into[id] = v.get<std::string>();
        });
    };
    auto fileNames = [&](const char* name, std::map<std::uint32_t, std::string>& into) {
        forEachId(file, root, name, [&](std::uint32_t id, const json& v, const std::string& where) {
            into[id] = fileNameValue(file, v, where);
        });
    };
    // Under TextsOnly the guard has already dropped the later members, so the forEachId calls
    // below find nothing and those maps stay empty.
    texts("strings", b.m_strings);
    texts("singulars", b.m_singulars);
    texts("commandPrompts", b.m_commandPrompts);
    // Each menu id maps to its top-level list, parsed at depth 0.
    forEachId(file, root, "menus", [&](std::uint32_t id, const json& v, const std::string& where) {
        b.m_menus[id] = parseMenuItems(file, v, where, 0);
    });
    forEachId(file, root, "accelerators", [&](std::uint32_t id, const json& v, const std::string& where) {
        std::vector<Accelerator> list;
        forEachElement(file, v, where, "accelerators",
                       [&](const json& a, const std::string& at) { list.push_back(parseAccelerator(file, a, at)); });
        b.m_accelerators[id] = std::move(list);
    });
    forEachId(file, root, "dialogs", [&](std::uint32_t id, const json& v, const std::string& where) {
        b.m_dialogs[id] = parseDialog(file, v, where);
    });
    forEachId(file, root, "toolbars", [&](std::uint32_t id, const json& v, const std::string& where) {
        b.m_toolbars[id] = parseToolbar(file, v, where);
    });
    // Only plain file names are stored; resolving them against the bundle's folder is left to the
    // code that reads the maps.
    fileNames("bitmaps", b.m_bitmaps);
    fileNames("icons", b.m_icons);
    return b;
}

// Delegates to BundleReader, which has access to Bundle's private members.
Bundle Bundle::parse(std::string_view text, const fs::path& file, BundleParts parts)
{
    return BundleReader::read(text, file, parts);
}

} // namespace vantor::resources
