// One part line of a catalogue section as the pages, the pick list, the clipboard and the
// part-number exchange see it. Filled by the catalogue database manager; it only copies, compares
// and formats itself, and stores a subset of its fields in an archive (schema 1).
#pragma once

#include "core/object.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kvo {

class CKVOTextline : public CObject {
public:
    CKVOTextline() = default;
    CKVOTextline(const CKVOTextline&) = default;
    CKVOTextline& operator=(const CKVOTextline&) = default;
    ~CKVOTextline() override = default;

    static const CRuntimeClass classCKVOTextline;
    static CObject* CreateObject();
    const CRuntimeClass* GetRuntimeClass() const override;

    // Stores or loads the archived fields (catalogue to reference text); loading sets the usage
    // count to 0 and leaves every field that the archive does not hold unchanged.
    void Serialize(CArchive& ar) override;

    // The catalogue's copy: every field except the exchange part, the three exchange numbers,
    // the exchange flag and the format digit, which keep this object's values.
    void Copy(const CKVOTextline& other);

    // Same catalogue, group and section, and equal part numbers (or either holds "*"). Strict mode
    // also tells lines apart by positive line numbers and by non-empty positions.
    bool IsSameLine(const CKVOTextline* other, bool strict) const;

    bool HasNotes() const { return !m_allNotes.empty(); }

    std::string GetTipText() const;
    std::string GetCopyText() const;
    std::string GetDetailsText() const;

    std::int16_t m_catalogue = 0;
    std::int16_t m_group = 0;
    std::string m_groupName; // group designation
    std::int16_t m_section = 0;
    std::int16_t m_lineNo = 0;
    std::string m_position; // the illustration's call-out
    std::string m_partNo;
    // In equivalents mode the maker's part number that the equivalent replaced in m_partNo (empty
    // outside it); a part line whose number has no equivalent keeps only this one.
    std::string m_makerPartNo;
    std::string m_quantity;
    std::string m_dots; // one "." per indentation level
    std::string m_description;
    std::string m_usage;
    std::string m_allNotes; // footnotes and serial numbers, "\n"-separated
    std::int16_t m_groupRef = -1;
    std::int16_t m_sectionRef = -1;
    int m_replacementParts = 0; // 1 when the part is replaced by other parts
    std::int32_t m_uniqueLineId = 0;
    std::string m_gearboxFilter;
    std::string m_bodyStyleFilter;
    std::string m_driveFilter;
    std::string m_marketFilter;
    std::string m_engineFilter;
    std::int32_t m_functionCode = 0;
    std::string m_exchPart;
    std::int16_t m_exchCatalogue = 0;
    std::int16_t m_exchGroup = 0;
    std::int16_t m_exchSection = 0;
    std::string m_model;
    int m_exchange = 0; // 1 when an exchange part is listed in an existing catalogue
    std::string m_supplDesc;
    int m_orderQuantity = 1;
    int m_usageCount = 1;
    int IsHeading = 0;                          // 1 for the heading rows between search results
    std::vector<std::string> m_replacementList; // the part number, then its replacements
    std::string m_userNote;
    int m_highlight = 0;
    std::string m_referenceText;
    char m_formatDigit = 0; // '0' to '9', or 0
};

} // namespace kvo
