// The notes database on the sample's notes file: reading notes and the dated lists, storing and
// deleting through edit and save, and what a save does when another connection holds the lock,
// when the commit fails and when the database cannot be opened again.
#include "core/notes_database.h"
#include "core/dealer_text.h"
#include "core/language_texts.h"

#include "dao/dao.h"
#include "messages/testing/fake_message_service.h"
#include "testing/sample_data.h"
#include "testing/test_prefix.h"

#include <sqlite3.h>

#include <gtest/gtest.h>

using namespace kvo;
using vantor::dao::COleDateTime;
using vantor::messages::FakeMessageService;
using vantor::messages::ScopedMessageService;

namespace {

// A second connection to the notes file, as another program on the same machine would hold it.
class OtherConnection {
public:
    // Opens read-write without SQLITE_OPEN_CREATE, so it only attaches to the existing notes file.
    // Closing it in the destructor also rolls back any transaction a test left open.
    explicit OtherConnection(const std::filesystem::path& file)
    {
        sqlite3_open_v2(file.c_str(), &m_db, SQLITE_OPEN_READWRITE, nullptr);
    }
    ~OtherConnection() { sqlite3_close(m_db); }
    void exec(const std::string& sql)
    {
        // An ASSERT inside a helper only leaves the helper, so the test goes on after a failed
        // statement. The SQLite error text is added to the failure.
        ASSERT_EQ(sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(m_db);
    }
    std::vector<std::string> texts(const std::string& sql)
    {
        std::vector<std::string> out;
        sqlite3_stmt* stmt = nullptr;
        // A failed prepare leaves stmt null, so the loop is skipped and an empty list comes back
        // alongside the failed expectation. Finalizing a null statement does nothing.
        EXPECT_EQ(sqlite3_prepare_v2(m_db, sql.c_str(), -1, &stmt, nullptr), SQLITE_OK) << sqlite3_errmsg(m_db);
        while (stmt && sqlite3_step(stmt) == SQLITE_ROW)
            out.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
        sqlite3_finalize(stmt);
        return out;
    }

private:
    sqlite3* m_db = nullptr;
};

// Fills only the key and the text; the date and the edit flag keep their defaults.
CKVOUserNote userNote(short catalogue, short group, short section, std::string partNo, std::string text = {})
{
    CKVOUserNote note;
    note.m_catalogue = catalogue;
    note.m_group = group;
    note.m_section = section;
    note.m_partNo = std::move(partNo);
    note.m_text = std::move(text);
    return note;
}

CKVOSectionNote sectionNote(short catalogue, short group, short section, std::string text = {})
{
    CKVOSectionNote note;
    note.m_catalogue = catalogue;
    note.m_group = group;
    note.m_section = section;
    note.m_text = std::move(text);
    return note;
}

// Compares the calendar day only, so a save stamped at any time today counts. A date with an
// invalid status never does.
bool isToday(const COleDateTime& date)
{
    const COleDateTime now = COleDateTime::GetCurrentTime();
    return date.GetStatus() == COleDateTime::valid && date.GetYear() == now.GetYear() &&
           date.GetMonth() == now.GetMonth() && date.GetDay() == now.GetDay();
}

// Each test gets the small sample installed and its notes file open in m_notes. Message boxes go
// to the fake service, whose answers must be queued before the step that shows them.
class NotesDatabaseTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_sample = vantor::testing::installSmallSample();
        m_file = m_sample.notesFile.string();
        ASSERT_TRUE(m_notes.Open(m_file));
        // A short busy timeout makes a save that meets another connection's lock fail quickly
        // instead of waiting.
        m_notes.GetDatabase()->setBusyTimeout(50);
    }

    // Each message box the step is expected to show is answered with OK.
    void expectBoxes(int count)
    {
        // One queued answer is used up by each box the step shows.
        for (int i = 0; i < count; ++i)
            m_messages->answer(vantor::messages::Answer::Ok);
    }

    std::vector<std::string> storedUserNotes(const std::string& where)
    {
        // Reads through a fresh connection, so it sees only what was committed to the file. The
        // where text is pasted into the SQL exactly as given.
        return OtherConnection(m_sample.notesFile).texts("SELECT NOTES FROM USER_NOTES WHERE " + where);
    }

