// The catalogue's print dialog (template 1538 of the language bundle): the printer and its copies
// (the printers of the printer service; copies only for a printer that makes them), what to print
// (picture and part lines, picture only, part lines only, notes), the total price texts of the
// second edition's sheet, and the first and last section of a range printed from the section
// index. The section index and the chosen entries are program-wide: the view hands the index in
// before the dialog opens and reads the chosen entries after it closed.
#pragma once

#include "framework/template_dialog.h"

#include "qtui/printer_service.h"

#include <string>
#include <vector>

namespace kvo::ui {

// Control ids of the print template.
inline constexpr int kPrintPrinterBox = 1139, kPrintCopiesEdit = 1154, kPrintKindFirstRadio = 1212,
                     kPrintPictureOnlyRadio = 1210, kPrintLinesOnlyRadio = 1211, kPrintNotesRadio = 1216,
                     kPrintPriceCheck = 491, kPrintFromBox = 436, kPrintToBox = 437;
inline constexpr std::uint32_t kPrintTemplate = 1538;

class CKVOPrintDialog : public TemplateDialog {
    Q_OBJECT
public:
    explicit CKVOPrintDialog(QWidget* parent = nullptr);

    // The kind the current page prints: 2 makes the dialog list-only, 3 notes-only, 4 the sheet.
    void SetItemKind(int kind);
    // The section index's texts (program-wide); the chosen entries go back to -1.
    static void SetSectionIndex(std::vector<std::string> texts);
    // The entries chosen at OK (-1 when the dialog did not choose).
    static void GetSectionRange(int& from, int& to);

    int ItemKind() const { return m_nItemType; }
    bool PriceTexts() const { return m_bPriceTexts != 0; }
    // The printer chosen at OK (empty before: the default printer) and the copies it is to make.
    const std::string& PrinterName() const { return m_printerName; }
    int Copies() const { return m_copies; }

protected:
    bool onInitDialog() override;
    void onOK() override;

private:
    // The copies box takes a number only for a printer that makes copies; otherwise it shows 1.
    void ShowCopiesFor(int printer);

    std::vector<vantor::qtui::PrinterChoice> m_printers;
    std::string m_printerName;
    int m_copies = 1;
    int m_nItemType = 0;
    int m_bPriceTexts = 0;
    bool m_listOnly = false;
    bool m_notesOnly = false;
    bool m_sheet = false;
};

} // namespace kvo::ui
