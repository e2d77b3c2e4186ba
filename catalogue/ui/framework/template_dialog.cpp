/*
 * Builds a QDialog from a dialog template on the first call to create(). The template comes from
 * the program's own set or from the running language bundle. The controls are built in the
 * template's font, and the dialog is fixed at the template's size. Buttons with ids IDOK and
 * IDCANCEL are connected to onOK and onCancel before onInitDialog runs. DoModal calls create and
 * then hands the dialog either to a process-wide hook or to exec.
 */
#include "framework/template_dialog.h"

#include "framework/builtin_templates.h"
#include "framework/resource_ids.h"

#include "core/language_texts.h"

#include <QAbstractButton>

namespace kvo::ui {

TemplateDialog::TemplateDialog(std::uint32_t templateId, Source source, QWidget* parent)
    : QDialog(parent), m_templateId(templateId), m_source(source)
{}

bool TemplateDialog::create()
{
    // A later call returns true without rebuilding the controls or running onInitDialog again.
    if (m_created)
        return true;
    const auto bundle = GetLanguageBundle();
    // The program's own templates need no bundle. A bundle template is null when no bundle is
    // loaded.
    const vantor::resources::DialogTemplate* dialog = m_source == Source::Program ? builtinTemplate(m_templateId)
                                                      : bundle                    ? bundle->findDialog(m_templateId)
                                                                                  : nullptr;
    if (!dialog)
        return false;
    // Without a bundle, a default DialogFont stands in for the bundle's font.
    const QFont font = templateFont(*dialog, bundle ? bundle->dialogFont() : vantor::resources::DialogFont{});
    setFont(font);
    m_controls = TemplateBuilder().build(*dialog, this, measureBaseUnits(font));
    // The controls sit at fixed pixel rectangles, so the dialog's size is fixed to match.
    setFixedSize(m_controls.size());
    if (auto* ok = m_controls.itemAs<QAbstractButton>(IDOK))
        connect(ok, &QAbstractButton::clicked, this, [this] { onOK(); });
    if (auto* cancel = m_controls.itemAs<QAbstractButton>(IDCANCEL)) {
        // The program's own templates are English; their Cancel speaks the running language.
        if (m_source == Source::Program)
            cancel->setText(QString::fromStdString(LoadString(ids::kCancelButton)));
        connect(cancel, &QAbstractButton::clicked, this, [this] { onCancel(); });
    }
    // m_created is set before onInitDialog runs, so if it returns false, a later create() still
    // returns true.
    m_created = true;
    return onInitDialog();
}

namespace {
TemplateDialog::ModalHook& modalHook()
{
    // This is a function-local static, so the hook exists at first use whatever the order of
    // static initialisation.
    static TemplateDialog::ModalHook hook;
    return hook;
}
} // namespace

void TemplateDialog::SetModalHook(ModalHook hook)
{
    modalHook() = std::move(hook);
}

int TemplateDialog::DoModal()
{
    if (!create())
        return -1;
    if (const ModalHook& hook = modalHook())
        return hook(*this);
    // Any result other than Accepted, such as closing the window, counts as IDCANCEL.
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

QString editControlText(const std::string& text)
{
    QString shown = QString::fromStdString(text);
    // For example, "a\r\nb" becomes "a\nb". A lone CR is left as it is.
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return shown;
}

} // namespace kvo::ui
