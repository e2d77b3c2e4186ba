// Generates the sample catalogue database: models, groups, sections with their sub-tables, part
// lines with theirs, part numbers, descriptions in several languages with keyword tables, options
// and footnotes. Rows go in through prepared statements in one transaction, and the indexes are
// built after the inserts.
#include "catalogue_schema.h"
#include "sample_generator.h"
#include "sqlite_writer.h"
#include "vocabulary.h"

#include "core/language_table.h"
#include "core/model_map.h"

#include "base/checked_file.h"
#include "base/error.h"

#include <sqlite3.h>

#include <cerrno>
#include <cstdio>

#include <algorithm>
#include <array>
#include <map>
#include <optional>
#include <set>
#include <unordered_set>
#include <utility>
#include <vector>

namespace sampledata {

namespace {

// --- Random numbers and the sample's fixed tables ---

// splitmix64: small, fast and the same on every platform, so a seed always gives the same data.
class Random {
public:
    explicit Random(std::uint64_t seed) : m_state(seed) {}
    std::uint64_t next()
    {
        std::uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    int below(int n) { return n <= 0 ? 0 : int(next() % std::uint64_t(n)); }
    bool percent(int p) { return below(100) < p; }
    template <typename T>
    const T& pick(std::span<const T> items)
    {
        return items[std::size_t(below(int(items.size())))];
    }

private:
    std::uint64_t m_state;
};

struct Model {
    int number;
    const char* name;
    int fromYear, toYear;  // as the model list shows them; a last year of 0: still built
    int lastCatalogueYear; // the last year the catalogue's sections cover
    bool hasExchangeParts;
    int displayOrder;
};

// The models as the chassis-number decoding names them; catalogue 5 is the second edition's and
// 10 the exchange-part catalogue. The names of 1 and 3 followed by a year letter are the texts of
// the fixed year variants ("ArvoJ - 1988", "DalenR - 1994"). Catalogue 6 came last and is written
// with a random stream of its own, so that adding it left the rest of the sample as it was.
constexpr Model kModels[] = {
    {1, "Arvo", 1985, 1992, 1992, true, 1},         {2, "Dalen J", 1986, 1993, 1993, true, 2},
    {3, "Dalen", 1992, 1998, 1998, true, 3},        {4, "Brisa (Q10)", 1995, 2001, 2001, false, 4},
    {5, "Corvo (Q20)", 1997, 0, 2004, false, 5},    {10, "Exchange parts", 1985, 1998, 1998, false, 7},
    {6, "Brisa (Q14)", 2003, 2005, 2005, false, 6},
};
constexpr int kSmallCatalogue = 6;
constexpr std::uint64_t kSmallCatalogueStream = 0x5143313400000000ull; // added to the seed

// Catalogue 1's group designations that are not plain numbers: a leading zero and a letter.
const char* groupDesignation(int catalogue, int group)
{
    if (catalogue == 1 && group == 2)
        return "02";
    if (catalogue == 1 && group == 10)
        return "3A";
    return nullptr;
}

// A section listed without a first heading (at the root of the content page's tree).
bool withoutFirstHeading(int catalogue, int group, int section)
{
    return catalogue == 1 && group == 5 && section == 2;
}

struct Option {
    int type, code;
    const char* name;
    const char* description;
};

// Types: 1 gearbox, 2 body style, 3 engine, 4 market. Engines 55/56 and 38/41 are the two
// engine classes; markets named "US" and "CA" are the North-American ones.
constexpr Option kOptions[] = {
    {1, 1, "M46", "Manual 4-speed with overdrive"},
    {1, 2, "M47", "Manual 5-speed"},
    {1, 3, "M90", "Manual 5-speed, heavy duty"},
    {1, 4, "AW70", "Automatic 4-speed"},
    {1, 5, "AW71", "Automatic 4-speed with lock-up"},
    {1, 6, "ZF22", "Automatic 4-speed, electronic"},
    {2, 1, "Sedan", "Sedan 4-door"},
    {2, 2, "Estate", "Estate 5-door"},
    {2, 3, "Coupe", "Coupe 2-door"},
    {2, 4, "Convertible", "Convertible 2-door"},
    {3, 12, "B200F", "2.0 litre petrol"},
    {3, 14, "B230F", "2.3 litre petrol"},
    {3, 16, "B230FT", "2.3 litre petrol turbo"},
    {3, 18, "D24", "2.4 litre diesel"},
    {3, 20, "B280E", "2.8 litre V6 petrol"},
    {3, 38, "Turbo", "Engines with turbo"},
    {3, 41, "Non-turbo", "Engines without turbo"},
    {3, 55, "Catalyst", "Engines with catalytic converter"},
    {3, 56, "Non-catalyst", "Engines without catalytic converter"},
    {4, 1, "Europe", "European markets"},
    {4, 2, "Nordic", "Sweden, Norway, Finland, Denmark"},
    {4, 3, "UK", "United Kingdom and Ireland"},
    {4, 4, "Japan", "Japan"},
    {4, 5, "Australia", "Australia and New Zealand"},
    {4, 6, "Gulf States", "Gulf states"},
    {4, 10, "US", "United States"},
    {4, 11, "CA", "Canada"},
    {4, 12, "Export", ""},
};

constexpr std::array<int, 6> kGearboxCodes{1, 2, 3, 4, 5, 6};
constexpr std::array<int, 4> kBodyCodes{1, 2, 3, 4};
constexpr std::array<int, 5> kEngineCodes{12, 14, 16, 18, 20};
constexpr std::array<int, 9> kMarketCodes{1, 2, 3, 4, 5, 6, 10, 11, 12};

// Bit 1 set and bit 4 clear is an ordinary searchable description; the rest cover 0 to 7.
constexpr std::array<int, 12> kInUse{1, 5, 1, 3, 0, 1, 7, 2, 1, 4, 6, 1};
// The small parts come under two descriptions each, with the same words: one that the search with
// the usage switch off finds (bit 1 set, bit 4 clear) and one that the search with it on finds
// (bit 4 set), so that a common word such as "Seal" has hits of both kinds.
constexpr int kFastenerInUse = 1, kFastenerInUseMarked = 5;

// Model texts of sections and lines: the known model names in the later catalogues, variant
// words (which the year variants of the earlier models name) in the others.
constexpr const char* kKnownModelTexts[] = {"Brisa (Q10)", "Brisa (Q14)", "Corvo (Q20)", "Brisa (Q10) Sport",
                                            "Brisa (Q14)Corvo (Q20)"};
constexpr const char* kVariantTexts[] = {"GL", "GLT", "Turbo", "GL Estate"};

const char* modelText(Random& rng, int catalogue, bool section)
{
    if (catalogue == 4 || catalogue == 5)
        return kKnownModelTexts[rng.below(section ? 3 : int(std::size(kKnownModelTexts)))];
    return kVariantTexts[rng.below(section ? 2 : int(std::size(kVariantTexts)))];
}

// The model text a line or section of `model` is written with, from the variant words drawn for it
// (empty when none). An exchange-part model's lines are filtered by the model's name (in the
// first edition's exchange mode and in the second edition): a line with a position passes only
// when its model text holds the name. So each of its lines names the model, before any variant
// words ("Arvo", "Arvo GL"), and so does each of its sections that has variant words (a section
// without a model text passes as it is).
std::string namedModelText(const Model& model, const char* words, bool section)
{
    if (!model.hasExchangeParts || (section && !*words))
        return words;
    return *words ? std::string(model.name) + " " + words : std::string(model.name);
}

// Description numbers by kind; they never overlap.
constexpr int kGroupDescription = 1000;           // + group number
constexpr int kPartDescription = 10000;           // + group * 100 + part index
constexpr int kFastenerDescription = 19000;       // + index
constexpr int kMarkedFastenerDescription = 19100; // + index: the same words with bit 4 of IN_USE set
constexpr int kQualifierDescription = 20000;
// The qualifier with a footnote marker "1)" after two blanks: the catalogue replaces the marker and
// the blank before it with the section's footnotes, which leaves one blank between the two.
constexpr int kMarkedQualifierDescription = 20100;
constexpr int kSupplementDescription = 21000;

// The footnote number (from 1) of the `index`-th of a section's or a line's two footnotes at most:
// the second is never the first again, as a catalogue names a footnote once. One draw each.
int footnoteNumber(Random& rng, int index, int& first)
{
    const int count = int(footnotes().size());
    if (index == 1) {
        first = 1 + rng.below(count);
        return first;
    }
    return 1 + (first + rng.below(std::max(1, count - 1))) % count;
}

std::string twoDigitCodes(Random& rng, std::span<const int> codes, int maxCount)
{
    std::set<int> chosen;
    const int n = 1 + rng.below(maxCount);
    for (int i = 0; i < n; ++i)
        chosen.insert(rng.pick(codes));
    std::string text;
    for (int c : chosen) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "%02d|", c);
        text += buf;
    }
    return text;
}

std::string chassisCondition(Random& rng, int fromYear, int toYear)
{
    const int year = std::min(2010, fromYear + rng.below(std::max(1, toYear - fromYear + 1)));
    char serial[40];
    std::snprintf(serial, sizeof serial, "%c%d%06d", kvo::YearToVinLetter(year), 1 + rng.below(9), rng.below(1000000));
    switch (rng.below(6)) {
    case 0: return std::string("--") + serial; // up to this chassis
    case 1: return std::string("~") + serial;
    case 2: return std::string(serial) + "--"; // from this chassis on
    case 3: return std::string(serial) + "~";
    case 4: return serial;                            // no range sign
    default: return std::string(serial).substr(0, 4); // too short to read
    }
}

// --- The writer ---

class CatalogueWriter {
public:
    CatalogueWriter(Database& db, const SampleOptions& options)
        : m_db(db), m_rng(options.seed), m_smallCatalogueRng(options.seed + kSmallCatalogueStream),
          m_large(options.large), m_largeSectionsPerGroup(options.largeSectionsPerGroup)
    {
        m_languages.assign(kLanguageNumbers.begin(), kLanguageNumbers.begin() + (m_large ? 5 : 2));
    }

