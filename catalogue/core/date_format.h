// Dates and times as the catalogue's user-interface language writes them. Each language stands for
// a locale (English (United Kingdom) for ENG, German (Germany) for DEU, ...) whose short date gives
// the order of day, month and year and the separator, and whose clock is 24-hour or 12-hour. The
// program makes a language current whenever it loads one; until then English (United Kingdom) is
// current. The formats are this table's, not the machine's: a dealer's catalogue in German shows
// German dates whatever the system's locale.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kvo {

struct CalendarDate {
    int year = 0, month = 0, day = 0;
    bool operator==(const CalendarDate&) const = default;
};

// The locale name of a language index ("en_GB" for ENG, "de_DE" for DEU); ENG's outside the table.
const char* LanguageLocaleName(int languageIndex);

// The language whose formats the dates follow; an index outside the table makes ENG current.
void SetDateLanguage(int languageIndex);
int DateLanguage();

// The short date of the current language: "14/12/2026" in ENG, "14.12.2026" in DEU, "12/14/2026"
// in ENU. No check of the calendar is made: the caller passes a real date.
std::string FormatShortDate(const CalendarDate& date);
// The time of the current language's clock: "14:30:00", or "2:30:00 PM" on a 12-hour clock.
std::string FormatTimeOfDay(int hour, int minute, int second);

// A short date typed in the current language: day, month and year in its order, separated by its
// separator or by any of "/", ".", "-"; blanks around it are allowed. A two-digit year is read as
// Windows reads it (00 to 29 in the 2000s, 30 to 99 in the 1900s). Nothing for any other text or
// for a day that the month does not have.
std::optional<CalendarDate> ParseShortDate(std::string_view text);

} // namespace kvo
