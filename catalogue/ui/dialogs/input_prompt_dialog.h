// The one-line input prompt (the program's own template 1434) with which the pick-list page edits
// a line's text: label 433 shows string 1435, the caption string 1383, edit 424 the text.
#pragma once

#include "framework/template_dialog.h"

#include <string>

namespace kvo::ui {

class CPromptDlg : public TemplateDialog {
    Q_OBJECT
public:
    explicit CPromptDlg(QWidget* parent = nullptr);

    // Set before DoModal; holds the entry after OK and stays as it was after Cancel.
    std::string m_text;

protected:
    bool onInitDialog() override;
    void onOK() override;
};

} // namespace kvo::ui
