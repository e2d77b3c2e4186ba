/*
 * A list dialog offering part numbers. SetPartNumbers stores the offer and, when the database's
 * equivalents mode is not 0, each number's equivalent at the same index. onInitDialog fills the
 * list with formatted numbers and descriptions and selects the first entry. OK stays disabled
 * until the selection changes. onOK collects up to kMaxChosen selected entries, as equivalents
 * where these exist, and GetChosen appends them to the caller's vector.
 */
#include "dialogs/list_choice_dialog.h"

#include "framework/control_helpers.h"

#include "base/format.h"
#include "core/catalogue_database.h"
#include "core/catalogue_text.h"
#include "core/language_texts.h"
#include "core/search_records.h"
#include "framework/resource_ids.h"
#include "resources/resources.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>

namespace kvo::ui {

CListChoiceDlg::CListChoiceDlg(int mode, QWidget* parent)
    : TemplateDialog(1362, Source::LanguageBundle, parent), m_mode(mode)
{}

void CListChoiceDlg::SetPartNumbers(const std::vector<std::string>& partNumbers, CCatalogueDatabase* database)
{
    m_offered = partNumbers;
    m_database = database;
    m_equivalents.clear();
    // One equivalent per offered number keeps the indices aligned; in mode 0 the vector stays
    // empty, and its emptiness tells the rest of the dialog which form to use.
    if (database && database->GetEquivalentsMode() != 0)
        for (const std::string& number : m_offered)
            m_equivalents.push_back(database->FindEquivalent(number));
}

bool CListChoiceDlg::onInitDialog()
{
    auto* list = controls().itemAs<QListWidget>(1362);
    if (!list)
        return true;
    for (std::size_t i = 0; i < m_offered.size(); ++i) {
        CPartNumberRecord record;
        record.m_partNo = m_offered[i];
        // The description is empty when there is no database or the number is not found.
        const std::string description = m_database && m_database->FindPartNumber(&record) ? record.m_description : "";
        std::string entry;
        if (!m_equivalents.empty()) {
            std::string equivalent = m_equivalents[i];
            FormatPartNumber(equivalent);
            // The equivalent comes first, then the description, with the offered number in
            // parentheses.
            entry = vantor::formatText("%s  %s (%s)", {equivalent, description, m_offered[i]});
        } else {
            std::string number = m_offered[i];
            FormatPartNumber(number);
            entry = vantor::formatText("%s  %s", {number, description});
        }
        list->addItem(QString::fromStdString(entry));
    }
    if (list->count() > 0)
        ListSetSel(list, 0, true);
    // OK is disabled even though the first row is selected; only a selection change can enable it.
    if (QWidget* ok = item(IDOK))
        ok->setEnabled(false);
    if (m_mode == 1)
        if (auto* text = controls().itemAs<QLabel>(vantor::resources::kUnnamedControlId))
            text->setText(QString::fromStdString(LoadString(ids::kChoosePartOrExchange)));
    OnListSelChange(list, [this] { onSelectionChanged(); });
    return true;
}

void CListChoiceDlg::onSelectionChanged()
{
    const auto* list = controls().itemAs<QListWidget>(1362);
    if (QWidget* ok = item(IDOK))
        ok->setEnabled(list && !ListGetSelItems(list).empty());
}

void CListChoiceDlg::onOK()
{
    if (const auto* list = controls().itemAs<QListWidget>(1362)) {
        std::vector<int> selected = ListGetSelItems(list);
        // Selections past kMaxChosen are dropped, keeping the first ones ListGetSelItems reports.
        if (selected.size() > static_cast<std::size_t>(kMaxChosen))
            selected.resize(kMaxChosen);
        for (int row : selected) {
            const auto index = static_cast<std::size_t>(row);
            // Rows beyond the offered numbers are ignored.
            if (index < m_offered.size())
                m_chosen.push_back(m_equivalents.empty() ? m_offered[index] : m_equivalents[index]);
        }
    }
    TemplateDialog::onOK();
}

int CListChoiceDlg::GetChosen(std::vector<std::string>& into) const
{
    // Appends without clearing `into`, and returns the dialog's own count, not the vector's new
    // size.
    into.insert(into.end(), m_chosen.begin(), m_chosen.end());
    return static_cast<int>(m_chosen.size());
}

} // namespace kvo::ui
