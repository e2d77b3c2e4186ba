#include "notes.h"

#include <ctime>
#include <iomanip>
#include <locale>
#include <sstream>
#include <stdexcept>

namespace kvo {

const CRuntimeClass CKVONote::classCKVONote{"CKVONote", -1, nullptr, &CObject::classCObject};
const CRuntimeClass CKVOSectionNote::classCKVOSectionNote{"CKVOSectionNote", -1, nullptr, &CObject::classCObject};
const CRuntimeClass CKVOUserNote::classCKVOUserNote{"CKVOUserNote", -1, nullptr, &CObject::classCObject};

const CRuntimeClass* CKVONote::GetRuntimeClass() const { return &classCKVONote; }
const CRuntimeClass* CKVOSectionNote::GetRuntimeClass() const { return &classCKVOSectionNote; }
const CRuntimeClass* CKVOUserNote::GetRuntimeClass() const { return &classCKVOUserNote; }

std::string CKVONote::GetText() const
{
    return "Location : " + m_location + "\r\n" + "CatNo : " + std::to_string(m_catalogue) + "\r\n" +
           "GroupNo : " + std::to_string(m_group) + "\r\n" + "SectionNo : " + std::to_string(m_section) + "\r\n" +
           "Last Edited: " + FormatNoteDate(m_lastChanged) + "\r\n" + "Notes : " + m_text + "\r\n";
}

std::string FormatNoteDate(const vantor::dao::COleDateTime& date)
{
    if (date.GetStatus() != vantor::dao::COleDateTime::valid)
        return {};
    std::tm tm{};
    tm.tm_year = date.GetYear() - 1900;
    tm.tm_mon = date.GetMonth() - 1;
    tm.tm_mday = date.GetDay();
    tm.tm_hour = date.GetHour();
    tm.tm_min = date.GetMinute();
    tm.tm_sec = date.GetSecond();
    std::locale user = std::locale::classic();
    try {
        user = std::locale("");
    } catch (const std::runtime_error&) {
        // An unknown locale in the environment leaves the classic one.
    }
    std::ostringstream out;
    out.imbue(user);
    const bool midnight = tm.tm_hour == 0 && tm.tm_min == 0 && tm.tm_sec == 0;
    out << std::put_time(&tm, midnight ? "%x" : "%x %X");
    return out.str();
}

std::string CKVOUserNote::GetText() const
{
    return "PartNo : " + m_partNo + "\r\n" + CKVONote::GetText();
}

} // namespace kvo
