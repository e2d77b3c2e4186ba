// Language resource bundles: the stand-in for the language resource libraries "KVO_<code>.dll".
// A bundle is a JSON data file "<prefix>_<code>.json" in the program folder; loading one never
// runs anything.
//
// Bundle schema (format 1); every member but "format" may be left out, ids are decimal strings
// of 0..65535:
//   {
//     "format": 1,
//     "language": "ENG",
//     "strings": { "1006": "text", ... },
//     "singulars": { "1341": "%d note listed." },
//     "menus": { "128": [ { "text": "&File", "items": [ { "id": 57600, "text": "&New\tCtrl+N" },
//                                                        { "separator": true } ] } ] },
//     "accelerators": { "128": [ { "key": "N", "modifiers": ["Ctrl"], "id": 57600 } ] },
//     "dialogFont": { "face": "MS Sans Serif", "points": 8 },
//     "dialogs": { "1009": { "caption": "About", "width": 200, "height": 100,
//                            "font": { "face": "MS Sans Serif", "points": 8 },
//                            "controls": [ { "id": 1011, "class": "static", "text": "",
//                                            "style": ["SS_LEFT"],
//                                            "x": 8, "y": 8, "width": 120, "height": 10 } ] } },
//     "toolbars": { "128": { "image": "KVO_toolbar.png", "cellWidth": 16, "cellHeight": 15,
//                            "buttons": [ 57601, 0, 32775 ] } },
//     "commandPrompts": { "32775": "Switch the vehicle filter on or off\nVehicle filter" },
//     "bitmaps": { "1040": "splash_kvo.png" },
//     "icons": { "425": "copy_vin.png" }
//   }
// Dialog units, control classes and style flags are those of the Windows templates ("button",
// "edit", "static", "listbox", "combobox", ...; "WS_TABSTOP", "ES_MULTILINE", ...). A control id
// of -1 is the unnamed static (IDC_STATIC); other ids are 0..65535 and unique in their template.
// A toolbar button 0 is a separator; the others take the image strip's cells in order. Bitmaps,
// icons and toolbar images are plain file names in the bundle's folder. Command prompts ("status
// prompt\ntool tip" per command id) are a table of their own: command ids and string ids overlap.
// A singular is the wording a count string takes for the count 1 where the language needs
// another (the general form stays under "strings"). String texts may hold "%s" and "%d" where
// the program inserts values; they are data, so the program substitutes them itself and never
// hands them to printf.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantor::resources {

// The fifteen language codes in the order of the language table (index 0 to 14).
const std::array<std::string_view, 15>& languageCodes();

// The code of the bundle used when a language has none of its own.
inline constexpr std::string_view kFallbackCode = "xxx";

// The table's spelling of `code` when it names one of the fifteen languages or the fall-back,
// compared without regard to ASCII case (a Windows file system found "KVO_eng.dll" for "eng");
// std::nullopt for anything else ("EN", "eng ", "../x", "").
std::optional<std::string> canonicalLanguageCode(std::string_view code);

// Texts the program itself holds because they are shown when no bundle can be loaded.
namespace builtin {
inline constexpr std::uint32_t kComponentStartFailed = 1006;
inline constexpr std::string_view kFailedToLoadLibrary = "Failed to load library ";
inline constexpr std::string_view kUnableToLoadLanguageSupport = "Unable to load language support. Exiting KVO.";
// The built-in text of a string id, or empty when the program holds none for it.
std::string_view string(std::uint32_t id);
} // namespace builtin

struct MenuItem {
    std::uint32_t id = 0; // 0 for a pop-up or a separator
    std::string text;
    bool separator = false;
    std::vector<MenuItem> items; // the pop-up's items
};

struct Accelerator {
    std::string key; // a letter or digit, or a key name such as "F1", "Delete"
    bool ctrl = false;
    bool shift = false;
    bool alt = false;
    std::uint32_t id = 0;
};

// The id Windows gives a static control that the code never addresses (IDC_STATIC).
inline constexpr int kUnnamedControlId = -1;

struct DialogFont {
    std::string face = "MS Sans Serif";
    int points = 8;
    bool operator==(const DialogFont&) const = default;
};

struct DialogControl {
    int id = 0; // 0..65535, or kUnnamedControlId
    std::string kind;
    std::string text;
    std::vector<std::string> styles; // style flag names, as written
    int x = 0, y = 0, width = 0, height = 0;

    bool hasStyle(std::string_view flag) const;
};

struct DialogTemplate {
    std::string caption;
    int width = 0, height = 0;
    std::optional<DialogFont> font; // the bundle's dialog font when not set
    std::vector<DialogControl> controls;

    // The first control with the id, or null.
    const DialogControl* findControl(int id) const;
};

struct Toolbar {
    std::string image; // the image strip's file name
    int cellWidth = 16, cellHeight = 15;
    std::vector<std::uint32_t> buttons; // command ids; 0 is a separator
};

// Style flags a template may name; anything else makes the bundle invalid.
bool isKnownStyleFlag(std::string_view flag);

inline constexpr std::size_t kMaxTextBytes = 65535;
inline constexpr int kMaxNesting = 16;

