// Note records: their text form and the kind tests the pages rely on; the date-time value they
// carry.
#include "core/date_format.h"
#include "core/notes.h"

#include <gtest/gtest.h>

using namespace kvo;

namespace {
// The note texts write dates as the language does; English (United Kingdom) for exact expectations.
struct EnglishDates : ::testing::Test {
    void SetUp() override { SetDateLanguage(0); }
};
} // namespace

TEST_F(EnglishDates, NewNoteShowsDateZeroAsThirtiethOfDecember1899)
{
    CKVOSectionNote note;
    EXPECT_EQ(note.GetText(), "Location : \r\nCatNo : 0\r\nGroupNo : 0\r\nSectionNo : 0\r\n"
                              "Last Edited: 30/12/1899\r\nNotes : \r\n");
}

TEST_F(EnglishDates, UserNoteBeginsWithItsPartNumberLineEvenWhenEmpty)
{
    CKVOUserNote note;
    note.m_catalogue = 3;
    note.m_group = 7;
    note.m_section = 12;
    note.m_location = "DalenR / 7 / 0012";
    note.m_text = "Check torque";
    note.m_lastChanged = vantor::dao::COleDateTime(2003, 4, 5, 14, 30, 0);
    EXPECT_EQ(note.GetText(), "PartNo : \r\nLocation : DalenR / 7 / 0012\r\nCatNo : 3\r\nGroupNo : 7\r\n"
                              "SectionNo : 12\r\nLast Edited: 05/04/2003 14:30:00\r\nNotes : Check torque\r\n");
    note.m_partNo = "9746686";
    EXPECT_EQ(note.GetText().substr(0, 19), "PartNo : 9746686\r\nL");
}

TEST(NoteKinds, KindTestForTheBaseIsTrueOnlyForPlainNotes)
{
    CKVONote plain;
    CKVOSectionNote section;
    CKVOUserNote user;
    EXPECT_TRUE(plain.IsKindOf(&CKVONote::classCKVONote));
    EXPECT_FALSE(section.IsKindOf(&CKVONote::classCKVONote));
    EXPECT_FALSE(user.IsKindOf(&CKVONote::classCKVONote));
    EXPECT_TRUE(user.IsKindOf(&CKVOUserNote::classCKVOUserNote));
    EXPECT_FALSE(user.IsKindOf(&CKVOSectionNote::classCKVOSectionNote));
    EXPECT_TRUE(section.IsKindOf(&CKVOSectionNote::classCKVOSectionNote));
    EXPECT_EQ(CRuntimeClass::FromName("CKVOUserNote"), nullptr); // not creatable by name
}

TEST_F(EnglishDates, NullOrInvalidDatesShowNothing)
{
    CKVONote note;
    note.m_lastChanged = vantor::dao::COleDateTime();
    EXPECT_NE(note.GetText().find("Last Edited: \r\n"), std::string::npos);
    note.m_lastChanged = vantor::dao::COleDateTime(2023, 2, 29, 0, 0, 0);
    EXPECT_EQ(FormatNoteDate(note.m_lastChanged), "");
}
