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
// printers() lists where a job may go (the default first); a job names one and the copies the
// printer is to make of it: copies are the printer's business, so only a printer that makes copies
// itself (a real one) is offered more than one; the PDF printer writes the job once.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QPrinter;

namespace vantor::qtui {

// The name under which the PDF printer is listed.
inline constexpr const char* kPdfPrinterName = "PDF file";

// A printer as the print dialog offers it.
struct PrinterChoice {
    std::string name;
    // The printer makes a job's copies itself (a job may ask for more than one).
    bool makesCopies = false;

    bool operator==(const PrinterChoice&) const = default;
};

struct PrintJob {
    // The document name: the job's name, and the PDF printer's offered file name.
    std::string name;
    // Show the print dialog first (File Print); false prints at once on the default printer.
    bool askUser = true;
    // Draws the pages on the printer; false when drawing failed or was abandoned.
    std::function<bool(QPrinter&)> render;
    // One of printers()'s names; empty for the default printer.
    std::string printer{};
    // The copies the printer makes (a printer that makes no copies prints the job once).
    int copies = 1;
    // The caption and the filter ("name|pattern||") of the PDF printer's file choice, in the
    // program's language.
    std::string fileCaption = "Print to File";
    std::string fileFilter = "PDF files (*.pdf)|*.pdf||";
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
    // The printers a job may name, the default printer first; empty without a default printer.
    // This base lists the PDF printer alone.
    virtual std::vector<PrinterChoice> printers();
    virtual PrintOutcome print(const PrintJob& job) = 0;
    // Shows the job's pages in the dialog service's preview; NoPrinter without a default printer.
    virtual PrintOutcome preview(const PrintJob& job) = 0;
};

// Qt's printers (see the top of this file).
class QtPrinterService final : public PrinterService {
public:
    bool hasDefaultPrinter() override;
    // The system's printers and the PDF printer; the PDF printer first where it is the default.
    std::vector<PrinterChoice> printers() override;
    // A job naming a printer that is not (or no longer) there fails.
    PrintOutcome print(const PrintJob& job) override;
    PrintOutcome preview(const PrintJob& job) override;

private:
    // True for the PDF stand-in, false for a real default printer; std::nullopt for none.
    std::optional<bool> defaultIsPdf() const;
};

// The PDF printer with its file chosen beforehand: every job is written to `file` (the last job
// replaces the one before), A4 portrait at `dpi` dots per inch without margins, so that page
// coordinates do not depend on a printer driver. Used where a run names its output (kvoshot -o)
// and by tests. A preview draws through the dialog service's preview.
class PdfFilePrinterService final : public PrinterService {
public:
    explicit PdfFilePrinterService(std::filesystem::path file, int dpi = 300);
    bool hasDefaultPrinter() override { return true; }
    PrintOutcome print(const PrintJob& job) override;
    PrintOutcome preview(const PrintJob& job) override;
    // The printer a job draws on, set up as above (tests may make their own).
    static void setUp(QPrinter& printer, int dpi);
    const std::filesystem::path& file() const { return m_file; }
    // The name of the last job printed or previewed.
    const std::string& lastJobName() const { return m_lastJob; }

private:
    std::filesystem::path m_file;
    int m_dpi;
    std::string m_lastJob;
};

std::shared_ptr<PrinterService> setPrinterService(std::shared_ptr<PrinterService> service);
std::shared_ptr<PrinterService> printerService();

// Draws a job on a printer made for it by the caller (tests, the PDF stand-in): sets the document
// name, runs render and reports Printed or Failed.
PrintOutcome renderJob(const PrintJob& job, QPrinter& printer);
// The printer has stopped taking pages (a job drawing on it ends where it stands).
bool printerFailed(QPrinter& printer);

} // namespace vantor::qtui
