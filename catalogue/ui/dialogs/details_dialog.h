// The details window (template 1018): a record's field dump in read-only edit 1097.
#pragma once

#include "framework/template_dialog.h"

#include <string>

namespace kvo::ui {

class CDetailsDlg : public TemplateDialog {
    Q_OBJECT
public:
    explicit CDetailsDlg(QWidget* parent = nullptr);
    void SetText(const std::string& text) { m_text = text; }

protected:
    bool onInitDialog() override;

private:
    std::string m_text;
};

} // namespace kvo::ui
