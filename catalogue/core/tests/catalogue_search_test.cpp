// The catalogue's searches on the small sample: part lines by part number, equivalent and
// description, keyword and part-number completion in two languages, function codes and footnote
// language fall-back; and a small fixture of texts full of SQL and pattern characters, which every
// search must match literally without an error.
#include "catalogue_fixture.h"

#include "core/catalogue_database.h"
#include "core/search_records.h"

#include "messages/testing/fake_message_service.h"
#include "testing/sample_data.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <utility>

#include <sqlite3.h>

namespace {

using kvo::CCatalogueDatabase;
using kvo::CKeywordRecord;
using kvo::CKVOTextline;
using kvo::CPartNumberRecord;

// Language codes passed to OpenCatalogue. The fixture's DESCR rows carry 2 in their second column,
// and the German test expects footnotes missing in language 4 to come from language 2.
constexpr int kEnglish = 2;
constexpr int kGerman = 4;

// Catalogue 8: one section whose lines, part numbers and keywords hold the characters that SQL
// and LIKE patterns treat specially. Every description has the usage bit of value 4 set.
void AddHostileFixture(const std::filesystem::path& database)
{
    // One transaction adds catalogue 8, group 1, section 1 with a single year row 1985–1995. It
    // has seven part numbers, each with description 990001 to 990007 and one text line whose line
    // number is the last digit of that description number. The doubled quote in '99''0004' and
    // 'Owner''s seal' is SQL's escape for one quote. The keywords go into ENGLISH_KEYWORDS only,
    // so a German open sees none of them.
    kvo::testing::ExecuteSql(database, R"SQL(
BEGIN;
INSERT INTO CATALOGUE_GROUP VALUES (8, 1, 'H1', 990000);
INSERT INTO DESCR VALUES (990000, 2, 'Hostile group', 0);
INSERT INTO DESCR VALUES (990001, 2, '50% off seal', 4), (990002, 2, 'Seal_ring', 4), (990003, 2, 'Seal [kit]', 4),
    (990004, 2, 'Owner''s seal', 4), (990005, 2, 'Seal #2', 4), (990006, 2, 'Seal "quoted"', 4),
    (990007, 2, 'Sealant', 4);
INSERT INTO SECTION (CATALOGUE_NO, GROUP_NO, SECTION_NO, IMAGE_NO, HEADING_1_NO, HEAD_TYPE_1, HEADING_2_NO,
    HEAD_TYPE_2, HEADING_3_NO, HEAD_TYPE_3, GEARBOX, BODY_STYLE, LHD_RHD, MARKET_CODE, ENGINE_TYPE, MODEL, MAF_CODE)
VALUES (8, 1, 1, 'H810001', 990000, 'A', NULL, '', NULL, '', '', '', '', '', '', '', '');
INSERT INTO SECTION_YEAR VALUES (8, 1, 1, 1985, 1995, 1985);
INSERT INTO PARTNO VALUES ('99%0001', NULL, 990001, 100, 0, NULL, NULL, NULL, NULL),
    ('99_0002', NULL, 990002, 100, 0, NULL, NULL, NULL, NULL), ('99[0003', NULL, 990003, 100, 0, NULL, NULL, NULL, NULL),
    ('99''0004', NULL, 990004, 100, 0, NULL, NULL, NULL, NULL), ('99#0005', NULL, 990005, 100, 0, NULL, NULL, NULL, NULL),
    ('99"0006', NULL, 990006, 100, 0, NULL, NULL, NULL, NULL), ('9900007', NULL, 990007, 100, 0, NULL, NULL, NULL, NULL);
INSERT INTO TEXTLINE (CATALOGUE_NO, GROUP_NO, SECTION_NO, LINE_NO, POSITION, PART_NO, QUANTITY, DOTS,
    DESCRIPTION_NO, NOTES, REFERENCE_GROUP, REFERENCE_SECTION, GEARBOX, BODY_STYLE, LHD_RHD, MARKET_CODE,
    ENGINE_TYPE, FORMAT, CHASSIS_NUMBER, MARK_NEW_ARTICLE, UNIQUE_LINE_ID, MODEL)
VALUES (8,1,1,1,' 1','99%0001',' 1',0,990001,'',NULL,NULL,'','','','','','','','',990001,''),
       (8,1,1,2,' 2','99_0002',' 1',0,990002,'',NULL,NULL,'','','','','','','','',990002,''),
       (8,1,1,3,' 3','99[0003',' 1',0,990003,'',NULL,NULL,'','','','','','','','',990003,''),
       (8,1,1,4,' 4','99''0004',' 1',0,990004,'',NULL,NULL,'','','','','','','','',990004,''),
       (8,1,1,5,' 5','99#0005',' 1',0,990005,'',NULL,NULL,'','','','','','','','',990005,''),
       (8,1,1,6,' 6','99"0006',' 1',0,990006,'',NULL,NULL,'','','','','','','','',990006,''),
       (8,1,1,7,' 7','9900007',' 1',0,990007,'',NULL,NULL,'','','','','','','','',990007,'');
INSERT INTO ENGLISH_KEYWORDS (KEYWORD, DESCRIPTION_NO) VALUES ('50% off', 990001), ('Seal_ring', 990002),
    ('Seal [kit]', 990003), ('Seal''s', 990004), ('Seal #2', 990005), ('Seal "quoted"', 990006), ('Sealant', 990007);
COMMIT;
)SQL");
}

// Members are built in declaration order and destroyed in reverse. m_messages exists before
// m_scope installs it, and m_scope outlives m_manager. Any message box the manager raises, even
// while closing, lands in the fake, and boxTexts() can assert that none was shown.
class CatalogueSearchTest : public ::testing::Test {
protected:
    // Each call installs a fresh copy of the small sample, so fixture rows and part numbers added
    // by one test never reach another. An ASSERT inside this helper only returns from open(): the
    // failure is recorded, but the calling test carries on.
    void open(int language)
    {
        m_sample = vantor::testing::installSmallSample();
        AddHostileFixture(m_sample.catalogueFile);
        ASSERT_TRUE(m_manager.OpenCatalogue(m_sample.catalogueFile.string(), language));
    }

