#include "dialogs/page_dialogs.h"

#include "dialogs/details_dialog.h"
#include "dialogs/input_prompt_dialog.h"

#include "qtui/dialog_service.h"

namespace kvo::ui {

std::optional<std::string> RunPromptDialog(QWidget* parent, const std::string& text)
{
    CPromptDlg dialog(parent);
    dialog.m_text = text;
    if (!dialog.create())
        return std::nullopt;
    // OK stores the entry in m_text before the dialog ends: that is the dialog's answer.
    QObject::connect(&dialog, &QDialog::accepted, &dialog,
                     [&dialog] { dialog.setProperty("vantorAnswer", QString::fromStdString(dialog.m_text)); });
    return vantor::qtui::dialogService()->runDialog(dialog, "prompt");
}

void RunDetailsDialog(QWidget* parent, const std::string& text)
{
    CDetailsDlg dialog(parent);
    dialog.SetText(text);
    if (dialog.create())
        vantor::qtui::dialogService()->runDialog(dialog, "details");
}

} // namespace kvo::ui