    std::shared_ptr<FakeMessageService> m_messages = std::make_shared<FakeMessageService>();
    ScopedMessageService m_scope{m_messages};
    vantor::testing::SamplePaths m_sample;
    std::string m_file;
    CNotesDatabase m_notes;
};

TEST_F(NotesDatabaseTest, ReadsTheNoteOfAPartAndOfASection)
{
    // GetUserNote finds the row by catalogue, group, section and part number and fills in the
    // text, date and edit flag. The same key with another part number or section gives false.
    CKVOUserNote user = userNote(1, 5, 2, "9746686");
    ASSERT_TRUE(m_notes.GetUserNote(&user));
    EXPECT_EQ(user.m_text, "Check stock in the second store");
    EXPECT_EQ(user.m_lastChanged.toText(), "2004-01-12 09:00:00");
    EXPECT_EQ(user.m_editFlag, 0);

    CKVOSectionNote section = sectionNote(2, 2, 3);
    ASSERT_TRUE(m_notes.GetSectionNote(&section));
    EXPECT_EQ(section.m_text, "Ask for the engine number");
    EXPECT_EQ(section.m_lastChanged.toText(), "2001-06-01 08:00:00");

    CKVOUserNote otherPart = userNote(1, 5, 2, "9746687");
    EXPECT_FALSE(m_notes.GetUserNote(&otherPart));
    CKVOSectionNote otherSection = sectionNote(2, 2, 4);
    EXPECT_FALSE(m_notes.GetSectionNote(&otherSection));
}

TEST_F(NotesDatabaseTest, DatedListsGiveTheNotesChangedSinceTheDateBySection)
{
    struct Case {
        COleDateTime since;
        std::vector<std::string> expected; // section, part number and date of each note
    };
    // The since date is inclusive: the note of 2003-04-05 14:30:00 is listed from exactly that
    // time and dropped one second later. Section 0 in the key lists every section of catalogue 1,
    // group 5, in section order.
    const Case cases[] = {
        {COleDateTime(2003, 1, 1, 0, 0, 0), {"1 9746686 2003-04-05 14:30:00", "2 9746686 2004-01-12 09:00:00"}},
        {COleDateTime(2003, 4, 5, 14, 30, 0), {"1 9746686 2003-04-05 14:30:00", "2 9746686 2004-01-12 09:00:00"}},
        {COleDateTime(2003, 4, 5, 14, 30, 1), {"2 9746686 2004-01-12 09:00:00"}},
        {COleDateTime(2005, 1, 1, 0, 0, 0), {}},
    };
    for (const Case& c : cases) {
        CKVOUserNote note = userNote(1, 5, 0, {});
        note.m_lastChanged = c.since;
        std::vector<std::string> seen;
        for (bool more = m_notes.GetFirstUserNote(&note); more; more = m_notes.GetNextUserNote(&note)) {
            EXPECT_EQ(note.m_catalogue, 1);
            EXPECT_EQ(note.m_group, 5);
            seen.push_back(std::to_string(note.m_section) + " " + note.m_partNo + " " + note.m_lastChanged.toText());
        }
        EXPECT_EQ(seen, c.expected) << c.since.toText();
        EXPECT_FALSE(m_notes.GetNextUserNote(&note)) << "past the end stays at the end";
    }

    CKVOSectionNote section = sectionNote(1, 5, 0);
    // Section notes are listed the same way. From 2000 on, catalogue 1, group 5 holds only the
    // note of section 1.
    section.m_lastChanged = COleDateTime(2000, 1, 1, 0, 0, 0);
    ASSERT_TRUE(m_notes.GetFirstSectionNote(&section));
    EXPECT_EQ(section.m_section, 1);
    EXPECT_EQ(section.m_text, "Brake kits come with new bolts; keep the old ones for the workshop");
    EXPECT_FALSE(m_notes.GetNextSectionNote(&section));
}

