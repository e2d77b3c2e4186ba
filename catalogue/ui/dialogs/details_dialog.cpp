/*
 * Shows a stored text, passed through editControlText, in the template's edit when the dialog
 * initialises, so SetText must come first.
 */
#include "dialogs/details_dialog.h"

#include <QPlainTextEdit>

namespace kvo::ui {

CDetailsDlg::CDetailsDlg(QWidget* parent) : TemplateDialog(1018, Source::LanguageBundle, parent) {}

bool CDetailsDlg::onInitDialog()
{
    if (auto* edit = controls().itemAs<QPlainTextEdit>(1097))
        edit->setPlainText(editControlText(m_text));
    return true;
}

} // namespace kvo::ui
