// The document's navigation setters with their context items, the vehicle text, the stored-vehicle
// line and the archive.
#include "core/parts_doc.h"

#include "core/language_texts.h"
#include "core/model_map.h"
#include "core/settings.h"

#include "common/field_list_string.h"
#include "resources/string_ids.h"

#include <charconv>
#include <cstdio>

namespace kvo {

namespace {

// A text field of the stored-vehicle line: quoted, embedded quotes doubled.
std::string quoted(const std::string& text)
{
    // Example: a"b becomes "a""b", and an empty text becomes two quotes.
    std::string out = "\"";
    for (char c : text) {
        if (c == '"')
            out += '"';
        out += c;
    }
    return out + '"';
}

// The field's text: a field in quotes loses them and reads doubled quotes as one; an unquoted
// field (older lines) stands as it is.
std::string unquoted(const std::string& field)
{
    if (field.size() < 2 || field.front() != '"' || field.back() != '"')
        return field;
    std::string out;
    // The loop stops before the closing quote, and a quote followed by another quote that is not
    // the closing one is read once. Example: "a""b" gives a"b, and "a" gives a.
    for (std::size_t i = 1; i + 1 < field.size(); ++i) {
        out += field[i];
        if (field[i] == '"' && i + 2 < field.size() && field[i + 1] == '"')
            ++i;
    }
    return out;
}

// A decimal number, or 0 for anything else (also one out of the type's range).
template <typename T>
T decimalOr0(const std::string& field)
{
    // from_chars fails on an empty field, a leading '+' or space and a value out of range, and ptr
    // != end rejects trailing text; for std::int16_t both 70000 and 12x give 0.
    T value = 0;
    const char* end = field.data() + field.size();
    const auto [ptr, ec] = std::from_chars(field.data(), end, value);
    if (ec != std::errc() || ptr != end)
        return 0;
    return value;
}

// Example: ABCDEFGHIJ with count 8 gives CDEFGHIJ; a text of 8 characters or fewer comes back
// whole.
std::string lastCharacters(const std::string& text, std::size_t count)
{
    return text.size() <= count ? text : text.substr(text.size() - count);
}

} // namespace

void CPartsDoc::setContextItem(const std::string& item, const std::string& value)
{
    if (m_context)
        m_context->SetContextItem(item, value);
}

void CPartsDoc::removeContextItem(const std::string& item)
{
    if (m_context)
        m_context->RemoveContextItem(item);
}

// Example: name X, year 2004, variant Y gives X / 2004 / Y. The variant shows only with a year
// above 0, an empty name takes the kAllDrivesAndMarkets string, and model 10 puts EXCH. in front.
void CPartsDoc::rebuildVehicleText()
{
    std::string text = m_modelName.empty() ? LoadString(vantor::resources::ids::kAllDrivesAndMarkets) : m_modelName;
    if (m_modelYear > 0) {
        text += " / " + std::to_string(m_modelYear);
        if (!m_variantText.empty())
            text += " / " + m_variantText;
    }
    if (m_model == 10)
        text = "EXCH. " + text;
    m_vehicleText = text;
}

void CPartsDoc::SetVehicle(std::int16_t model, std::int16_t modelYear, const std::string& modelName,
                           std::int16_t variant, const std::string& variantText)
{
    m_model = model;
    m_modelYear = modelYear;
    m_modelName = modelName;
    m_modelYearText = FormatVinYear(modelYear);
    m_variant = variant;
    m_variantText = variantText;
    rebuildVehicleText();

    // Every vehicle change, also to none, drops the page, object, section, part-number and VIN
    // items; model and year are published only for a model other than -1, and are not removed here
    // when the model is -1.
    for (const char* item : {"Nav/KVOPage", "Nav/Object", "Nav/KVOSection", "Nav/PartNum", "Vehicle/VIN"})
        removeContextItem(item);
    if (model != -1) {
        setContextItem("Vehicle/Model", modelName);
        setContextItem("Vehicle/Year", std::to_string(modelYear));
    }
}

void CPartsDoc::SetVin(const std::string& chassisNumber)
{
    if (chassisNumber.empty())
        removeContextItem("Vehicle/VIN");
    else
        setContextItem("Vehicle/VIN", chassisNumber);
    // An empty number removes the item instead of publishing an empty value.
    m_vin = chassisNumber;
}

void CPartsDoc::SetSection(std::int16_t group, const std::string& groupName, const std::string& groupCode,
                           std::int16_t section, const std::string& sectionText1, const std::string& sectionText2,
                           const std::string& pageText)
{
    m_group = group;
    m_groupName = groupName;
    m_groupCode = groupCode;
    m_section = section;
    m_sectionText1 = sectionText1;
    m_sectionText2 = sectionText2;
    m_pageText = pageText;
    // A group of -1 leaves an earlier section item in place.
    if (group != -1)
        setContextItem("Nav/KVOSection", groupCode);
    // Also for -1, which publishes "-001" until ClearSection removes it.
    char page[16];
    std::snprintf(page, sizeof page, "%04d", static_cast<int>(section));
    setContextItem("Nav/KVOPage", page);
}

void CPartsDoc::ClearSection()
{
    // SetSection publishes the page item again, so both items are removed after it.
    SetSection(-1, {}, {}, -1, {}, {}, {});
    removeContextItem("Nav/KVOSection");
    removeContextItem("Nav/KVOPage");
}

void CPartsDoc::ResetVehicle()
{
    // The vehicle and section items go first, then the filters fall back to the settings, then the
    // catalogue's variant filter is emptied.
    SetVehicle(-1, -1, {}, -1, {});
    ClearSection();
    ForgetVehicleFilters();
    if (m_catalogue)
        m_catalogue->m_variant.clear();
    if (m_frame)
        m_frame->UpdateStatusBar();
}

void CPartsDoc::ForgetVehicleFilters()
{
    // The market is read from the first edition's key in both editions, the key that the regional
    // settings write it to.
    m_market = GetRegistryString(vantor::HKEY_LOCAL_MACHINE, kFirstEditionSettingsKey, "Market Code");
    // A market that is no option of the catalogue (the "all markets" text) means no market, not
    // the market chosen before.
    std::int32_t marketId = 0;
    if (m_catalogue && !m_market.empty()) {
        std::string name = m_market;
        if (!m_catalogue->FindMarketOption(&marketId, &name))
            marketId = 0;
    }
    m_marketId = marketId;

    m_drive = StoredDrive();
    SetVin({});

    m_engineCode.clear();
    m_engineDescription.clear();
    m_gearboxName.clear();
    m_gearboxCode = 0;
    m_bodyStyles = 0;

    // The catalogue's filters are set from the cleared members, so its engine filter becomes empty
    // and its gearbox and body-style filters 0.
    if (m_catalogue) {
        m_catalogue->SetDriveFilter(m_drive);
        m_catalogue->SetMarketFilter(static_cast<short>(m_marketId));
        m_catalogue->SetEngineFilter(m_engineDescription);
        m_catalogue->SetGearboxFilter(m_gearboxCode);
        m_catalogue->SetBodyStyleFilter(m_bodyStyles);
        m_catalogue->SetChassisNumber({});
    }
}

void CPartsDoc::ApplyVariantFilter(const std::string& catalogueModelName)
{
    if (m_catalogue)
        m_catalogue->m_variant = (!m_exchangeCatalogue && !IsSecondEdition()) ? std::string() : catalogueModelName;
}

std::string CPartsDoc::FormatVehicleSettings() const
{
    // Nine comma-separated fields, texts quoted and numbers bare. Example: VIN 123, drive L, no
    // engine or gearbox texts, gearbox code 2, body styles 5 and market M with id 7 give
    // "123","L","","","",2,5,"M",7.
    return quoted(m_vin) + ',' + quoted(m_drive) + ',' + quoted(m_engineCode) + ',' + quoted(m_engineDescription) +
           ',' + quoted(m_gearboxName) + ',' + std::to_string(m_gearboxCode) + ',' + std::to_string(m_bodyStyles) +
           ',' + quoted(m_market) + ',' + std::to_string(m_marketId);
}

void CPartsDoc::ApplyVehicleSettings(const std::string& line)
{
    const CFieldListString fields(line, ',');
    // With fewer than nine fields nothing changes, not even the VIN; fields past the ninth are
    // ignored.
    if (fields.GetSize() < 9)
        return;
    SetVin(unquoted(fields[0]));
    // The catalogue's chassis filter gets only the last 8 characters of the VIN.
    if (m_catalogue)
        m_catalogue->SetChassisNumber(lastCharacters(m_vin, 8));
    m_drive = unquoted(fields[1]);
    if (m_catalogue)
        m_catalogue->SetDriveFilter(m_drive);
    m_engineCode = unquoted(fields[2]);
    m_engineDescription = unquoted(fields[3]);
    // The engine filter joins code and description with a space, so with both empty it is a single
    // space.
    if (m_catalogue)
        m_catalogue->SetEngineFilter(m_engineCode + " " + m_engineDescription);
    m_gearboxName = unquoted(fields[4]);
    m_gearboxCode = decimalOr0<std::int16_t>(fields[5]);
    if (m_catalogue)
        m_catalogue->SetGearboxFilter(m_gearboxCode);
    m_bodyStyles = decimalOr0<std::int32_t>(fields[6]);
    if (m_catalogue)
        m_catalogue->SetBodyStyleFilter(m_bodyStyles);
    m_market = unquoted(fields[7]);
    m_marketId = decimalOr0<std::int32_t>(fields[8]);
    // The id is narrowed to short for the filter, while the member keeps the full value.
    if (m_catalogue)
        m_catalogue->SetMarketFilter(static_cast<short>(m_marketId));
}

void CPartsDoc::Serialize(CArchive& ar)
{
    // One lambda serves both directions, so storing and loading walk the members in the same
    // order; an archive reads back only in that order, and adding or moving a member changes its
    // layout. The databases and the line buffer are not part of it.
    auto member = [&ar](auto& value) {
        if (ar.IsStoring())
            ar << value;
        else
            ar >> value;
    };
    member(m_model);
    member(m_modelName);
    member(m_modelYear);
    member(m_modelYearText);
    member(m_variant);
    member(m_variantText);
    member(m_vehicleText);
    member(m_group);
    member(m_groupName);
    member(m_groupCode);
    member(m_section);
    member(m_sectionText1);
    member(m_sectionText2);
    member(m_pageText);
    member(m_filterSwitch);
    member(m_vin);
    member(m_languageCode);
    member(m_languageIndex);
    member(m_drive);
    member(m_marketId);
    member(m_market);
    member(m_engineCode);
    member(m_engineDescription);
    member(m_gearboxName);
    member(m_gearboxCode);
    member(m_bodyStyles);
}

} // namespace kvo