    CatalogueCounts run()
    {
        for (const std::string& sql : catalogueTables(m_languages))
            m_db.exec(sql);
        m_db.exec("BEGIN");
        writeQueries();
        writeDescriptions();
        writeOptions();
        makePartPool();
        writeModelsAndGroups();
        writeFootnotes();
        for (const Model& model : kModels) {
            if (model.number == kSmallCatalogue)
                std::swap(m_rng, m_smallCatalogueRng);
            writeCatalogueSections(model);
            if (model.number == kSmallCatalogue)
                std::swap(m_rng, m_smallCatalogueRng);
        }
        writePartNumbers();
        m_db.exec("COMMIT");
        for (const std::string& sql : catalogueIndexes(m_languages))
            m_db.exec(sql);
        m_counts.models = long(std::size(kModels));
        m_counts.languages = long(m_languages.size());
        m_counts.sections += m_sectionsAbove10000;
        return m_counts;
    }

private:
    struct Part {
        std::string number;
        int descriptionNo;
        int functionCode;
    };

    int column(int languageNumber) const
    {
        return int(std::find(kLanguageNumbers.begin(), kLanguageNumbers.end(), languageNumber) -
                   kLanguageNumbers.begin());
    }

    void writeQueries()
    {
        Statement insert = m_db.prepare("INSERT INTO MSysQueries(Name, SQL) VALUES(?, ?)");
        for (const StoredQuery& q : catalogueQueries())
            insert.bind(1, q.name).bind(2, q.sql).run();
    }

