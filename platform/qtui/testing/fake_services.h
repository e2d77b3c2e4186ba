// Fakes of the qtui services for tests: each records what it was asked and answers as scripted,
// so that no test blocks on a window. A fake given a delay answers after it, waiting in a nested
// QEventLoop as a modal window would (timers, posted events and queued signals keep running),
// never in a sleep. An unscripted request fails the running test (GoogleTest) and is cancelled.
//
// Usage:
//   auto dialogs = std::make_shared<FakeDialogService>();
//   ScopedService<DialogService> scope(dialogs, &setDialogService);
//   dialogs->answer("open", "/tmp/list.pck");
#pragma once

#include "messages/messages.h"
#include "qtui/clock.h"
#include "qtui/dialog_service.h"
#include "qtui/help_service.h"
#include "qtui/printer_service.h"
#include "qtui/process_launcher.h"
#include "qtui/service_slot.h"

#include <chrono>
#include <deque>
#include <filesystem>
#include <mutex>
#include <vector>

namespace vantor::qtui {

// Waits `delay` in a nested event loop.
void waitInNestedLoop(std::chrono::milliseconds delay);

class FakeDialogService : public DialogService {
public:
    struct Record {
        std::string kind;   // open, save, font, print, preview, prompt, or a runDialog kind
        std::string detail; // the file request's title and filter, the font's "face,points", the prompt's label
        std::optional<std::string> answer;
        int previewPages = 0;
    };

    ~FakeDialogService() override;

    // Scripts the answer of the next request of `kind` ("open", "save", "font" as "face,points",
    // "print" as "OK", "prompt"); std::nullopt cancels. Answers are taken in order.
    void answer(std::string kind, std::optional<std::string> text);
    void setDelay(std::chrono::milliseconds delay) { m_delay = delay; }
    std::vector<Record> records() const;

    std::optional<std::string> openFile(const FileRequest& request) override;
    std::optional<std::string> saveFile(const FileRequest& request) override;
    std::optional<FontChoice> chooseFont(const FontChoice& initial) override;
    bool printSetup(QPrinter& printer) override;
    void preview(QPrinter& printer, const std::function<void(QPrinter&)>& render) override;
    std::optional<std::string> prompt(const messages::PromptRequest& request) override;
    std::optional<std::string> runDialog(QDialog& dialog, std::string_view kind) override;

private:
    std::optional<std::string> take(const std::string& kind, std::string detail);

    mutable std::mutex m_mutex;
    std::deque<std::pair<std::string, std::optional<std::string>>> m_script;
    std::vector<Record> m_records;
    std::chrono::milliseconds m_delay{0};
};

// Prints to PDF files in a folder; hasDefaultPrinter() as set.
class FakePrinterService : public PrinterService {
public:
    struct Job {
        std::string name;
        bool askUser = false;
        bool preview = false;
        std::filesystem::path pdf; // empty for a preview
        int pages = 0;             // pages drawn (newPage calls + 1), for a preview the preview's count
        PrintOutcome outcome = PrintOutcome::Printed;
        std::string printer; // the printer the job named (empty: the default)
        int copies = 1;
        std::string fileCaption; // the caption the PDF printer's file choice would show
    };

    explicit FakePrinterService(std::filesystem::path folder) : m_folder(std::move(folder)) {}

    void setHasDefaultPrinter(bool has) { m_hasDefault = has; }
    // The printers listed while there is a default printer (the PDF printer alone unless set).
    void setPrinters(std::vector<PrinterChoice> printers) { m_printers = std::move(printers); }
    std::vector<Job> jobs() const { return m_jobs; }

    bool hasDefaultPrinter() override { return m_hasDefault; }
    std::vector<PrinterChoice> printers() override;
    PrintOutcome print(const PrintJob& job) override;
    PrintOutcome preview(const PrintJob& job) override;

private:
    std::filesystem::path m_folder;
    bool m_hasDefault = true;
    std::vector<PrinterChoice> m_printers{PrinterChoice{kPdfPrinterName, false}};
    std::vector<Job> m_jobs;
};

class FakeHelpService : public HelpService {
public:
    void setResult(bool opened) { m_result = opened; }
    std::vector<HelpRequest> requests() const { return m_requests; }
    bool show(const HelpRequest& request) override;

private:
    bool m_result = true;
    std::vector<HelpRequest> m_requests;
};

class FakeProcessLauncher : public ProcessLauncher {
public:
    struct Record {
        process::Command command;
        bool waited = false;
    };
    // What start() returns (std::nullopt: could not be started) and what run() returns.
    void setStartResult(std::optional<pid_t> pid) { m_pid = pid; }
    void setRunResult(process::RunResult result) { m_run = std::move(result); }
    std::vector<Record> records() const { return m_records; }

    std::optional<pid_t> start(const process::Command& command, std::string* errorOut = nullptr) override;
    process::RunResult run(const process::Command& command, std::chrono::milliseconds bound) override;

private:
    std::optional<pid_t> m_pid = 4242;
    process::RunResult m_run{process::Outcome::Exited, 0, 0, {}};
    std::vector<Record> m_records;
};

class FakeClock : public Clock {
public:
    explicit FakeClock(QDateTime now) : m_now(std::move(now)) {}
    void set(QDateTime now) { m_now = std::move(now); }
    QDateTime now() const override { return m_now; }

private:
    QDateTime m_now;
};

// Answers as `inner` does, after `delay` spent in a nested event loop: a message box that the
// user answers a little later.
class DelayedMessageService : public messages::MessageService {
public:
    DelayedMessageService(std::shared_ptr<messages::MessageService> inner, std::chrono::milliseconds delay)
        : m_inner(std::move(inner)), m_delay(delay)
    {}
    messages::Answer messageBox(const messages::MessageBoxRequest& request) override;
    void beep(messages::Beep type) override { m_inner->beep(type); }
    std::optional<std::string> prompt(const messages::PromptRequest& request) override;

private:
    std::shared_ptr<messages::MessageService> m_inner;
    std::chrono::milliseconds m_delay;
};

} // namespace vantor::qtui