namespace kvo {

bool CPartsDoc::GoToPartNumber(std::int16_t catalogue, std::int16_t modelYear, std::int16_t group,
                               const std::string& partNumber)
{
    if (!m_catalogue)
        return false;
    const short searched = IsSecondEdition() ? 5 : catalogue;
    CKVOTextline line;
    bool found = m_catalogue->SearchByPartNumber(&line, searched, modelYear, group, partNumber, false);
    // With equivalents shown, a miss looks only for the equivalent and only in the same group;
    // otherwise a miss searches every group (group -1) for the number itself. An empty equivalent
    // leaves found false.
    if (!found) {
        if (m_catalogue->GetEquivalentsMode() != 0) {
            const std::string equivalent = m_catalogue->FindEquivalent(partNumber);
            if (!equivalent.empty())
                found = m_catalogue->SearchByPartNumber(&line, searched, modelYear, group, equivalent, false);
        } else {
            found = m_catalogue->SearchByPartNumber(&line, searched, modelYear, -1, partNumber, false);
        }
    }
    // The line handed to the views is a local, valid only during UpdateAllViews; without views the
    // search still reports whether it found the line.
    if (found && m_views) {
        m_views->ClearCurrentLine();
        m_views->UpdateAllViews(kHintGotoObject, &line);
    }
    return found;
}

} // namespace kvo