    void writeTerm(Statement& descr, std::map<int, std::set<std::string>>* keywords, int number, const Term& term,
                   int inUse, const char* suffix = "")
    {
        for (int language : m_languages) {
            const char* text = term.text[std::size_t(column(language))];
            if (!text)
                continue;
            descr.bind(1, number).bind(2, language).bind(3, std::string(text) + suffix).bind(4, inUse).run();
            if (keywords)
                addKeywords(*keywords, language, number, text);
        }
    }

    // The keywords of a description: its words of three or more letters, and the whole name.
    void addKeywords(std::map<int, std::set<std::string>>& keywords, int language, int number, std::string_view text)
    {
        auto& set = keywords[language];
        const auto add = [&](std::string_view word) { set.insert(std::string(word) + '\t' + std::to_string(number)); };
        add(text);
        std::size_t start = 0;
        while (start < text.size()) {
            std::size_t end = text.find_first_of(" -,.'", start);
            if (end == std::string_view::npos)
                end = text.size();
            if (end - start >= 3 && end - start < text.size())
                add(text.substr(start, end - start));
            start = end + 1;
        }
    }

    void writeDescriptions()
    {
        Statement descr = m_db.prepare(
            "INSERT INTO DESCR(DESCRIPTION_NO, LANGUAGE_CODE, DESCRIPTION_TEXT, IN_USE) VALUES(?, ?, ?, ?)");
        std::map<int, std::set<std::string>> keywords;
        int g = 1, counter = 0;
        for (const GroupWords& group : groups()) {
            writeTerm(descr, nullptr, kGroupDescription + g, group.name, 0);
            for (std::size_t p = 0; p < group.parts.size(); ++p)
                writeTerm(descr, &keywords, kPartDescription + g * 100 + int(p), group.parts[p],
                          kInUse[std::size_t(counter++) % kInUse.size()]);
            ++g;
        }
        for (std::size_t i = 0; i < fasteners().size(); ++i) {
            writeTerm(descr, &keywords, kFastenerDescription + int(i), fasteners()[i], kFastenerInUse);
            writeTerm(descr, &keywords, kMarkedFastenerDescription + int(i), fasteners()[i], kFastenerInUseMarked);
        }
        for (std::size_t i = 0; i < qualifiers().size(); ++i) {
            writeTerm(descr, nullptr, kQualifierDescription + int(i), qualifiers()[i], 0);
            writeTerm(descr, nullptr, kMarkedQualifierDescription + int(i), qualifiers()[i], 0, "  1)");
        }
        for (std::size_t i = 0; i < supplements().size(); ++i)
            writeTerm(descr, nullptr, kSupplementDescription + int(i), supplements()[i], 0);
        for (const auto& [language, entries] : keywords) {
            Statement kw = m_db.prepare(std::string("INSERT INTO ") + kvo::LanguageKeywordPrefix(language) +
                                        "_KEYWORDS(KEYWORD, DESCRIPTION_NO) VALUES(?, ?)");
            for (const std::string& entry : entries) {
                const auto tab = entry.find('\t');
                kw.bind(1, std::string_view(entry).substr(0, tab)).bind(2, std::stoi(entry.substr(tab + 1))).run();
            }
        }
    }

    void writeOptions()
    {
        Statement insert = m_db.prepare("INSERT INTO VEHICLE_OPTION(OPTION_TYPE_CODE, OPTION_CODE, OPTION_NAME, "
                                        "OPTION_DESCRIPTION) VALUES(?, ?, ?, ?)");
        for (const Option& o : kOptions)
            insert.bind(1, o.type).bind(2, o.code).bind(3, o.name).bind(4, o.description).run();
    }

