// The language-resource ids the catalogue's windows use, in one place: the code names its ids
// from here, and `kvolang check` (with the shipped-bundle test) checks every bundle against these
// lists, so that a bundle someone edits cannot lose a text, a control or a command the code needs.
// Add an id here when code starts to use it.
#pragma once

#include <cstdint>
#include <span>

namespace kvo::ui::ids {

// The two editions' resources: KVO uses the first set, YRN the second.
enum class Edition { First, Second };

inline constexpr std::uint32_t kMainMenuFirst = 128, kMainMenuSecond = 129;
inline constexpr std::uint32_t kListContextMenu = 1005, kViewerContextMenu = 1006;

// Control ids fixed by the windows' code.
inline constexpr int kPageDefaultButton = 1065;
inline constexpr int kLanguageBoxPlaceholder = 32799;

struct TemplateIds {
    std::uint32_t id;
    std::span<const int> controls; // the control ids the code binds
    bool page;                     // a page of the sheet: needs the default button 1065 as well
};

struct MenuIds {
    std::uint32_t id;
    std::span<const std::uint32_t> commands; // commands that must be on the menu, at any depth
};

// Every string the catalogue's code loads (the platform's ids of resources/string_ids.h too).
std::span<const std::uint32_t> requiredStrings();
// The templates of the language bundles (not 1434 and 1438, which the program holds itself).
std::span<const TemplateIds> requiredTemplates();
std::span<const MenuIds> requiredMenus(Edition edition);
std::uint32_t toolbarId(Edition edition);
std::uint32_t acceleratorsId(Edition edition);
// Buttons the frame turns into something else or changes: they must be on the toolbar.
std::span<const std::uint32_t> requiredToolbarButtons();
std::span<const std::uint32_t> requiredBitmaps(Edition edition);
std::span<const std::uint32_t> requiredIcons();

} // namespace kvo::ui::ids
