// The document's opening on the small sample: the splash steps and progress, "MDB Date", the
// per-edition notes file, the missing-database loop and the release check's early close.
#include "core/parts_doc.h"
#include "core/settings.h"

#include "dao/database.h"
#include "messages/testing/fake_message_service.h"
#include "testing/sample_data.h"
#include "testing/test_prefix.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace fs = std::filesystem;

namespace kvo {
namespace {

using vantor::messages::Answer;
using vantor::messages::FakeMessageService;
using vantor::messages::ScopedMessageService;

// Text steps are logged together with their position. A position is recorded only when it differs
// from the one just before it, so tests see the path of the bar rather than how often it was set.
class RecordingProgress : public OpeningProgress {
public:
    void setText(std::uint32_t stringId, int position) override
    {
        steps.push_back("text " + std::to_string(stringId) + " " + std::to_string(position));
    }
    void setPosition(int position) override
    {
        if (positions.empty() || positions.back() != position)
            positions.push_back(position);
    }
    void end() override { steps.push_back("end"); }
    std::vector<std::string> steps;
    std::vector<int> positions;
};

class PartsDocOpening : public ::testing::Test {
protected:
    void SetUp() override { m_sample = vantor::testing::installSmallSample(); }
    // Reads a value from the given edition's settings key.
    std::string setting(Edition edition, const char* name) const
    {
        return GetRegistryString(vantor::HKEY_LOCAL_MACHINE, Traits(edition).settingsKey, name);
    }