    std::string newPartNumber()
    {
        for (;;) {
            const int kind = m_rng.below(100);
            const int digits = kind < 70 ? 7 : kind < 85 ? 6 : kind < 95 ? 8 : 9;
            std::string number = std::to_string(1 + m_rng.below(9));
            while (int(number.size()) < digits)
                number += char('0' + m_rng.below(10));
            if (m_used.insert(number).second)
                return number;
        }
    }

    // The part numbers, grouped by part name; the first brake disc is the catalogue's
    // well-known 9746686.
    void makePartPool()
    {
        const int total = m_large ? 100000 : 2000;
        int names = int(fasteners().size());
        for (const GroupWords& group : groups())
            names += int(group.parts.size());
        const int perName = std::max(2, (total + names - 1) / names);
        m_used.insert("9746686");
        int g = 1;
        for (const GroupWords& group : groups()) {
            m_partsByName.emplace_back();
            for (std::size_t p = 0; p < group.parts.size(); ++p) {
                std::vector<Part> variants;
                for (int v = 0; v < perName; ++v) {
                    std::string number = (g == 5 && p == 0 && v == 0) ? std::string("9746686") : newPartNumber();
                    variants.push_back(
                        {std::move(number), kPartDescription + g * 100 + int(p), g * 100 + int(p) * 10 + v % 10});
                }
                m_partsByName.back().push_back(std::move(variants));
            }
            ++g;
        }
        for (std::size_t i = 0; i < fasteners().size(); ++i) {
            std::vector<Part> variants;
            for (int v = 0; v < perName; ++v) {
                const int description = (v % 2 == 0 ? kFastenerDescription : kMarkedFastenerDescription) + int(i);
                variants.push_back({newPartNumber(), description, 1100 + int(i) * 10 + v % 10});
            }
            m_fasteners.push_back(std::move(variants));
        }
    }

    void writeModelsAndGroups()
    {
        Statement model = m_db.prepare("INSERT INTO CATALOGUE_MODEL(MODEL_NO, TYPE_OF_CAR, FROM_MODEL_YEAR, "
                                       "TO_MODEL_YEAR, DISPLAY_ORDER, HAS_EXCHANGE_PARTS) VALUES(?, ?, ?, ?, ?, ?)");
        Statement group = m_db.prepare(
            "INSERT INTO CATALOGUE_GROUP(CATALOGUE_NO, GROUP_NO, GROUP_NAME, DESCRIPTION_NO) VALUES(?, ?, ?, ?)");
        for (const Model& m : kModels) {
            model.bind(1, m.number)
                .bind(2, m.name)
                .bind(3, m.fromYear)
                .bind(4, m.toYear)
                .bind(5, m.displayOrder)
                .bind(6, m.hasExchangeParts ? 1 : 0)
                .run();
            for (int g = 1; g <= int(groups().size()); ++g) {
                const char* designation = groupDesignation(m.number, g);
                group.bind(1, m.number)
                    .bind(2, g)
                    .bind(3, designation ? std::string(designation) : std::to_string(g))
                    .bind(4, kGroupDescription + g)
                    .run();
                ++m_counts.groups;
            }
        }
    }

    void writeFootnotes()
    {
        Statement insert = m_db.prepare(
            "INSERT INTO FOOTNOTE(CATALOGUE_NO, FOOTNOTE_NO, LANGUAGE_CODE, FOOTNOTE_TEXT) VALUES(?, ?, ?, ?)");
        for (const Model& m : kModels)
            for (std::size_t n = 0; n < footnotes().size(); ++n)
                for (int language : m_languages)
                    if (const char* text = footnotes()[n].text[std::size_t(column(language))])
                        insert.bind(1, m.number).bind(2, int(n) + 1).bind(3, language).bind(4, text).run();
    }

    int sectionsInGroup(int catalogue, int group) const
    {
        // The small catalogue: one section per group, none in group 9.
        if (catalogue == kSmallCatalogue)
            return group == 9 ? 0 : 1;
        // 25 sections per catalogue in the small sample (150 in all), 420 per group in the large.
        return m_large ? m_largeSectionsPerGroup : (group % 2 == 1 ? 3 : 2);
    }

