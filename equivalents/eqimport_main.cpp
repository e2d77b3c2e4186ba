// eqimport [--edition KVO|YRN|both] [--log] FILE
//
// The equivalents import without a window: converts the edition (KVO unless told), printing the
// status text to standard output as it is appended, and a refused database on standard error, with
// the prefix or file and the reason. Ctrl-C and SIGTERM cancel as the dialog's
// Cancel does: the rows updated so far are kept, and the logs and the status tell so.
// Exit status: 0 when every conversion completed, 1 when one was refused or failed, or completed
// without its log files (or the file could not be opened: "CFile Exception: %d: FILE: REASON"
// on standard error), 2 when cancelled or for a command line it does not accept.
#include "equivalents_import.h"

#include "base/program_usage.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::atomic<bool> g_cancel{false};
static_assert(std::atomic<bool>::is_always_lock_free);

extern "C" void onInterrupt(int)
{
    g_cancel.store(true);
}

class StdoutSink : public equivalents::StatusSink {
public:
    void appendStatus(std::string_view text) override
    {
        std::fwrite(text.data(), 1, text.size(), stdout);
        std::fflush(stdout);
    }
    // A refusal is an error: one line on standard error, the status text's lines joined by blanks,
    // then what was refused and why.
    void refused(std::string_view text, std::string_view reason) override
    {
        std::string line = "eqimport: ";
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (text.compare(i, 2, "\r\n") == 0) {
                line += ' ';
                ++i;
            } else {
                line += text[i];
            }
        }
        std::fprintf(stderr, "%s (%.*s)\n", line.c_str(), static_cast<int>(reason.size()), reason.data());
    }
};

const vantor::ProgramUsage kUsage{"eqimport", R"(usage: eqimport [--edition KVO|YRN|both] [--log] FILE

Imports the equivalent part numbers of FILE into the catalogue database of the edition, as the
dealer utility EQUIVALENTS.EXE does, printing its status text (a refused database on standard
error, with the prefix or file and the reason). Ctrl-C or SIGTERM cancels: the rows
updated so far are kept.
  --edition E   KVO (default), YRN or both
  --log         also write the import's log files
  -h, --help    print this help
Exit status: 0 every import completed, 1 one was refused or failed, 2 cancelled or a bad command
line.
)"};

int usage()
{
    throw vantor::UsageError("unexpected command line");
}

int programMain(int argc, char** argv)
{
    std::vector<std::string> editions{"KVO"};
    bool log = false;
    std::string file;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--log") {
            log = true;
        } else if (arg == "--edition" && i + 1 < argc) {
            const std::string edition = argv[++i];
            if (edition == "KVO" || edition == "YRN")
                editions = {edition};
            else if (edition == "both")
                editions = {"KVO", "YRN"};
            else
                return usage();
        } else if (file.empty() && !arg.starts_with("-")) {
            file = arg;
        } else {
            return usage();
        }
    }
    if (file.empty())
        throw vantor::UsageError("no file given");

    struct sigaction action {};
    action.sa_handler = onInterrupt;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART; // a write of the status resumes; the flag is read after each line
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);

    StdoutSink sink;
    bool allCompleted = true;
    try {
        for (const std::string& edition : editions) {
            const auto outcome = equivalents::RunConversion(edition, file, log, g_cancel, sink);
            if (outcome == equivalents::ConversionOutcome::Cancelled)
                return 2;
            if (outcome != equivalents::ConversionOutcome::Completed)
                allCompleted = false;
        }
    } catch (const equivalents::CFileException& e) {
        // The framework's number, then the file and the reason ("FILE: not a regular file").
        std::fprintf(stderr, "CFile Exception: %d: %s\n", e.m_cause, e.what());
        return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "eqimport: %s\n", e.what());
        return 1;
    }
    return allCompleted ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    return vantor::guardedMain(kUsage, argc, argv, programMain);
}
