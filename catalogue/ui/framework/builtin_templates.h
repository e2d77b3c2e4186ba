// The two dialog templates the program carries itself rather than the language bundles: the
// one-line input prompt (1434) and the total-price texts of a printout (1438). Both are laid out
// in the running bundle's dialog font; their captions are replaced when they open.
#pragma once

#include "resources/resources.h"

#include <cstdint>

namespace kvo::ui {

inline constexpr std::uint32_t kPromptTemplate = 1434;
inline constexpr std::uint32_t kPriceTextTemplate = 1438;

// The program's own template, or null for another id.
const vantor::resources::DialogTemplate* builtinTemplate(std::uint32_t id);

} // namespace kvo::ui
