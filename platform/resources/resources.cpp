#include "resources/resources.h"

#include "base/atomic_file.h"
#include "base/error.h"
#include "base/prefix.h"
#include "base/text.h"

#include <algorithm>

namespace fs = std::filesystem;

namespace vantor::resources {

namespace {

// Keep in the order of the language table (index 0 to 14).
constexpr std::array<std::string_view, 15> kCodes = {"ENG", "ENU", "SVE", "DEU", "FRA", "ESP", "ITA", "NLD",
                                                     "FIN", "JPN", "KOR", "RUS", "THA", "CHS", "CHT"};
constexpr std::size_t kMaxBundleBytes = 16u << 20;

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

const std::string* Bundle::findString(std::uint32_t id) const
{
    auto it = m_strings.find(id);
    return it == m_strings.end() ? nullptr : &it->second;
}

const std::string* Bundle::findSingular(std::uint32_t id) const
{
    auto it = m_singulars.find(id);
    return it == m_singulars.end() ? nullptr : &it->second;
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

namespace {
std::optional<fs::path> besideBundle(const fs::path& bundle, const std::map<std::uint32_t, std::string>& names,
                                     std::uint32_t id)
{
    auto it = names.find(id);
    if (it == names.end())
        return std::nullopt;
    return bundle.parent_path() / it->second;
}
} // namespace

std::optional<fs::path> Bundle::findBitmap(std::uint32_t id) const
{
    return besideBundle(m_file, m_bitmaps, id);
}

std::optional<fs::path> Bundle::findIcon(std::uint32_t id) const
{
    return besideBundle(m_file, m_icons, id);
}

const Toolbar* Bundle::findToolbar(std::uint32_t id) const
{
    auto it = m_toolbars.find(id);
    return it == m_toolbars.end() ? nullptr : &it->second;
}

std::optional<fs::path> Bundle::findToolbarImage(std::uint32_t id) const
{
    const Toolbar* toolbar = findToolbar(id);
    if (!toolbar)
        return std::nullopt;
    return m_file.parent_path() / toolbar->image;
}

const std::string* Bundle::findCommandPrompt(std::uint32_t id) const
{
    auto it = m_commandPrompts.find(id);
    return it == m_commandPrompts.end() ? nullptr : &it->second;
}

bool DialogControl::hasStyle(std::string_view flag) const
{
    return std::find(styles.begin(), styles.end(), flag) != styles.end();
}

const DialogControl* DialogTemplate::findControl(int id) const
{
    for (const DialogControl& c : controls)
        if (c.id == id)
            return &c;
    return nullptr;
}

LoadResult loadLanguageBundle(std::string_view prefix, std::string_view code, BundleParts parts)
{
    return loadLanguageBundle(prefix, code, appDir(), parts);
}

LoadResult loadLanguageBundle(std::string_view prefix, std::string_view code, const fs::path& folder, BundleParts parts)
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
        result.bundle = std::make_shared<const Bundle>(Bundle::parse(text, result.path, parts));
        result.status = LoadStatus::Loaded;
    } catch (const Error& e) {
        result.status = LoadStatus::Invalid;
        result.error = e.what();
    }
    return result;
}

} // namespace vantor::resources