    void writeCatalogueSections(const Model& model)
    {
        Statement section = m_db.prepare(
            "INSERT INTO SECTION(CATALOGUE_NO, GROUP_NO, SECTION_NO, IMAGE_NO, HEADING_1_NO, HEAD_TYPE_1, "
            "HEADING_2_NO, "
            "HEAD_TYPE_2, HEADING_3_NO, HEAD_TYPE_3, GEARBOX, BODY_STYLE, LHD_RHD, MARKET_CODE, ENGINE_TYPE, MODEL, "
            "MAF_CODE) VALUES(?, ?, ?, ?, ?, '', ?, ?, ?, '', ?, ?, ?, ?, ?, ?, ?)");
        Statement year =
            m_db.prepare("INSERT INTO SECTION_YEAR(CATALOGUE_NO, GROUP_NO, SECTION_NO, FROM_YEAR, TO_YEAR, "
                         "MODEL_YEAR) VALUES(?, ?, ?, ?, ?, ?)");
        Statement footnote = m_db.prepare("INSERT INTO SECTION_FOOTNOTE(CATALOGUE_NO, GROUP_NO, SECTION_NO, "
                                          "SEQUENCE_NO, FOOTNOTE_NO) VALUES(?, ?, ?, ?, ?)");
        Statement serial = m_db.prepare("INSERT INTO SECTION_SERIAL_NUMBER(CATALOGUE_NO, GROUP_NO, SECTION_NO, "
                                        "SEQUENCE_NO, SERIAL_NUMBER_TYPE, SERIAL_NUMBER) VALUES(?, ?, ?, ?, ?, ?)");
        LineWriter lines(*this);
        for (int g = 1; g <= int(groups().size()); ++g) {
            const GroupWords& words = groups()[std::size_t(g - 1)];
            const int sections = sectionsInGroup(model.number, g);
            for (int s = 1; s <= sections; ++s) {
                const int topic = (s - 1) % int(words.parts.size());
                char image[48];
                std::snprintf(image, sizeof image, "I%02d%02d%03d", model.number, g, s % 1000);
                const bool footnotes = m_rng.percent(20);
                std::optional<int> heading2, heading3;
                if (footnotes && m_rng.percent(60))
                    heading2 = kMarkedQualifierDescription + m_rng.below(int(qualifiers().size()));
                else if (m_rng.percent(80))
                    heading2 = kQualifierDescription + m_rng.below(int(qualifiers().size()));
                if (m_rng.percent(15))
                    heading3 = kQualifierDescription + m_rng.below(int(qualifiers().size()));
                std::optional<int> heading1 = kPartDescription + g * 100 + topic;
                if (withoutFirstHeading(model.number, g, s))
                    heading1.reset();
                section.bind(1, model.number)
                    .bind(2, g)
                    .bind(3, s)
                    .bind(4, image)
                    .bind(5, heading1)
                    .bind(6, heading2)
                    .bind(7, m_rng.percent(10) ? "M" : "")
                    .bind(8, heading3)
                    .bind(9, m_rng.percent(8) ? twoDigitCodes(m_rng, kGearboxCodes, 2) : "")
                    .bind(10, m_rng.percent(8) ? twoDigitCodes(m_rng, kBodyCodes, 2) : "")
                    .bind(11, m_rng.percent(6) ? (m_rng.percent(50) ? "LHD" : "RHD") : "")
                    .bind(12, m_rng.percent(8) ? twoDigitCodes(m_rng, kMarketCodes, 3) : "")
                    .bind(13, m_rng.percent(8) ? twoDigitCodes(m_rng, kEngineCodes, 2) : "")
                    .bind(14, namedModelText(model, m_rng.percent(4) ? modelText(m_rng, model.number, true) : "", true))
                    .bind(15, std::to_string(g * 100 + topic))
                    .run();

                // Most sections cover the catalogue's years; some begin later or end earlier.
                int from = model.fromYear, to = model.lastCatalogueYear;
                if (m_rng.percent(40)) {
                    from += m_rng.below(std::max(1, (to - from) / 2));
                    to -= m_rng.below(std::max(1, (to - from) / 2));
                }
                if (g == 1 && s == sections && model.lastCatalogueYear - model.fromYear >= 6) {
                    // The last section of group 1 has two year ranges with a gap between them:
                    // the first three and the last three years of the catalogue.
                    const int first = model.fromYear, last = model.lastCatalogueYear;
                    year.bind(1, model.number)
                        .bind(2, g)
                        .bind(3, s)
                        .bind(4, first)
                        .bind(5, first + 2)
                        .bind(6, first)
                        .run();
                    year.bind(1, model.number)
                        .bind(2, g)
                        .bind(3, s)
                        .bind(4, last - 2)
                        .bind(5, last)
                        .bind(6, last - 2)
                        .run();
                } else {
                    year.bind(1, model.number).bind(2, g).bind(3, s).bind(4, from).bind(5, to).bind(6, from).run();
                }

                if (footnotes) {
                    const int n = 1 + m_rng.below(2);
                    int first = 0;
                    for (int i = 1; i <= n; ++i)
                        footnote.bind(1, model.number)
                            .bind(2, g)
                            .bind(3, s)
                            .bind(4, i)
                            .bind(5, footnoteNumber(m_rng, i, first))
                            .run();
                }
                if (m_rng.percent(10)) {
                    const int n = 1 + m_rng.below(2);
                    for (int i = 1; i <= n; ++i) {
                        const int type = m_rng.percent(60) ? 1 : 2 + m_rng.below(4);
                        const std::string number =
                            type == 1 ? chassisCondition(m_rng, from, to)
                                      : (m_rng.percent(50) ? "-" : "") + std::to_string(100000 + m_rng.below(900000));
                        serial.bind(1, model.number)
                            .bind(2, g)
                            .bind(3, s)
                            .bind(4, i)
                            .bind(5, type)
                            .bind(6, number)
                            .run();
                    }
                }
                lines.writeSection(model, g, s, topic, from, to);
                ++m_counts.sections;
            }
            if (g == 1) {
                // A section numbered above 10000 with a year row over the catalogue's years, and no
                // part lines (lines would draw part numbers and change the rest of the sample).
                const int number = 10001;
                section.bind(1, model.number)
                    .bind(2, g)
                    .bind(3, number)
                    .bind(4, "I" + std::to_string(model.number) + "0110001")
                    .bind(5, kPartDescription + g * 100)
                    .bind(6, std::optional<int>())
                    .bind(7, "")
                    .bind(8, std::optional<int>())
                    .bind(9, "")
                    .bind(10, "")
                    .bind(11, "")
                    .bind(12, "")
                    .bind(13, "")
                    .bind(14, "")
                    .bind(15, "9999")
                    .run();
                year.bind(1, model.number)
                    .bind(2, g)
                    .bind(3, number)
                    .bind(4, model.fromYear)
                    .bind(5, model.lastCatalogueYear)
                    .bind(6, model.fromYear)
                    .run();
                ++m_sectionsAbove10000; // counted at the end: the running count shapes the lines
            }
        }
    }

