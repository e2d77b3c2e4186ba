// The catalogue opened ahead on a thread of its own: taken open when it is the open wanted, else
// closed again, and silent about a failure that the caller's own open reports.
#include "catalogue_fixture.h"

#include "core/catalogue_open_ahead.h"
#include "core/edition.h"

#include "dao/dao_exception.h"
#include "dao/database.h"
#include "messages/testing/fake_message_service.h"
#include "testing/sample_data.h"
#include "testing/test_prefix.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using kvo::CatalogueOpenAhead;

// Language numbers passed to both the constructor and take. An open only matches when the language
// and the file both match.
constexpr int kAheadEnglish = 2;
constexpr int kAheadGerman = 4;

std::string aheadSettingsKey()
{
    // Every open ahead here uses the settings key of the first edition's traits.
    return std::string(kvo::Traits(kvo::Edition::First).settingsKey);
}

// Whether an exclusive open of the file succeeds: nobody holds it open.
bool fileIsFree(const std::filesystem::path& file)
{
    // A second database object opens the file with the exclusive flag. An open that throws means
    // another handle still holds the file.
    vantor::dao::CDaoDatabase other;
    try {
        other.Open(file.string(), true);
        return true;
    } catch (const vantor::dao::CDaoException&) {
        return false;
    }
}

TEST(CatalogueOpenAheadTest, TheOpenWantedIsTakenOpenAfterItsProgress)
{
    const auto sample = vantor::testing::installSmallSample();
    const std::string file = sample.catalogueFile.string();
    CatalogueOpenAhead ahead(file, kAheadGerman, aheadSettingsKey());
    std::vector<int> progress;
    // The callback is given only what the open has reached, not a new open from nothing.
    auto database = ahead.take(file, kAheadGerman, [&](int percent) { progress.push_back(percent); });
    ASSERT_NE(database, nullptr);
    EXPECT_TRUE(database->IsOpen());
    EXPECT_EQ(database->GetPath(), file);
    EXPECT_EQ(database->GetLanguageNumber(), kAheadGerman);
    std::vector<kvo::CModelRecord> models;
    EXPECT_TRUE(database->FillModelList(false, models));
    EXPECT_FALSE(models.empty());
    // However far the thread had come, the last progress shown is the end of the open.
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back(), 100);
    // The values never go down, even when the thread had already passed some of them before take
    // was called.
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_FALSE(fileIsFree(sample.catalogueFile)) << "the database taken holds the file";

    // A second take of the same file and language gets nothing, because the first take moved the
    // database out.
    EXPECT_EQ(ahead.take(file, kAheadGerman, {}), nullptr) << "the result is taken once";
    // Releasing the only holder closes the database and frees the file.
    database.reset();
    EXPECT_TRUE(fileIsFree(sample.catalogueFile));
}

TEST(CatalogueOpenAheadTest, AnotherOpenGetsNothingAndFindsTheFileFree)
{
    const auto sample = vantor::testing::installSmallSample();
    const struct {
        const char* what;
        std::string path;
        int language;
    } cases[] = {
        {"another language", sample.catalogueFile.string(), kAheadGerman},
        {"another file", sample.secondEditionCatalogueFile.string(), kAheadEnglish},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new object for each case, so no case sees a result that an earlier case left or took.
        CatalogueOpenAhead ahead(sample.catalogueFile.string(), kAheadEnglish, aheadSettingsKey());
        int shown = 0;
        // A mismatched take returns null without calling the callback even once.
        EXPECT_EQ(ahead.take(c.path, c.language, [&](int) { ++shown; }), nullptr);
        EXPECT_EQ(shown, 0) << "the caller's own open starts its progress from nothing";
        // The object is still alive here, so the mismatched take must already have closed the
        // database opened ahead.
        EXPECT_TRUE(fileIsFree(sample.catalogueFile));
    }
}

TEST(CatalogueOpenAheadTest, AFailedOpenShowsNothingAndLeavesTheFileFree)
{
    const auto sample = vantor::testing::installSmallSample();
    // Removing this stored query from the file makes the open ahead fail.
    kvo::testing::ExecuteSql(sample.catalogueFile, "DELETE FROM MSysQueries WHERE Name = 'FOOTQUERY'");
    auto messages = std::make_shared<vantor::messages::FakeMessageService>();
    // Messages are captured while the scope lasts, so an error report from the thread would show
    // up in records.
    vantor::messages::ScopedMessageService scope(messages);
    CatalogueOpenAhead ahead(sample.catalogueFile.string(), kAheadEnglish, aheadSettingsKey());
    EXPECT_EQ(ahead.take(sample.catalogueFile.string(), kAheadEnglish, {}), nullptr);
    EXPECT_TRUE(messages->records().empty()) << "the failure is the caller's own open to report";
    EXPECT_TRUE(fileIsFree(sample.catalogueFile));
}

TEST(CatalogueOpenAheadTest, AnOpenNobodyTakesIsClosedWithTheObject)
{
    const auto sample = vantor::testing::installSmallSample();
    {
        // The object dies at the end of this block without take ever being called.
        CatalogueOpenAhead ahead(sample.catalogueFile.string(), kAheadEnglish, aheadSettingsKey());
    }
    EXPECT_TRUE(fileIsFree(sample.catalogueFile));
}

} // namespace
