/*
 * Implements the runtime-class record, copying, comparison, text formatting and archiving of a
 * catalogue part line. Copy assigns every field but restores the exchange fields and format digit
 * afterwards. IsSameLine matches lines by catalogue, group, section and part number, with optional
 * strict checks. Three formatters build a tooltip, clipboard text and a details dump from the
 * fields. Serialize writes and reads one fixed field order and rejects a replacement count larger
 * than the data left.
 */
#include "core/textline.h"

#include "core/archive.h"

#include "base/error.h"

namespace kvo {

namespace {
// A namespace-scope object constructed during static initialisation with the class's runtime
// record.
const CRuntimeClassRegistrar registerTextline(&CKVOTextline::classCKVOTextline);

std::string number(long v)
{
    return std::to_string(v);
}
} // namespace

// Runtime record: class name, schema 1 (the number Serialize's layout belongs to), the
// CreateObject factory and CObject as base.
const CRuntimeClass CKVOTextline::classCKVOTextline{"CKVOTextline", 1, &CKVOTextline::CreateObject,
                                                    &CObject::classCObject};

CObject* CKVOTextline::CreateObject()
{
    return new CKVOTextline;
}

const CRuntimeClass* CKVOTextline::GetRuntimeClass() const
{
    return &classCKVOTextline;
}

// Six fields are saved before the full assignment and written back after it. For example,
// m_exchange 1 and m_formatDigit '3' survive a copy from a line holding 0 and 0.
void CKVOTextline::Copy(const CKVOTextline& other)
{
    if (this == &other)
        return;
    const std::string exchPart = m_exchPart;
    const std::int16_t exchCatalogue = m_exchCatalogue, exchGroup = m_exchGroup, exchSection = m_exchSection;
    const int exchange = m_exchange;
    const char formatDigit = m_formatDigit;
    *this = other;
    m_exchPart = exchPart;
    m_exchCatalogue = exchCatalogue;
    m_exchGroup = exchGroup;
    m_exchSection = exchSection;
    m_exchange = exchange;
    m_formatDigit = formatDigit;
}

// A null pointer or any difference in catalogue, group or section means a different line.
bool CKVOTextline::IsSameLine(const CKVOTextline* other, bool strict) const
{
    if (!other || m_catalogue != other->m_catalogue || m_group != other->m_group || m_section != other->m_section)
        return false;
    if (strict) {
        if (other->m_lineNo > 0 && m_lineNo >= 1 && m_lineNo != other->m_lineNo)
            return false;
        if (!m_position.empty() && !other->m_position.empty() && m_position != other->m_position)
            return false;
    }
    // A "*" anywhere in either part number matches any part number.
    return m_partNo == other->m_partNo || m_partNo.find('*') != std::string::npos ||
           other->m_partNo.find('*') != std::string::npos;
}

std::string CKVOTextline::GetTipText() const
{
    std::string tip = m_description;
    if (!m_supplDesc.empty())
        tip += ", " + m_supplDesc;
    if (!m_partNo.empty())
        tip += ", " + (m_partNo[0] == 'X' ? m_partNo.substr(1) : m_partNo);
    if (!m_usage.empty())
        tip += ", " + m_usage;
    // CR becomes ',' and LF becomes ' ', so a "\r\n" inside a field becomes ", " and the tip stays
    // on one line.
    for (char& c : tip) {
        if (c == '\r')
            c = ',';
        else if (c == '\n')
            c = ' ';
    }
    return tip;
}

std::string CKVOTextline::GetCopyText() const
{
    // Article, PartNo and Order Quantity are always present; usage, supplementary description and
    // notes only when non-empty. Every line ends in CRLF.
    std::string text = "Article : " + m_description + "\r\n" + "PartNo : " + m_partNo + "\r\n";
    if (!m_usage.empty())
        text += "Usage : " + m_usage + "\r\n";
    if (!m_supplDesc.empty())
        text += "Supplementary Description : " + m_supplDesc + "\r\n";
    if (!m_allNotes.empty())
        text += m_allNotes + "\r\n";
    text += "Order Quantity : " + number(m_orderQuantity) + "\r\n";
    return text;
}

std::string CKVOTextline::GetDetailsText() const
{
    std::string t;
    // Each field gets a "label : value" CRLF line even when empty, so the dump always lists the
    // same rows.
    auto line = [&t](const char* label, const std::string& value) { t += std::string(label) + " : " + value + "\r\n"; };
    line("Description", m_description);
    line("PartNo", m_partNo);
    line("CatNo", number(m_catalogue));
    line("GroupNo", number(m_group));
    line("GroupName", m_groupName);
    line("SectionNo", number(m_section));
    line("LineNo", number(m_lineNo));
    line("Pos", m_position);
    line("Quantity", m_quantity);
    line("Dots", m_dots);
    line("Usage", m_usage);
    line("SupplDesc", m_supplDesc);
    line("AllNotes", m_allNotes);
    line("OrderQuantity", number(m_orderQuantity));
    line("GroupRef", number(m_groupRef));
    line("SectionRef", number(m_sectionRef));
    // These two rows end in a blank line. The filter rows below pad their labels so the colons
    // line up.
    t += "ReplacementParts : " + number(m_replacementParts) + "\r\n\r\n";
    t += "UsageCount : " + number(m_usageCount) + "\r\n\r\n";
    t += "GearboxFilter  : " + m_gearboxFilter + "\r\n";
    t += "BodyStyleFilter: " + m_bodyStyleFilter + "\r\n";
    t += "DriveFilter    : " + m_driveFilter + "\r\n";
    t += "MarketFilter   : " + m_marketFilter + "\r\n";
    t += "EngineFilter   : " + m_engineFilter + "\r\n";
    return t;
}

void CKVOTextline::Serialize(CArchive& ar)
{
    // The load branch reads the same fields in the same order. Changing one side without the other
    // shifts every later field.
    if (ar.IsStoring()) {
        ar << m_catalogue << m_group << m_groupName << m_section << m_lineNo;
        ar << m_position << m_partNo << m_quantity << m_dots << m_description << m_usage;
        ar << m_supplDesc << m_allNotes;
        // The order quantity is archived as a fixed 32-bit value, whatever the width of int.
        ar << std::int32_t(m_orderQuantity);
        ar << std::uint32_t(m_replacementList.size());
        for (const std::string& part : m_replacementList)
            ar << part;
        ar << m_referenceText;
        return;
    }
    ar >> m_catalogue >> m_group >> m_groupName >> m_section >> m_lineNo;
    ar >> m_position >> m_partNo >> m_quantity >> m_dots >> m_description >> m_usage;
    ar >> m_supplDesc >> m_allNotes;
    std::int32_t orderQuantity;
    ar >> orderQuantity;
    m_orderQuantity = orderQuantity;
    // Loading resets the usage count to 0 rather than keeping the default of 1.
    m_usageCount = 0;
    std::uint32_t count;
    ar >> count;
    m_replacementList.clear();
    // Each element takes at least one byte, so a count beyond the rest of the archive is damage.
    if (count > ar.Remaining())
        throw vantor::Error(3, "archive ends early", "CKVOTextline");
    // The check above has already bounded count, so the loop cannot run past the archive's size.
    for (std::uint32_t i = 0; i < count; ++i) {
        std::string part;
        ar >> part;
        m_replacementList.push_back(std::move(part));
    }
    ar >> m_referenceText;
}

} // namespace kvo
