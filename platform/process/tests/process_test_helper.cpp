// A small program that the process tests start: it exits with a given code, sleeps, records its
// arguments, folder and standard streams, or holds a single-instance lock.
#include "process/process.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

void sleepMs(long ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

} // namespace

// argv[1] picks the mode and the rest are its parameters; 100 marks an unknown mode or a wrong
// count, distinct from the codes tests expect.
int main(int argc, char** argv)
{
    if (argc < 2)
        return 100;
    const std::string mode = argv[1];
    if (mode == "exit" && argc == 3)
        return std::atoi(argv[2]);
    if (mode == "sleep" && argc == 3) {
        sleepMs(std::atol(argv[2]));
        return 0;
    }
    if (mode == "raise" && argc == 3) {
        // When the signal ends the process, 101 is never returned, so 101 means the process
        // survived the signal.
        std::raise(std::atoi(argv[2]));
        return 101;
    }
    if (mode == "sleep-then-touch" && argc == 4) {
        sleepMs(std::atol(argv[2]));
        // The file appears only after the sleep, so a test can tell whether the program ran that
        // long.
        std::ofstream(argv[3]) << "done\n";
        return 0;
    }
    if (mode == "describe" && argc >= 3) {
        // argv, folder, standard streams, session and parent, one per line
        std::ofstream out(std::string(argv[2]) + ".tmp");
        for (int i = 0; i < argc; ++i)
            out << "arg=" << argv[i] << '\n';
        char cwd[4096];
        out << "cwd=" << (getcwd(cwd, sizeof cwd) ? cwd : "?") << '\n';
        for (int fd = 0; fd < 3; ++fd) {
            char target[4096] = {};
            // readlink does not add a terminator; the zeroed buffer and size - 1 keep one in
            // place.
            ssize_t n = readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), target, sizeof target - 1);
            out << "fd" << fd << '=' << (n > 0 ? target : "closed") << '\n';
        }
        out << "sid=" << getsid(0) << "\npid=" << getpid() << '\n';
        out.close();
        std::rename((std::string(argv[2]) + ".tmp").c_str(), argv[2]);
        return 0;
    }
    if (mode == "hold-lock" && argc == 4) {
        auto lock = vantor::process::InstanceLock::tryAcquire(argv[2]);
        // 3 is the same "held elsewhere" code that try-lock uses.
        if (!lock)
            return 3;
        // The pid file is written only once the lock is held, so tests use it as the sign of
        // readiness.
        std::ofstream(argv[3]) << getpid() << '\n';
        // The lock stays held for the sleep and goes when the process ends or is killed.
        sleepMs(60000);
        return 0;
    }
    if (mode == "end-by-name" && argc == 4)
        return vantor::process::endProcessesByImageName(argv[2], {argv[3]}, std::chrono::milliseconds(1000));
    if (mode == "try-lock" && argc == 3)
        return vantor::process::InstanceLock::tryAcquire(argv[2]) ? 0 : 3;
    return 100;
}
