/*
 * A one-line prompt on the program's own template. It sets the label and caption strings, puts
 * m_text into the edit when the dialog opens, and copies the edit back into m_text only on OK.
 */
#include "dialogs/input_prompt_dialog.h"

#include "framework/builtin_templates.h"

#include "core/language_texts.h"
#include "framework/resource_ids.h"

#include <QLabel>
#include <QLineEdit>

namespace kvo::ui {

CPromptDlg::CPromptDlg(QWidget* parent) : TemplateDialog(kPromptTemplate, Source::Program, parent) {}

bool CPromptDlg::onInitDialog()
{
    if (auto* label = controls().itemAs<QLabel>(433))
        label->setText(QString::fromStdString(LoadString(ids::kTextLabel)));
    setWindowTitle(QString::fromStdString(LoadString(ids::kPickListPromptTitle)));
    if (auto* edit = controls().itemAs<QLineEdit>(424))
        edit->setText(QString::fromStdString(m_text));
    return true;
}

void CPromptDlg::onOK()
{
    // The edit is read before the base onOK runs; without an edit, m_text keeps its value.
    if (auto* edit = controls().itemAs<QLineEdit>(424))
        m_text = edit->text().toStdString();
    TemplateDialog::onOK();
}

} // namespace kvo::ui
