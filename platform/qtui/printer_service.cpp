/*
 * Provides the printer services on top of the print support module: QtPrinterService decides from
 * VANTOR_PRINTER and the system whether the default printer is real, PDF or absent, then hands
 * each job, with the dialog service, to printSupport(). PdfFilePrinterService sends every job to
 * one fixed file. Each path that finds no print support reports Failed or no printer instead of
 * calling it.
 */
#include "qtui/printer_service.h"

#include "qtui/dialog_service.h"
#include "qtui/print_support.h"
#include "qtui/service_slot.h"

#include <cstdlib>
#include <string_view>

namespace vantor::qtui {

namespace {

std::string_view printerSetting()
{
    const char* value = std::getenv("VANTOR_PRINTER");
    // An unset variable reads as empty, which behaves like any value other than "none" or "pdf".
    return value ? value : "";
}

ServiceSlot<PrinterService>& printerServiceSlot()
{
    static ServiceSlot<PrinterService> s([] { return std::make_shared<QtPrinterService>(); });
    return s;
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
    PrintSupport* support = printSupport();
    return support ? support->renderJob(job, printer) : PrintOutcome::Failed;
}

bool printerFailed(QPrinter& printer)
{
    PrintSupport* support = printSupport();
    return !support || support->printerFailed(printer);
}

std::optional<bool> QtPrinterService::defaultIsPdf() const
{
    const std::string_view setting = printerSetting();
    // "none" is checked before the module is touched, so it never triggers a load; a module that
    // fails to load also means no printer, e.g. VANTOR_PRINTER=pdf without the module gives
    // NoPrinter.
    if (setting == "none")
        return std::nullopt;
    PrintSupport* support = printSupport();
    if (!support)
        return std::nullopt;
    if (setting == "pdf")
        return true;
    // Otherwise PDF is the default only when the system reports no default printer.
    return !support->hasSystemDefaultPrinter();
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
    // defaultIsPdf has a value only when printSupport() returned a module, so the module is loaded
    // here.
    return printSupport()->printers(*pdf);
}

PrintOutcome QtPrinterService::print(const PrintJob& job)
{
    const auto defaultPdf = defaultIsPdf();
    if (!defaultPdf)
        return PrintOutcome::NoPrinter;
    return printSupport()->print(job, *defaultPdf, *dialogService());
}

PrintOutcome QtPrinterService::preview(const PrintJob& job)
{
    const auto defaultPdf = defaultIsPdf();
    if (!defaultPdf)
        return PrintOutcome::NoPrinter;
    return printSupport()->preview(job, *defaultPdf, *dialogService());
}

PdfFilePrinterService::PdfFilePrinterService(std::filesystem::path file, int dpi) : m_file(std::move(file)), m_dpi(dpi)
{}

void PdfFilePrinterService::setUp(QPrinter& printer, int dpi)
{
    if (PrintSupport* support = printSupport())
        support->setUpPdfPrinter(printer, dpi);
}

PrintOutcome PdfFilePrinterService::print(const PrintJob& job)
{
    // The name is recorded before any failure, so lastJobName also reports jobs that failed.
    m_lastJob = job.name;
    PrintSupport* support = printSupport();
    if (!support)
        return PrintOutcome::Failed;
    if (m_file.has_parent_path())
        std::filesystem::create_directories(m_file.parent_path());
    return support->printPdfFile(job, m_file, m_dpi);
}

PrintOutcome PdfFilePrinterService::preview(const PrintJob& job)
{
    m_lastJob = job.name;
    PrintSupport* support = printSupport();
    return support ? support->previewPdf(job, m_dpi, *dialogService()) : PrintOutcome::Failed;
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