// What a program takes from a bundle: everything, or only its numbered texts ("strings" and
// "singulars", with "format" and "language") for a program without windows, which shows no more
// than a message box. The other members are still read for their JSON syntax and limits, but
// neither built nor checked against the schema.
enum class BundleParts { Everything, TextsOnly };

class Bundle {
public:
    // Parses bundle text; throws Error naming `file` (and the line and column of a JSON syntax
    // error, or the member at fault) when it is not a valid bundle. Limits keep hostile files
    // cheap: texts of at most kMaxTextBytes, nesting of at most kMaxNesting, no key twice in
    // one object.
    static Bundle parse(std::string_view json, const std::filesystem::path& file,
                        BundleParts parts = BundleParts::Everything);

    const std::filesystem::path& file() const { return m_file; }
    const std::string& language() const { return m_language; }

    // The string, or null when the bundle lacks it.
    const std::string* findString(std::uint32_t id) const;
    // The string, or "missing string N" when the bundle lacks it.
    std::string loadString(std::uint32_t id) const;
    // The count string's wording for the count 1, or null when the bundle gives none.
    const std::string* findSingular(std::uint32_t id) const;

    const std::vector<MenuItem>* findMenu(std::uint32_t id) const;
    const std::vector<Accelerator>* findAccelerators(std::uint32_t id) const;
    const DialogTemplate* findDialog(std::uint32_t id) const;
    // The bitmap file's path (beside the bundle), or std::nullopt when the bundle names none.
    std::optional<std::filesystem::path> findBitmap(std::uint32_t id) const;
    std::optional<std::filesystem::path> findIcon(std::uint32_t id) const;
    const Toolbar* findToolbar(std::uint32_t id) const;
    // The toolbar's image strip path, or std::nullopt without such a toolbar.
    std::optional<std::filesystem::path> findToolbarImage(std::uint32_t id) const;
    // "status prompt\ntool tip" of a command, or null.
    const std::string* findCommandPrompt(std::uint32_t id) const;
    // The font of the templates that name none (and of the program's own templates).
    const DialogFont& dialogFont() const { return m_dialogFont; }

    std::size_t stringCount() const { return m_strings.size(); }

    // Everything, for the checker.
    const std::map<std::uint32_t, std::string>& strings() const { return m_strings; }
    const std::map<std::uint32_t, std::vector<MenuItem>>& menus() const { return m_menus; }
    const std::map<std::uint32_t, std::vector<Accelerator>>& accelerators() const { return m_accelerators; }
    const std::map<std::uint32_t, DialogTemplate>& dialogs() const { return m_dialogs; }
    const std::map<std::uint32_t, Toolbar>& toolbars() const { return m_toolbars; }
    const std::map<std::uint32_t, std::string>& bitmaps() const { return m_bitmaps; }
    const std::map<std::uint32_t, std::string>& icons() const { return m_icons; }
    const std::map<std::uint32_t, std::string>& commandPrompts() const { return m_commandPrompts; }

private:
    std::filesystem::path m_file;
    std::string m_language;
    std::map<std::uint32_t, std::string> m_strings;
    std::map<std::uint32_t, std::string> m_singulars;
    std::map<std::uint32_t, std::vector<MenuItem>> m_menus;
    std::map<std::uint32_t, std::vector<Accelerator>> m_accelerators;
    std::map<std::uint32_t, DialogTemplate> m_dialogs;
    std::map<std::uint32_t, std::string> m_bitmaps;
    std::map<std::uint32_t, std::string> m_icons;
    std::map<std::uint32_t, Toolbar> m_toolbars;
    std::map<std::uint32_t, std::string> m_commandPrompts;
    DialogFont m_dialogFont;

    friend class BundleReader;
};

enum class LoadStatus {
    Loaded,      // bundle holds the language's bundle, or the fall-back's when the language has none
    UnknownCode, // the code or prefix is not one the program knows; no file was looked at
    NotFound,    // neither the language's nor the fall-back's file exists; path is the fall-back's
    Invalid,     // the file at path could not be read or is not a valid bundle; error says why
};

struct LoadResult {
    LoadStatus status = LoadStatus::UnknownCode;
    std::shared_ptr<const Bundle> bundle;
    std::filesystem::path path; // the file chosen (what "Failed to load library " names)
    bool fellBack = false;      // the fall-back's file was chosen
    std::string error;
};

// Loads "<prefix>_<code>.json" from `folder` (the program folder by default), or
// "<prefix>_xxx.json" when the first does not exist. The prefix must be "KVO" or "YRN" and the
// code one of canonicalLanguageCode's; both are checked before any path is built, and an unknown
// one gives UnknownCode without looking at any file. (No library exists for an unknown code, so a
// caller that follows the Windows behaviour, "missing library: take xxx without a message", loads
// kFallbackCode next.)
LoadResult loadLanguageBundle(std::string_view prefix, std::string_view code,
                              BundleParts parts = BundleParts::Everything);
LoadResult loadLanguageBundle(std::string_view prefix, std::string_view code, const std::filesystem::path& folder,
                              BundleParts parts = BundleParts::Everything);

} // namespace vantor::resources