TEST_F(NotesDatabaseTest, EditedNotesAreStoredWithTodaysDateAndSeenAfterReopening)
{
    CKVOUserNote changed = userNote(1, 5, 2, "9746686");
    // EditUserNote prepares the row, existing or new, for SaveUserNote. Edit flag 0 means the row
    // could be read and was not blocked by a lock.
    ASSERT_TRUE(m_notes.EditUserNote(&changed));
    EXPECT_EQ(changed.m_editFlag, 0);
    changed.m_text = "Stock moved to the first store";
    ASSERT_TRUE(m_notes.SaveUserNote(&changed));

    CKVOUserNote added = userNote(1, 5, 3, "1234567");
    ASSERT_TRUE(m_notes.EditUserNote(&added));
    // Both kinds of quote must be stored and read back exactly as written.
    added.m_text = "New note; with 'quotes' and \"more\"";
    ASSERT_TRUE(m_notes.SaveUserNote(&added));

    CKVOSectionNote section = sectionNote(1, 5, 7);
    ASSERT_TRUE(m_notes.EditSectionNote(&section));
    section.m_text = "Section note";
    ASSERT_TRUE(m_notes.SaveSectionNote(&section));
    EXPECT_TRUE(m_messages->boxTexts().empty());

    CNotesDatabase reopened;
    ASSERT_TRUE(reopened.Open(m_file));
    CKVOUserNote read = userNote(1, 5, 2, "9746686");
    ASSERT_TRUE(reopened.GetUserNote(&read));
    EXPECT_EQ(read.m_text, "Stock moved to the first store");
    EXPECT_TRUE(isToday(read.m_lastChanged)) << read.m_lastChanged.toText();
    EXPECT_EQ(storedUserNotes("SECTION_NO = 2").size(), 1u) << "the row was changed, not added";

    CKVOSectionNote readSection = sectionNote(1, 5, 7);
    ASSERT_TRUE(reopened.GetSectionNote(&readSection));
    EXPECT_EQ(readSection.m_text, "Section note");

    // The list since today holds exactly the two user notes written now, in section order.
    CKVOUserNote listed = userNote(1, 5, 0, {});
    // Using midnight today as the since date leaves out the sample's older notes, so only the two
    // saved above are listed, section 2 before section 3.
    listed.m_lastChanged = COleDateTime::GetCurrentTime();
    listed.m_lastChanged.SetDateTime(listed.m_lastChanged.GetYear(), listed.m_lastChanged.GetMonth(),
                                     listed.m_lastChanged.GetDay(), 0, 0, 0);
    std::vector<std::string> seen;
    for (bool more = reopened.GetFirstUserNote(&listed); more; more = reopened.GetNextUserNote(&listed))
        seen.push_back(listed.m_partNo + ": " + listed.m_text);
    EXPECT_EQ(seen, (std::vector<std::string>{"9746686: Stock moved to the first store",
                                              "1234567: New note; with 'quotes' and \"more\""}));
}

TEST_F(NotesDatabaseTest, TheSameObjectListsTheChangeRightAfterSaving)
{
    CKVOSectionNote note = sectionNote(2, 2, 9);
    ASSERT_TRUE(m_notes.EditSectionNote(&note));
    note.m_text = "Written now";
    ASSERT_TRUE(m_notes.SaveSectionNote(&note));

    // Right after the save, the same object finds the new row in its list, dated today, without
    // the test reopening anything.
    CKVOSectionNote listed = sectionNote(2, 2, 0);
    listed.m_lastChanged = COleDateTime(2002, 1, 1, 0, 0, 0);
    ASSERT_TRUE(m_notes.GetFirstSectionNote(&listed));
    EXPECT_EQ(listed.m_section, 9);
    EXPECT_EQ(listed.m_text, "Written now");
    EXPECT_TRUE(isToday(listed.m_lastChanged));
}

TEST_F(NotesDatabaseTest, AnEmptyTextDeletesTheNoteAndStoresNothingNew)
{
    CKVOUserNote existing = userNote(1, 5, 1, "9746686");
    ASSERT_TRUE(m_notes.EditUserNote(&existing));
    // Clearing the text turns the save into a delete of the existing row.
    existing.m_text.clear();
    ASSERT_TRUE(m_notes.SaveUserNote(&existing));
    EXPECT_TRUE(storedUserNotes("SECTION_NO = 1 AND GROUP_NO = 5").empty());
    EXPECT_EQ(storedUserNotes("1 = 1").size(), 2u) << "the other notes stay";

    CKVOUserNote fresh = userNote(1, 5, 4, "7654321");
    ASSERT_TRUE(m_notes.EditUserNote(&fresh));
    // A new note saved with no text stores nothing.
    ASSERT_TRUE(m_notes.SaveUserNote(&fresh));
    EXPECT_TRUE(storedUserNotes("PART_NO = '7654321'").empty());

    CKVOSectionNote section = sectionNote(1, 5, 1);
    ASSERT_TRUE(m_notes.EditSectionNote(&section));
    section.m_text.clear();
    ASSERT_TRUE(m_notes.SaveSectionNote(&section));
    CKVOSectionNote read = sectionNote(1, 5, 1);
    // A section note deleted the same way can no longer be read.
    EXPECT_FALSE(m_notes.GetSectionNote(&read));
    EXPECT_TRUE(m_messages->boxTexts().empty());
}

