// Printing: the default printer, the PDF printer that stands in for it, and print preview.
//
// Usage:
//   auto printers = vantor::qtui::printerService();
//   if (!printers->hasDefaultPrinter()) { show "no printer" and stop; }
//   PrintJob job{"Parts list", true, [&](QPrinter& p) { return drawPages(p); }};
//   switch (printers->print(job)) { ... }      // or printers->preview(job)
// Where no real printer is configured, a PDF printer (Qt's PDF output to a file chosen through
// the dialog service, "<job name>.pdf" offered) is the default printer, so hasDefaultPrinter() is
// true. VANTOR_PRINTER=none reports no printer (the "no default printer" path); VANTOR_PRINTER=pdf
// uses the PDF printer even where a real one exists. Tests install a FakePrinterService.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

class QPrinter;

namespace vantor::qtui {

struct PrintJob {
    // The document name: the job's name, and the PDF printer's offered file name.
    std::string name;
    // Show the print dialog first (File Print); false prints at once on the default printer.
    bool askUser = true;
    // Draws the pages on the printer; false when drawing failed or was abandoned.
    std::function<bool(QPrinter&)> render;
};

enum class PrintOutcome {
    Printed,
    Cancelled, // the user cancelled the print dialog or the PDF file choice
    NoPrinter, // no default printer
    Failed,    // the printer could not be opened, or render returned false
};

class PrinterService {
public:
    virtual ~PrinterService() = default;
    virtual bool hasDefaultPrinter() = 0;
    virtual PrintOutcome print(const PrintJob& job) = 0;
    // Shows the job's pages in the dialog service's preview; NoPrinter without a default printer.
    virtual PrintOutcome preview(const PrintJob& job) = 0;
};

// Qt's printers (see the top of this file).
class QtPrinterService final : public PrinterService {
public:
    bool hasDefaultPrinter() override;
    PrintOutcome print(const PrintJob& job) override;
    PrintOutcome preview(const PrintJob& job) override;

private:
    // True for the PDF stand-in, false for a real default printer; std::nullopt for none.
    std::optional<bool> defaultIsPdf() const;
};

std::shared_ptr<PrinterService> setPrinterService(std::shared_ptr<PrinterService> service);
std::shared_ptr<PrinterService> printerService();

// Draws a job on a printer made for it by the caller (tests, the PDF stand-in): sets the document
// name, runs render and reports Printed or Failed.
PrintOutcome renderJob(const PrintJob& job, QPrinter& printer);

} // namespace vantor::qtui
