// KAPLO.EXE: the value store server. With "/RegServer" or "/UnregServer" ("-" for "/", any case)
// ending its command line it writes or removes its registration and ends; otherwise it serves until
// it is idle.
#include "base/guarded_main.h"
#include "base/checked_file.h"
#include "base/error.h"
#include "base/fd_io.h"
#include "base/prefix.h"
#include "base/program_usage.h"
#include "valuestore/server/kaplo_server.h"
#include "valuestore/server/registration.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// Other words on the command line (a client's "-Embedding") are ignored, as a server's are; a
// registration switch counts only as the end of the command line, its word after a "-" or "/".
const vantor::ProgramUsage kUsage{"KAPLO.EXE", R"(usage: KAPLO.EXE [/RegServer | /UnregServer]

The value store server of the suite's programs: serves the stores of one user on a socket of the
runtime folder ($VANTOR_PREFIX/run; without VANTOR_PREFIX $XDG_RUNTIME_DIR/vantor, else
/tmp/vantor-UID) until it has had no client for a while. Clients start it through its
registration; its log is KAPLO.log in the runtime folder (or the file named by
VANTOR_MESSAGES=log:FILE).
  /RegServer     write its registration in the registry and end
  /UnregServer   remove its registration from the registry and end
                 Either may be written with "-" for "/" and in any case (-regserver), and must
                 end the command line. Status 0, or 1 with one line on standard error when the
                 registry cannot be written. Any other command line serves, the bare words
                 RegServer and UnregServer too.
  -h, --help     print this help
)"};

// Where the server's reports go: the messages log when the environment names one (tests do),
// else "KAPLO.log" in the runtime folder. A server never shows a box.
std::string logFile()
{
    const char* messages = std::getenv("VANTOR_MESSAGES");
    if (messages && std::string_view(messages).substr(0, 4) == "log:")
        return messages + 4;
    try {
        return (vantor::runtimeDir() / "KAPLO.log").string();
    } catch (const std::exception&) {
        return {};
    }
}

void writeLog(const std::string& text)
{
    static std::mutex mutex;
    static const std::string file = logFile();
    std::lock_guard lock(mutex);
    std::time_t now = std::time(nullptr);
    struct tm local {};
    ::localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
    const std::string line = std::string(stamp) + " KAPLO[" + std::to_string(::getpid()) + "]: " + text + "\n";
    if (file.empty())
        return;
    try {
        const int fd = vantor::openLogForAppending(file);
        [[maybe_unused]] const bool written = vantor::writeWhole(fd, line);
        ::close(fd);
    } catch (const vantor::Error&) {
        // A log that is not a regular file of its own (a link or a FIFO planted there) is not written.
    }
}

// A server of every client of the user's session: its descriptors are bounded by the hard limit,
// not by the soft default that a shell hands down.
void raiseDescriptorLimit()
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        if (::setrlimit(RLIMIT_NOFILE, &limit) != 0)
            writeLog("cannot raise the descriptor limit to " + std::to_string(limit.rlim_max));
    }
}

} // namespace

static int programMain(int argc, char** argv)
{
    // The command line as Windows would have passed it: the arguments joined by single blanks.
    std::string commandLine;
    for (int i = 1; i < argc; ++i) {
        if (i > 1)
            commandLine += ' ';
        commandLine += argv[i];
    }

    using vantor::valuestore::RegistrationSwitch;
    const RegistrationSwitch registration = vantor::valuestore::findRegistrationSwitch(commandLine);
    if (registration != RegistrationSwitch::None) {
        try {
            if (registration == RegistrationSwitch::RegServer)
                vantor::valuestore::registerServer(vantor::executablePath());
            else
                vantor::valuestore::unregisterServer();
            return 0;
        } catch (const vantor::Error& e) {
            writeLog(std::string("registration failed: ") + e.what() + " (" + e.context() + ")");
            std::fprintf(stderr, "KAPLO.EXE: registration failed: %s\n", e.what());
            return 1;
        }
    }

    std::signal(SIGPIPE, SIG_IGN);
    raiseDescriptorLimit();
    try {
        vantor::valuestore::KaploOptions options;
        options.server.log = writeLog;
        options.report = writeLog;
        vantor::valuestore::KaploServer server(options);
        if (!server.start()) {
            writeLog("another server already serves this user; ending");
            return 0;
        }
        writeLog("serving");
        server.run();
        writeLog("idle; ending");
    } catch (const std::exception& e) {
        writeLog(std::string("server failed: ") + e.what());
        // The log may be what failed (a prefix that cannot be made): say it where a caller sees it.
        std::fprintf(stderr, "KAPLO.EXE: server failed: %s\n", e.what());
        return 1;
    }
    return 0;
}

int main(int argc, char** argv)
{
    return vantor::guardedMain(kUsage, argc, argv, programMain);
}