    // The part lines of one section and their sub-tables.
    class LineWriter {
    public:
        explicit LineWriter(CatalogueWriter& w)
            : m_w(w),
              m_line(w.m_db.prepare("INSERT INTO TEXTLINE(CATALOGUE_NO, GROUP_NO, SECTION_NO, LINE_NO, POSITION, "
                                    "PART_NO, QUANTITY, DOTS, "
                                    "DESCRIPTION_NO, NOTES, REFERENCE_GROUP, REFERENCE_SECTION, GEARBOX, BODY_STYLE, "
                                    "LHD_RHD, MARKET_CODE, "
                                    "ENGINE_TYPE, FORMAT, CHASSIS_NUMBER, MARK_NEW_ARTICLE, UNIQUE_LINE_ID, MODEL) "
                                    "VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")),
              m_supp(w.m_db.prepare("INSERT INTO TEXTLINE_DESCRIPTION(CATALOGUE_NO, GROUP_NO, SECTION_NO, LINE_NO, "
                                    "SEQUENCE_NO, SUPP_LINE_NO, DESCRIPTION_NO) VALUES(?, ?, ?, ?, ?, ?, ?)")),
              m_foot(w.m_db.prepare("INSERT INTO TEXTLINE_FOOTNOTE(CATALOGUE_NO, GROUP_NO, SECTION_NO, LINE_NO, "
                                    "SEQUENCE_NO, FOOTNOTE_NO) VALUES(?, ?, ?, ?, ?, ?)")),
              m_year(
                  w.m_db.prepare("INSERT INTO TEXTLINE_YEAR(CATALOGUE_NO, GROUP_NO, SECTION_NO, LINE_NO, SEQUENCE_NO, "
                                 "FROM_YEAR, TO_YEAR, MODEL_YEAR) VALUES(?, ?, ?, ?, ?, ?, ?, ?)")),
              m_serial(w.m_db.prepare("INSERT INTO TEXTLINE_SERIAL_NUMBER(CATALOGUE_NO, GROUP_NO, SECTION_NO, LINE_NO, "
                                      "SEQUENCE_NO, SERIAL_NUMBER_TYPE, SERIAL_NUMBER) VALUES(?, ?, ?, ?, ?, ?, ?)"))
        {}

        void writeSection(const Model& model, int g, int s, int topic, int from, int to)
        {
            Random& rng = m_w.m_rng;
            const auto& names = m_w.m_partsByName[std::size_t(g - 1)];
            // 24..44 lines (small) or 30..50 (large), spread evenly over the sections.
            const int count = (m_w.m_large ? 30 : 24) + (m_w.m_counts.sections * 11) % 21;
            int lineNo = 0, position = 0;
            std::string lastPosition;
            while (lineNo < count) {
                // A main part: mostly the section's topic, sometimes another part of the group.
                const auto& pool =
                    names[std::size_t(lineNo == 0 || rng.percent(70) ? topic : rng.below(int(names.size())))];
                // The first line shows the pool's first part, so a part (9746686 among them) is
                // listed in every model that has the section.
                const Part& part = lineNo == 0 ? pool[0] : pool[std::size_t(rng.below(int(pool.size())))];
                if (lineNo > 0 && rng.percent(2)) {
                    // A reference to another section of the catalogue, without a part number.
                    const int refGroup = 1 + rng.below(int(groups().size()));
                    writeLine(model, g, s, ++lineNo, std::to_string(++position), "", 0, part.descriptionNo, refGroup, 1,
                              from, to, false);
                    continue;
                }
                // An alternative under the same call-out (other drive side) now and then.
                const bool sameCallOut = !lastPosition.empty() && rng.percent(10);
                const std::string pos = sameCallOut ? lastPosition : std::to_string(++position);
                writeLine(model, g, s, ++lineNo, pos, part.number, 0, part.descriptionNo, std::nullopt, std::nullopt,
                          from, to, sameCallOut);
                lastPosition = pos;
                if (model.number == 10 && m_w.m_exchangeParts.find({g, s}) == m_w.m_exchangeParts.end())
                    m_w.m_exchangeParts[{g, s}] = part.number;
                // Its fasteners, indented, now and then with a part of their own below them.
                const int subs = rng.below(3);
                for (int i = 0; i < subs && lineNo < count; ++i) {
                    const auto& fpool = m_w.m_fasteners[std::size_t(rng.below(int(m_w.m_fasteners.size())))];
                    const Part& f = fpool[std::size_t(rng.below(int(fpool.size())))];
                    writeLine(model, g, s, ++lineNo, std::to_string(++position), f.number, 1, f.descriptionNo,
                              std::nullopt, std::nullopt, from, to, false);
                    if (rng.percent(15) && lineNo < count) {
                        const Part& f2 = fpool[std::size_t(rng.below(int(fpool.size())))];
                        writeLine(model, g, s, ++lineNo, std::to_string(++position), f2.number, 2, f2.descriptionNo,
                                  std::nullopt, std::nullopt, from, to, false);
                    }
                }
            }
        }

