#include "notes.h"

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
           "Last Edited: " + m_lastChanged.Format() + "\r\n" + "Notes : " + m_text + "\r\n";
}

std::string CKVOUserNote::GetText() const
{
    return "PartNo : " + m_partNo + "\r\n" + CKVONote::GetText();
}

} // namespace kvo
