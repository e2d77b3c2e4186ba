// Reference data shared by several parts of the catalogue: the model-code map from "models.ini"
// (the names other suite programs use for a model, and the catalogue's model numbers), and the
// chassis-number year letters.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kvo {

// Reads one value of an INI file with private-profile semantics: the value of the key in the
// section, or the default when the file, section or key is missing, cut to bufferSize - 1 bytes.
using ProfileStringReader = std::function<std::string(std::string_view section, std::string_view key,
                                                      std::string_view defaultText, std::size_t bufferSize)>;

class CModelMap {
public:
    struct Entry {
        std::string name;
        std::int16_t code = 0;
    };

    // More models or names than these in "models.ini" are taken as damage and not read.
    static constexpr int kMaxModels = 1000;
    static constexpr int kMaxStrings = 100;

    // An empty map.
    CModelMap() = default;
    // Reads "init"/"numberOfModels", "init"/"numberOfStrings" and the sections "model1" ... with
    // "modelCode" and "string1" ...; every value with the default "0" and a 100-byte buffer.
    explicit CModelMap(const ProfileStringReader& read);
    // The same from an INI file (a missing file gives an empty map).
    explicit CModelMap(const std::string& iniFile);

    // The program's map: "models.ini" in the program folder.
    static std::unique_ptr<CModelMap> LoadFromAppDirectory();

    // The code of the first entry (section order, then string order) whose name equals the name
    // exactly; 0 when none does.
    std::int16_t GetCode(std::string_view name) const;
    // "string1" of section "model<code>"; empty for a code outside 1 to the number of models.
    std::string GetName(int code) const;

    int GetModelCount() const { return m_models; }
    int GetStringCount() const { return m_strings; }
    const std::vector<Entry>& GetEntries() const { return m_entries; }

private:
    int m_models = 0;
    int m_strings = 0;
    std::vector<Entry> m_entries; // m_models x m_strings, row by row
};

// The program's instance; GetModelCode and GetModelName look up in it (0 and empty without one).
void SetModelMap(std::unique_ptr<CModelMap> map);
const CModelMap* GetModelMap();
std::int16_t GetModelCode(std::string_view name);
std::string GetModelName(int code);

// "ABCDEFGHJKLMNPRSTVWXY123456789A": the letter at position p stands for the year 1980 + p.
inline constexpr std::string_view kVinYearLetters = "ABCDEFGHJKLMNPRSTVWXY123456789A";

// The year's letter; '-' before 1980 or after 2010.
char YearToVinLetter(int year);
// 1980 + the first position of the letter ("A" gives 1980); 1979 for a letter not in the table.
int VinLetterToYear(char letter);
// "%c - %d" of the year's letter and the year: 1997 gives "V - 1997".
std::string FormatVinYear(int year);

} // namespace kvo
