#include "qtui/testing/fake_services.h"

#include "qtui/scripted_dialogs.h"

#include <QDialog>
#include <QEventLoop>
#include <QPainter>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QTimer>

#include <gtest/gtest.h>

namespace vantor::qtui {

void waitInNestedLoop(std::chrono::milliseconds delay)
{
    if (delay.count() <= 0)
        return;
    QEventLoop loop;
    QTimer::singleShot(delay, &loop, &QEventLoop::quit);
    loop.exec();
}

FakeDialogService::~FakeDialogService()
{
    std::lock_guard lock(m_mutex);
    if (!m_script.empty())
        ADD_FAILURE() << m_script.size() << " scripted dialog answer(s) were never asked for, the first for \""
                      << m_script.front().first << "\"";
}

void FakeDialogService::answer(std::string kind, std::optional<std::string> text)
{
    std::lock_guard lock(m_mutex);
    m_script.emplace_back(std::move(kind), std::move(text));
}

std::vector<FakeDialogService::Record> FakeDialogService::records() const
{
    std::lock_guard lock(m_mutex);
    return m_records;
}

std::optional<std::string> FakeDialogService::take(const std::string& kind, std::string detail)
{
    waitInNestedLoop(m_delay);
    std::lock_guard lock(m_mutex);
    Record record{kind, std::move(detail), std::nullopt, 0};
    if (m_script.empty() || m_script.front().first != kind) {
        ADD_FAILURE() << "unscripted " << kind << " dialog: " << record.detail;
    } else {
        record.answer = m_script.front().second;
        m_script.pop_front();
    }
    m_records.push_back(record);
    return record.answer;
}

std::optional<std::string> FakeDialogService::openFile(const FileRequest& request)
{
    return take("open", request.title + "|" + request.filter);
}

std::optional<std::string> FakeDialogService::saveFile(const FileRequest& request)
{
    auto answer = take("save", request.title + "|" + request.filter);
    if (answer)
        *answer = withDefaultExtension(*answer, request.defaultExtension);
    return answer;
}

std::optional<FontChoice> FakeDialogService::chooseFont(const FontChoice& initial)
{
    const auto answer = take("font", initial.face + "," + std::to_string(initial.points));
    if (!answer)
        return std::nullopt;
    auto font = parseFontAnswer(*answer);
    if (!font)
        ADD_FAILURE() << "scripted font answer \"" << *answer << "\" is not \"face,points\"";
    return font;
}

bool FakeDialogService::printSetup(QPrinter& printer)
{
    const auto answer = take("print", printer.docName().toStdString());
    return answer && *answer == "OK";
}

void FakeDialogService::preview(QPrinter& printer, const std::function<void(QPrinter&)>& render)
{
    QPrintPreviewWidget widget(&printer);
    QObject::connect(&widget, &QPrintPreviewWidget::paintRequested, &widget,
                     [&render](QPrinter* target) { render(*target); });
    widget.updatePreview();
    std::lock_guard lock(m_mutex);
    m_records.push_back({"preview", printer.docName().toStdString(), std::nullopt, widget.pageCount()});
}

std::optional<std::string> FakeDialogService::runDialog(QDialog& dialog, std::string_view kind)
{
    return take(std::string(kind), dialog.windowTitle().toStdString());
}

std::optional<std::string> FakeDialogService::prompt(const messages::PromptRequest& request)
{
    return take("prompt", request.label);
}

namespace {

// The pages of a PDF that Qt wrote.
int countPages(const std::filesystem::path& pdf)
{
    // A PDF names each page object "/Type /Page" (and the tree "/Type /Pages").
    std::FILE* file = std::fopen(pdf.c_str(), "rb");
    if (!file)
        return 0;
    std::string bytes;
    char buffer[65536];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
        bytes.append(buffer, n);
    std::fclose(file);
    int pages = 0;
    for (std::size_t at = bytes.find("/Type /Page"); at != std::string::npos; at = bytes.find("/Type /Page", at + 1))
        if (at + 11 >= bytes.size() || bytes[at + 11] != 's')
            ++pages;
    return pages;
}

} // namespace

std::vector<PrinterChoice> FakePrinterService::printers()
{
    return m_hasDefault ? m_printers : std::vector<PrinterChoice>{};
}

PrintOutcome FakePrinterService::print(const PrintJob& job)
{
    Job record{job.name, job.askUser, false, {}, 0, PrintOutcome::NoPrinter, job.printer, job.copies, job.fileCaption};
    if (m_hasDefault) {
        std::filesystem::create_directories(m_folder);
        record.pdf = m_folder / (std::to_string(m_jobs.size() + 1) + ".pdf");
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(record.pdf.string()));
        record.outcome = renderJob(job, printer);
        if (record.outcome == PrintOutcome::Printed)
            record.pages = countPages(record.pdf);
    }
    m_jobs.push_back(record);
    return record.outcome;
}

PrintOutcome FakePrinterService::preview(const PrintJob& job)
{
    Job record{job.name, job.askUser, true, {}, 0, PrintOutcome::NoPrinter, job.printer, job.copies, job.fileCaption};
    if (m_hasDefault) {
        QPrinter printer(QPrinter::HighResolution);
        printer.setDocName(QString::fromStdString(job.name));
        QPrintPreviewWidget widget(&printer);
        bool rendered = true;
        QObject::connect(&widget, &QPrintPreviewWidget::paintRequested, &widget,
                         [&](QPrinter* target) { rendered = job.render && job.render(*target); });
        widget.updatePreview();
        record.pages = widget.pageCount();
        record.outcome = rendered ? PrintOutcome::Printed : PrintOutcome::Failed;
    }
    m_jobs.push_back(record);
    return record.outcome;
}

bool FakeHelpService::show(const HelpRequest& request)
{
    m_requests.push_back(request);
    return m_result;
}

std::optional<pid_t> FakeProcessLauncher::start(const process::Command& command, std::string* errorOut)
{
    m_records.push_back({command, false});
    if (!m_pid && errorOut)
        *errorOut = "not started (scripted)";
    return m_pid;
}

process::RunResult FakeProcessLauncher::run(const process::Command& command, std::chrono::milliseconds)
{
    m_records.push_back({command, true});
    return m_run;
}

messages::Answer DelayedMessageService::messageBox(const messages::MessageBoxRequest& request)
{
    waitInNestedLoop(m_delay);
    return m_inner->messageBox(request);
}

std::optional<std::string> DelayedMessageService::prompt(const messages::PromptRequest& request)
{
    waitInNestedLoop(m_delay);
    return m_inner->prompt(request);
}

} // namespace vantor::qtui
