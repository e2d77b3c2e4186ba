// Qt's print support (printers, the print dialog and print preview) behind one interface, in a
// module of its own (libvantor_print_support.so beside the platform library) that is loaded the
// first time a program prints: Qt's print support library and the libraries it brings are then not
// loaded, nor bound, at every start of every program. The printer and dialog services
// (printer_service.h, dialog_service.h) are its only callers; the rest of the code draws on a
// QPrinter only as a QPaintDevice and asks printerFailed() for its state.
//
// The programs the installer copies on their own carry the module's code in them (the static
// platform), with no module to load.
#pragma once

#include "qtui/dialog_service.h"
#include "qtui/printer_service.h"

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

class QPrinter;
class QWidget;

namespace vantor::qtui {

class PrintSupport {
public:
    virtual ~PrintSupport() = default;

    // The system has a default printer (a real one, not the PDF stand-in).
    virtual bool hasSystemDefaultPrinter() = 0;
    // QtPrinterService::printers() with the default printer's kind decided.
    virtual std::vector<PrinterChoice> printers(bool pdfIsDefault) = 0;
    // QtPrinterService::print() and preview(), the dialogs asked through `dialogs`.
    virtual PrintOutcome print(const PrintJob& job, bool pdfIsDefault, DialogService& dialogs) = 0;
    virtual PrintOutcome preview(const PrintJob& job, bool pdfIsDefault, DialogService& dialogs) = 0;
    // PdfFilePrinterService's printer, print() and preview().
    virtual void setUpPdfPrinter(QPrinter& printer, int dpi) = 0;
    virtual PrintOutcome printPdfFile(const PrintJob& job, const std::filesystem::path& file, int dpi) = 0;
    virtual PrintOutcome previewPdf(const PrintJob& job, int dpi, DialogService& dialogs) = 0;
    // renderJob() and printerFailed().
    virtual PrintOutcome renderJob(const PrintJob& job, QPrinter& printer) = 0;
    virtual bool printerFailed(QPrinter& printer) = 0;
    // The Qt dialogs: the print dialog (false when cancelled), the modal preview window, and the
    // preview drawn offscreen, which gives the document's name and page count.
    virtual bool printDialog(QPrinter& printer, QWidget* parent) = 0;
    virtual void previewDialog(QPrinter& printer, QWidget* parent, const std::function<void(QPrinter&)>& render) = 0;
    struct DrawnPreview {
        std::string documentName;
        int pages = 0;
    };
    virtual DrawnPreview drawPreview(QPrinter& printer, const std::function<void(QPrinter&)>& render) = 0;
};

// The print support, loaded at the first call; null when its module cannot be loaded (said once
// on standard error, with the loader's reason): printing then fails and no printer is offered.
PrintSupport* printSupport();

} // namespace vantor::qtui

// The module's one entry point.
extern "C" vantor::qtui::PrintSupport* vantor_print_support();