    private:
        void writeLine(const Model& model, int g, int s, int lineNo, const std::string& position,
                       const std::string& partNo, int dots, int descriptionNo, std::optional<int> refGroup,
                       std::optional<int> refSection, int from, int to, bool otherDriveSide)
        {
            Random& rng = m_w.m_rng;
            std::string drive;
            if (otherDriveSide)
                drive = "RHD";
            else if (rng.percent(8))
                drive = "LHD";
            std::string chassis;
            if (rng.percent(5)) {
                chassis = chassisCondition(rng, from, to);
                if (rng.percent(30))
                    chassis += "," + chassisCondition(rng, from, to);
            }
            const char* quantities[] = {"1", "2", "4", " 1", "A/R", "1"};
            m_line.bind(1, model.number)
                .bind(2, g)
                .bind(3, s)
                .bind(4, lineNo)
                .bind(5, (rng.percent(5) ? " " : "") + position)
                .bind(6, partNo)
                .bind(7, quantities[rng.below(6)]);
            if (dots == 0 && rng.percent(50))
                m_line.bindNull(8);
            else
                m_line.bind(8, dots);
            m_line.bind(9, descriptionNo);
            if (rng.percent(8))
                m_line.bind(10, rng.pick(remarks()));
            else if (rng.percent(10))
                m_line.bindNull(10);
            else
                m_line.bind(10, "");
            m_line.bind(11, refGroup)
                .bind(12, refSection)
                .bind(13, rng.percent(10) ? twoDigitCodes(rng, kGearboxCodes, 2) : "")
                .bind(14, rng.percent(8) ? twoDigitCodes(rng, kBodyCodes, 3) : "")
                .bind(15, drive)
                .bind(16, rng.percent(8) ? twoDigitCodes(rng, kMarketCodes, 3) : "")
                .bind(17, rng.percent(8) ? twoDigitCodes(rng, std::span<const int>(kEngineClassMix), 3) : "")
                .bind(18, rng.percent(30) ? std::string(1, char('0' + rng.below(10))) : std::string())
                .bind(19, chassis)
                .bind(20, !partNo.empty() && rng.percent(3) ? "X" : "")
                .bind(21, ++m_w.m_uniqueLineId)
                .bind(22, namedModelText(model, rng.percent(5) ? modelText(rng, model.number, false) : "", false))
                .run();
            ++m_w.m_counts.lines;

            if (rng.percent(10)) {
                const int n = 1 + rng.below(2);
                for (int i = 1; i <= n; ++i)
                    m_supp.bind(1, model.number)
                        .bind(2, g)
                        .bind(3, s)
                        .bind(4, lineNo)
                        .bind(5, i)
                        .bind(6, i)
                        .bind(7, kSupplementDescription + rng.below(int(supplements().size())))
                        .run();
            }
            if (rng.percent(5)) {
                const int n = 1 + rng.below(2);
                int first = 0;
                for (int i = 1; i <= n; ++i)
                    m_foot.bind(1, model.number)
                        .bind(2, g)
                        .bind(3, s)
                        .bind(4, lineNo)
                        .bind(5, i)
                        .bind(6, footnoteNumber(rng, i, first))
                        .run();
            }
            if (rng.percent(15)) {
                const int n = 1 + rng.below(2);
                for (int i = 1; i <= n; ++i) {
                    const std::string a = std::to_string(from + rng.below(std::max(1, to - from + 1)));
                    const std::string b = std::to_string(std::min(to, std::stoi(a) + rng.below(4)));
                    std::string f, t, m;
                    switch (rng.below(4)) {
                    case 0: f = a; break;
                    case 1: t = b; break;
                    case 2:
                        f = a;
                        t = b;
                        break;
                    default: m = a; break;
                    }
                    m_year.bind(1, model.number)
                        .bind(2, g)
                        .bind(3, s)
                        .bind(4, lineNo)
                        .bind(5, i)
                        .bind(6, f)
                        .bind(7, t)
                        .bind(8, m)
                        .run();
                }
            }
            if (rng.percent(3)) {
                const int type = 1 + rng.below(5);
                m_serial.bind(1, model.number)
                    .bind(2, g)
                    .bind(3, s)
                    .bind(4, lineNo)
                    .bind(5, 1)
                    .bind(6, type)
                    .bind(7, (rng.percent(50) ? "-" : "") + std::to_string(100000 + rng.below(900000)))
                    .run();
            }
        }

        // Engine codes of lines, including the two engine classes.
        static constexpr std::array<int, 9> kEngineClassMix{12, 14, 16, 18, 20, 38, 41, 55, 56};

        CatalogueWriter& m_w;
        Statement m_line, m_supp, m_foot, m_year, m_serial;
    };

