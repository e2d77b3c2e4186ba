// KVO.EXE and YRN.EXE: the catalogue program; the name it is started under picks the edition.
#include "app/catalogue_start_up.h"
#include "frame/kvo_app.h"

#include "core/edition.h"

#include "base/error.h"
#include "base/prefix.h"
#include "base/program_usage.h"
#include "qtui/message_service.h"
#include "qtui/session_bus_autolaunch.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// Any other argument is ignored, as the catalogue always did.
const char* const kUsageText = R"(usage: KVO.EXE [-Embedding | -Automation]
       YRN.EXE [-Embedding | -Automation]

The parts catalogue; the name it is started under picks the edition (YRN.EXE is the same program).
It reads its settings from the registry of $VANTOR_PREFIX (default ~/.local/share/vantor) and its
language bundles from the program folder ($VANTOR_APPDIR, else the executable's folder). A second
start while one runs brings the running one to the front.
  -Embedding, -Automation   start without a window, serving the automation object KVO.AppAutomation
                            (also written /Embedding, /Automation, in any case)
  -h, --help                print this help
)";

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
    if (!vantor::displayAvailable())
        return vantor::reportNoDisplay(programName(argc, argv).c_str());
    // With a display the window is an X11 window, which the suite's toolbar finds by its process
    // id and raises; a platform set by the caller (offscreen in tests) is kept.
    if (!std::getenv("QT_QPA_PLATFORM") && std::getenv("DISPLAY"))
        ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    // Still alone in the process: the environment may change.
    vantor::qtui::skipHopelessSessionBusAutolaunch();
    const kvo::ui::CatalogueStartUp startUp(kvo::EditionFromProgramName(programName(argc, argv)), argc, argv);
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
    return app.ExitInstance(QApplication::exec());
}

} // namespace

int main(int argc, char** argv)
{
    const std::string name = programName(argc, argv);
    const vantor::ProgramUsage usage{name.c_str(), kUsageText};
    return vantor::guardedMain(usage, argc, argv, programMain);
}
