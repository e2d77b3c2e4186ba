// KVO.EXE and YRN.EXE: the catalogue program; the name it is started under picks the edition.
#include "frame/kvo_app.h"

#include "base/error.h"
#include "base/guarded_main.h"
#include "base/prefix.h"
#include "qtui/message_service.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

std::string programName(int argc, char** argv)
{
    return std::filesystem::path(argc > 0 ? argv[0] : "KVO.EXE").filename().string();
}

int programMain(int argc, char** argv)
{
    // The user's state folder first: a prefix that cannot be made ends the program with one line
    // naming the folder and the reason, before any window or settings are touched.
    try {
        vantor::runtimeDir();
    } catch (const vantor::Error& e) {
        std::fprintf(stderr, "%s: %s\n", programName(argc, argv).c_str(), e.what());
        return 1;
    }
    // With a display the window is an X11 window, which the suite's toolbar finds by its process
    // id and raises; a platform set by the caller (offscreen in tests) is kept.
    if (!std::getenv("QT_QPA_PLATFORM") && std::getenv("DISPLAY"))
        ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    QApplication application(argc, argv);
    vantor::qtui::installQtMessageService();
    std::vector<std::string> arguments(argv + 1, argv + argc);
    // The folder is the executable's; the name is the one started under (YRN.EXE is a link).
    const std::filesystem::path program =
        vantor::executablePath().parent_path() / std::filesystem::path(argc > 0 ? argv[0] : "KVO.EXE").filename();
    kvo::ui::CKVOApp app(program, std::move(arguments));
    const kvo::ui::StartResult start = app.InitInstance();
    if (start.kind == kvo::ui::StartResult::AlreadyRunning)
        return 0;
    if (start.kind == kvo::ui::StartResult::Failed)
        return app.ExitInstance(start.exitCode);
    return app.ExitInstance(application.exec());
}

} // namespace

int main(int argc, char** argv)
{
    const std::string name = programName(argc, argv);
    return vantor::guardedMain(name.c_str(), argc, argv, programMain);
}
