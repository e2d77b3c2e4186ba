/*
 * Describes the fonts used for printing in each catalogue language. Each language code selects a
 * character set and a face name, and heights come from point sizes and the device's vertical
 * resolution. MakePrintFonts builds the normal, bold and fixed fonts fresh on each call.
 * PriceFonts builds its three fonts once and keeps them until ResetPriceFonts.
 */
#include "printing/print_fonts.h"

#include <optional>

namespace kvo::ui {

namespace {

constexpr int kNormalWeight = 400, kBoldWeight = 700;

// MulDiv: a * b / c rounded half away from zero.
int mulDiv(int a, int b, int c)
{
    const long long product = static_cast<long long>(a) * b;
    const long long half = c / 2;
    // 3000 / 72 rounds to 42, and -3000 / 72 rounds to -42.
    return static_cast<int>(product >= 0 ? (product + half) / c : (product - half) / c);
}

vantor::gdi::LogFont makeFont(int points, int weight, int charSet, const std::string& face, int logPixelsY)
{
    vantor::gdi::LogFont font;
    font.height = PrintFontHeight(points, logPixelsY);
    font.weight = weight;
    font.charSet = charSet;
    font.faceName = face;
    return font;
}

std::optional<std::array<vantor::gdi::LogFont, 3>>& priceFonts()
{
    static std::optional<std::array<vantor::gdi::LogFont, 3>> fonts;
    return fonts;
}

} // namespace

bool IsSpecialScriptLanguage(const std::string& code)
{
    // Five codes count as special script.
    return code == "JPN" || code == "THA" || code == "CHS" || code == "CHT" || code == "RUS";
}

int GetLanguageCharset(const std::string& code)
{
    if (code == "JPN")
        return kShiftJisCharset;
    if (code == "THA")
        return kThaiCharset;
    if (code == "RUS")
        return kRussianCharset;
    // Both Chinese scripts get the traditional set, as the catalogue always did.
    if (code == "CHS" || code == "CHT")
        return kChineseBig5Charset;
    return kDefaultCharset;
}

std::string PrintFaceName(const std::string& code, const std::string& normalFace)
{
    if (!IsSpecialScriptLanguage(code))
        return normalFace;
    if (code == "THA")
        return "Angsana New";
    if (code == "RUS")
        return "Georgia";
    // The Japanese and both Chinese codes get an empty face name.
    return {};
}

int PrintFontHeight(int points, int logPixelsY)
{
    // 10 points at 300 dots per inch gives -42.
    return -mulDiv(points, logPixelsY, 72);
}

PrintFonts MakePrintFonts(const std::string& code, const std::string& normalFace, int logPixelsY)
{
    const int charSet = GetLanguageCharset(code);
    const std::string face = PrintFaceName(code, normalFace);
    PrintFonts fonts;
    fonts.normal = makeFont(10, kNormalWeight, charSet, face, logPixelsY);
    fonts.bold = makeFont(11, kBoldWeight, charSet, face, logPixelsY);
    // Special-script languages keep their own face for the fixed font too.
    fonts.fixed = makeFont(10, kBoldWeight, charSet, IsSpecialScriptLanguage(code) ? face : "Terminal", logPixelsY);
    return fonts;
}

std::array<vantor::gdi::LogFont, 3>& PriceFonts(const std::string& code, int logPixelsY)
{
    auto& fonts = priceFonts();
    // Only the first call's code and logPixelsY take effect; later calls return the cached fonts
    // until ResetPriceFonts clears them.
    if (!fonts) {
        const int charSet = GetLanguageCharset(code);
        const std::string face = IsSpecialScriptLanguage(code) ? PrintFaceName(code, {}) : "Arial";
        fonts = std::array<vantor::gdi::LogFont, 3>{makeFont(36, kBoldWeight, charSet, face, logPixelsY),
                                                    makeFont(28, kBoldWeight, charSet, face, logPixelsY),
                                                    makeFont(28, kBoldWeight, charSet, face, logPixelsY)};
    }
    return *fonts;
}

void ResetPriceFonts()
{
    priceFonts().reset();
}

} // namespace kvo::ui
