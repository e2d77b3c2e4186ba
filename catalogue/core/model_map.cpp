/*
 * Builds the model map from INI values read through a ProfileStringReader. The counts in section
 * "init" set its size, and each "model<m>" section adds one code and a row of names, stored row by
 * row so that name s of model m sits at index (m-1)*strings + (s-1). The file constructor only
 * adapts GetPrivateProfileString to that reader. Lookup by name scans every entry, and lookup by
 * code reads the first entry of the row. One program-wide map lives in a static unique_ptr that
 * SetModelMap replaces and the free lookups consult.
 */
#include "core/model_map.h"

#include "base/prefix.h"
#include "ini/ini.h"

#include <cstdlib>

namespace kvo {

namespace {
constexpr std::size_t kValueBuffer = 100;

std::unique_ptr<CModelMap>& programMap()
{
    static std::unique_ptr<CModelMap> map;
    return map;
}

// GetPrivateProfileInt-like reading of a decimal text: leading digits with an optional sign.
int decimal(const std::string& text)
{
    // strtol stops at the first non-digit, so "12abc" gives 12 and text with no leading digits
    // gives 0; a missing key's "0" default also gives 0.
    return static_cast<int>(std::strtol(text.c_str(), nullptr, 10));
}
} // namespace

CModelMap::CModelMap(const ProfileStringReader& read)
{
    const int models = decimal(read("init", "numberOfModels", "0", kValueBuffer));
    const int strings = decimal(read("init", "numberOfStrings", "0", kValueBuffer));
    // A zero, negative or too-large count leaves the map empty, so m_models stays 0 and GetName
    // rejects every code.
    if (models <= 0 || strings <= 0 || models > kMaxModels || strings > kMaxStrings)
        return;
    m_models = models;
    m_strings = strings;
    m_entries.reserve(std::size_t(models) * std::size_t(strings));
    for (int m = 1; m <= models; ++m) {
        const std::string section = "model" + std::to_string(m);
        const auto code = static_cast<std::int16_t>(decimal(read(section, "modelCode", "0", kValueBuffer)));
        for (int s = 1; s <= strings; ++s)
            m_entries.push_back({read(section, "string" + std::to_string(s), "0", kValueBuffer), code});
    }
}

CModelMap::CModelMap(const std::string& iniFile)
    : CModelMap([&iniFile](std::string_view section, std::string_view key, std::string_view def, std::size_t size) {
          std::string buffer(size, '\0');
          const std::string s(section), k(key), d(def);
          const auto n = vantor::GetPrivateProfileString(s.c_str(), k.c_str(), d.c_str(), buffer.data(),
                                                         std::uint32_t(size), iniFile.c_str());
          // The buffer is cut to the length the call returns, which drops the zero-filled tail of
          // the size-byte buffer.
          buffer.resize(n);
          return buffer;
      })
{}

std::unique_ptr<CModelMap> CModelMap::LoadFromAppDirectory()
{
    return std::make_unique<CModelMap>((vantor::appDir() / "models.ini").string());
}

std::int16_t CModelMap::GetCode(std::string_view name) const
{
    for (const Entry& e : m_entries)
        if (e.name == name)
            return e.code;
    return 0;
}

std::string CModelMap::GetName(int code) const
{
    if (code < 1 || code > m_models)
        return {};
    // Row code-1 starts at (code-1)*m_strings: with 3 names per model, code 2 reads entry 3, that
    // model's "string1".
    return m_entries[std::size_t(code - 1) * std::size_t(m_strings)].name;
}

void SetModelMap(std::unique_ptr<CModelMap> map)
{
    programMap() = std::move(map);
}

const CModelMap* GetModelMap()
{
    return programMap().get();
}

std::int16_t GetModelCode(std::string_view name)
{
    return programMap() ? programMap()->GetCode(name) : 0;
}

std::string GetModelName(int code)
{
    return programMap() ? programMap()->GetName(code) : std::string();
}

char YearToVinLetter(int year)
{
    // The range matches the 31 letters of kVinYearLetters, so year - 1980 stays within 0 to 30
    // (2010 gives position 30).
    if (year < 1980 || year > 2010)
        return '-';
    return kVinYearLetters[std::size_t(year - 1980)];
}

int VinLetterToYear(char letter)
{
    const auto pos = kVinYearLetters.find(letter);
    // find returns the first match, so 2010's letter 'A' maps back to 1980; a letter not in the
    // table gives npos and so 1979.
    return pos == std::string_view::npos ? 1979 : 1980 + int(pos);
}

std::string FormatVinYear(int year)
{
    return std::string(1, YearToVinLetter(year)) + " - " + std::to_string(year);
}

} // namespace kvo
