/*
 * Reads what was typed in edit 1095 into m_text on OK, before the base class ends the dialog.
 */
#include "dialogs/password_dialog.h"

#include <QLineEdit>

namespace kvo::ui {

CPasswordDlg::CPasswordDlg(QWidget* parent) : TemplateDialog(1415, Source::LanguageBundle, parent) {}

void CPasswordDlg::onOK()
{
    if (auto* edit = controls().itemAs<QLineEdit>(1095))
        m_text = edit->text().toStdString();
    TemplateDialog::onOK();
}

} // namespace kvo::ui