    // "catalogue/group/section/line part" of every hit, in the order found.
    static std::string hit(const CKVOTextline& line)
    {
        return std::to_string(line.m_catalogue) + "/" + std::to_string(line.m_group) + "/" +
               std::to_string(line.m_section) + "/" + std::to_string(line.m_lineNo) + " " + line.m_partNo;
    }

    // The first call starts the search and fills the first hit; GetNextSearchResult then
    // overwrites the same CKVOTextline until it returns false. Fields a hit does not set can keep
    // the previous hit's values. The group-designation test avoids this by using a fresh line for
    // each hit.
    template <typename First>
    std::vector<std::string> hits(First first)
    {
        std::vector<std::string> out;
        CKVOTextline line;
        for (bool more = first(&line); more; more = m_manager.GetNextSearchResult(&line))
            out.push_back(hit(line));
        return out;
    }

    // Keyword hits as "keyword/description number", sorted: the keyword statement has no order.
    std::vector<std::string> keywords(const std::string& typed, bool usageSwitch)
    {
        std::vector<std::string> out;
        CKeywordRecord record;
        // FindFirstKeyword reads the typed beginning from m_keyword and overwrites it with each
        // keyword found, so the record has to be refilled before every new completion.
        record.m_keyword = typed;
        for (bool more = m_manager.FindFirstKeyword(&record, usageSwitch); more;
             more = m_manager.FindNextKeyword(&record))
            out.push_back(record.m_keyword + "/" + std::to_string(record.m_descriptionNo));
        std::sort(out.begin(), out.end());
        return out;
    }

    // No sort here, so expected lists show the order completion itself gives. The completion test
    // separately checks that this order is ascending.
    std::vector<std::string> partNumbers(const std::string& typed)
    {
        std::vector<std::string> out;
        CPartNumberRecord record;
        record.m_partNo = typed;
        for (bool more = m_manager.FindPartNumber(&record); more; more = m_manager.FindNextPartNumber(&record))
            out.push_back(record.m_partNo);
        return out;
    }

