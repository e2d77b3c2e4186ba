#include "core/date_format.h"

#include "core/language_table.h"

#include <array>
#include <atomic>
#include <cstdio>

namespace kvo {

namespace {

enum DateFieldOrder { kDateDayMonthYear, kDateMonthDayYear, kDateYearMonthDay };

// A language's locale and the short date and clock that the locale's defaults give.
struct LanguageDateStyle {
    const char* code;
    const char* locale;
    DateFieldOrder order;
    char separator;
    bool padded; // day and month always in two digits
    bool twelveHour;
};

constexpr std::array<LanguageDateStyle, kLanguageCount> kLanguageDateStyles{{
    {"ENG", "en_GB", kDateDayMonthYear, '/', true, false},
    {"ENU", "en_US", kDateMonthDayYear, '/', false, true},
    {"SVE", "sv_SE", kDateYearMonthDay, '-', true, false},
    {"DEU", "de_DE", kDateDayMonthYear, '.', true, false},
    {"FRA", "fr_FR", kDateDayMonthYear, '/', true, false},
    {"ESP", "es_ES", kDateDayMonthYear, '/', true, false},
    {"ITA", "it_IT", kDateDayMonthYear, '/', true, false},
    {"NLD", "nl_NL", kDateDayMonthYear, '-', false, false},
    {"FIN", "fi_FI", kDateDayMonthYear, '.', false, false},
    {"JPN", "ja_JP", kDateYearMonthDay, '/', true, false},
    {"KOR", "ko_KR", kDateYearMonthDay, '-', true, false},
    {"RUS", "ru_RU", kDateDayMonthYear, '.', true, false},
    {"THA", "th_TH", kDateDayMonthYear, '/', false, false},
    {"CHS", "zh_CN", kDateYearMonthDay, '/', false, false},
    {"CHT", "zh_TW", kDateYearMonthDay, '/', false, false},
}};

std::atomic<int> g_shortDateLanguage{0};

const LanguageDateStyle& dateStyleOf(int languageIndex)
{
    const char* code = LanguageCodeFromIndex(languageIndex);
    if (code)
        for (const LanguageDateStyle& style : kLanguageDateStyles)
            if (std::string_view(style.code) == code)
                return style;
    return kLanguageDateStyles[0];
}

bool dateIsInLeapYear(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int dateDaysInMonth(int year, int month)
{
    constexpr std::array<int, 12> days{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && dateIsInLeapYear(year) ? 29 : days[std::size_t(month - 1)];
}

// The numbers of a date text and how many digits each had; nothing unless exactly three numbers
// stand between single separators.
struct DateTextNumber {
    int value = 0;
    std::size_t digits = 0;
};

std::optional<std::array<DateTextNumber, 3>> splitDateText(std::string_view text, char ownSeparator)
{
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    std::array<DateTextNumber, 3> numbers{};
    std::size_t field = 0;
    for (std::size_t i = 0; i <= text.size(); ++i) {
        const char c = i < text.size() ? text[i] : '\0';
        if (c >= '0' && c <= '9') {
            DateTextNumber& n = numbers[field];
            if (++n.digits > 4)
                return std::nullopt;
            n.value = n.value * 10 + (c - '0');
            continue;
        }
        const bool separator = c == ownSeparator || c == '/' || c == '.' || c == '-';
        if (numbers[field].digits == 0 || (i < text.size() && (!separator || field == 2)))
            return std::nullopt;
        if (i < text.size())
            ++field;
    }
    if (field != 2)
        return std::nullopt;
    return numbers;
}

} // namespace

const char* LanguageLocaleName(int languageIndex)
{
    return dateStyleOf(languageIndex).locale;
}

void SetDateLanguage(int languageIndex)
{
    g_shortDateLanguage = LanguageCodeFromIndex(languageIndex) ? languageIndex : 0;
}

int DateLanguage()
{
    return g_shortDateLanguage;
}

std::string FormatShortDate(const CalendarDate& date)
{
    const LanguageDateStyle& style = dateStyleOf(DateLanguage());
    const char* part = style.padded ? "%02d" : "%d";
    char day[16], month[16], year[16];
    std::snprintf(day, sizeof day, part, date.day);
    std::snprintf(month, sizeof month, part, date.month);
    std::snprintf(year, sizeof year, "%04d", date.year);
    const std::string sep(1, style.separator);
    if (style.order == kDateMonthDayYear)
        return std::string(month) + sep + day + sep + year;
    if (style.order == kDateYearMonthDay)
        return std::string(year) + sep + month + sep + day;
    return std::string(day) + sep + month + sep + year;
}

std::string FormatTimeOfDay(int hour, int minute, int second)
{
    char text[32];
    if (dateStyleOf(DateLanguage()).twelveHour) {
        const int shown = hour % 12 == 0 ? 12 : hour % 12;
        std::snprintf(text, sizeof text, "%d:%02d:%02d %s", shown, minute, second, hour < 12 ? "AM" : "PM");
    } else {
        std::snprintf(text, sizeof text, "%02d:%02d:%02d", hour, minute, second);
    }
    return text;
}

std::optional<CalendarDate> ParseShortDate(std::string_view text)
{
    const LanguageDateStyle& style = dateStyleOf(DateLanguage());
    const auto numbers = splitDateText(text, style.separator);
    if (!numbers)
        return std::nullopt;
    const auto& n = *numbers;
    DateTextNumber day = n[0], month = n[1], year = n[2];
    if (style.order == kDateMonthDayYear) {
        month = n[0];
        day = n[1];
    } else if (style.order == kDateYearMonthDay) {
        year = n[0];
        month = n[1];
        day = n[2];
    }
    if (day.digits > 2 || month.digits > 2 || year.digits == 3)
        return std::nullopt;
    CalendarDate date{year.value, month.value, day.value};
    if (year.digits <= 2)
        date.year += year.value < 30 ? 2000 : 1900;
    if (date.year < 100 || date.month < 1 || date.month > 12 || date.day < 1 ||
        date.day > dateDaysInMonth(date.year, date.month))
        return std::nullopt;
    return date;
}

} // namespace kvo
