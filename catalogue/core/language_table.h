// The fifteen user-interface languages: three-letter code (registry "Language", resource and help
// file names), display-name string id and the number under which the catalogue database stores
// the language's texts. A language is named by its index 0 to 14 or by its code.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace kvo {

inline constexpr int kLanguageCount = 15;
// The database language number used for ENG and for any index outside the table.
inline constexpr int kDefaultLanguageDbNumber = 2;

// The code of the index, or null outside 0 to 14.
const char* LanguageCodeFromIndex(int index);
// The index of the code (exact, case matters), or -1 for an empty or unknown code.
int LanguageIndexFromCode(std::string_view code);
// The display-name string id of the index, or 0 outside the table.
int LanguageDisplayNameId(int index);
// The database language number of the index; 2 outside the table.
int LanguageDbNumber(int index);

// Loads a numbered string from the current language resource library.
using LanguageStringLoader = std::function<std::string(int id)>;

// Loads the index's display name into one text kept for the whole program and returns it; for
// an index outside the table nothing is loaded and the kept text is returned unchanged.
std::string LanguageDisplayName(int index, const LanguageStringLoader& load);

// The keyword-table prefix of a database language number ("ENGLISH" for 2, ...); "SWEDISH" for
// 1 and any number not in the table.
const char* LanguageKeywordPrefix(int dbNumber);

} // namespace kvo
