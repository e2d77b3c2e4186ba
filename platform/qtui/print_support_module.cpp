// The print support on Qt's print support library (print_support.h). It calls nothing of the
// platform library but through the interfaces it is handed, so that it loads into any program.
#include "qtui/print_support.h"

#include <QMarginsF>
#include <QObject>
#include <QPageLayout>
#include <QPageSize>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPrinterInfo>

#include <algorithm>
#include <memory>

namespace vantor::qtui {

namespace {

// The printer a job goes to: the one it names, else the default (the configured one, or the PDF
// printer when `defaultIsPdf`). A real printer gets the job's copies. No printer when the job
// names one that is not there.
struct ChosenPrinter {
    std::unique_ptr<QPrinter> printer;
    // True when the printer writes a PDF file; such a printer gets neither a printer name nor the
    // job's copy count.
    bool pdf = false;
};

ChosenPrinter printerFor(const PrintJob& job, bool defaultIsPdf)
{
    ChosenPrinter chosen;
    // Starts from the default's kind; the branches for a named printer then decide it for
    // themselves.
    chosen.pdf = defaultIsPdf;
    QString name;
    if (job.printer.empty()) {
        // With a real default, the system default's name is taken; with the PDF default the name
        // stays empty.
        if (!chosen.pdf)
            name = QPrinterInfo::defaultPrinter().printerName();
    } else if (job.printer == kPdfPrinterName) {
        chosen.pdf = true;
    } else {
        const QPrinterInfo info = QPrinterInfo::printerInfo(QString::fromStdString(job.printer));
        // An unknown name leaves printer null, which print and preview turn into Failed.
        if (info.isNull())
            return chosen;
        chosen.pdf = false;
        name = info.printerName();
    }
    chosen.printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    if (!chosen.pdf) {
        chosen.printer->setPrinterName(name);
        // A copy count below one becomes one, e.g. copies 0 asks the printer for 1.
        chosen.printer->setCopyCount(std::max(1, job.copies));
    }
    chosen.printer->setDocName(QString::fromStdString(job.name));
    return chosen;
}

class QtPrintSupport final : public PrintSupport {
public:
    bool hasSystemDefaultPrinter() override { return !QPrinterInfo::defaultPrinter().isNull(); }

    std::vector<PrinterChoice> printers(bool pdfIsDefault) override
    {
        std::vector<PrinterChoice> list;
        const QString defaultName = QPrinterInfo::defaultPrinterName();
        for (const QPrinterInfo& info : QPrinterInfo::availablePrinters()) {
            QPrinter printer(info, QPrinter::HighResolution);
            // A QPrinter is made for each listed printer only to ask whether it can make copies
            // itself.
            PrinterChoice choice{info.printerName().toStdString(), printer.supportsMultipleCopies()};
            // The real default goes first unless PDF is the default: printers A and B with B the
            // default give B, A, "PDF file"; with pdfIsDefault they give "PDF file", A, B.
            if (!pdfIsDefault && info.printerName() == defaultName)
                list.insert(list.begin(), std::move(choice));
            else
                list.push_back(std::move(choice));
        }
        const PrinterChoice pdfPrinter{kPdfPrinterName, false};
        if (pdfIsDefault)
            list.insert(list.begin(), pdfPrinter);
        else
            list.push_back(pdfPrinter);
        return list;
    }

    PrintOutcome print(const PrintJob& job, bool pdfIsDefault, DialogService& dialogs) override
    {
        const ChosenPrinter chosen = printerFor(job, pdfIsDefault);
        if (!chosen.printer)
            return PrintOutcome::Failed;
        QPrinter& printer = *chosen.printer;
        // The dialog may switch the printer or its output format, so the PDF checks below come
        // after it.
        if (job.askUser && !dialogs.printSetup(printer))
            return PrintOutcome::Cancelled;
        if (chosen.pdf && printer.outputFormat() != QPrinter::PdfFormat)
            printer.setOutputFormat(QPrinter::PdfFormat);
        // A PDF output without a file name asks the dialog service for one, offering the job name
        // plus ".pdf", e.g. "Parts list.pdf"; cancelling that choice cancels the whole job.
        if (printer.outputFormat() == QPrinter::PdfFormat && printer.outputFileName().isEmpty()) {
            FileRequest request{job.fileCaption, job.fileFilter, job.name + ".pdf", "pdf"};
            const auto file = dialogs.saveFile(request);
            if (!file)
                return PrintOutcome::Cancelled;
            printer.setOutputFileName(QString::fromStdString(*file));
        }
        return renderJob(job, printer);
    }

