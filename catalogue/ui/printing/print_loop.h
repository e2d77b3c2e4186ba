// The framework's print loop that the view's printing steps plug into: prepare (the dialog),
// begin, then for every page prepare-context and print, then end. The job runs through the
// printer service (a printer, the PDF printer that stands in for one, or the preview); each page
// is drawn through a gdi::Dc on the printer.
//
// Usage:
//   CPrintInfo info;
//   info.direct = true;
//   PrintOutcome outcome = RunPrintJob(view, info);
#pragma once

#include "gdi/gdi_types.h"
#include "qtui/printer_service.h"

#include <string>

class QPrinter;

namespace vantor::gdi {
class Dc;
} // namespace vantor::gdi

namespace kvo::ui {

class CKVOPrintDialog;

// The job's state that the steps share (CPrintInfo).
struct CPrintInfo {
    static constexpr unsigned kUnknownMaxPage = 0xFFFF;

    bool preview = false; // the job draws into the print preview
    bool direct = false;  // printed without the dialog
    unsigned minPage = 1;
    // The last page; kUnknownMaxPage until the dry run has counted the pages.
    unsigned maxPage = kUnknownMaxPage;
    unsigned curPage = 1;
    // Cleared by a page routine when nothing follows the current page.
    bool continuePrinting = true;
    // Where the page is drawn, in the context's units (set by prepare-context).
    vantor::gdi::Rect drawRect;
    // The job's dialog, owned by the client that set it up (none when none was made).
    CKVOPrintDialog* dialog = nullptr;
    // The document's title when the job starts: the job's name.
    std::string jobName;
    // The printer the dialog chose (empty: the default printer) and the copies it is to make.
    std::string printer;
    int copies = 1;
};

// The steps a view overrides.
class PrintClient {
public:
    virtual ~PrintClient() = default;
    // False stops the job before any printer is asked for.
    virtual bool OnPreparePrinting(CPrintInfo& info) = 0;
    virtual void OnBeginPrinting(vantor::gdi::Dc& dc, CPrintInfo& info) = 0;
    // The framework's part (ContinuePrinting for a page count still unknown) runs first.
    virtual void OnPrepareDC(vantor::gdi::Dc& dc, CPrintInfo& info);
    virtual void OnPrint(vantor::gdi::Dc& dc, CPrintInfo& info) = 0;
    virtual void OnEndPrinting(vantor::gdi::Dc& dc, CPrintInfo& info) = 0;
};

// The framework's part of prepare-context: a job whose page count is unknown continues past the
// first page only when a page routine says so.
void FrameworkPrepareDC(CPrintInfo& info);

// Draws a prepared job on `printer`: begin, the pages from 1 to the last (stopping where
// prepare-context clears the continue flag), end. False when the printer could not be drawn on
// or failed on the way (the job is then ended as far as it got).
bool RenderPrintJob(PrintClient& client, CPrintInfo& info, QPrinter& printer);

// The whole job: prepare, then the printer service's print (or preview) with RenderPrintJob.
// Cancelled when prepare refused the job.
vantor::qtui::PrintOutcome RunPrintJob(PrintClient& client, CPrintInfo& info);

} // namespace kvo::ui