TEST_F(NotesDatabaseTest, SavingWithoutAnEditStoresNothingAndIsNotASuccess)
{
    // Three boxes are expected, one for each save that had no prepared edit.
    expectBoxes(3);
    CKVOUserNote user = userNote(1, 5, 1, "9746686", "Not prepared");
    EXPECT_FALSE(m_notes.SaveUserNote(&user));
    CKVOSectionNote section = sectionNote(1, 5, 1, "Not prepared");
    EXPECT_FALSE(m_notes.SaveSectionNote(&section));

    // A cancelled edit leaves nothing prepared either.
    CKVOUserNote cancelled = userNote(1, 5, 1, "9746686");
    ASSERT_TRUE(m_notes.EditUserNote(&cancelled));
    // Cancel returns true only while an edit is prepared.
    EXPECT_TRUE(m_notes.CancelUserNoteEdit());
    EXPECT_FALSE(m_notes.CancelUserNoteEdit()) << "nothing left to cancel";
    cancelled.m_text = "After cancel";
    EXPECT_FALSE(m_notes.SaveUserNote(&cancelled));

    EXPECT_EQ(m_messages->boxTexts(),
              (std::vector<std::string>{"ERROR: UserNote is in Edit Mode.", "ERROR: SectionNote is in Edit Mode.",
                                        "ERROR: UserNote is in Edit Mode."}));
    // The stored note is still the sample's, so none of the three saves wrote anything.
    EXPECT_EQ(storedUserNotes("GROUP_NO = 5 AND SECTION_NO = 1"),
              std::vector<std::string>{"Customer prefers original discs"});
    EXPECT_TRUE(m_notes.IsOpen()) << "the database is opened again all the same";
}

TEST_F(NotesDatabaseTest, ACancelledSectionNoteEditKeepsTheNoteAndPreparesNothing)
{
    expectBoxes(1);
    CKVOSectionNote note = sectionNote(2, 2, 3);
    ASSERT_TRUE(m_notes.EditSectionNote(&note));
    EXPECT_TRUE(m_notes.CancelSectionNoteEdit());
    EXPECT_FALSE(m_notes.CancelSectionNoteEdit()) << "nothing left to cancel";
    note.m_text = "After cancel";
    EXPECT_FALSE(m_notes.SaveSectionNote(&note));
    EXPECT_EQ(m_messages->boxTexts(), std::vector<std::string>{"ERROR: SectionNote is in Edit Mode."});

    CKVOSectionNote read = sectionNote(2, 2, 3);
    ASSERT_TRUE(m_notes.GetSectionNote(&read));
    // The cancelled edit left the stored text unchanged.
    EXPECT_EQ(read.m_text, "Ask for the engine number");
    // A database that is not open has no edit to cancel.
    EXPECT_FALSE(CNotesDatabase().CancelSectionNoteEdit());
}

TEST_F(NotesDatabaseTest, APartNumberIsMatchedAsALikePattern)
{
    CKVOUserNote pattern = userNote(3, 7, 1, "X*");
    ASSERT_TRUE(m_notes.GetUserNote(&pattern));
    EXPECT_EQ(pattern.m_text, "New articles: order through the central warehouse");
    CKVOUserNote any = userNote(1, 5, 1, "97466??");
    ASSERT_TRUE(m_notes.GetUserNote(&any));
    EXPECT_EQ(any.m_text, "Customer prefers original discs");
}

