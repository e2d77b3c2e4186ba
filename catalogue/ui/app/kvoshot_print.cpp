/*
 * Prints the active parts view into a PDF file with no one at the keyboard. Before File Print
 * runs, a modal hook is installed that answers the print dialog: it clicks the requested kind
 * radio, sets the first and last section boxes, and presses OK. The printer service is swapped for
 * one that writes a PDF into a scratch folder, and is restored as soon as printing returns. Errors
 * found inside the hook travel out through a captured string and are checked only after printing.
 * The scratch PDF is then moved onto the requested output.
 */
#include "app/kvoshot_print.h"
#include "base/checked_file.h"
#include "base/error.h"
#include "qtui/image_file.h"

#include "frame/kvo_app.h"
#include "frame/main_frame.h"
#include "frame/parts_view.h"
#include "printing/print_dialog.h"

#include "core/catalogue_database.h"
#include "core/parts_doc.h"
#include "qtui/printer_service.h"

#include <QAbstractButton>
#include <QComboBox>

#include <cstdlib>
#include <filesystem>

namespace kvo::ui {

namespace {

// The section-index entry whose key ("designation/%04d") names GROUP/SECTION as numbers; -1 for none.
int findEntry(const CCatalogueDatabase& db, const std::string& place)
{
    // GROUP and SECTION are compared as numbers through atoi. For example, "3/12" gives 3 and 12,
    // which matches the key "3/0012". Text without a slash matches nothing.
    const std::size_t slash = place.find('/');
    if (slash == std::string::npos)
        return -1;
    const int group = std::atoi(place.substr(0, slash).c_str());
    const int section = std::atoi(place.substr(slash + 1).c_str());
    const auto& keys = db.GetIndexKeys();
    // The first matching key wins, and its position is later used directly as the combo-box row.
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const std::size_t at = keys[i].find('/');
        if (at != std::string::npos && std::atoi(keys[i].substr(0, at).c_str()) == group &&
            std::atoi(keys[i].substr(at + 1).c_str()) == section)
            return static_cast<int>(i);
    }
    return -1;
}

} // namespace

std::string PrintCurrentPage(CKVOApp& app, const PrintShot& shot)
{
    if (shot.output.empty())
        return "--print wants -o FILE.pdf";
    CPartsView* view = app.GetMainFrame() ? app.GetMainFrame()->GetActiveView() : nullptr;
    CPartsDoc* doc = app.GetDocument();
    if (!view || !doc)
        return "no view";
    std::string error;
    // The hook captures shot and error by reference, so every exit after this point clears it
    // again. Any dialog other than the print dialog is cancelled.
    TemplateDialog::SetModalHook([&](TemplateDialog& dialog) {
        auto* print = dynamic_cast<CKVOPrintDialog*>(&dialog);
        if (!print)
            return IDCANCEL;
        const ControlMap& c = dialog.controls();
        static constexpr int kRadios[] = {kPrintKindFirstRadio, kPrintPictureOnlyRadio, kPrintLinesOnlyRadio,
                                          kPrintNotesRadio};
        // A kind outside 0 to 3, or a disabled radio, leaves the dialog's own choice.
        if (shot.kind >= 0 && shot.kind < 4)
            if (auto* radio = c.itemAs<QAbstractButton>(kRadios[shot.kind]); radio && radio->isEnabled())
                radio->click();
        const CCatalogueDatabase* db = doc->GetCatalogueDatabase();
        // Without a section in the index the job would print the page's own items, not sections.
        if (shot.what == "sections" && (!db || db->GetIndexSize() == 0)) {
            error = "the vehicle page offers no section to print";
            return IDCANCEL;
        }
        // From and to are handled alike. An unknown place records the error but still sets the
        // box, to -1, which clears its selection. The error then fails the whole call after
        // printing.
        for (const auto& [place, id] : {std::pair{shot.from, kPrintFromBox}, std::pair{shot.to, kPrintToBox}}) {
            if (place.empty() || !db)
                continue;
            const int entry = findEntry(*db, place);
            if (entry < 0)
                error = "no section " + place + " in the section index";
            if (auto* box = c.itemAs<QComboBox>(id))
                box->setCurrentIndex(entry);
        }
        if (auto* ok = c.itemAs<QAbstractButton>(IDOK))
            ok->click();
        // OK is reported only when the click actually accepted the dialog.
        return dialog.result() == QDialog::Accepted ? IDOK : IDCANCEL;
    });
    // The printout goes to a file in a folder of this run's own, and from there through the
    // checked writer to the named file, which is never removed or written through.
    try {
        // The output is checked before anything is printed, so a bad target fails without leaving
        // a printout behind.
        vantor::checkReplaceableTarget(shot.output);
    } catch (const vantor::Error& e) {
        TemplateDialog::SetModalHook(nullptr);
        return e.what();
    }
    const vantor::qtui::ScratchFolder scratch("kvoshot");
    if (scratch.path().empty()) {
        TemplateDialog::SetModalHook(nullptr);
        return "no folder for the printout";
    }
    const std::filesystem::path printout = scratch.path() / "printout.pdf";
    const auto printers = std::make_shared<vantor::qtui::PdfFilePrinterService>(printout);
    // The previous service is kept so the swap lasts only for this one print call.
    const auto previous = vantor::qtui::setPrinterService(printers);
    view->OnFilePrint(CPartsView::PrintMode::Dialog);
    vantor::qtui::setPrinterService(previous);
    TemplateDialog::SetModalHook(nullptr);
    // An error from the hook wins even when a printout file was produced.
    if (!error.empty())
        return error;
    // A cancelled dialog leaves no file here.
    if (!std::filesystem::exists(printout))
        return "nothing was printed";
    try {
        vantor::qtui::moveScratchFile(printout, shot.output);
    } catch (const vantor::Error& e) {
        return e.what();
    }
    return {};
}

} // namespace kvo::ui