    std::shared_ptr<vantor::messages::FakeMessageService> m_messages =
        std::make_shared<vantor::messages::FakeMessageService>();
    vantor::messages::ScopedMessageService m_scope{m_messages};
    vantor::testing::SamplePaths m_sample;
    CCatalogueDatabase m_manager;
};

using Hits = std::vector<std::string>;

// The three numbers after the line are catalogue, year and group, and -1 leaves that filter out.
// For SearchByPartNumber the final flag searches equivalents. For SearchByDescription it selects
// usage bit 4 (true) or bit 1 (false).
TEST_F(CatalogueSearchTest, PartLineSearchesGiveTheirHitsInCatalogueGroupSectionLineOrder)
{
    open(kEnglish);
    struct Case {
        const char* name;
        std::function<bool(CCatalogueDatabase&, CKVOTextline*)> first;
        Hits expected;
    };
    // Catalogue 2's hit is listed as X9746686 although 9746686 was searched. With year 1992, only
    // catalogues 2, 3 and 10 remain. "BRAKE D?SC" finds the same catalogue-1 lines whatever its
    // case: ? stands for one character. The same lines give nothing with the switch off because
    // their descriptions have bit 4 set.
    const Case cases[] = {
        {"part number everywhere",
         [](auto& m, auto* l) { return m.SearchByPartNumber(l, -1, -1, -1, "9746686", false); },
         {"1/5/1/1 9746686", "2/5/1/1 X9746686", "3/5/1/1 9746686", "4/5/1/1 9746686", "5/5/1/1 9746686",
          "6/5/1/1 9746686", "10/5/1/1 9746686"}},
        {"part number in the years that hold 1992",
         [](auto& m, auto* l) { return m.SearchByPartNumber(l, -1, 1992, -1, "9746686", false); },
         {"2/5/1/1 X9746686", "3/5/1/1 9746686", "10/5/1/1 9746686"}},
        {"part number in one catalogue and group",
         [](auto& m, auto* l) { return m.SearchByPartNumber(l, 3, -1, 5, "9746686", false); },
         {"3/5/1/1 9746686"}},
        {"part number in a group without it",
         [](auto& m, auto* l) { return m.SearchByPartNumber(l, 3, -1, 4, "9746686", false); },
         {}},
        {"part number by its equivalent",
         [](auto& m, auto* l) { return m.SearchByPartNumber(l, -1, -1, -1, "35050214", true); },
         {"4/1/1/3 7857233", "4/1/1/24 7857233"}},
        {"an equivalent is not a part number",
         [](auto& m, auto* l) { return m.SearchByPartNumber(l, -1, -1, -1, "35050214", false); },
         {}},
        {"description with a one-character wildcard, usage bit 4 set",
         [](auto& m, auto* l) { return m.SearchByDescription(l, 1, -1, 5, "BRAKE D?SC", true); },
         {"1/5/1/1 9746686", "1/5/1/2 737258", "1/5/1/8 5768509", "1/5/1/9 7783459", "1/5/1/15 906826",
          "1/5/1/18 5527920", "1/5/1/19 8019659", "1/5/1/20 981085", "1/5/1/22 3326077", "1/5/1/25 5166878",
          "1/5/1/26 906826", "1/5/1/27 5111029", "1/5/2/28 3326077", "1/5/3/9 163129"}},
        {"description whose usage bit 4 is set, with the switch off",
         [](auto& m, auto* l) { return m.SearchByDescription(l, 1, -1, 5, "Brake d*sc", false); },
         {}},
        {"description number",
         [](auto& m, auto* l) { return m.SearchByDescriptionNo(l, 8, -1, -1, 990004); },
         {"8/1/1/4 99'0004"}},
    };
    // The lambda binds m_manager to each case's function, so every case runs through the same hit
    // loop.
    for (const Case& c : cases)
        EXPECT_EQ(hits([&](CKVOTextline* l) { return c.first(m_manager, l); }), c.expected) << c.name;

    CKVOTextline line;
    // Catalogue 1 alone holds one line of 9746686. The prefix check allows text after "Brake disc"
    // in the description.
    ASSERT_TRUE(m_manager.SearchByPartNumber(&line, 1, -1, -1, "9746686", false));
    EXPECT_EQ(line.m_description.rfind("Brake disc", 0), 0u) << line.m_description;
    // Once the only hit is read, further calls return false. A null line also returns false rather
    // than failing, and no message box is raised on the way.
    EXPECT_FALSE(m_manager.GetNextSearchResult(&line));
    EXPECT_FALSE(m_manager.GetNextSearchResult(nullptr));
    EXPECT_TRUE(m_messages->boxTexts().empty());
}

// The search page reads every hit into a new line: each must carry the designation of its own
// group, whichever group the hit before it was in.
TEST_F(CatalogueSearchTest, EveryHitReadIntoANewLineCarriesItsOwnGroupDesignation)
{
    open(kEnglish);
    // Every group's designation, read raw.
    std::map<std::pair<int, int>, std::string> designations;
    // The designations are read through a second, read-only connection, independent of the
    // manager's statements, so they do not depend on the search being tested.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(m_sample.catalogueFile.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* stmt = nullptr;
    ASSERT_EQ(
        sqlite3_prepare_v2(db, "SELECT CATALOGUE_NO, GROUP_NO, GROUP_NAME FROM CATALOGUE_GROUP", -1, &stmt, nullptr),
        SQLITE_OK);
    while (sqlite3_step(stmt) == SQLITE_ROW)
        designations[{sqlite3_column_int(stmt, 0), sqlite3_column_int(stmt, 1)}] =
            reinterpret_cast<const char*>(sqlite3_column_text(stmt, 2));
    sqlite3_finalize(stmt);
    sqlite3_close(db);

    std::set<std::pair<int, int>> groups;
    auto line = std::make_unique<CKVOTextline>();
    // "*e*" matches any description containing an e, with the switch on. That spans many groups,
    // so consecutive hits often change group.
    for (bool more = m_manager.SearchByDescription(line.get(), -1, -1, -1, "*e*", true); more;
         more = m_manager.GetNextSearchResult(line.get())) {
        const std::pair<int, int> group(line->m_catalogue, line->m_group);
        EXPECT_EQ(line->m_groupName, designations[group]) << hit(*line);
        groups.emplace(line->m_catalogue, line->m_group);
        // A new line for every hit means a group name can only be right if the search set it for
        // this hit, not one left over from the previous hit.
        line = std::make_unique<CKVOTextline>();
    }
    // At least 20 groups shows the hits really crossed groups. Group 8/1 proves the fixture's
    // group is among them.
    EXPECT_GE(groups.size(), 20u);
    EXPECT_TRUE(groups.count({8, 1}));
}

TEST_F(CatalogueSearchTest, DescriptionSearchWithTheSwitchOffFindsBitOneLinesOnly)
{
    open(kEnglish);
    // Catalogue 2's "brake" descriptions with bit 4 clear and bit 1 set (caliper, master cylinder).
    const Hits found =
        hits([&](CKVOTextline* l) { return m_manager.SearchByDescription(l, 2, -1, -1, "brake", false); });
    // The numeric key matters because the hits are strings. As text, "10/5/1/1" sorts before
    // "2/5/1/1", but numerically catalogue 10 comes after 2.
    EXPECT_EQ(found.size(), 17u);
    EXPECT_TRUE(std::is_sorted(found.begin(), found.end(), [](const std::string& a, const std::string& b) {
        auto key = [](const std::string& s) {
            int c, g, sec, ln;
            std::sscanf(s.c_str(), "%d/%d/%d/%d", &c, &g, &sec, &ln);
            return std::tuple(c, g, sec, ln);
        };
        return key(a) < key(b);
    }));
}

TEST_F(CatalogueSearchTest, KeywordAndPartNumberCompletionFindEveryBeginning)
{
    open(kEnglish);
    // Matching ignores case. "Brake" also gives "brake/10504", and "brake" with the switch off
    // gives the caliper and master-cylinder keywords, descriptions 10502 and 10503.
    EXPECT_EQ(keywords("Brake", true),
              (Hits{"Brake disc/10500", "Brake pad/10501", "Brake/10500", "Brake/10501", "brake/10504"}));
    EXPECT_EQ(keywords("brake", false),
              (Hits{"Brake caliper/10502", "Brake master cylinder/10503", "Brake/10502", "Brake/10503"}));
    EXPECT_EQ(keywords("Brems", true), Hits{}) << "German keywords are not English ones";
    // Typing on runs the statement of the last character again, with the new text.
    EXPECT_EQ(keywords("Brake d", true), Hits{"Brake disc/10500"});
    // Repeating the query after "Brake d" must give the same list as before. A statement reused
    // with new text must not keep the previous text's results.
    EXPECT_EQ(keywords("brake", false),
              (Hits{"Brake caliper/10502", "Brake master cylinder/10503", "Brake/10502", "Brake/10503"}));
    EXPECT_EQ(keywords("Brake m", false), Hits{"Brake master cylinder/10503"});

    // Each completion begins with the typed text, the list is ascending, and the exact number
    // 9746686 comes first.
    const Hits completed = partNumbers("974668");
    ASSERT_FALSE(completed.empty());
    EXPECT_EQ(completed.front(), "9746686");
    for (const std::string& p : completed)
        EXPECT_EQ(p.rfind("974668", 0), 0u) << p;
    EXPECT_TRUE(std::is_sorted(completed.begin(), completed.end()));

    CPartNumberRecord record;
    record.m_partNo = "9746686";
    // Completion also fills the description of the first part number found, here the whole number
    // typed.
    ASSERT_TRUE(m_manager.FindPartNumber(&record));
    EXPECT_EQ(record.m_description, "Brake disc");
}

// Completion reads only the part numbers within the typed beginning; these sit where a range
// that ignored Jet's case rules would lose them: other case, and "İ", which matches "i" and "I".
TEST_F(CatalogueSearchTest, PartNumberCompletionKeepsEveryCaseOfTheTypedBeginning)
{
    // open() is not used here because the part numbers must be in the file before the catalogue is
    // opened.
    m_sample = vantor::testing::installSmallSample();
    AddHostileFixture(m_sample.catalogueFile);
    // The test's own comment calls this "İ". Its bytes are inserted raw inside the part number
    // 'q…-200'.
    const std::string dottedI = "\xC4\xB0";
    kvo::testing::ExecuteSql(m_sample.catalogueFile,
                             "INSERT INTO PARTNO (PART_NO, DESCRIPTION_NO, FUNCTION_CODE, CODE_FOR_REPLACEMENT) "
                             "VALUES ('QI-100', 990007, 100, 0), ('q" +
                                 dottedI +
                                 "-200', 990007, 100, 0), "
                                 "('Qi-300', 990007, 100, 0), ('qj-400', 990007, 100, 0), ('QA[1', 990007, 100, 0), "
                                 "('qa\\1', 990007, 100, 0);");
    ASSERT_TRUE(m_manager.OpenCatalogue(m_sample.catalogueFile.string(), kEnglish));
    const Hits allThree{"QI-100", "Qi-300", "q" + dottedI + "-200"};
    struct Case {
        std::string typed;
        Hits expected;
    };
    // "qi", "QI" and the dotted form each find all three part numbers. "[" and "\" are matched
    // literally, so "qa[" finds only QA[1. "q?-" uses ? for the second character and finds every
    // part number of that shape; QA[1 and qa\1 drop out because their third character is not "-".
    const Case cases[] = {
        {"qi", allThree},          {"QI", allThree},
        {"q" + dottedI, allThree}, {"qI-3", {"Qi-300"}},
        {"Qj", {"qj-400"}},        {"qa[", {"QA[1"}},
        {"qa\\", {"qa\\1"}},       {"q?-", {"QI-100", "Qi-300", "qj-400", "q" + dottedI + "-200"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(partNumbers(c.typed), c.expected) << c.typed;
    CPartNumberRecord record;
    // "qj" completes to qj-400, which was inserted with description 990007. That is the fixture's
    // "Sealant".
    record.m_partNo = "qj";
    ASSERT_TRUE(m_manager.FindPartNumber(&record));
    EXPECT_EQ(record.m_description, "Sealant");
}

TEST_F(CatalogueSearchTest, GermanKeywordsAndFootnotesFallBackToLanguageTwo)
{
    open(kGerman);
    // In German, "Brems" finds German keywords and "Brake" finds nothing, even though the English
    // keyword table holds it.
    EXPECT_EQ(keywords("Brems", true), (Hits{"Bremsbelag/10501", "Bremsscheibe/10500"}));
    EXPECT_EQ(keywords("Brake", true), Hits{});
    // Footnote 1, 12 is given in English, the text of language 2. Footnote 1, 1 has its own German
    // text.
    EXPECT_EQ(m_manager.GetFootnoteText(1, 12), "Alternative part, check before ordering");
    EXPECT_EQ(m_manager.GetFootnoteText(1, 1), "Nur für Fahrzeuge mit Anhängerkupplung");
}

TEST_F(CatalogueSearchTest, FunctionCodesFindTheRowOrTheFirstAboveTheHundred)
{
    open(kEnglish);
    struct Case {
        short catalogue;
        int code;
        int group;
        bool found;
        int expectedGroup, expectedSection, expectedCode;
    };
    const Case cases[] = {
        {1, 101, -1, true, 1, 1, 101}, // listed
        {1, 104, -1, true, 1, 1, 101}, // not listed: first above 100
        {1, 104, 3, true, 3, 1, 300},  // ... within group 3
        {1, 2999, -1, false, 0, 0, 0}, // nothing above 2900
    };
    // Each case uses a new CFunctionCodeSet, so one lookup's row cannot leak into the next. Its
    // group, section and code fields are only compared when the lookup reports a find.
    for (const Case& c : cases) {
        kvo::CFunctionCodeSet set(m_manager.GetDatabase());
        ASSERT_EQ(set.FindFunctionCode(c.catalogue, c.code, c.group), c.found) << c.code << " group " << c.group;
        if (!c.found)
            continue;
        EXPECT_EQ(set.m_GROUP_NO, c.expectedGroup) << c.code;
        EXPECT_EQ(set.m_SECTION_NO, c.expectedSection) << c.code;
        EXPECT_EQ(set.m_FUNCTION_CODE, c.expectedCode) << c.code;
    }
}

TEST_F(CatalogueSearchTest, HostileTextsMatchLiterallyWithoutAnError)
{
    open(kEnglish);
    // Ten thousand characters, to show that a long typed text is handled like any other and simply
    // finds nothing.
    const std::string longText(10000, 'x');
    const std::string invalidUtf8 = "Seal\xff\xfe\xc3";
    struct Case {
        std::string typed;
        Hits description; // SearchByDescription, switch on, catalogue 8
        Hits exact;       // SearchByPartNumber
        Hits completion;  // FindPartNumber
        Hits keyword;     // FindFirstKeyword, switch on
    };
    // For example, "%" finds only "50% off seal" as a description because % is matched as itself,
    // not as "any text". "Seal'" finds the keyword "Seal's", while "'" finds the description
    // "Owner's seal". The injection-shaped texts find nothing in any search.
    const Case cases[] = {
        {"%", {"8/1/1/1 99%0001"}, {}, {}, {}},
        {"50%", {"8/1/1/1 99%0001"}, {}, {}, {"50% off/990001"}},
        {"99%0001", {}, {"8/1/1/1 99%0001"}, {"99%0001"}, {}},
        {"_", {"8/1/1/2 99_0002"}, {}, {}, {}},
        {"99_", {}, {}, {"99_0002"}, {}},
        {"Seal_", {"8/1/1/2 99_0002"}, {}, {}, {"Seal_ring/990002"}},
        {"[", {"8/1/1/3 99[0003"}, {}, {}, {}},
        {"99[", {}, {}, {"99[0003"}, {}},
        {"Seal [", {"8/1/1/3 99[0003"}, {}, {}, {"Seal [kit]/990003"}},
        {"'", {"8/1/1/4 99'0004"}, {}, {}, {}},
        {"99'0004", {}, {"8/1/1/4 99'0004"}, {"99'0004"}, {}},
        {"Seal'", {}, {}, {}, {"Seal's/990004"}},
        {"#", {"8/1/1/5 99#0005"}, {}, {}, {}},
        {"99#", {}, {}, {"99#0005"}, {}},
        {"\"", {"8/1/1/6 99\"0006"}, {}, {}, {}},
        {"99\"", {}, {}, {"99\"0006"}, {}},
        {"' OR 1=1 --", {}, {}, {}, {}},
        {"\" OR \"\"=\"", {}, {}, {}, {}},
        {";DROP TABLE PARTNO", {}, {}, {}, {}},
        {"9900007'; DROP TABLE PARTNO; --", {}, {}, {}, {}},
        {longText, {}, {}, {}, {}},
        {invalidUtf8, {}, {}, {}, {}},
        // "*" and "?" keep their meaning: every line of the fixture, every part number of it, and
        // every keyword that begins "Seal", the sample's own small part in use among them.
        {"S?al",
         {"8/1/1/1 99%0001", "8/1/1/2 99_0002", "8/1/1/3 99[0003", "8/1/1/4 99'0004", "8/1/1/5 99#0005",
          "8/1/1/6 99\"0006", "8/1/1/7 9900007"},
         {},
         {},
         {"Seal \"quoted\"/990006", "Seal #2/990005", "Seal [kit]/990003", "Seal's/990004", "Seal/19104",
          "Seal_ring/990002", "Sealant/990007"}},
        {"99?000", {}, {}, {"99\"0006", "99#0005", "99%0001", "99'0004", "9900007", "99[0003", "99_0002"}, {}},
    };
    for (const Case& c : cases) {
        // Only the first 40 characters name a failing case, so the long text does not flood the
        // output.
        const std::string name = c.typed.substr(0, 40);
        EXPECT_EQ(hits([&](CKVOTextline* l) { return m_manager.SearchByDescription(l, 8, -1, -1, c.typed, true); }),
                  c.description)
            << name;
        EXPECT_EQ(hits([&](CKVOTextline* l) { return m_manager.SearchByPartNumber(l, 8, -1, -1, c.typed, false); }),
                  c.exact)
            << name;
        EXPECT_EQ(partNumbers(c.typed), c.completion) << name;
        // Keywords are searched with the switch on. Every fixture description has bit 4 set, so
        // all fixture keywords are candidates.
        EXPECT_EQ(keywords(c.typed, true), c.keyword) << name;
    }
    // No case may raise a message box. An SQL error would surface as one rather than as an empty
    // result.
    EXPECT_TRUE(m_messages->boxTexts().empty());
    // The catalogue is intact after all of them.
    EXPECT_EQ(hits([&](CKVOTextline* l) { return m_manager.SearchByPartNumber(l, 1, -1, -1, "9746686", false); }),
              Hits{"1/5/1/1 9746686"});
}

// The search statements join SECTION_YEAR row by row as they are written: a search without a
// year finds each line of a section with two year rows twice; with a year, only the row holding it.
TEST_F(CatalogueSearchTest, SearchWithoutAYearFindsLinesOfATwoRangeSectionOncePerRange)
{
    open(kEnglish);
    // The first part number of section 1/1/3 (year rows 1985-1987 and 1990-1992), read raw.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(m_sample.catalogueFile.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* stmt = nullptr;
    // The query finds the part number of the earliest line in section 1/1/3 and counts how many
    // lines of that section carry it. The expected counts below are based on that count.
    ASSERT_EQ(sqlite3_prepare_v2(db,
                                 "SELECT PART_NO, count(*) FROM TEXTLINE WHERE CATALOGUE_NO = 1 AND GROUP_NO = 1 AND "
                                 "SECTION_NO = 3 GROUP BY PART_NO ORDER BY min(LINE_NO) LIMIT 1",
                                 -1, &stmt, nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
    const std::string part = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
    const long lines = sqlite3_column_int(stmt, 1);
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    // inSection searches catalogue 1, group 1, for the given year, and counts only the hits in
    // section 3.
    const auto inSection = [&](short year) {
        const auto all =
            hits([&](CKVOTextline* l) { return m_manager.SearchByPartNumber(l, 1, year, 1, part, false); });
        return std::count_if(all.begin(), all.end(), [](const std::string& h) { return h.starts_with("1/1/3/"); });
    };
    // With no year, each line joins both year rows: 1985–1987 and 1990–1992. 1986 and 1991 each
    // fall in one row, so each gives the line count once. 1988 lies in the gap between the rows
    // and gives none.
    EXPECT_EQ(inSection(-1), 2 * lines);
    EXPECT_EQ(inSection(1986), lines);
    EXPECT_EQ(inSection(1991), lines);
    EXPECT_EQ(inSection(1988), 0);
}

} // namespace
