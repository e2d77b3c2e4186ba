/*
 * Checks how FindDatabaseFile maps the Windows-style folders of DatabaseLocations onto files under
 * the test prefix, ignoring the case of folder and file names. Each test creates files with touch
 * and then calls FindDatabaseFile. When nothing matches, FindDatabaseFile asks through the
 * installed message service, and the fixture's fake scripts the answers and records each box. An
 * empty record list therefore means no box was shown.
 */
#include "core/database_file.h"

#include "messages/testing/fake_message_service.h"
#include "testing/test_prefix.h"

#include <fstream>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

using kvo::DatabaseKind;
using vantor::messages::Answer;

void touch(const fs::path& file)
{
    // Creates the prefix folders as needed so the stream can open; the single byte written just
    // makes the file exist.
    fs::create_directories(file.parent_path());
    std::ofstream(file) << "x";
}

class DatabaseFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_data = vantor::testing::prefix() / "drive_c" / "TOVI" / "KVO" / "Data";
        m_locations.dataPath = "C:\\TOVI\\kvo\\DATA";
        m_locations.notesPath = "C:\\TOVI\\KVO\\Notes\\";
    }

    fs::path m_data;
    kvo::DatabaseLocations m_locations;
    std::shared_ptr<vantor::messages::FakeMessageService> m_fake =
        std::make_shared<vantor::messages::FakeMessageService>();
    // Declared after m_fake so that it is built from a fake that already exists; it installs that
    // fake as the message service for as long as the fixture lives.
    vantor::messages::ScopedMessageService m_scoped{m_fake};
};

TEST_F(DatabaseFileTest, GreatestNameInLowerCaseWinsAndKeepsItsOwnCase)
{
    touch(m_data / "kvo-0101.mdb");
    touch(m_data / "KVO-0312.MDB");
    touch(m_data / "YRN-0401.MDB");
    // With no prefix set, the catalogue pattern uses KVO. Lowercased, KVO-0312 sorts above
    // kvo-0101, and the result keeps the upper-case name it has on disk. YRN-0401 does not match
    // the pattern at all.
    const auto found = kvo::FindDatabaseFile(DatabaseKind::Catalogue, m_locations);
    ASSERT_TRUE(found);
    EXPECT_EQ(*found, (m_data / "KVO-0312.MDB").string());

    m_locations.dataPath += "\\"; // with or without the trailing backslash
    EXPECT_EQ(kvo::FindDatabaseFile(DatabaseKind::Catalogue, m_locations), found);
    // Setting the prefix to YRN switches the search to YRN files in the same folder.
    m_locations.prefix = "YRN";
    EXPECT_EQ(kvo::FindDatabaseFile(DatabaseKind::Catalogue, m_locations), (m_data / "YRN-0401.MDB").string());
    EXPECT_TRUE(m_fake->records().empty());
}

TEST_F(DatabaseFileTest, NotesFileOfEachEdition)
{
    const fs::path notes = vantor::testing::prefix() / "drive_c" / "TOVI" / "KVO" / "NOTES";
    touch(notes / "KVONOTES.MDB");
    touch(notes / "yrnnotes.mdb");
    EXPECT_EQ(kvo::FindDatabaseFile(DatabaseKind::Notes, m_locations), (notes / "KVONOTES.MDB").string());
    m_locations.prefix = "YRN";
    EXPECT_EQ(kvo::FindDatabaseFile(DatabaseKind::Notes, m_locations), (notes / "yrnnotes.mdb").string());
}

TEST_F(DatabaseFileTest, MissingFileAsksUntilTheUserStopsRetrying)
{
    m_fake->answer(Answer::Retry);
    m_fake->answer(Answer::Abort);
    EXPECT_FALSE(kvo::FindDatabaseFile(DatabaseKind::Catalogue, m_locations));
    // The scripted Retry leads to a second look and a second box, and Abort then ends the search,
    // so two boxes are recorded. Their text shows the pattern built from the data path.
    ASSERT_EQ(m_fake->records().size(), 2u);
    EXPECT_EQ(m_fake->boxTexts()[0], "CONFIGURATION ERROR - Database file C:\\TOVI\\kvo\\DATA\\KVO-*.MDB not found.");
    EXPECT_EQ(m_fake->records()[0].buttons, vantor::messages::Buttons::AbortRetryIgnore);
    EXPECT_EQ(m_fake->records()[0].icon, vantor::messages::Icon::Error);
}

TEST_F(DatabaseFileTest, RetryFindsAFileThatAppeared)
{
    // The box's answer script runs the retry; the file is there by the second look.
    struct CreatingService : vantor::messages::FakeMessageService {
        fs::path file;
        vantor::messages::Answer messageBox(const vantor::messages::MessageBoxRequest& request) override
        {
            // The file is created before the answer is returned, so the retry that follows the
            // scripted Retry finds it on its next look.
            touch(file);
            return FakeMessageService::messageBox(request);
        }
    };
    auto creating = std::make_shared<CreatingService>();
    creating->file = m_data / "KVO-01-00.MDB";
    vantor::messages::ScopedMessageService scoped(creating);
    creating->answer(Answer::Retry);
    EXPECT_EQ(kvo::FindDatabaseFile(DatabaseKind::Catalogue, m_locations), creating->file.string());
}

TEST_F(DatabaseFileTest, IgnoreEndsLikeAbort)
{
    m_fake->answer(Answer::Ignore);
    EXPECT_FALSE(kvo::FindDatabaseFile(DatabaseKind::Notes, m_locations));
}

} // namespace
