/*
 * Lets the user enter a vehicle identification number as a nine-character prefix and an
 * eight-character chassis number, decode it with m_decoder, see the decoded items in the result
 * list and apply the number with its filters on OK. Members mirror the controls: readControls
 * copies controls into members and showMembers copies members back, so handlers read before they
 * reason and show after they change members. Editing either part of the number calls
 * ForgetDecoding, and only a successful OnDecode sets m_decoded and m_vehicleEntry. onOK refuses a
 * decoded number whose m_vehicleEntry is empty; otherwise it writes the VIN, market, body-style,
 * drive, gearbox and engine filters to the document and the database.
 */
#include "dialogs/vin_decode_dialog.h"

#include "dialogs/chassis_refusal.h"

#include "framework/control_helpers.h"
#include "framework/fill_helpers.h"
#include "framework/formatted_message.h"
#include "frame/kvo_app.h"
#include "framework/qt_string.h"

#include "base/text.h"
#include "core/catalogue_database.h"
#include "core/chassis_vehicle.h"
#include "core/language_texts.h"
#include "core/parts_doc.h"
#include "core/settings.h"
#include "framework/resource_ids.h"
#include "messages/messages.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QTreeWidget>

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace kvo::ui {

namespace {

// Control ids of template 1017; the radio button after kFilterOn (kFilterOn + 1) is the filter's
// "off" choice, as showMembers uses it.
constexpr int kPrefix = 1076, kChassis = 1077, kDecode = 1218, kCopy = 1219, kClear = 1050, kDecoder = 1217,
              kResults = 1413, kDrive = 1070, kMarket = 1071, kGearbox = 1080, kEngine = 1078, kEngineText = 1079,
              kFilterOn = 1081;
// The prefix shown when no full prefix is known; being shorter than four characters, it makes
// OnDecode decode the chassis number alone.
constexpr const char* kMakerCode = "XT9";

// Gives 0 for text that std::stoi rejects (no leading number, or out of int range); "12ab" gives
// 12, since stoi stops at the first non-digit.
int parseInt(const std::string& text)
{
    try {
        return std::stoi(text);
    } catch (const std::exception&) {
        return 0;
    }
}

} // namespace

CVinDecodeDlg::CVinDecodeDlg(CPartsDoc* doc, CCatalogueDatabase* database, QWidget* parent)
    : TemplateDialog(1017, Source::LanguageBundle, parent), m_doc(doc), m_database(database)
{}

// Prefers VIN.MDB in the registry's "Vin Path" folder when it is a regular file there; an empty
// setting, a missing file or a filesystem error (kept in error, not thrown) falls back to the
// application directory's VIN.MDB, which is not checked.
std::string CVinDecodeDlg::DecoderDatabasePath()
{
    const std::string folder = GetRegistryString(vantor::HKEY_LOCAL_MACHINE, kFirstEditionSettingsKey, "Vin Path");
    std::error_code error;
    if (!folder.empty()) {
        const std::filesystem::path file = std::filesystem::path(folder) / "VIN.MDB";
        if (std::filesystem::is_regular_file(file, error))
            return file.string();
    }
    return (GetAppDirectory() / "VIN.MDB").string();
}

// The combos are filled before showMembers and before the document's texts are selected in them,
// since a text can only be selected once its entry exists.
bool CVinDecodeDlg::onInitDialog()
{
    const ControlMap& c = controls();
    if (auto* copy = c.itemAs<QAbstractButton>(kCopy)) {
        if (const auto bundle = GetLanguageBundle())
            if (const auto icon = bundle->findIcon(425))
                copy->setIcon(QIcon(QString::fromStdString(icon->string())));
        // Copy stays disabled until SetDecoded(true) enables it for a decoded full VIN.
        copy->setEnabled(false);
    }
    if (auto* drive = c.itemAs<QComboBox>(kDrive)) {
        FillDriveCombo(drive);
        ComboSetCurSel(drive, 0);
    }
    ForgetDecoding();

    if (m_database) {
        if (auto* gearbox = c.itemAs<QComboBox>(kGearbox)) {
            COptionRecord option;
            for (bool more = m_database->GetFirstOption(&option, 1); more; more = m_database->GetNextOption(&option))
                ComboAddString(gearbox, toQt(option.m_name), option.m_code);
        }
        if (auto* engine = c.itemAs<QComboBox>(kEngine)) {
            // Options without a description are skipped for both the combo and
            // m_engineDescriptions, so the two stay in step by index, which OnEngineChanged relies
            // on.
            COptionRecord option;
            for (bool more = m_database->GetFirstOption(&option, 3); more; more = m_database->GetNextOption(&option))
                if (!option.m_description.empty()) {
                    ComboAddString(engine, toQt(option.m_name), option.m_code);
                    m_engineDescriptions.push_back(option.m_description);
                }
        }
        if (auto* market = c.itemAs<QComboBox>(kMarket))
            FillMarketCombo(market, *m_database);
    }

    if (m_doc) {
        // m_filterChoice 0 means the "on" button; a non-zero document switch maps to 0, zero to 1.
        m_filterChoice = m_doc->GetFilterSwitch() != 0 ? 0 : 1;
        m_engineText = m_doc->GetEngineDescription();
        m_bodyStyles = m_doc->GetBodyStyles(); // all four body-style bytes are kept
        const std::string& vin = m_doc->GetVin();
        m_prefix = kMakerCode;
        m_chassis.clear();
        // The document's VIN is split by its length: 8 characters are a chassis number behind the
        // maker code, 9 a prefix alone, 17 are 9 of prefix plus 8 of chassis; any other length
        // leaves the maker code and an empty chassis.
        if (vin.size() == 8) {
            m_chassis = vin;
        } else if (vin.size() == 9) {
            m_prefix = vin;
        } else if (vin.size() == 17) {
            m_prefix = vin.substr(0, 9);
            m_chassis = vin.substr(9);
        }
    } else {
        m_prefix = kMakerCode;
    }
    showMembers();
    if (m_doc) {
        if (auto* drive = c.itemAs<QComboBox>(kDrive); drive && !m_doc->GetDrive().empty())
            SelectDriveEntry(drive, m_doc->GetDrive());
        // Empty document texts leave their combo as it was filled.
        const std::pair<int, std::string> selections[] = {
            {kMarket, m_doc->GetMarket()}, {kEngine, m_doc->GetEngineCode()}, {kGearbox, m_doc->GetGearboxName()}};
        for (const auto& [id, text] : selections)
            if (auto* combo = c.itemAs<QComboBox>(id); combo && !text.empty())
                ComboSelectString(combo, -1, toQt(text));
    }

    // The decoder is created in the placeholder control's parent, at its geometry; path and
    // language are set only when creation succeeds, with "ENG" when there is no document.
    if (QWidget* site = c.item(kDecoder))
        if (m_decoder.Create(site->parentWidget(), site->geometry(), kDecoder)) {
            m_decoder.SetDatabasePath(DecoderDatabasePath());
            m_decoder.SetLanguage(m_doc ? m_doc->GetLanguageCode() : std::string("ENG"));
        }

    auto* prefix = c.itemAs<QLineEdit>(kPrefix);
    auto* chassis = c.itemAs<QLineEdit>(kChassis);
    if (prefix) {
        // The limits 9 and 8 match the split of a 17-character VIN.
        prefix->setMaxLength(9);
        // textEdited fires only for the user's edits, not for setText, so showMembers writing the
        // edits does not forget a decoding.
        connect(prefix, &QLineEdit::textEdited, this, [this] { OnPrefixChanged(); });
        prefix->setFocus();
        // The cursor goes to the end so typing continues after the maker code.
        prefix->setCursorPosition(static_cast<int>(prefix->text().size()));
    }
    if (chassis) {
        chassis->setMaxLength(8);
        connect(chassis, &QLineEdit::textEdited, this, [this] { OnChassisChanged(); });
    }
    if (auto* button = c.itemAs<QAbstractButton>(kDecode))
        connect(button, &QAbstractButton::clicked, this, [this] { OnDecode(); });
    if (auto* button = c.itemAs<QAbstractButton>(kClear))
        connect(button, &QAbstractButton::clicked, this, [this] {
            ClearDecodedValues();
            ClearVin();
        });
    if (auto* button = c.itemAs<QAbstractButton>(kCopy))
        connect(button, &QAbstractButton::clicked, this, [this] {
            readControls();
            if (m_doc)
                m_doc->CopyTextToClipboard(m_prefix + m_chassis, true);
        });
    if (auto* engine = c.itemAs<QComboBox>(kEngine))
        OnComboSelChange(engine, [this] { OnEngineChanged(); });
    if (auto* results = c.itemAs<QTreeWidget>(kResults)) {
        results->setColumnCount(3);
        results->setHeaderLabels({QString(), QString(), QString()});
        results->header()->setSectionsMovable(true);
        results->setColumnWidth(0, 200);
        results->setColumnWidth(1, 40);
        results->setColumnWidth(2, 300);
    }
    UpdateDecodeButton();
    // A document that already has a VIN is decoded at once, so its results show on opening.
    if (m_doc && !m_doc->GetVin().empty())
        OnDecode();
    return true;
}

void CVinDecodeDlg::readControls()
{
    const ControlMap& c = controls();
    // Chassis numbers are upper case; blanks typed around them are not part of them.
    const auto text = [&c](int id) {
        const auto* edit = c.itemAs<QLineEdit>(id);
        return edit ? vantor::toUpperAscii(edit->text().trimmed().toStdString()) : std::string();
    };
    m_prefix = text(kPrefix);
    m_chassis = text(kChassis);
    if (const auto* edit = c.itemAs<QLineEdit>(kEngineText))
        m_engineText = edit->text().toStdString();
    // Checked "on" button gives choice 0, as in onInitDialog.
    if (const auto* on = c.itemAs<QAbstractButton>(kFilterOn))
        m_filterChoice = on->isChecked() ? 0 : 1;
}

void CVinDecodeDlg::showMembers()
{
    const ControlMap& c = controls();
    const auto setText = [&c](int id, const std::string& text) {
        // An edit whose text already matches is left alone, so setText does not reset its cursor
        // or selection.
        if (auto* edit = c.itemAs<QLineEdit>(id); edit && edit->text() != toQt(text))
            edit->setText(toQt(text));
    };
    setText(kPrefix, m_prefix);
    setText(kChassis, m_chassis);
    setText(kEngineText, m_engineText);
    if (auto* on = c.itemAs<QAbstractButton>(kFilterOn)) {
        on->setChecked(m_filterChoice == 0);
        // The other button of the group follows the first one.
        if (QWidget* off = c.item(kFilterOn + 1); auto* offButton = qobject_cast<QAbstractButton*>(off))
            offButton->setChecked(m_filterChoice != 0);
    }
}

void CVinDecodeDlg::UpdateDecodeButton()
{
    // Decode needs an 8-character chassis number and either a full 9-character prefix or exactly
    // the maker code; a prefix of "XT9AB" keeps it disabled.
    const bool valid = m_chassis.size() == 8 && (m_prefix.size() == 9 || m_prefix == kMakerCode);
    if (auto* decode = controls().itemAs<QAbstractButton>(kDecode))
        decode->setEnabled(valid);
}

// Clears only what marks a number as decoded and names its vehicle; m_trim, m_bodyStyles,
// m_engineText and m_gearboxText are kept until OnDecode or ClearDecodedValues overwrite them.
void CVinDecodeDlg::ForgetDecoding()
{
    m_decoded = false;
    m_decodedModel.clear();
    m_decodedYear = 0;
    m_vehicleEntry.clear();
    m_refusedModel.clear();
}

void CVinDecodeDlg::OnPrefixChanged()
{
    // What was decoded belongs to the number as it was: OK must not apply it to another one.
    ForgetDecoding();
    readControls();
    UpdateDecodeButton();
    // A complete prefix moves the user on to the chassis number; a shorter one clears the result
    // list and re-enables engine and gearbox.
    if (m_prefix.size() == 9) {
        if (QWidget* chassis = controls().item(kChassis))
            chassis->setFocus();
    } else {
        SetDecoded(false);
    }
}

void CVinDecodeDlg::OnChassisChanged()
{
    ForgetDecoding();
    readControls();
    UpdateDecodeButton();
    auto* decode = controls().itemAs<QAbstractButton>(kDecode);
    // Focus on an enabled Decode button lets the user decode with the next key press; otherwise
    // the old results are cleared.
    if (decode && decode->isEnabled())
        decode->setFocus();
    else
        SetDecoded(false);
}

void CVinDecodeDlg::OnEngineChanged()
{
    const int sel = ComboGetCurSel(controls().itemAs<QComboBox>(kEngine));
    // The engine's selection index picks its description; no selection (-1) or an index past the
    // list gives empty text.
    m_engineText = sel >= 0 && static_cast<std::size_t>(sel) < m_engineDescriptions.size()
                       ? m_engineDescriptions[static_cast<std::size_t>(sel)]
                       : std::string();
    if (auto* edit = controls().itemAs<QLineEdit>(kEngineText))
        edit->setText(toQt(m_engineText));
}

// Only a full-VIN decoding locks engine and gearbox, enables Copy and focuses OK; a chassis-only
// decoding keeps them editable and Copy disabled.
void CVinDecodeDlg::SetDecoded(bool decoded)
{
    const ControlMap& c = controls();
    auto* decode = c.itemAs<QAbstractButton>(kDecode);
    auto* copy = c.itemAs<QAbstractButton>(kCopy);
    QWidget* engine = c.item(kEngine);
    QWidget* gearbox = c.item(kGearbox);
    const auto enable = [](QWidget* w, bool on) {
        if (w)
            w->setEnabled(on);
    };
    if (!decoded) {
        if (auto* results = c.itemAs<QTreeWidget>(kResults))
            results->clear();
        enable(decode, false);
        enable(copy, false);
        enable(engine, true);
        enable(gearbox, true);
        return;
    }
    // Read before the button is disabled, since disabling the focused button moves focus away.
    const bool hadFocus = decode && decode->hasFocus();
    enable(decode, false);
    enable(copy, true);
    if (m_prefix.size() == 9) {
        // The full VIN fixed the engine and gearbox.
        enable(engine, false);
        enable(gearbox, false);
        if (QWidget* ok = c.item(IDOK))
            ok->setFocus();
    } else {
        if (hadFocus)
            if (QWidget* text = c.item(kEngineText))
                text->setFocus();
        enable(engine, true);
        enable(gearbox, true);
        enable(copy, false);
    }
}

void CVinDecodeDlg::ClearDecodedValues()
{
    // Both combos lose their selection; the filter returns to "on" and body styles to 0, and
    // showMembers shows that before the results are cleared.
    ComboSetCurSel(controls().itemAs<QComboBox>(kEngine), -1);
    ComboSetCurSel(controls().itemAs<QComboBox>(kGearbox), -1);
    m_filterChoice = 0;
    m_bodyStyles = 0;
    m_engineText.clear();
    m_gearboxText.clear();
    showMembers();
    SetDecoded(false);
}

void CVinDecodeDlg::ClearVin()
{
    m_prefix = kMakerCode;
    m_chassis.clear();
    showMembers();
    SetDecoded(false);
    // Called after SetDecoded so the cleared number also carries no decoded vehicle for OK.
    ForgetDecoding();
    if (QWidget* prefix = controls().item(kPrefix))
        prefix->setFocus();
}

void CVinDecodeDlg::addRow(const std::string& name, const std::string& code, const std::string& value)
{
    if (auto* results = controls().itemAs<QTreeWidget>(kResults))
        new QTreeWidgetItem(results, {toQt(name), toQt(code), toQt(value)});
}

std::vector<CModelRecord> CVinDecodeDlg::Vehicles() const
{
    // Without a database or a document there is no model list, and the decoders below find no
    // vehicle.
    return m_database && m_doc ? VehicleModels(*m_database, m_doc->IsSecondEdition()) : std::vector<CModelRecord>();
}

int CVinDecodeDlg::CurrentYear() const
{
    return m_doc ? m_doc->GetCurrentYear() : 0;
}

void CVinDecodeDlg::FindChassisVehicle()
{
    const std::vector<CModelRecord> vehicles = Vehicles();
    // A non-negative entry indexes the model list; otherwise only the model name is known and kept
    // for the refusal in onOK, while m_decodedModel is set in both cases.
    const ChassisVehicle decoded = kvo::DecodeChassisVehicle(m_chassis, vehicles, CurrentYear());
    m_decodedYear = decoded.year;
    if (decoded.entry >= 0) {
        m_vehicleEntry = vehicles[static_cast<std::size_t>(decoded.entry)].m_name;
        m_decodedModel = m_vehicleEntry;
    } else {
        m_decodedModel = m_refusedModel = decoded.modelName;
    }
}

void CVinDecodeDlg::FindFullVinVehicle()
{
    const std::vector<CModelRecord> vehicles = Vehicles();
    // Works from the model and year read from decoder items 4 and 10, plus the chassis number's
    // first character ('\0' when it is empty).
    const ChassisVehicle decoded = DecodeFullVinVehicle(vehicles, m_decodedModel, m_decodedYear,
                                                        m_chassis.empty() ? '\0' : m_chassis[0], CurrentYear());
    m_decodedYear = decoded.year;
    if (decoded.entry >= 0)
        m_vehicleEntry = vehicles[static_cast<std::size_t>(decoded.entry)].m_name;
    else
        m_refusedModel = decoded.modelName;
}

void CVinDecodeDlg::OnDecode()
{
    // The wait cursor is restored on both ways out: before the error message box and at the end.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    readControls();
    // Nothing counts as decoded until the decoder says so: a refused number leaves no vehicle, not
    // the one decoded before it, for OK to apply.
    ForgetDecoding();
    // A prefix shorter than four characters, such as the maker code, sends the 8-character chassis
    // number alone to DecodeChassisNumber; otherwise prefix and chassis, 17 characters for a full
    // VIN, go to Decode.
    const bool chassisOnly = m_prefix.size() < 4 && m_chassis.size() == 8;
    const std::int16_t result =
        chassisOnly ? m_decoder.DecodeChassisNumber(m_chassis) : m_decoder.Decode(m_prefix + m_chassis);
    if (result != 1) {
        // 1 is success; 0, -1 and -2 have their own messages and any other value is a decoder
        // error.
        const std::uint32_t message = result == 0    ? ids::kChassisNotKnown
                                      : result == -1 ? ids::kChassisNotDecoded
                                      : result == -2 ? ids::kChassisNotValid
                                                     : ids::kChassisDecoderError;
        QApplication::restoreOverrideCursor();
        vantor::messages::messageBoxId(message);
        // Results -1 and -2 keep the engine, gearbox and filter entries; 0 and decoder errors
        // clear them.
        if (result != -1 && result != -2)
            ClearDecodedValues();
        return;
    }
    m_decoded = true;
    if (auto* results = controls().itemAs<QTreeWidget>(kResults))
        results->clear();
    if (m_prefix.size() != 9) {
        // The decoder knows the number; its vehicle is what the vehicle page makes of the same
        // number, the model year included (a year letter stands for more than one year).
        FindChassisVehicle();
        std::int32_t decoderYear = 0;
        std::array<std::string, 6> texts;
        m_decoder.GetChassisInfo(decoderYear, texts);
        // Of the six texts GetChassisInfo fills, only the sixth is used, as the model's value.
        const std::string& modelText = texts[5];
        std::string label;
        m_decoder.GetItemName(10, label);
        // Rows: the decoder's year under the first chassis character, the model under the second,
        // and the remaining six characters as the value of item 12 with no code.
        addRow(label, m_chassis.substr(0, 1), std::to_string(decoderYear));
        label.clear();
        m_decoder.GetItemName(11, label);
        addRow(label, m_chassis.substr(1, 1), modelText);
        label.clear();
        m_decoder.GetItemName(12, label);
        addRow(label, std::string(), m_chassis.substr(2));
    } else {
        // Items 4 to 12 each add a row; item 12 is shown without its code, and the switch keeps
        // what onOK and FindFullVinVehicle need.
        for (std::int16_t item = 4; item <= 12; ++item) {
            std::string name, code, value, extra;
            m_decoder.GetResult(item, name, code, value, extra);
            addRow(name, item == 12 ? std::string() : code, value);
            switch (item) {
            case 4: m_decodedModel = value; break;
            // The trim is read at item 5 because item 6 tests it.
            case 5: m_trim = extra; break;
            case 6: {
                const auto& names = m_database ? m_database->GetOptionNames(2) : std::vector<std::string>{};
                const auto indexOf = [&names](const std::string& text) {
                    const auto at = std::find(names.begin(), names.end(), text);
                    return at == names.end() ? -1 : static_cast<int>(at - names.begin());
                };
                // The body-style code becomes its index among the type-2 option names (-1 when
                // absent); "5CS" with a "VENTO" trim adds the index of "5CSVENTO" in the second
                // byte, e.g. 3 and 7 give 3 + (7 << 8) = 1795.
                m_bodyStyles = indexOf(extra);
                if (extra == "5CS" && m_trim.find("VENTO") != std::string::npos)
                    m_bodyStyles += indexOf("5CSVENTO") << 8;
                break;
            }
            case 7: m_gearboxText = extra; break;
            case 8: {
                const std::size_t comma = extra.find(',');
                // The engine text is cut before its first comma, so "AB,CD" gives "AB"; no comma,
                // or a comma first, keeps the whole text.
                m_engineText = comma != std::string::npos && comma > 0 ? extra.substr(0, comma) : extra;
                break;
            }
            // A year that is not a number becomes 0.
            case 10: m_decodedYear = parseInt(value); break;
            default: break;
            }
        }
        // Runs after the loop, which has set the model (item 4) and year (item 10) it needs.
        FindFullVinVehicle();
    }
    showMembers();
    // The engine combo loses its selection; the gearbox is selected by its decoded name only for a
    // full VIN, and readControls then takes the shown values back into the members.
    ComboSetCurSel(controls().itemAs<QComboBox>(kEngine), -1);
    if (m_prefix.size() == 9 && !m_gearboxText.empty())
        ComboSelectString(controls().itemAs<QComboBox>(kGearbox), -1, toQt(m_gearboxText));
    readControls();
    SetDecoded(true);
    QApplication::restoreOverrideCursor();
}

void CVinDecodeDlg::onOK()
{
    // Without a document or database nothing is applied; the dialog simply closes.
    if (!m_doc || !m_database) {
        TemplateDialog::onOK();
        return;
    }
    const ControlMap& c = controls();
    readControls();
    // An undecoded number stores an empty VIN; a chassis-only decoding stores the 8 chassis
    // characters without the maker code, a full one all 17.
    const std::string vin = m_decoded ? (m_prefix.size() == 9 ? m_prefix : std::string()) + m_chassis : std::string();
    // The chassis number and the filters belong to the decoded vehicle: a number that names no
    // vehicle of the model list applies none of them, and the dialog stays open with what the user
    // typed.
    if (m_decoded && m_vehicleEntry.empty()) {
        // Returning without TemplateDialog::onOK keeps the dialog open.
        RefuseChassisVehicle((m_prefix.size() == 9 ? m_prefix : std::string()) + m_chassis, m_refusedModel,
                             m_decodedYear);
        return;
    }
    // The decoded vehicle as the model list names it ("DALEN" of 1988 is the Dalen J), so that the
    // question names what is applied and the applied vehicle is not asked for again.
    const std::string model = m_decoded ? vantor::toUpperAscii(m_vehicleEntry) : std::string();
    bool apply = false;
    // The decoded name is upper case; the document's is the model list's spelling. An exchange
    // vehicle of the same model and year is not the vehicle the number names.
    if (!model.empty() && (!vantor::iequalsAscii(model, m_doc->GetModelName()) ||
                           m_decodedYear != m_doc->GetModelYear() || m_doc->IsExchangeCatalogue())) {
        // The question is asked only when the document already has a model and a year from 1901
        // on; otherwise the vehicle is applied without asking. Answering No closes the dialog with
        // nothing written.
        if (!m_doc->GetModelName().empty() && m_doc->GetModelYear() >= 1901 &&
            MessageBoxFormatted(ids::kApplyDecodedVehicle, {model, m_decodedYear}, vantor::messages::Buttons::YesNo,
                                vantor::messages::Icon::Question) != vantor::messages::Answer::Yes) {
            TemplateDialog::onOK();
            return;
        }
        apply = true;
    } else if (!model.empty() && !m_doc->GetVin().empty() && m_doc->GetVin() != vin) {
        apply = true;
    }

    m_doc->SetVin(vin);
    // The callback, when set, gets true for the "on" choice.
    if (m_filterSwitch)
        m_filterSwitch(m_filterChoice == 0);

    auto* marketBox = c.itemAs<QComboBox>(kMarket);
    const int market = ComboGetCurSel(marketBox);
    // The market id is the selected entry's item data; no selection gives an empty name and id 0,
    // which is also set as the database filter.
    const std::int16_t marketId = market >= 0 ? static_cast<std::int16_t>(ComboGetItemData(marketBox, market)) : 0;
    m_doc->SetMarket(market >= 0 ? marketBox->itemText(market).toStdString() : std::string());
    m_doc->SetMarketId(marketId);
    m_database->SetMarketFilter(marketId);

    m_doc->SetBodyStyles(m_bodyStyles);
    m_database->SetBodyStyleFilter(m_bodyStyles);
    m_database->SetChassisNumber(m_chassis);

    const std::string drive = SelectedDrive(c.itemAs<QComboBox>(kDrive));
    m_doc->SetDrive(drive);
    m_database->SetDriveFilter(drive);

    auto* gearboxBox = c.itemAs<QComboBox>(kGearbox);
    const int gearbox = ComboGetCurSel(gearboxBox);
    m_doc->SetGearboxName(gearbox >= 0 ? gearboxBox->itemText(gearbox).toStdString() : std::string());
    // The gearbox code is the selection index plus one, so the third entry gives 3 and no
    // selection gives 0.
    m_doc->SetGearboxCode(static_cast<std::int16_t>(gearbox + 1));
    m_database->SetGearboxFilter(static_cast<short>(gearbox + 1));

    auto* engineBox = c.itemAs<QComboBox>(kEngine);
    const int engine = ComboGetCurSel(engineBox);
    const std::string engineEntry = engine >= 0 ? engineBox->itemText(engine).toStdString() : std::string();
    m_doc->SetEngineCode(engineEntry);
    m_doc->SetEngineDescription(m_engineText);
    // The filter joins entry and description with a comma, e.g. "AB" and "1.8" give "AB,1.8"; with
    // neither it is ",".
    m_database->SetEngineFilter(engineEntry + "," + m_engineText);

    // The vehicle is selected under the upper-case model-list name and the decoded year; the VIN
    // is then set once more before the dialog closes.
    if (apply && m_selectVehicle)
        m_selectVehicle(model, m_decodedYear);
    m_doc->SetVin(vin);
    TemplateDialog::onOK();
}

} // namespace kvo::ui
