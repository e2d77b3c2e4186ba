#include "resources/resources.h"

#include "base/atomic_file.h"
#include "base/error.h"
#include "base/prefix.h"
#include "base/text.h"

#include <cerrno>
#include <nlohmann/json.hpp>

namespace fs = std::filesystem;
using nlohmann::json;

namespace vantor::resources {

namespace {

// Keep in the order of the language table (index 0 to 14).
constexpr std::array<std::string_view, 15> kCodes = {"ENG", "ENU", "SVE", "DEU", "FRA", "ESP", "ITA", "NLD",
                                                     "FIN", "JPN", "KOR", "RUS", "THA", "CHS", "CHT"};
constexpr int kBundleFormat = 1;
constexpr std::size_t kMaxBundleBytes = 16u << 20;
constexpr std::uint32_t kMaxId = 65535;
constexpr int kMaxMenuDepth = 8;

// Schema errors name the member at fault, as "strings.1006".
[[noreturn]] void fail(const fs::path& file, const std::string& where, const std::string& what)
{
    throw Error(EINVAL, "invalid language bundle: " + where + ": " + what, file.string());
}

std::uint32_t parseId(const fs::path& file, const std::string& where, const std::string& key)
{
    bool digits = !key.empty() && key.size() <= 5 && key.find_first_not_of("0123456789") == std::string::npos &&
                  (key.size() == 1 || key[0] != '0');
    if (!digits || std::stoul(key) > kMaxId)
        fail(file, where, "\"" + key + "\" is not an id (0 to 65535)");
    return static_cast<std::uint32_t>(std::stoul(key));
}

const json& member(const fs::path& file, const json& object, const std::string& where, const char* name,
                   json::value_t type)
{
    auto it = object.find(name);
    if (it == object.end() || it->type() != type)
        fail(file, where + "." + name, "missing or of the wrong type");
    return *it;
}

std::string textMember(const fs::path& file, const json& object, const std::string& where, const char* name)
{
    auto it = object.find(name);
    if (it == object.end())
        return {};
    if (!it->is_string())
        fail(file, where + "." + name, "not a text");
    return it->get<std::string>();
}

int intMember(const fs::path& file, const json& object, const std::string& where, const char* name)
{
    auto it = object.find(name);
    if (it == object.end())
        return 0;
    if (!it->is_number_integer() || it->get<long long>() < -32768 || it->get<long long>() > 32767)
        fail(file, where + "." + name, "not a whole number of dialog units");
    return it->get<int>();
}

std::uint32_t idMember(const fs::path& file, const json& object, const std::string& where)
{
    auto it = object.find("id");
    if (it == object.end())
        return 0;
    if (!it->is_number_unsigned() || it->get<std::uint64_t>() > kMaxId)
        fail(file, where + ".id", "not an id (0 to 65535)");
    return static_cast<std::uint32_t>(it->get<std::uint64_t>());
}

// Iterates an optional object member keyed by ids.
template <typename F>
void forEachId(const fs::path& file, const json& root, const char* name, F f)
{
    auto it = root.find(name);
    if (it == root.end())
        return;
    if (!it->is_object())
        fail(file, name, "not an object");
    for (auto& [key, value] : it->items()) {
        std::string where = std::string(name) + "." + key;
        f(parseId(file, where, key), value, where);
    }
}

std::vector<MenuItem> parseMenuItems(const fs::path& file, const json& items, const std::string& where, int depth)
{
    if (!items.is_array())
        fail(file, where, "not a list of menu items");
    if (depth > kMaxMenuDepth)
        fail(file, where, "menus nest too deep (limit is " + std::to_string(kMaxMenuDepth) + ")");
    std::vector<MenuItem> out;
    for (std::size_t i = 0; i < items.size(); ++i) {
        std::string at = where + "[" + std::to_string(i) + "]";
        const json& item = items[i];
        if (!item.is_object())
            fail(file, at, "not a menu item");
        MenuItem m;
        m.separator = item.value("separator", false);
        m.text = textMember(file, item, at, "text");
        m.id = idMember(file, item, at);
        if (item.contains("items"))
            m.items = parseMenuItems(file, item["items"], at + ".items", depth + 1);
        out.push_back(std::move(m));
    }
    return out;
}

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

} // namespace

const std::array<std::string_view, 15>& languageCodes()
{
    return kCodes;
}

std::optional<std::string> canonicalLanguageCode(std::string_view code)
{
    for (std::string_view known : kCodes)
        if (iequalsAscii(code, known))
            return std::string(known);
    if (iequalsAscii(code, kFallbackCode))
        return std::string(kFallbackCode);
    return std::nullopt;
}

std::string_view builtin::string(std::uint32_t id)
{
    if (id == kComponentStartFailed)
        return "The program's component services could not be started. The program cannot run.";
    return {};
}

Bundle Bundle::parse(std::string_view text, const fs::path& file)
{
    json root;
    try {
        root = json::parse(text.begin(), text.end());
    } catch (const json::parse_error& e) {
        std::size_t column = 0;
        std::size_t line = lineOf(text, e.byte == 0 ? 0 : e.byte - 1, column);
        throw Error(EINVAL,
                    "bad JSON in language bundle at line " + std::to_string(line) + ", column " +
                        std::to_string(column) + ": " + e.what(),
                    file.string());
    }
    if (!root.is_object())
        fail(file, "(top)", "not an object");
    const json& format = member(file, root, "(top)", "format", json::value_t::number_unsigned);
    if (format.get<std::uint64_t>() != kBundleFormat)
        fail(file, "format", "format " + format.dump() + " is not known (this program reads format 1)");

    Bundle b;
    b.m_file = file;
    b.m_language = textMember(file, root, "(top)", "language");
    forEachId(file, root, "strings", [&](std::uint32_t id, const json& v, const std::string& where) {
        if (!v.is_string())
            fail(file, where, "not a text");
        b.m_strings[id] = v.get<std::string>();
    });
    forEachId(file, root, "menus", [&](std::uint32_t id, const json& v, const std::string& where) {
        b.m_menus[id] = parseMenuItems(file, v, where, 0);
    });
    forEachId(file, root, "accelerators", [&](std::uint32_t id, const json& v, const std::string& where) {
        if (!v.is_array())
            fail(file, where, "not a list of accelerators");
        std::vector<Accelerator> list;
        for (std::size_t i = 0; i < v.size(); ++i) {
            std::string at = where + "[" + std::to_string(i) + "]";
            if (!v[i].is_object())
                fail(file, at, "not an accelerator");
            Accelerator a;
            a.key = textMember(file, v[i], at, "key");
            if (a.key.empty())
                fail(file, at + ".key", "missing");
            a.id = idMember(file, v[i], at);
            if (v[i].contains("modifiers")) {
                const json& mods = v[i]["modifiers"];
                if (!mods.is_array())
                    fail(file, at + ".modifiers", "not a list");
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
            list.push_back(std::move(a));
        }
        b.m_accelerators[id] = std::move(list);
    });
    forEachId(file, root, "dialogs", [&](std::uint32_t id, const json& v, const std::string& where) {
        if (!v.is_object())
            fail(file, where, "not a dialog template");
        DialogTemplate d;
        d.caption = textMember(file, v, where, "caption");
        d.width = intMember(file, v, where, "width");
        d.height = intMember(file, v, where, "height");
        if (v.contains("controls")) {
            const json& controls = v["controls"];
            if (!controls.is_array())
                fail(file, where + ".controls", "not a list");
            for (std::size_t i = 0; i < controls.size(); ++i) {
                std::string at = where + ".controls[" + std::to_string(i) + "]";
                if (!controls[i].is_object())
                    fail(file, at, "not a control");
                DialogControl c;
                c.id = idMember(file, controls[i], at);
                c.kind = textMember(file, controls[i], at, "class");
                c.text = textMember(file, controls[i], at, "text");
                c.x = intMember(file, controls[i], at, "x");
                c.y = intMember(file, controls[i], at, "y");
                c.width = intMember(file, controls[i], at, "width");
                c.height = intMember(file, controls[i], at, "height");
                d.controls.push_back(std::move(c));
            }
        }
        b.m_dialogs[id] = std::move(d);
    });
    forEachId(file, root, "bitmaps", [&](std::uint32_t id, const json& v, const std::string& where) {
        std::string name = v.is_string() ? v.get<std::string>() : std::string();
        if (name.empty() || name == "." || name == ".." || name.find_first_of(std::string("/\\\0", 3)) != std::string::npos)
            fail(file, where, "not a plain file name");
        b.m_bitmaps[id] = name;
    });
    return b;
}

const std::string* Bundle::findString(std::uint32_t id) const
{
    auto it = m_strings.find(id);
    return it == m_strings.end() ? nullptr : &it->second;
}

std::string Bundle::loadString(std::uint32_t id) const
{
    const std::string* s = findString(id);
    return s ? *s : "missing string " + std::to_string(id);
}

const std::vector<MenuItem>* Bundle::findMenu(std::uint32_t id) const
{
    auto it = m_menus.find(id);
    return it == m_menus.end() ? nullptr : &it->second;
}

const std::vector<Accelerator>* Bundle::findAccelerators(std::uint32_t id) const
{
    auto it = m_accelerators.find(id);
    return it == m_accelerators.end() ? nullptr : &it->second;
}

const DialogTemplate* Bundle::findDialog(std::uint32_t id) const
{
    auto it = m_dialogs.find(id);
    return it == m_dialogs.end() ? nullptr : &it->second;
}

std::optional<fs::path> Bundle::findBitmap(std::uint32_t id) const
{
    auto it = m_bitmaps.find(id);
    if (it == m_bitmaps.end())
        return std::nullopt;
    return m_file.parent_path() / it->second;
}

LoadResult loadLanguageBundle(std::string_view prefix, std::string_view code)
{
    return loadLanguageBundle(prefix, code, appDir());
}

LoadResult loadLanguageBundle(std::string_view prefix, std::string_view code, const fs::path& folder)
{
    LoadResult result;
    std::optional<std::string> canonical = canonicalLanguageCode(code);
    if ((prefix != "KVO" && prefix != "YRN") || !canonical) {
        result.status = LoadStatus::UnknownCode;
        result.error = "\"" + std::string(prefix) + "\", \"" + std::string(code) + "\" is not a known language bundle";
        return result;
    }
    const std::string stem = std::string(prefix) + "_";
    result.path = folder / (stem + *canonical + ".json");
    std::error_code ec;
    if (!fs::exists(result.path, ec)) {
        result.path = folder / (stem + std::string(kFallbackCode) + ".json");
        result.fellBack = true;
        if (!fs::exists(result.path, ec)) {
            result.status = LoadStatus::NotFound;
            result.error = result.path.string() + ": no language bundle";
            return result;
        }
    }
    // Only a regular file is read: a FIFO would block the reader, a folder cannot be a bundle.
    if (!fs::is_regular_file(result.path, ec)) {
        result.status = LoadStatus::Invalid;
        result.error = result.path.string() + ": not a regular file";
        return result;
    }
    try {
        std::string text = readWholeFile(result.path, kMaxBundleBytes);
        result.bundle = std::make_shared<const Bundle>(Bundle::parse(text, result.path));
        result.status = LoadStatus::Loaded;
    } catch (const Error& e) {
        result.status = LoadStatus::Invalid;
        result.error = e.what();
    }
    return result;
}

} // namespace vantor::resources
