// The part choice (template 1362): the user picks among a part and its replacements, or (mode 1)
// a part and its exchange part. Each entry shows the formatted part number and the description of
// the first catalogue part number that begins with it; in the database's equivalents mode the
// equivalent comes first and is what is chosen.
#pragma once

#include "framework/template_dialog.h"

#include <string>
#include <vector>

namespace kvo {
class CCatalogueDatabase;
} // namespace kvo

namespace kvo::ui {

class CListChoiceDlg : public TemplateDialog {
    Q_OBJECT
public:
    // At most this many entries are taken on OK.
    static constexpr int kMaxChosen = 15;

    // Mode 1: the choice is between a part and its exchange part.
    explicit CListChoiceDlg(int mode, QWidget* parent = nullptr);

    // Before the dialog opens; the database stays the caller's.
    void SetPartNumbers(const std::vector<std::string>& partNumbers, CCatalogueDatabase* database);
    // After OK: appends the chosen numbers and returns how many there were.
    int GetChosen(std::vector<std::string>& into) const;

protected:
    bool onInitDialog() override;
    void onOK() override;

private:
    void onSelectionChanged();

    int m_mode;
    CCatalogueDatabase* m_database = nullptr;
    std::vector<std::string> m_offered;
    std::vector<std::string> m_equivalents; // in equivalents mode only, by index of m_offered
    std::vector<std::string> m_chosen;
};

} // namespace kvo::ui
