// Dates as the language writes them: the short date and the clock of English (United Kingdom),
// German, US English and Swedish, the dates a dealer types, and the note texts that carry them.
#include "core/date_format.h"
#include "core/language_table.h"
#include "core/notes.h"

#include "dao/date_time.h"

#include <gtest/gtest.h>

namespace kvo {
namespace {

class DateFormat : public ::testing::Test {
protected:
    // Puts the language back to index 0 so that a later test does not inherit the last language
    // used.
    void TearDown() override { SetDateLanguage(0); }
    static void use(const char* code) { SetDateLanguage(LanguageIndexFromCode(code)); }
};

TEST_F(DateFormat, EachLanguageWritesItsLocalesShortDateAndClock)
{
    struct Case {
        const char* code;
        const char* date;     // 4 December 2026
        const char* dateTime; // 5 April 2003, 14:30:00
        const char* locale;
    };
    // US English drops leading zeros and writes a 12-hour clock; the other languages keep a
    // two-digit day and month and a 24-hour clock.
    const Case cases[] = {
        {"ENG", "04/12/2026", "05/04/2003 14:30:00", "en_GB"},
        {"DEU", "04.12.2026", "05.04.2003 14:30:00", "de_DE"},
        {"ENU", "12/4/2026", "4/5/2003 2:30:00 PM", "en_US"},
        {"SVE", "2026-12-04", "2003-04-05 14:30:00", "sv_SE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        use(c.code);
        EXPECT_EQ(FormatShortDate({2026, 12, 4}), c.date);
        EXPECT_EQ(FormatNoteDate(vantor::dao::COleDateTime(2003, 4, 5, 14, 30, 0)), c.dateTime);
        EXPECT_EQ(LanguageLocaleName(LanguageIndexFromCode(c.code)), std::string(c.locale));
    }
    use("ENU");
    // On the 12-hour clock, hour 0 is written as 12 AM and hour 12 as 12 PM.
    EXPECT_EQ(FormatTimeOfDay(0, 5, 9), "12:05:09 AM");
    EXPECT_EQ(FormatTimeOfDay(12, 0, 0), "12:00:00 PM");
}

TEST_F(DateFormat, ALanguageOutsideTheTableWritesDatesAsEnglishUnitedKingdom)
{
    SetDateLanguage(LanguageIndexFromCode("DEU"));
    // An index outside the table does not keep the earlier German setting; it falls back to index
    // 0, which writes dates day first with slashes.
    SetDateLanguage(-1);
    EXPECT_EQ(DateLanguage(), 0);
    EXPECT_EQ(FormatShortDate({1899, 12, 30}), "30/12/1899");
    // The locale lookup falls back the same way for an index past the end of the table.
    EXPECT_EQ(std::string(LanguageLocaleName(99)), "en_GB");
}

TEST_F(DateFormat, TypedDatesAreReadInTheLanguagesOrder)
{
    struct Case {
        const char* code;
        const char* text;
        std::optional<CalendarDate> expected;
    };
    // Each case is read in the order of its own language. Two-digit years from 30 up land in the
    // 1900s and those below 30 in the 2000s, so 30 gives 1930 and 29 gives 2029. Surrounding
    // spaces are skipped, and in ENG a dot also separates. Day, month and 29 February in leap
    // years are all checked. Anything other than three non-empty parts with a two- or four-digit
    // year fails, and so does trailing text.
    const Case cases[] = {
        {"ENG", "04/12/2026", CalendarDate{2026, 12, 4}},
        {"ENG", " 4/12/26 ", CalendarDate{2026, 12, 4}},
        {"ENG", "4.12.1999", CalendarDate{1999, 12, 4}},
        {"ENG", "1/1/30", CalendarDate{1930, 1, 1}},
        {"ENG", "1/1/29", CalendarDate{2029, 1, 1}},
        {"ENG", "29/02/2024", CalendarDate{2024, 2, 29}},
        {"ENG", "29/02/2023", std::nullopt},
        {"ENG", "12/31/2026", std::nullopt},
        {"DEU", "31.12.2026", CalendarDate{2026, 12, 31}},
        {"DEU", "31.02.2026", std::nullopt},
        {"ENU", "12/31/2026", CalendarDate{2026, 12, 31}},
        {"ENU", "31/12/2026", std::nullopt},
        {"SVE", "2026-12-31", CalendarDate{2026, 12, 31}},
        {"ENG", "", std::nullopt},
        {"ENG", "4/12", std::nullopt},
        {"ENG", "4/12/2026/1", std::nullopt},
        {"ENG", "4//2026", std::nullopt},
        {"ENG", "4/12/202", std::nullopt},
        {"ENG", "4/12/20266", std::nullopt},
        {"ENG", "4 12 2026", std::nullopt},
        {"ENG", "0/12/2026", std::nullopt},
        {"ENG", "4/12/2026x", std::nullopt},
    };
    // use runs for every case, so each parse happens in its own language; the failure message
    // carries the code and text in place of a trace.
    for (const Case& c : cases) {
        use(c.code);
        EXPECT_EQ(ParseShortDate(c.text), c.expected) << c.code << " \"" << c.text << "\"";
    }
}

} // namespace
} // namespace kvo
