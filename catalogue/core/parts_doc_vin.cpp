// Decoding a chassis number into the document's gearbox, engine and body-style filters through the
// chassis-number decoder control.
#include "core/parts_doc.h"

#include "core/settings.h"
#include "path/path.h"

#include <algorithm>
#include <system_error>

namespace kvo {

namespace {

// The position of the name among the option names (first equal name, case counts), -1 when none.
std::int32_t optionIndex(const std::vector<std::string>& names, const std::string& name)
{
    const auto it = std::find(names.begin(), names.end(), name);
    return it == names.end() ? -1 : static_cast<std::int32_t>(it - names.begin());
}

// Chassis numbers are written in letters and digits of ASCII only.
bool isChassisCharacter(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool fileExists(const std::string& windowsOrNative)
{
    std::error_code ec;
    return std::filesystem::is_regular_file(vantor::nativePath(windowsOrNative), ec);
}

} // namespace

void CPartsDoc::DecodeVin(const std::string& chassisNumber)
{
    m_vin = chassisNumber;
    // Any other character (a letter of two bytes among them) names no chassis: no decoding reads
    // it, and the filter would read a year, model digit and serial that are no part of the number.
    // The filter of the number held before does not stay with this one either.
    if (!std::all_of(m_vin.begin(), m_vin.end(), isChassisCharacter)) {
        if (m_catalogue)
            m_catalogue->SetChassisNumber({});
        return;
    }
    if (m_vin.size() < 9)
        return;
    if (m_vin.find("XT9") == std::string::npos)
        m_vin = "XT9" + m_vin;
    if (m_vin.size() != 17)
        return;
    if (m_catalogue)
        m_catalogue->SetChassisNumber(m_vin.substr(9));

    std::unique_ptr<IVinDecoder> decoder = m_vinDecoderFactory ? m_vinDecoderFactory() : nullptr;
    if (!decoder)
        return;
    std::string database =
        GetRegistryString(vantor::HKEY_LOCAL_MACHINE, kFirstEditionSettingsKey, "Vin Path") + "\\VIN.MDB";
    if (!fileExists(database))
        database = vantor::windowsPath(m_programFolder / "VIN.MDB");
    decoder->SetDatabasePath(database);
    decoder->SetLanguage(m_languageCode);
    if (decoder->Decode(m_vin) != 1)
        return;

    std::string trim, bodyStyleName, gearboxName, engineText;
    bool haveBodyStyle = false;
    for (int item = 4; item <= 10; ++item) {
        std::array<std::string, 4> texts;
        if (!decoder->GetResult(item, texts))
            continue;
        switch (item) {
        case 5: trim = texts[3]; break;
        case 6:
            bodyStyleName = texts[3];
            haveBodyStyle = true;
            break;
        case 7: gearboxName = texts[3]; break;
        case 8: engineText = texts[3]; break;
        default: break;
        }
    }
    decoder.reset();

    if (haveBodyStyle && m_catalogue) {
        const auto& names = m_catalogue->GetOptionNames(2);
        std::int32_t styles = optionIndex(names, bodyStyleName);
        // Only a found style takes the second one; added to -1 ("no filter") it would make a
        // filter of garbage.
        if (styles != -1 && bodyStyleName == "5CS" && trim.find("VENTO") != std::string::npos) {
            const std::int32_t vento = optionIndex(names, "5CSVENTO");
            if (vento != -1)
                styles += static_cast<std::int32_t>(static_cast<std::uint32_t>(vento) << 8);
        }
        m_bodyStyles = styles;
        m_catalogue->SetBodyStyleFilter(m_bodyStyles);
    }

    m_gearboxName = gearboxName;
    // An engine text "B230F, 2.3 litre" names the engine before the comma, blanks removed.
    std::string engine = engineText;
    if (const auto comma = engine.find(',', 1); comma != std::string::npos)
        engine.erase(comma);
    std::erase(engine, ' ');
    m_engineCode = engine;

    if (!m_catalogue)
        return;
    COptionRecord option;
    if (!m_catalogue->GetFirstOption(&option, 1))
        return;
    do {
        if (option.m_name == m_gearboxName) {
            m_gearboxCode = option.m_code;
            m_catalogue->SetGearboxFilter(m_gearboxCode);
            break;
        }
    } while (m_catalogue->GetNextOption(&option));

    for (bool more = m_catalogue->GetFirstOption(&option, 3); more; more = m_catalogue->GetNextOption(&option)) {
        if (!option.m_description.empty() && option.m_name == m_engineCode) {
            m_engineDescription = option.m_description;
            m_catalogue->SetEngineFilter(m_engineCode + "," + m_engineDescription);
            break;
        }
    }
}

} // namespace kvo
