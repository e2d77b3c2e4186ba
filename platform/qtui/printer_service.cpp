#include "qtui/printer_service.h"

#include "qtui/dialog_service.h"
#include "qtui/service_slot.h"

#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>

#include <cstdlib>
#include <string_view>

namespace vantor::qtui {

namespace {

std::string_view printerSetting()
{
    const char* value = std::getenv("VANTOR_PRINTER");
    return value ? value : "";
}

ServiceSlot<PrinterService>& slot()
{
    static ServiceSlot<PrinterService> s([] { return std::make_shared<QtPrinterService>(); });
    return s;
}

// The default printer (the configured one, or the PDF printer) for a job.
std::unique_ptr<QPrinter> defaultPrinterFor(const PrintJob& job, bool pdf)
{
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    if (!pdf)
        printer->setPrinterName(QPrinterInfo::defaultPrinter().printerName());
    printer->setDocName(QString::fromStdString(job.name));
    return printer;
}

} // namespace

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

PrintOutcome QtPrinterService::print(const PrintJob& job)
{
    const auto pdf = defaultIsPdf();
    if (!pdf)
        return PrintOutcome::NoPrinter;
    const auto made = defaultPrinterFor(job, *pdf);
    QPrinter& printer = *made;
    if (job.askUser && !dialogService()->printSetup(printer))
        return PrintOutcome::Cancelled;
    if (*pdf && printer.outputFormat() != QPrinter::PdfFormat)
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
    const auto pdf = defaultIsPdf();
    if (!pdf)
        return PrintOutcome::NoPrinter;
    const auto made = defaultPrinterFor(job, *pdf);
    QPrinter& printer = *made;
    bool rendered = true;
    dialogService()->preview(printer, [&](QPrinter& target) { rendered = job.render && job.render(target); });
    return rendered ? PrintOutcome::Printed : PrintOutcome::Failed;
}

std::shared_ptr<PrinterService> setPrinterService(std::shared_ptr<PrinterService> service)
{
    return slot().install(std::move(service));
}

std::shared_ptr<PrinterService> printerService()
{
    return slot().get();
}

} // namespace vantor::qtui