TEST_F(NotesDatabaseTest, ALockedDatabaseKeepsBothTheOtherWriteAndThePendingNote)
{
    expectBoxes(1);
    OtherConnection other(m_sample.notesFile);
    CKVOUserNote note = userNote(1, 5, 1, "9746686");
    ASSERT_TRUE(m_notes.EditUserNote(&note));
    note.m_text = "Mine";

    // The other program writes and holds its transaction open past our save.
    other.exec("BEGIN IMMEDIATE");
    other.exec("INSERT INTO SECTION_NOTES VALUES(4, 4, 4, '2005-05-05 05:05:05', 'Theirs')");
    // BEGIN IMMEDIATE holds the write lock, so this save gets SQLITE_BUSY once the short busy
    // timeout runs out.
    EXPECT_FALSE(m_notes.SaveUserNote(&note));
    ASSERT_EQ(m_messages->boxTexts().size(), 1u);
    EXPECT_NE(m_messages->boxTexts()[0].find("locked by another user"), std::string::npos) << m_messages->boxTexts()[0];
    other.exec("COMMIT");

    // The edit is still pending: saving again once the lock is gone stores it.
    ASSERT_TRUE(m_notes.SaveUserNote(&note));
    EXPECT_EQ(storedUserNotes("GROUP_NO = 5 AND SECTION_NO = 1"), std::vector<std::string>{"Mine"});
    // The other connection's row is kept as well, so the failed save neither overwrote nor undid
    // the other program's work.
    EXPECT_EQ(other.texts("SELECT NOTES FROM SECTION_NOTES WHERE CATALOGUE_NO = 4"),
              std::vector<std::string>{"Theirs"});
}

TEST_F(NotesDatabaseTest, EditingARowThatCannotBeReadForALockMarksTheNoteLocked)
{
    OtherConnection other(m_sample.notesFile);
    // An exclusive transaction with a pending update keeps our connection from even reading the
    // row.
    other.exec("BEGIN EXCLUSIVE");
    other.exec("UPDATE USER_NOTES SET NOTES = 'Theirs' WHERE GROUP_NO = 5 AND SECTION_NO = 1");

    CKVOUserNote user = userNote(1, 5, 1, "9746686");
    // The edit still returns true, but it sets m_editFlag to 1 and shows no box.
    EXPECT_TRUE(m_notes.EditUserNote(&user));
    EXPECT_EQ(user.m_editFlag, 1);
    CKVOSectionNote section = sectionNote(1, 5, 1);
    EXPECT_TRUE(m_notes.EditSectionNote(&section));
    EXPECT_EQ(section.m_editFlag, 1);
    EXPECT_TRUE(m_messages->boxTexts().empty()) << "a lock is not an error to the user";

    // A locked note was never prepared, so saving it stores nothing over the other's change; the
    // reopen that follows every save fails for the same lock.
    expectBoxes(2);
    user.m_text = "Mine";
    EXPECT_FALSE(m_notes.SaveUserNote(&user));
    EXPECT_EQ(m_messages->boxTexts().at(0), "ERROR: UserNote is in Edit Mode.");
    EXPECT_NE(m_messages->boxTexts().at(1).find("locked by another user"), std::string::npos);
    other.exec("COMMIT");
    // An empty path reopens the remembered file once the lock is gone.
    EXPECT_TRUE(m_notes.Open({}));
    EXPECT_EQ(storedUserNotes("GROUP_NO = 5 AND SECTION_NO = 1"), std::vector<std::string>{"Theirs"});
}

// SQLite turns a commit whose hook returns non-zero into a rollback, so every commit on m_notes
// fails while this hook is set.
int refuseCommit(void*)
{
    return 1;
}

TEST_F(NotesDatabaseTest, AFailedCommitLeavesThePreviousNote)
{
    expectBoxes(2);
    struct Case {
        const char* name;
        std::string text; // empty: the save deletes
    };
    const Case cases[] = {{"update", "Replaced"}, {"delete", ""}};
    for (const Case& c : cases) {
        CKVOUserNote note = userNote(1, 5, 1, "9746686");
        ASSERT_TRUE(m_notes.EditUserNote(&note)) << c.name;
        note.m_text = c.text;
        // The hook is set just for the save and removed straight after it, so later commits go
        // through.
        sqlite3_commit_hook(m_notes.GetDatabase()->handle(), refuseCommit, nullptr);
        EXPECT_FALSE(m_notes.SaveUserNote(&note)) << c.name;
        sqlite3_commit_hook(m_notes.GetDatabase()->handle(), nullptr, nullptr);
        EXPECT_EQ(storedUserNotes("GROUP_NO = 5 AND SECTION_NO = 1"),
                  std::vector<std::string>{"Customer prefers original discs"})
            << c.name;
        CKVOUserNote read = userNote(1, 5, 1, "9746686");
        // A failed save leaves the edit pending, as the locked-save test shows. Cancelling clears
        // it before the next round edits the same row.
        m_notes.CancelUserNoteEdit();
        ASSERT_TRUE(m_notes.GetUserNote(&read)) << c.name;
        EXPECT_EQ(read.m_text, "Customer prefers original discs") << c.name;
    }
    // One box for each refused commit.
    EXPECT_EQ(m_messages->boxTexts().size(), 2u);
}

