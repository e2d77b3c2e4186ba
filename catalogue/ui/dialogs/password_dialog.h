// The administrator password prompt (template 1415): edit 1095 with its echo hidden.
#pragma once

#include "framework/template_dialog.h"

#include <string>

namespace kvo::ui {

class CPasswordDlg : public TemplateDialog {
    Q_OBJECT
public:
    explicit CPasswordDlg(QWidget* parent = nullptr);
    // What was typed, once the dialog ended with OK.
    const std::string& text() const { return m_text; }

protected:
    void onOK() override;

private:
    std::string m_text;
};

} // namespace kvo::ui