    vantor::testing::SamplePaths m_sample;
    std::shared_ptr<FakeMessageService> m_messages = std::make_shared<FakeMessageService>();
    ScopedMessageService m_scope{m_messages};
};

TEST_F(PartsDocOpening, OpensBothDatabasesReportingEachStepAndWritesTheDatabaseDate)
{
    // The date is emptied first so the test can see that opening writes it.
    ASSERT_TRUE(SetRegistryString(vantor::HKEY_LOCAL_MACHINE, Traits(Edition::First).settingsKey, "MDB Date", ""));
    CPartsDoc doc(Edition::First, m_sample.appDir);
    RecordingProgress progress;
    ASSERT_EQ(doc.OnNewDocument(progress), OpeningResult::Opened);
    // Opening shows exactly two texts: 1328 at position 5 and 1340 passed with -1. All the
    // positions stay between 5 and 80, and the last is 80.
    EXPECT_EQ(progress.steps, (std::vector<std::string>{"text 1328 5", "text 1340 -1"}));
    ASSERT_GE(progress.positions.size(), 2u);
    EXPECT_EQ(progress.positions.back(), 80);
    for (int p : progress.positions) {
        EXPECT_GE(p, 5);
        EXPECT_LE(p, 80);
    }
    ASSERT_TRUE(doc.GetCatalogueDatabase() && doc.GetCatalogueDatabase()->IsOpen());
    EXPECT_TRUE(doc.GetNotesDatabase() && doc.GetNotesDatabase()->IsOpen());
    // The stored date must equal the catalogue file's own date as DatabaseFileDate reads it.
    EXPECT_EQ(setting(Edition::First, "MDB Date"), DatabaseFileDate(m_sample.catalogueFile).value());
    EXPECT_TRUE(m_messages->records().empty());
}

TEST_F(PartsDocOpening, TheSecondEditionLooksForItsOwnNotesFile)
{
    // Without YRNNOTES.MDB the second edition must not take KVONOTES.MDB.
    const fs::path yrnNotes = m_sample.notesFile.parent_path() / "YRNNOTES.MDB";
    // YRNNOTES.MDB is moved out of the sample directory; the scoped block destroys the document
    // before the file is moved back.
    fs::rename(yrnNotes, vantor::testing::prefix() / "YRNNOTES.MDB");
    RecordingProgress progress;
    {
        CPartsDoc doc(Edition::Second, m_sample.appDir);
        // The Abort answer ends the missing-database loop, and opening returns NoDatabaseFile.
        m_messages->answer(Answer::Abort);
        EXPECT_EQ(doc.OnNewDocument(progress), OpeningResult::NoDatabaseFile);
    }
    ASSERT_EQ(m_messages->boxTexts().size(), 1u);
    EXPECT_EQ(m_messages->boxTexts()[0],
              "CONFIGURATION ERROR - Database file C:\\TOVI\\KVO\\NOTES\\YRNNOTES*.MDB not found.");

    fs::rename(vantor::testing::prefix() / "YRNNOTES.MDB", yrnNotes);
    CPartsDoc again(Edition::Second, m_sample.appDir);
    EXPECT_EQ(again.OnNewDocument(progress), OpeningResult::Opened);
}

TEST_F(PartsDocOpening, WithoutACatalogueFileRetryGoesOnOnceTheFileIsThere)
{
    const fs::path aside = m_sample.catalogueFile.string() + ".aside";
    fs::rename(m_sample.catalogueFile, aside);
    // The fake answers Retry; the file is back before the second look.
    struct Putback : vantor::messages::MessageService {
        fs::path from, to;
        int boxes = 0;
        vantor::messages::Answer messageBox(const vantor::messages::MessageBoxRequest&) override
        {
            ++boxes;
            fs::rename(from, to);
            return vantor::messages::Answer::Retry;
        }
        void beep(vantor::messages::Beep) override {}
        std::optional<std::string> prompt(const vantor::messages::PromptRequest&) override { return std::nullopt; }
    };
    auto putback = std::make_shared<Putback>();
    putback->from = aside;
    putback->to = m_sample.catalogueFile;
    ScopedMessageService scope(putback);
    CPartsDoc doc(Edition::First, m_sample.appDir);
    RecordingProgress progress;
    EXPECT_EQ(doc.OnNewDocument(progress), OpeningResult::Opened);
    EXPECT_EQ(putback->boxes, 1);
}

// Also where the catalogue's open was started ahead: that open lets go of the file.
TEST_F(PartsDocOpening, ANewerReleaseOnTheMediumClosesBeforeAnyDatabaseOpens)
{
    const fs::path medium = vantor::testing::prefix() / "medium";
    // A build id on the medium, reached through Image Path, is what the release check compares
    // against. With the No answer, opening returns ClosingForUpdate after message 1437.
    vantor::testing::writeFile(medium / "BuildID.ini", "[Version]\nCDBuildID=999999\n");
    ASSERT_TRUE(SetRegistryString(vantor::HKEY_LOCAL_MACHINE, Traits(Edition::First).settingsKey, "Image Path",
                                  (medium / "IMAGES").string()));
    for (const bool ahead : {false, true}) {
        SCOPED_TRACE(ahead ? "opened ahead" : "not opened ahead");
        auto messages = std::make_shared<FakeMessageService>();
        ScopedMessageService scope(messages);
        CPartsDoc doc(Edition::First, m_sample.appDir);
        if (ahead)
            doc.BeginCatalogueOpen();
        RecordingProgress progress;
        messages->answer(Answer::No);
        EXPECT_EQ(doc.OnNewDocument(progress), OpeningResult::ClosingForUpdate);
        EXPECT_EQ(messages->records().at(0).stringId, 1437u);
        // No progress step was shown and no catalogue is kept.
        EXPECT_TRUE(progress.steps.empty());
        EXPECT_EQ(doc.GetCatalogueDatabase(), nullptr);
        vantor::dao::CDaoDatabase other;
        // A second open of the catalogue file must succeed, which shows that the file was let go
        // of, whether or not the open was started ahead.
        EXPECT_NO_THROW(other.Open(m_sample.catalogueFile.string(), true));
    }
}

TEST_F(PartsDocOpening, TheCatalogueOpenedAheadIsTheDocumentsWithTheSameSteps)
{
    CPartsDoc doc(Edition::First, m_sample.appDir);
    doc.BeginCatalogueOpen();
    RecordingProgress progress;
    ASSERT_EQ(doc.OnNewDocument(progress), OpeningResult::Opened);
    EXPECT_EQ(progress.steps, (std::vector<std::string>{"text 1328 5", "text 1340 -1"}));
    ASSERT_FALSE(progress.positions.empty());
    EXPECT_EQ(progress.positions.back(), 80);
    // When opened ahead, the positions must still never go back, and the catalogue opens on the
    // sample file under language number 2.
    EXPECT_TRUE(std::is_sorted(progress.positions.begin(), progress.positions.end()));
    const CCatalogueDatabase* catalogue = doc.GetCatalogueDatabase();
    ASSERT_TRUE(catalogue && catalogue->IsOpen());
    EXPECT_EQ(catalogue->GetPath(), m_sample.catalogueFile.string());
    EXPECT_EQ(catalogue->GetLanguageNumber(), 2);
    EXPECT_TRUE(m_messages->records().empty());
}

// A stored language whose texts the catalogue lacks starts English, told once, whether the
// catalogue was opened ahead in that language or not.
TEST_F(PartsDocOpening, AStoredLanguageTheCatalogueLacksStartsEnglishAlsoWhenOpenedAhead)
{
    // FRA, whose texts the catalogue lacks, opens under language 2 after one warning, whether
    // started ahead or not; DEU opens under 4 with no warning. One Ok answer is queued per
    // expected warning.
    const struct {
        const char* language;
        bool ahead;
        int opensIn;
        std::size_t warnings;
    } cases[] = {
        {"FRA", false, 2, 1},
        {"FRA", true, 2, 1},
        {"DEU", true, 4, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.language) + (c.ahead ? " ahead" : ""));
        ASSERT_TRUE(
            SetRegistryString(vantor::HKEY_LOCAL_MACHINE, Traits(Edition::First).settingsKey, "Language", c.language));
        auto messages = std::make_shared<FakeMessageService>();
        ScopedMessageService scope(messages);
        for (std::size_t i = 0; i < c.warnings; ++i)
            messages->answer(Answer::Ok);
        CPartsDoc doc(Edition::First, m_sample.appDir);
        if (c.ahead)
            doc.BeginCatalogueOpen();
        RecordingProgress progress;
        ASSERT_EQ(doc.OnNewDocument(progress), OpeningResult::Opened);
        ASSERT_TRUE(doc.GetCatalogueDatabase() && doc.GetCatalogueDatabase()->IsOpen());
        EXPECT_EQ(doc.GetCatalogueDatabase()->GetLanguageNumber(), c.opensIn);
        EXPECT_EQ(messages->records().size(), c.warnings);
    }
}

TEST_F(PartsDocOpening, EachEditionReadsEquivalentsFromItsOwnKey)
{
    // The second edition's key says 1 and the first's 0, so a document reading the wrong key would
    // show the other value.
    ASSERT_TRUE(SetRegistryDword(vantor::HKEY_LOCAL_MACHINE, Traits(Edition::Second).settingsKey, "Equivalents", 1));
    ASSERT_TRUE(SetRegistryDword(vantor::HKEY_LOCAL_MACHINE, Traits(Edition::First).settingsKey, "Equivalents", 0));
    RecordingProgress progress;
    {
        CPartsDoc second(Edition::Second, m_sample.appDir);
        ASSERT_EQ(second.OnNewDocument(progress), OpeningResult::Opened);
        EXPECT_EQ(second.GetCatalogueDatabase()->GetEquivalentsMode(), 1);
    }
    CPartsDoc first(Edition::First, m_sample.appDir);
    ASSERT_EQ(first.OnNewDocument(progress), OpeningResult::Opened);
    EXPECT_EQ(first.GetCatalogueDatabase()->GetEquivalentsMode(), 0);
}

TEST_F(PartsDocOpening, RegionalSettingsDefaultToEnglishAndStringAllForMarketAndDrive)
{
    // An empty language reads as ENG at index 0, and "Market Code ID" is stored as the text "7".
    ASSERT_TRUE(SetRegistryString(vantor::HKEY_LOCAL_MACHINE, Traits(Edition::First).settingsKey, "Language", ""));
    ASSERT_TRUE(SetRegistryString(vantor::HKEY_LOCAL_MACHINE, kFirstEditionSettingsKey, "Drive", ""));
    ASSERT_TRUE(SetRegistryString(vantor::HKEY_LOCAL_MACHINE, kFirstEditionSettingsKey, "Market Code ID", "7"));
    CPartsDoc doc(Edition::First, m_sample.appDir);
    doc.ReadRegionalSettings();
    EXPECT_EQ(doc.GetLanguageCode(), "ENG");
    EXPECT_EQ(doc.GetLanguageIndex(), 0);
    EXPECT_EQ(doc.GetMarketId(), 0); // a text where the number belongs reads as missing
    // Saving writes the resolved "ENG" back in place of the empty value.
    ASSERT_TRUE(doc.SaveRegionalSettings());
    EXPECT_EQ(GetRegistryString(vantor::HKEY_LOCAL_MACHINE, Traits(Edition::First).settingsKey, "Language"), "ENG");
}

} // namespace
} // namespace kvo
