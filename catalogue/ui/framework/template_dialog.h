// A modal or modeless dialog built from a dialog template: of the running language bundle, or one
// of the program's own (1434, 1438) in the bundle's dialog font. Buttons 1 and 2 (and Enter on the
// default button, Escape) run onOK and onCancel, as the framework's dialog does.
#pragma once

#include "framework/template_builder.h"

#include <QDialog>
#include <cstdint>
#include <functional>
#include <memory>

namespace kvo::ui {

// DoModal's answers.
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;

class TemplateDialog : public QDialog {
    Q_OBJECT
public:
    enum class Source { LanguageBundle, Program };

    TemplateDialog(std::uint32_t templateId, Source source, QWidget* parent = nullptr);

    // Builds the controls and runs onInitDialog, once; false (nothing shown) when the template is
    // not to be had.
    bool create();
    // create(), then the dialog modally: IDOK or IDCANCEL, -1 when it could not be created.
    int DoModal();

    // Tests stand in for the user: while a hook is set, DoModal creates the dialog and hands it
    // to the hook, whose answer (IDOK, IDCANCEL) it returns instead of running the modal loop.
    using ModalHook = std::function<int(TemplateDialog&)>;
    static void SetModalHook(ModalHook hook);

    const ControlMap& controls() const { return m_controls; }
    QWidget* item(int id) const { return m_controls.item(id); }

    void reject() override { onCancel(); }

protected:
    virtual bool onInitDialog() { return true; }
    virtual void onOK() { QDialog::accept(); }
    virtual void onCancel() { QDialog::reject(); }

private:
    std::uint32_t m_templateId;
    Source m_source;
    bool m_created = false;
    ControlMap m_controls;
};

// A text as a Windows edit control shows it: its line breaks are CR LF, shown as plain breaks.
QString editControlText(const std::string& text);

} // namespace kvo::ui
