// Dealer notes as they travel between the notes database and the pages: a note on a catalogue
// section, or a user's note on one part number within a section. Each kind carries run-time class
// information whose base is CObject directly, so a kind test for CKVONote is true only for plain
// CKVONote objects; tell the kinds apart by testing for CKVOUserNote and CKVOSectionNote.
#pragma once

#include "core/object.h"
#include "dao/date_time.h"

#include <cstdint>
#include <string>

namespace kvo {

class CKVONote : public CObject {
public:
    CKVONote() = default;
    ~CKVONote() override = default;

    static const CRuntimeClass classCKVONote;
    const CRuntimeClass* GetRuntimeClass() const override;

    // "Location", "CatNo", "GroupNo", "SectionNo", "Last Edited" (the date in the user's locale)
    // and "Notes" lines, each ending in "\r\n".
    virtual std::string GetText() const;

    std::int16_t m_catalogue = 0;
    std::int16_t m_group = 0;
    std::int16_t m_section = 0;
    // Also the date from which the dated lists list changes. Starts as the date-time value 0,
    // 30 December 1899, midnight.
    vantor::dao::COleDateTime m_lastChanged{1899, 12, 30, 0, 0, 0};
    std::string m_text;
    int m_editFlag = 0;     // the row is being edited, or locked by another user
    std::string m_location; // a readable place, filled by the listing page
};

class CKVOSectionNote : public CKVONote {
public:
    static const CRuntimeClass classCKVOSectionNote;
    const CRuntimeClass* GetRuntimeClass() const override;
};

class CKVOUserNote : public CKVONote {
public:
    static const CRuntimeClass classCKVOUserNote;
    const CRuntimeClass* GetRuntimeClass() const override;

    // "PartNo : " and the part number, "\r\n", then the note's common text.
    std::string GetText() const override;

    std::string m_partNo;
};

// A date as the notes show it: the language's short date, and its time when that is not midnight;
// empty for a null or invalid value.
std::string FormatNoteDate(const vantor::dao::COleDateTime& date);

} // namespace kvo
