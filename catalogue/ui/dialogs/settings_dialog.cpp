/*
 * Runs two dialogs that share the drive and market boxes. The settings dialog fills language,
 * drive and market from the registry and writes them back on OK, together with the DMS command,
 * both contacts and the password. The drive/market dialog sets the document's drive and market and
 * the database's filters. SetDocument and the other setters must come before the dialog opens,
 * because onInitDialog reads them. The four contact edits show whichever contact m_dealerShown
 * picks. m_passwordEdited decides whether OK keeps the stored password or replaces it.
 */
#include "dialogs/settings_dialog.h"

// The drive/market dialog shares the settings dialog's boxes and their reading.
#include "dialogs/drive_market_dialog.h"

#include "framework/control_helpers.h"
#include "framework/fill_helpers.h"
#include "framework/qt_string.h"

#include "core/catalogue_database.h"
#include "core/edition.h"
#include "core/language_table.h"
#include "core/language_texts.h"
#include "core/parts_doc.h"
#include "core/settings.h"
#include "messages/messages.h"
#include "resources/string_ids.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>

namespace kvo::ui {

namespace {

constexpr int kLanguageBox = 1069, kDriveBox = 1070, kMarketBox = 1071, kPasswordBox = 1207, kPassword = 1095,
              kConfirmation = 1416, kContactName = 1072, kContactAddress = 1073, kContactPhone = 1074,
              kContactFax = 1075, kDmsCommand = 1076, kDealerRadio = 430, kSupportRadio = 431;

std::string selectedText(const QComboBox* combo)
{
    // A null combo, or no selection (index below 0), gives an empty text.
    const int sel = combo ? ComboGetCurSel(combo) : -1;
    return sel >= 0 ? combo->itemText(sel).toStdString() : std::string();
}

// The 16-bit market id an entry carries.
std::int16_t selectedMarketId(const QComboBox* combo)
{
    const int sel = combo ? ComboGetCurSel(combo) : -1;
    // The item data is narrowed to 16 bits; a null combo or no selection gives id 0.
    return sel >= 0 ? static_cast<std::int16_t>(ComboGetItemData(combo, sel)) : std::int16_t(0);
}

// Selects the first entry that begins with the text; the first entry when none does.
void selectOrFirst(QComboBox* combo, const std::string& text)
{
    if (!combo)
        return;
    // A start index of -1 searches from the first entry. A negative result means no entry matched,
    // and then entry 0 is selected when the box has any.
    if (ComboSelectString(combo, -1, toQt(text)) < 0 && combo->count() > 0)
        ComboSetCurSel(combo, 0);
}

} // namespace

CSettingsDlg::CSettingsDlg(QWidget* parent) : TemplateDialog(1021, Source::LanguageBundle, parent) {}

void CSettingsDlg::SetDocument(CPartsDoc* doc, CCatalogueDatabase* database)
{
    m_doc = doc;
    m_database = database;
}

void CSettingsDlg::SetContacts(const Contact& dealer, const Contact& support)
{
    m_dealer = dealer;
    m_support = support;
}

bool CSettingsDlg::onInitDialog()
{
    const ControlMap& c = controls();
    auto* language = c.itemAs<QComboBox>(kLanguageBox);
    auto* drive = c.itemAs<QComboBox>(kDriveBox);
    auto* market = c.itemAs<QComboBox>(kMarketBox);
    if (language)
        FillLanguageCombo(language);
    if (drive)
        FillDriveCombo(drive);
    // The market box is filled only when a database was given; otherwise it stays empty and
    // nothing is selected in it.
    if (market && m_database)
        FillMarketCombo(market, *m_database);

    if (auto* radio = c.itemAs<QAbstractButton>(kDealerRadio))
        radio->setChecked(true);
    m_dealerShown = true;
    showContact();
    for (int id : {kDealerRadio, kSupportRadio})
        if (auto* radio = c.itemAs<QAbstractButton>(id))
            connect(radio, &QAbstractButton::clicked, this, [this, id] {
                const bool dealer = id == kDealerRadio;
                // The edits are saved into the contact being left before the flag switches, so
                // typing survives a toggle. Clicking the radio already shown just stores and
                // reshows the same contact.
                storeShownContact();
                m_dealerShown = dealer;
                showContact();
            });

    const Edition edition = m_doc ? m_doc->GetEdition() : Edition::First;
    if (language) {
        // Language is read under the edition's settings key, while market and drive below are
        // always read under the first edition's key.
        const std::string code = GetRegistryString(vantor::HKEY_LOCAL_MACHINE, Traits(edition).settingsKey, "Language");
        ComboSetCurSel(language, LanguageIndexFromCode(code));
    }
    selectOrFirst(market, GetRegistryString(vantor::HKEY_LOCAL_MACHINE, kFirstEditionSettingsKey, "Market Code"));
    if (drive &&
        SelectDriveEntry(drive, GetRegistryString(vantor::HKEY_LOCAL_MACHINE, kFirstEditionSettingsKey, "Drive")) < 0 &&
        drive->count() > 0)
        ComboSetCurSel(drive, 0);

    if (auto* dms = c.itemAs<QLineEdit>(kDmsCommand))
        dms->setText(toQt(m_dmsCommand));

    auto* box = c.itemAs<QAbstractButton>(kPasswordBox);
    // With a stored password, both edits show the placeholder and are enabled; without one, they
    // are empty and disabled.
    const bool hasPassword = m_doc && !m_doc->GetPassword().empty();
    for (int id : {kPassword, kConfirmation})
        if (auto* edit = c.itemAs<QLineEdit>(id)) {
            edit->setEchoMode(QLineEdit::Password);
            edit->setText(hasPassword ? QString::fromLatin1(kPasswordPlaceholder) : QString());
            edit->setEnabled(hasPassword);
            // textEdited fires only on typing, not on the setText above, so only the user can mark
            // the password as edited.
            connect(edit, &QLineEdit::textEdited, this, [this] { m_passwordEdited = true; });
        }
    // With no stored password there is nothing to keep, so the edits count as edited from the
    // start.
    m_passwordEdited = !hasPassword;
    if (box) {
        box->setChecked(hasPassword);
        connect(box, &QAbstractButton::clicked, this, [this] { onPasswordBox(); });
    }
    return true;
}

void CSettingsDlg::onPasswordBox()
{
    auto* box = controls().itemAs<QAbstractButton>(kPasswordBox);
    const bool on = box && box->isChecked();
    for (int id : {kPassword, kConfirmation})
        if (auto* edit = controls().itemAs<QLineEdit>(id)) {
            if (!on)
                edit->clear();
            edit->setEnabled(on);
        }
    if (!on)
        m_passwordEdited = true; // the stored password is gone from the edits
}

void CSettingsDlg::storeShownContact()
{
    // Writes the four edits into whichever contact is shown now; a missing edit gives an empty
    // field.
    Contact& shown = m_dealerShown ? m_dealer : m_support;
    const auto text = [this](int id) {
        const auto* edit = controls().itemAs<QLineEdit>(id);
        return edit ? edit->text().toStdString() : std::string();
    };
    shown = Contact{text(kContactName), text(kContactAddress), text(kContactPhone), text(kContactFax)};
}

void CSettingsDlg::showContact()
{
    const Contact& shown = m_dealerShown ? m_dealer : m_support;
    const std::pair<int, const std::string*> edits[] = {{kContactName, &shown.name},
                                                        {kContactAddress, &shown.address},
                                                        {kContactPhone, &shown.telephone},
                                                        {kContactFax, &shown.fax}};
    // Each field shows the start of its text, as an edit control does, not the end where
    // setText leaves the caret.
    for (const auto& [id, text] : edits)
        if (auto* edit = controls().itemAs<QLineEdit>(id)) {
            edit->setText(toQt(*text));
            edit->setCursorPosition(0);
        }
}

void CSettingsDlg::onOK()
{
    const ControlMap& c = controls();
    auto* box = c.itemAs<QAbstractButton>(kPasswordBox);
    auto* password = c.itemAs<QLineEdit>(kPassword);
    auto* confirmation = c.itemAs<QLineEdit>(kConfirmation);
    const bool passwordOn = box && box->isChecked();
    // The stored password is kept only while the box is checked and no edit has been typed into,
    // so both still show the placeholder.
    const bool keepStored = passwordOn && !m_passwordEdited;
    if (passwordOn && !keepStored) {
        const QString first = password ? password->text() : QString();
        const QString second = confirmation ? confirmation->text() : QString();
        const char* refusal = nullptr;
        if (first != second)
            refusal = "Passwords do not match. Please try again...";
        else if (first.toStdString().size() < 4)
            refusal = "Password must be a minimum of 4 characters. Please try again...";
        // On a refusal the dialog stays open: both edits are cleared and counted as edited, the
        // first one takes the focus, and nothing is stored.
        if (refusal) {
            vantor::messages::messageBox(refusal);
            if (password)
                password->clear();
            if (confirmation)
                confirmation->clear();
            m_passwordEdited = true;
            if (password)
                password->setFocus();
            return;
        }
    }
    // An unchecked box stores an empty password; a kept password is not written again.
    if (m_doc && !keepStored)
        m_doc->SetPassword(passwordOn && password ? password->text().toStdString() : std::string());

    const int languageIndex = ComboGetCurSel(c.itemAs<QComboBox>(kLanguageBox));
    const char* code = LanguageCodeFromIndex(languageIndex);
    const std::string drive = SelectedDrive(c.itemAs<QComboBox>(kDriveBox));
    const std::string market = selectedText(c.itemAs<QComboBox>(kMarketBox));
    const std::int16_t marketId = selectedMarketId(c.itemAs<QComboBox>(kMarketBox));

    // The shown contact is read back first, so the saver receives the edits' latest text for it.
    storeShownContact();
    if (m_saveContacts)
        m_saveContacts(m_dealer, m_support);

    const Edition edition = m_doc ? m_doc->GetEdition() : Edition::First;
    // An unknown language index gives a null code, which is written as an empty string.
    WriteRegionalSettings(edition, code ? code : "", market, marketId, drive);
    const auto* dms = c.itemAs<QLineEdit>(kDmsCommand);
    // A failed write of the DMS command is reported, but the dialog still closes.
    if (!SetRegistryString(vantor::HKEY_LOCAL_MACHINE, kFirstEditionSettingsKey, "DMS System",
                           dms ? dms->text().toStdString() : std::string()))
        ReportSettingNotSaved("DMS System");
    TemplateDialog::onOK();
}

CDriveMarketDlg::CDriveMarketDlg(QWidget* parent) : TemplateDialog(1016, Source::LanguageBundle, parent) {}

void CDriveMarketDlg::SetDocument(CPartsDoc* doc, CCatalogueDatabase* database)
{
    m_doc = doc;
    m_database = database;
}

bool CDriveMarketDlg::onInitDialog()
{
    auto* drive = controls().itemAs<QComboBox>(kDriveBox);
    auto* market = controls().itemAs<QComboBox>(kMarketBox);
    if (drive)
        FillDriveCombo(drive);
    if (market && m_database)
        FillMarketCombo(market, *m_database);
    if (m_doc) {
        // A failed match here is not followed by selecting the first entry, unlike in the settings
        // dialog.
        if (market)
            ComboSelectString(market, -1, toQt(m_doc->GetMarket()));
        if (drive)
            SelectDriveEntry(drive, m_doc->GetDrive());
    }
    return true;
}

void CDriveMarketDlg::onOK()
{
    auto* driveBox = controls().itemAs<QComboBox>(kDriveBox);
    auto* marketBox = controls().itemAs<QComboBox>(kMarketBox);
    // Choosing the localised "all drives and markets" entry turns both filters off: an empty drive
    // filter and market id 0.
    const std::string all = LoadString(vantor::resources::ids::kAllDrivesAndMarkets);
    const std::string drive = SelectedDrive(driveBox);
    const std::string market = selectedText(marketBox);
    if (m_doc) {
        m_doc->SetDrive(drive);
        m_doc->SetMarket(market);
        m_doc->SetMarketId(market == all ? 0 : selectedMarketId(marketBox));
    }
    if (m_database) {
        m_database->SetDriveFilter(drive == all ? std::string() : drive);
        m_database->SetMarketFilter(market == all ? std::int16_t(0) : selectedMarketId(marketBox));
    }
    TemplateDialog::onOK();
}

} // namespace kvo::ui
