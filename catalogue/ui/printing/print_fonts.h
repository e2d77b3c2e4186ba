// The printout's fonts: normal, bold and fixed, made for each job at the printer's resolution, and
// the three price fonts of the second edition's total price texts, made once and kept (the user
// may change them in the "Total Price Text" dialog). The face and character set follow the
// running language: five languages with scripts of their own get their character set and face.
#pragma once

#include "gdi/objects.h"

#include <array>
#include <string>

namespace kvo::ui {

// The character sets of the languages with scripts of their own.
inline constexpr int kShiftJisCharset = 128, kChineseBig5Charset = 136, kRussianCharset = 204, kThaiCharset = 222,
                     kDefaultCharset = 1;

// True for "JPN", "THA", "CHS", "CHT" and "RUS".
bool IsSpecialScriptLanguage(const std::string& languageCode);
// The character set of a language: its own for the special languages, DEFAULT_CHARSET otherwise.
int GetLanguageCharset(const std::string& languageCode);
// The face of the printout's text: `normalFace` (the language's string 1345) for the other
// languages; for the special ones none, except "Angsana New" (THA) and "Georgia" (RUS).
std::string PrintFaceName(const std::string& languageCode, const std::string& normalFace);

// A height in points as a character height at `logPixelsY` (-MulDiv(points, dpi, 72)).
int PrintFontHeight(int points, int logPixelsY);

struct PrintFonts {
    vantor::gdi::LogFont normal; // 10 pt, 400
    vantor::gdi::LogFont bold;   // 11 pt, 700
    vantor::gdi::LogFont fixed;  // 10 pt, 700, "Terminal" except for the special languages
};

// The job's three fonts for a printer of `logPixelsY`.
PrintFonts MakePrintFonts(const std::string& languageCode, const std::string& normalFace, int logPixelsY);

// The three price fonts (36, 28 and 28 pt, 700, "Arial" except for the special languages), made
// at the first call for `logPixelsY` and kept for the rest of the program run. The array is the
// program's: the price-text dialog replaces its entries.
std::array<vantor::gdi::LogFont, 3>& PriceFonts(const std::string& languageCode, int logPixelsY);
// Forgets the price fonts (tests start a program run anew).
void ResetPriceFonts();

} // namespace kvo::ui