TEST_F(NotesDatabaseTest, ASaveWhoseReopenFailsIsAFailure)
{
    expectBoxes(2);
    // Opening another notes file that does not exist moves the remembered path, which the save
    // reopens: the row is written, but the database is not there to read it back.
    CNotesDatabase elsewhere;
    // RememberedPath is static and shared by all instances, so this failed open changes the file
    // that m_notes reopens after its save.
    EXPECT_FALSE(elsewhere.Open((m_sample.notesDir / "MISSING.MDB").string()));
    CKVOUserNote note = userNote(1, 5, 1, "9746686");
    ASSERT_TRUE(m_notes.EditUserNote(&note));
    note.m_text = "Written, then lost sight of";
    EXPECT_FALSE(m_notes.SaveUserNote(&note));
    EXPECT_FALSE(m_notes.IsOpen());
    EXPECT_EQ(storedUserNotes("GROUP_NO = 5 AND SECTION_NO = 1"),
              std::vector<std::string>{"Written, then lost sight of"});

    // Reads on the closed database say "no note" rather than failing.
    CKVOUserNote read = userNote(1, 5, 1, "9746686");
    EXPECT_FALSE(m_notes.GetUserNote(&read));
    EXPECT_FALSE(m_notes.GetFirstUserNote(&read));
    EXPECT_FALSE(m_notes.EditUserNote(&read));
    // No boxes beyond the two: one from the failed open and one from the failed reopen.
    EXPECT_EQ(m_messages->boxTexts().size(), 2u);
}

// A file that is no database: the message names the file and says what to do.
TEST_F(NotesDatabaseTest, ABrokenNotesFileIsNamedInItsMessage)
{
    expectBoxes(1);
    const std::string broken = (m_sample.notesDir / "BROKEN.MDB").string();
    // 4096 bytes of 'x' do not form a SQLite database, so the open fails.
    vantor::testing::writeFile(broken, std::string(4096, 'x'));
    CNotesDatabase notes;
    EXPECT_FALSE(notes.Open(broken));
    ASSERT_EQ(m_messages->boxTexts().size(), 1u);
    const std::string text = m_messages->boxTexts()[0];
    // rfind at position 0 is a prefix check: the message starts with text 17 of the loaded
    // language and then names the file by its display path.
    EXPECT_EQ(text.rfind(LoadString(17), 0), 0u) << text;
    EXPECT_NE(text.find("Notes database: " + DisplayPath(broken)), std::string::npos) << text;
    EXPECT_FALSE(notes.IsOpen());
}

TEST_F(NotesDatabaseTest, AnOpenFailureShowsTheDatabaseErrorAndTheEmptyPathReusesTheLastOne)
{
    expectBoxes(1);
    const std::string missing = (m_sample.notesDir / "MISSING.MDB").string();
    CNotesDatabase notes;
    EXPECT_FALSE(notes.Open(missing));
    // The path is remembered even when the open fails.
    EXPECT_EQ(CNotesDatabase::RememberedPath(), missing);
    ASSERT_EQ(m_messages->records().size(), 1u);
    const auto box = m_messages->records()[0];
    EXPECT_EQ(box.icon, vantor::messages::Icon::Warning);
    // The box is a warning holding the database error, then a blank line, then the file's display
    // path, then what to do.
    EXPECT_NE(box.text.find("DAO.Database\nCould not find file '"), std::string::npos) << box.text;
    EXPECT_NE(box.text.find("\n\nNotes database: " + DisplayPath(missing) + "\nRestore this file from a backup"),
              std::string::npos)
        << box.text;
    EXPECT_FALSE(notes.IsOpen());

    EXPECT_TRUE(notes.Open(m_file));
    // An empty path reopens the last remembered file, here m_file, and its notes can be read
    // again.
    EXPECT_TRUE(notes.Open({}));
    EXPECT_TRUE(notes.IsOpen());
    CKVOSectionNote section = sectionNote(2, 2, 3);
    EXPECT_TRUE(notes.GetSectionNote(&section));
}

} // namespace