    PrintOutcome preview(const PrintJob& job, bool pdfIsDefault, DialogService& dialogs) override
    {
        const ChosenPrinter chosen = printerFor(job, pdfIsDefault);
        if (!chosen.printer)
            return PrintOutcome::Failed;
        return previewOn(job, *chosen.printer, dialogs);
    }

    void setUpPdfPrinter(QPrinter& printer, int dpi) override
    {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setResolution(dpi);
        printer.setPageSize(QPageSize(QPageSize::A4));
        printer.setPageOrientation(QPageLayout::Portrait);
        // Zero margins make the printable area the whole A4 sheet, e.g. about 2480 by 3508 dots at
        // 300 dpi.
        printer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
        printer.setFullPage(false);
    }

    PrintOutcome printPdfFile(const PrintJob& job, const std::filesystem::path& file, int dpi) override
    {
        QPrinter printer(QPrinter::HighResolution);
        setUpPdfPrinter(printer, dpi);
        // Output goes straight to file; the caller must already have created its folder.
        printer.setOutputFileName(QString::fromStdString(file.string()));
        return renderJob(job, printer);
    }

    PrintOutcome previewPdf(const PrintJob& job, int dpi, DialogService& dialogs) override
    {
        QPrinter printer(QPrinter::HighResolution);
        setUpPdfPrinter(printer, dpi);
        printer.setDocName(QString::fromStdString(job.name));
        return previewOn(job, printer, dialogs);
    }

    PrintOutcome renderJob(const PrintJob& job, QPrinter& printer) override
    {
        // The name is set here as well, so a printer the caller made for itself also carries the
        // job's name.
        printer.setDocName(QString::fromStdString(job.name));
        // An invalid printer fails before render runs, and a job with no render function also
        // gives Failed.
        if (!printer.isValid())
            return PrintOutcome::Failed;
        return job.render && job.render(printer) ? PrintOutcome::Printed : PrintOutcome::Failed;
    }

    bool printerFailed(QPrinter& printer) override { return printer.printerState() == QPrinter::Error; }

    bool printDialog(QPrinter& printer, QWidget* parent) override
    {
        QPrintDialog dialog(&printer, parent);
        return dialog.exec() == QDialog::Accepted;
    }

    void previewDialog(QPrinter& printer, QWidget* parent, const std::function<void(QPrinter&)>& render) override
    {
        QPrintPreviewDialog dialog(&printer, parent);
        // Each time the dialog emits paintRequested, render draws the pages on the preview's
        // printer.
        QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog,
                         [&render](QPrinter* target) { render(*target); });
        dialog.exec();
    }

    DrawnPreview drawPreview(QPrinter& printer, const std::function<void(QPrinter&)>& render) override
    {
        QPrintPreviewWidget widget(&printer);
        QObject::connect(&widget, &QPrintPreviewWidget::paintRequested, &widget,
                         [&render](QPrinter* target) { render(*target); });
        // updatePreview makes the hidden widget draw the pages, after which pageCount reports how
        // many there were.
        widget.updatePreview();
        return {printer.docName().toStdString(), widget.pageCount()};
    }

private:
    static PrintOutcome previewOn(const PrintJob& job, QPrinter& printer, DialogService& dialogs)
    {
        // rendered starts true, so a preview in which render never runs reports Printed; otherwise
        // the result of the last render decides.
        bool rendered = true;
        dialogs.preview(printer, [&](QPrinter& target) { rendered = job.render && job.render(target); });
        return rendered ? PrintOutcome::Printed : PrintOutcome::Failed;
    }
};

} // namespace

} // namespace vantor::qtui

extern "C" vantor::qtui::PrintSupport* vantor_print_support()
{
    // One instance is created on the first call and returned to every caller for the rest of the
    // process.
    static vantor::qtui::QtPrintSupport support;
    return &support;
}
