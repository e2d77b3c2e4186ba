// The settings dialog (template 1021): catalogue language, default drive side and market, the
// dealer management system's command line, the administrator password and the dealer's and
// support's contacts, all kept in the registry.
//
// The password is never shown: the document holds only its hash. With a password set, the box is
// checked and both edits show a placeholder; OK with both edits untouched keeps the stored hash as
// it is. Once either edit is changed, both are taken as typed and checked (equal, 4 characters at
// least) before the new password is stored.
#pragma once

#include "framework/template_dialog.h"

#include "core/app_settings.h"

#include <functional>
#include <string>

namespace kvo {
class CPartsDoc;
class CCatalogueDatabase;
} // namespace kvo

namespace kvo::ui {

class CSettingsDlg : public TemplateDialog {
    Q_OBJECT
public:
    explicit CSettingsDlg(QWidget* parent = nullptr);

    // Set by the opener before the dialog runs.
    void SetDocument(CPartsDoc* doc, CCatalogueDatabase* database);
    void SetDmsCommand(const std::string& commandLine) { m_dmsCommand = commandLine; }
    void SetContacts(const Contact& dealer, const Contact& support);
    // Receives both contacts on OK (the application keeps and saves them).
    using ContactSaver = std::function<void(const Contact& dealer, const Contact& support)>;
    void SetContactSaver(ContactSaver saver) { m_saveContacts = std::move(saver); }

    const Contact& dealer() const { return m_dealer; }
    const Contact& support() const { return m_support; }

    // What the password edits show while the stored password is kept.
    static constexpr const char* kPasswordPlaceholder = "********";

protected:
    bool onInitDialog() override;
    void onOK() override;

private:
    void storeShownContact();
    void showContact();
    void onPasswordBox();

    CPartsDoc* m_doc = nullptr;
    CCatalogueDatabase* m_database = nullptr;
    std::string m_dmsCommand;
    Contact m_dealer, m_support;
    bool m_dealerShown = true;
    bool m_passwordEdited = false;
    ContactSaver m_saveContacts;
};

} // namespace kvo::ui
