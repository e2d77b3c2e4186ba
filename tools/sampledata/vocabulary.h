// The words of the sample catalogue in its five languages: groups, part names, heading words,
// supplementary descriptions and footnotes, so that lists, searches and keyword tables look real.
#pragma once

#include <array>
#include <span>

namespace sampledata {

// Languages of the vocabulary, in column order of Term::text.
inline constexpr int kVocabularyLanguages = 5;
// Their database language numbers: English, German, Swedish, French, Spanish.
inline constexpr std::array<int, kVocabularyLanguages> kLanguageNumbers{2, 4, 1, 5, 6};

struct Term {
    // One text per language; null where the catalogue has no translation.
    std::array<const char*, kVocabularyLanguages> text;
};

struct GroupWords {
    Term name;
    std::span<const Term> parts; // the part names of the group's sections
};

std::span<const GroupWords> groups();   // ten groups
std::span<const Term> fasteners();      // small parts listed under a main part
std::span<const Term> qualifiers();     // words of the second and third headings
std::span<const Term> supplements();    // supplementary description lines
std::span<const Term> footnotes();      // footnote texts; the last one only in English
std::span<const char* const> remarks(); // free usage remarks of part lines (not translated)

} // namespace sampledata