    void writePartNumbers()
    {
        Statement part = m_db.prepare(
            "INSERT INTO PARTNO(PART_NO, EQUIVALENT, DESCRIPTION_NO, FUNCTION_CODE, CODE_FOR_REPLACEMENT, EXCHPART, "
            "EXCH_CATALOGUE_NO, EXCH_GROUP_NO, EXCH_SECTION_NO) VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?)");
        Statement replace = m_db.prepare("INSERT INTO REPLACEMENT(PART_NO, SEQUENCE_NO, REPLACE_PART) VALUES(?, ?, ?)");
        std::vector<std::pair<std::pair<int, int>, std::string>> exchange(m_exchangeParts.begin(),
                                                                          m_exchangeParts.end());
        std::unordered_set<std::string> equivalents;
        const auto writePool = [&](const std::vector<Part>& pool) {
            for (const Part& p : pool) {
                part.bind(1, p.number);
                if (m_rng.percent(20)) {
                    std::string eq;
                    do {
                        eq = "3" + std::to_string(1000000 + m_rng.below(9000000));
                    } while (m_used.count(eq) || !equivalents.insert(eq).second);
                    part.bind(2, eq);
                } else {
                    part.bindNull(2);
                }
                part.bind(3, p.descriptionNo).bind(4, p.functionCode);
                int replacement = 0;
                const int r = m_rng.below(100);
                if (r < 4)
                    replacement = 1;
                else if (r < 7)
                    replacement = 3;
                else if (r < 10)
                    replacement = 5;
                else if (r < 13)
                    replacement = 7;
                part.bind(5, replacement);
                if (!exchange.empty() && m_rng.percent(5)) {
                    const auto& [where, number] = exchange[std::size_t(m_rng.below(int(exchange.size())))];
                    part.bind(6, number).bind(7, 10).bind(8, where.first).bind(9, where.second);
                } else if (m_rng.percent(2)) {
                    part.bind(6, "8" + std::to_string(100000 + m_rng.below(900000)) + "  ")
                        .bindNull(7)
                        .bindNull(8)
                        .bindNull(9);
                } else {
                    part.bindNull(6).bindNull(7).bindNull(8).bindNull(9);
                }
                part.run();
                ++m_counts.parts;
                if (replacement == 1 || replacement == 3 || replacement == 5) {
                    const int n = 1 + m_rng.below(2);
                    for (int i = 1; i <= n; ++i) {
                        const Part& by = pool[std::size_t(m_rng.below(int(pool.size())))];
                        replace.bind(1, p.number)
                            .bind(2, i)
                            .bind(3, by.number == p.number ? newPartNumber() : by.number)
                            .run();
                    }
                }
            }
        };
        for (const auto& names : m_partsByName)
            for (const auto& pool : names)
                writePool(pool);
        for (const auto& pool : m_fasteners)
            writePool(pool);
    }

    Database& m_db;
    Random m_rng;
    Random m_smallCatalogueRng;
    bool m_large;
    int m_largeSectionsPerGroup;
    std::vector<int> m_languages;
    std::unordered_set<std::string> m_used;
    std::vector<std::vector<std::vector<Part>>> m_partsByName; // [group - 1][part name][variant]
    std::vector<std::vector<Part>> m_fasteners;
    std::map<std::pair<int, int>, std::string> m_exchangeParts; // a part listed in each exchange section
    int m_uniqueLineId = 100000;
    CatalogueCounts m_counts;
    long m_sectionsAbove10000 = 0;
};

} // namespace

// --- Entry points ---

CatalogueCounts writeCatalogue(const std::filesystem::path& file, const SampleOptions& options)
{
    std::filesystem::create_directories(file.parent_path());
    // Built beside the file and put in its place whole (or refused: not a regular file).
    vantor::FileReplacement replacement(file);
    CatalogueCounts counts;
    {
        Database db(replacement.temporary());
        db.exec("PRAGMA journal_mode=OFF");
        db.exec("PRAGMA synchronous=OFF");
        db.exec("PRAGMA page_size=8192");
        CatalogueWriter writer(db, options);
        counts = writer.run();
        db.exec("PRAGMA journal_mode=DELETE");
    }
    replacement.commit();
    return counts;
}

void writeSecondEditionCatalogue(const std::filesystem::path& catalogueFile, const std::filesystem::path& file)
{
    vantor::FileReplacement replacement(file);
    const std::filesystem::path& temporary = replacement.temporary();
    std::filesystem::copy_file(catalogueFile, temporary, std::filesystem::copy_options::overwrite_existing);
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(temporary.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        throw vantor::Error(EIO, "cannot open the second edition's catalogue", temporary.string());
    }
    // The second edition's own catalogue is the accessories catalogue.
    char sql[160];
    std::snprintf(sql, sizeof sql, "UPDATE CATALOGUE_MODEL SET TYPE_OF_CAR = '%s' WHERE MODEL_NO = %d",
                  kAccessoriesModelName, kSecondEditionCatalogue);
    const int status = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
    sqlite3_close(db);
    if (status != SQLITE_OK)
        throw vantor::Error(EIO, "cannot name the accessories catalogue", temporary.string());
    replacement.commit();
}

} // namespace sampledata
