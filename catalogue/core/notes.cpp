/*
 * Gives the three note kinds their run-time class information and their display text. The common
 * note builds its text from its own fields and FormatNoteDate. The user note puts its part number
 * in front of that text.
 */
#include "core/notes.h"

#include "core/date_format.h"

namespace kvo {

// Each entry has schema -1 and no creator, so these kinds cannot be serialised or created by name,
// and none is registered for FromName here.
const CRuntimeClass CKVONote::classCKVONote{"CKVONote", -1, nullptr, &CObject::classCObject};
const CRuntimeClass CKVOSectionNote::classCKVOSectionNote{"CKVOSectionNote", -1, nullptr, &CObject::classCObject};
const CRuntimeClass CKVOUserNote::classCKVOUserNote{"CKVOUserNote", -1, nullptr, &CObject::classCObject};

const CRuntimeClass* CKVONote::GetRuntimeClass() const
{
    return &classCKVONote;
}
const CRuntimeClass* CKVOSectionNote::GetRuntimeClass() const
{
    return &classCKVOSectionNote;
}
const CRuntimeClass* CKVOUserNote::GetRuntimeClass() const
{
    return &classCKVOUserNote;
}

std::string CKVONote::GetText() const
{
    // The location comes first and stays empty unless the listing page filled it. An invalid date
    // leaves the "Last Edited" value empty.
    return "Location : " + m_location + "\r\n" + "CatNo : " + std::to_string(m_catalogue) + "\r\n" +
           "GroupNo : " + std::to_string(m_group) + "\r\n" + "SectionNo : " + std::to_string(m_section) + "\r\n" +
           "Last Edited: " + FormatNoteDate(m_lastChanged) + "\r\n" + "Notes : " + m_text + "\r\n";
}

std::string FormatNoteDate(const vantor::dao::COleDateTime& date)
{
    if (date.GetStatus() != vantor::dao::COleDateTime::valid)
        return {};
    std::string text = FormatShortDate({date.GetYear(), date.GetMonth(), date.GetDay()});
    // Any nonzero hour, minute or second adds the time. Exactly 00:00:00 shows the date alone.
    if (date.GetHour() != 0 || date.GetMinute() != 0 || date.GetSecond() != 0)
        text += " " + FormatTimeOfDay(date.GetHour(), date.GetMinute(), date.GetSecond());
    return text;
}

std::string CKVOUserNote::GetText() const
{
    return "PartNo : " + m_partNo + "\r\n" + CKVONote::GetText();
}

} // namespace kvo
