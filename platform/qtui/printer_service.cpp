#include "qtui/printer_service.h"

#include "qtui/dialog_service.h"
#include "qtui/service_slot.h"

#include <QPainter>
#include <QPrinter>
#include <QPageLayout>
#include <QPageSize>
#include <QPrinterInfo>

#include <algorithm>
#include <cstdlib>
#include <string_view>

namespace vantor::qtui {

namespace {

std::string_view printerSetting()
{
    const char* value = std::getenv("VANTOR_PRINTER");
    return value ? value : "";
}

ServiceSlot<PrinterService>& printerServiceSlot()
{
    static ServiceSlot<PrinterService> s([] { return std::make_shared<QtPrinterService>(); });
    return s;
}

// The printer a job goes to: the one it names, else the default (the configured one, or the PDF
// printer when `defaultIsPdf`). A real printer gets the job's copies. No printer when the job
// names one that is not there.
struct ChosenPrinter {
    std::unique_ptr<QPrinter> printer;
    bool pdf = false;
};

ChosenPrinter printerFor(const PrintJob& job, bool defaultIsPdf)
{
    ChosenPrinter chosen;
    chosen.pdf = defaultIsPdf;
    QString name;
    if (job.printer.empty()) {
        if (!chosen.pdf)
            name = QPrinterInfo::defaultPrinter().printerName();
    } else if (job.printer == kPdfPrinterName) {
        chosen.pdf = true;
    } else {
        const QPrinterInfo info = QPrinterInfo::printerInfo(QString::fromStdString(job.printer));
        if (info.isNull())
            return chosen;
        chosen.pdf = false;
        name = info.printerName();
    }
    chosen.printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    if (!chosen.pdf) {
        chosen.printer->setPrinterName(name);
        chosen.printer->setCopyCount(std::max(1, job.copies));
    }
    chosen.printer->setDocName(QString::fromStdString(job.name));
    return chosen;
}

} // namespace

std::vector<PrinterChoice> PrinterService::printers()
{
    if (!hasDefaultPrinter())
        return {};
    return {PrinterChoice{kPdfPrinterName, false}};
}

PrintOutcome renderJob(const PrintJob& job, QPrinter& printer)
{
    printer.setDocName(QString::fromStdString(job.name));
    if (!printer.isValid())
        return PrintOutcome::Failed;
    return job.render && job.render(printer) ? PrintOutcome::Printed : PrintOutcome::Failed;
}

std::optional<bool> QtPrinterService::defaultIsPdf() const
{
    const std::string_view setting = printerSetting();
    if (setting == "none")
        return std::nullopt;
    if (setting == "pdf")
        return true;
    return QPrinterInfo::defaultPrinter().isNull();
}

bool QtPrinterService::hasDefaultPrinter()
{
    return defaultIsPdf().has_value();
}

std::vector<PrinterChoice> QtPrinterService::printers()
{
    const auto pdf = defaultIsPdf();
    if (!pdf)
        return {};
    std::vector<PrinterChoice> list;
    const QString defaultName = QPrinterInfo::defaultPrinterName();
    for (const QPrinterInfo& info : QPrinterInfo::availablePrinters()) {
        QPrinter printer(info, QPrinter::HighResolution);
        PrinterChoice choice{info.printerName().toStdString(), printer.supportsMultipleCopies()};
        if (!*pdf && info.printerName() == defaultName)
            list.insert(list.begin(), std::move(choice));
        else
            list.push_back(std::move(choice));
    }
    const PrinterChoice pdfPrinter{kPdfPrinterName, false};
    if (*pdf)
        list.insert(list.begin(), pdfPrinter);
    else
        list.push_back(pdfPrinter);
    return list;
}

PrintOutcome QtPrinterService::print(const PrintJob& job)
{
    const auto defaultPdf = defaultIsPdf();
    if (!defaultPdf)
        return PrintOutcome::NoPrinter;
    const ChosenPrinter chosen = printerFor(job, *defaultPdf);
    if (!chosen.printer)
        return PrintOutcome::Failed;
    QPrinter& printer = *chosen.printer;
    if (job.askUser && !dialogService()->printSetup(printer))
        return PrintOutcome::Cancelled;
    if (chosen.pdf && printer.outputFormat() != QPrinter::PdfFormat)
        printer.setOutputFormat(QPrinter::PdfFormat);
    if (printer.outputFormat() == QPrinter::PdfFormat && printer.outputFileName().isEmpty()) {
        FileRequest request{"Print to File", "PDF files (*.pdf)|*.pdf||", job.name + ".pdf", "pdf"};
        const auto file = dialogService()->saveFile(request);
        if (!file)
            return PrintOutcome::Cancelled;
        printer.setOutputFileName(QString::fromStdString(*file));
    }
    return renderJob(job, printer);
}

PrintOutcome QtPrinterService::preview(const PrintJob& job)
{
    const auto defaultPdf = defaultIsPdf();
    if (!defaultPdf)
        return PrintOutcome::NoPrinter;
    const ChosenPrinter chosen = printerFor(job, *defaultPdf);
    if (!chosen.printer)
        return PrintOutcome::Failed;
    QPrinter& printer = *chosen.printer;
    bool rendered = true;
    dialogService()->preview(printer, [&](QPrinter& target) { rendered = job.render && job.render(target); });
    return rendered ? PrintOutcome::Printed : PrintOutcome::Failed;
}

PdfFilePrinterService::PdfFilePrinterService(std::filesystem::path file, int dpi) : m_file(std::move(file)), m_dpi(dpi)
{}

void PdfFilePrinterService::setUp(QPrinter& printer, int dpi)
{
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setResolution(dpi);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageOrientation(QPageLayout::Portrait);
    printer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
    printer.setFullPage(false);
}

PrintOutcome PdfFilePrinterService::print(const PrintJob& job)
{
    m_lastJob = job.name;
    QPrinter printer(QPrinter::HighResolution);
    setUp(printer, m_dpi);
    if (m_file.has_parent_path())
        std::filesystem::create_directories(m_file.parent_path());
    printer.setOutputFileName(QString::fromStdString(m_file.string()));
    return renderJob(job, printer);
}

PrintOutcome PdfFilePrinterService::preview(const PrintJob& job)
{
    m_lastJob = job.name;
    QPrinter printer(QPrinter::HighResolution);
    setUp(printer, m_dpi);
    printer.setDocName(QString::fromStdString(job.name));
    bool rendered = true;
    dialogService()->preview(printer, [&](QPrinter& target) { rendered = job.render && job.render(target); });
    return rendered ? PrintOutcome::Printed : PrintOutcome::Failed;
}

std::shared_ptr<PrinterService> setPrinterService(std::shared_ptr<PrinterService> service)
{
    return printerServiceSlot().install(std::move(service));
}

std::shared_ptr<PrinterService> printerService()
{
    return printerServiceSlot().get();
}

} // namespace vantor::qtui
