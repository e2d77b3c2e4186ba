// A date-time value as the catalogue's records and record sets carry it: days since 30 December
// 1899 (0.0), the fraction being the time of day, plus a status. The databases store it as text
// "YYYY-MM-DD HH:MM:SS".
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kvo {

class COleDateTime {
public:
    enum DateTimeStatus { valid = 0, invalid = 1, null = 2 };

    COleDateTime() = default;
    explicit COleDateTime(double value) : m_dt(value) {}
    COleDateTime(int year, int month, int day, int hour, int minute, int second);

    static COleDateTime GetCurrentTime();
    // Parses "YYYY-MM-DD HH:MM:SS" (or "YYYY-MM-DD"); nullopt for anything else.
    static std::optional<COleDateTime> FromDatabaseText(std::string_view text);

    double m_dt = 0.0;
    DateTimeStatus m_status = valid;

    bool operator==(const COleDateTime& other) const = default;

    // "YYYY-MM-DD HH:MM:SS"; an empty text unless the value is valid.
    std::string ToDatabaseText() const;
    // The user's default locale's date, followed by its time when the time of day is not
    // midnight; empty unless valid.
    std::string Format() const;

    // Broken down; false when the value is not valid or out of the years 100 to 9999.
    bool GetParts(int& year, int& month, int& day, int& hour, int& minute, int& second) const;
};

} // namespace kvo
