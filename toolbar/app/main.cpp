// WEXOBAR.EXE: the suite toolbar: its core on Qt timers, KAPLO and X11, shown in its windows.
#include "toolbar/app/qt_scheduler.h"
#include "toolbar/window/toolbar_window.h"
#include "toolbar/app/wexobar_host.h"
#include "toolbar/app/x11_windows.h"

#include "toolbar/core/kaplo_store.h"
#include "toolbar/core/toolbar.h"

#include "base/error.h"
#include "base/prefix.h"
#include "base/program_usage.h"
#include "base/text.h"
#include "com/qt/qt_event_pump.h"
#include "path/path.h"
#include "process/process.h"
#include "qtui/dialog_font.h"
#include "qtui/message_service.h"

#include <QApplication>
#include <QSessionManager>
#include <QSocketNotifier>

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace {

// The folder of "WexoBar.INI" and "LOGBOOK.TXT": the program folder, or a folder of the user's
// prefix when the program folder cannot be written.
std::filesystem::path dataFolder()
{
    const std::filesystem::path program = vantor::appDir();
    if (::access(program.c_str(), W_OK) == 0)
        return program;
    const std::filesystem::path own = vantor::prefixDir() / "WexoBar";
    std::error_code ignored;
    std::filesystem::create_directories(own, ignored);
    return own;
}

// SIGTERM is the end of the session: the toolbar keeps whether it was minimised and ends at once.
void endOnTerminate(wexo::ToolbarWindow& window)
{
    static int fds[2] = {-1, -1};
    if (::pipe(fds) != 0)
        return;
    std::signal(SIGTERM, [](int) { [[maybe_unused]] const auto written = ::write(fds[1], "t", 1); });
    auto* notifier = new QSocketNotifier(fds[0], QSocketNotifier::Read, &window);
    QObject::connect(notifier, &QSocketNotifier::activated, &window, [&window] {
        char byte;
        [[maybe_unused]] const auto got = ::read(fds[0], &byte, 1);
        window.endSession();
    });
}

std::optional<int> takeRestartCount()
{
    const char* value = std::getenv(wexo::kRestartCountVariable);
    std::optional<int> count;
    if (value && *value)
        count = std::atoi(value);
    // Programs the toolbar starts must not take it for themselves.
    ::unsetenv(wexo::kRestartCountVariable);
    return count;
}

const vantor::ProgramUsage kUsage{"WEXOBAR.EXE", R"(usage: WEXOBAR.EXE [1]
       WEXOBAR.EXE /RegServer | /UnregServer

The suite's toolbar: a window with a button for each program of the suite registered in the value
store (KAPLO.EXE, started as a client would), which switches between them. Its settings are
"WexoBar.INI" and "LOGBOOK.TXT" in the program folder, or in $VANTOR_PREFIX/WexoBar when that
cannot be written. One runs per user; a second start ends at once.
  1                          end at once when the toolbar was never run before (the installer's
                             first start)
  /RegServer, /UnregServer   do nothing (the installer registers every program it copies)
  -h, --help                 print this help
)"};

} // namespace

namespace {

int programMain(int argc, char** argv)
{
    std::string commandLine;
    for (int i = 1; i < argc; ++i)
        commandLine += (i > 1 ? " " : "") + std::string(argv[i]);
    // The installer registers every program it copies; the toolbar has nothing to register.
    if (vantor::iequalsAscii(commandLine, "/RegServer") || vantor::iequalsAscii(commandLine, "-RegServer") ||
        vantor::iequalsAscii(commandLine, "/UnregServer") || vantor::iequalsAscii(commandLine, "-UnregServer"))
        return 0;
    // The user's state folder first: a prefix that cannot be made ends the toolbar with one line
    // naming the folder and the reason, before its settings or the value store are touched.
    try {
        vantor::runtimeDir();
    } catch (const vantor::Error& e) {
        std::fprintf(stderr, "WEXOBAR.EXE: %s\n", e.what());
        return 1;
    }
    if (!vantor::displayAvailable())
        return vantor::reportNoDisplay(kUsage.name);
    if (!std::getenv("QT_QPA_PLATFORM"))
        ::setenv("QT_QPA_PLATFORM", "xcb", 1);

    {
        const std::optional<int> restartCount = takeRestartCount();
        QApplication app(argc, argv);
        app.setQuitOnLastWindowClosed(false);

        vantor::qtui::installQtMessageService();
        vantor::qtui::installDialogFont();

        // The scheduler outlives the window, which cancels its timers when it goes.
        wexo::QtScheduler scheduler;
        wexo::WindowEnvironment environment = wexo::WindowEnvironment::system();
        environment.canMinimise = wexo::windowManagerRunning;
        wexo::ToolbarWindow window(environment);
        // The window's id is fixed before it is published.
        window.winId();
        wexo::X11WindowOps windows(window);
        wexo::WexobarHost programHost;
        wexo::ToolbarWindowHost host(programHost, window);

        const std::filesystem::path folder = dataFolder();
        wexo::ToolbarConfig config;
        config.iniPath = (folder / "WexoBar.INI").string();
        config.logBook = folder / "LOGBOOK.TXT";
        config.appPath = vantor::windowsPath(vantor::executablePath());
        config.commandLine = commandLine;
        config.restartCount = restartCount;
        config.codePage = wexo::systemCodePage();

        wexo::StoreFactory stores = [](wexo::StoreEvents& events) -> std::unique_ptr<wexo::ToolbarStore> {
            auto store = wexo::KaploStore::create(events);
            if (!store)
                return nullptr;
            if (auto session = store->session())
                store->attach(std::make_shared<vantor::com::QtEventPump>(session));
            return store;
        };
        wexo::Toolbar toolbar(config, scheduler, windows, host, stores);
        window.attach(toolbar, scheduler);
        endOnTerminate(window);
        QObject::connect(&app, &QGuiApplication::commitDataRequest, &window,
                         [&window](QSessionManager&) { window.endSession(); });

        std::optional<vantor::process::InstanceLock> lock;
        const bool started = toolbar.start([&] {
            lock = vantor::process::InstanceLock::tryAcquire("WexoBar");
            return !lock.has_value();
        });
        if (!started && toolbar.ended())
            return 0;
        return app.exec();
    }
}

} // namespace

int main(int argc, char** argv)
{
    return vantor::guardedMain(kUsage, argc, argv, programMain);
}
