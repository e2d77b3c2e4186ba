/*
 * Runs a print job: RunPrintJob lets the client prepare, then hands the printer service a render
 * callback; RenderPrintJob drives begin, each page's prepare-context and print steps, and end on a
 * Dc over the printer.
 */
#include "printing/print_loop.h"

#include "framework/resource_ids.h"

#include "core/language_texts.h"
#include "gdi/dc.h"

#include <QPrinter>

namespace kvo::ui {

void FrameworkPrepareDC(CPrintInfo& info)
{
    // With the page count known the loop's bound ends the job, so the flag is true; with it
    // unknown only page 1 starts true (maxPage 0xFFFF, curPage 2 gives false).
    info.continuePrinting = info.maxPage != CPrintInfo::kUnknownMaxPage || info.curPage == 1;
}

void PrintClient::OnPrepareDC(vantor::gdi::Dc&, CPrintInfo& info)
{
    FrameworkPrepareDC(info);
}

bool RenderPrintJob(PrintClient& client, CPrintInfo& info, QPrinter& printer)
{
    vantor::gdi::Dc dc(printer);
    if (!dc.canDraw())
        return false;
    // Reset before begin, which may count the pages and set maxPage; left unknown, prepare-context
    // stops the job after page 1.
    info.curPage = info.minPage;
    info.maxPage = CPrintInfo::kUnknownMaxPage;
    info.continuePrinting = true;
    client.OnBeginPrinting(dc, info);
    bool ok = true;
    for (info.curPage = info.minPage; info.curPage <= info.maxPage; ++info.curPage) {
        client.OnPrepareDC(dc, info);
        if (!info.continuePrinting)
            break;
        // A printer that stops taking pages ends the job where it stands.
        if ((info.curPage > info.minPage && !printer.newPage()) || vantor::qtui::printerFailed(printer)) {
            ok = false;
            break;
        }
        client.OnPrint(dc, info);
    }
    client.OnEndPrinting(dc, info);
    return ok && !vantor::qtui::printerFailed(printer);
}

vantor::qtui::PrintOutcome RunPrintJob(PrintClient& client, CPrintInfo& info)
{
    if (!client.OnPreparePrinting(info))
        return vantor::qtui::PrintOutcome::Cancelled;
    vantor::qtui::PrintJob job;
    job.name = info.jobName;
    job.askUser = false; // the job's own dialog was the print dialog
    job.printer = info.printer;
    job.copies = info.copies;
    job.fileCaption = LoadString(ids::kPrintToFileCaption);
    job.fileFilter = LoadString(ids::kPdfFileFilter);
    job.render = [&client, &info](QPrinter& printer) { return RenderPrintJob(client, info, printer); };
    const auto printers = vantor::qtui::printerService();
    return info.preview ? printers->preview(job) : printers->print(job);
}

} // namespace kvo::ui
