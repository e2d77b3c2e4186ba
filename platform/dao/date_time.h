// The date-time value of record-set fields and parameters. The databases store a date-time as TEXT
// "YYYY-MM-DD HH:MM:SS" (sortable, compared as text); this type converts to and from that form.
#pragma once

#include <compare>
#include <optional>
#include <string>
#include <string_view>

namespace vantor::dao {

class COleDateTime {
public:
    enum DateTimeStatus { valid = 0, invalid = 1, null = 2 };

    // A null value (status null), as a field holds before it is read or when the column is NULL.
    COleDateTime() = default;
    // A valid value when the parts form a real calendar date and time, else status invalid.
    COleDateTime(int year, int month, int day, int hour, int minute, int second);

    static COleDateTime GetCurrentTime(); // local time, whole seconds

    // "YYYY-MM-DD HH:MM:SS" or "YYYY-MM-DD"; anything else gives status invalid.
    static COleDateTime fromText(std::string_view text);
    // "YYYY-MM-DD HH:MM:SS"; empty for a null or invalid value.
    std::string toText() const;

    int SetDateTime(int year, int month, int day, int hour, int minute, int second); // 0 when valid
    void SetStatus(DateTimeStatus status) { m_status = status; }
    DateTimeStatus GetStatus() const { return m_status; }

    int GetYear() const { return m_year; }
    int GetMonth() const { return m_month; }
    int GetDay() const { return m_day; }
    int GetHour() const { return m_hour; }
    int GetMinute() const { return m_minute; }
    int GetSecond() const { return m_second; }

    // strftime-style format of a valid value; empty otherwise.
    std::string Format(const char* format) const;

    // Valid values order by time; null and invalid values compare equal only to their own status.
    bool operator==(const COleDateTime& other) const;
    bool operator<(const COleDateTime& other) const;

private:
    int m_year = 0, m_month = 0, m_day = 0, m_hour = 0, m_minute = 0, m_second = 0;
    DateTimeStatus m_status = null;
};

} // namespace vantor::dao
