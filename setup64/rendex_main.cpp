// RENDEX.EXE /I|/U SYS=<system> SRC=<source folder> TAR=<target folder>
// The installer of one suite program; the arguments are joined with single blanks into the
// command line it parses. Its windows and message boxes are Qt windows; with no display it runs
// on the offscreen platform (messages then follow VANTOR_MESSAGES, by default lines on standard
// error, and choices VANTOR_RENDEX_ANSWERS).
#include "copy_temporary.h"
#include "installer_windows.h"
#include "rendex.h"

#include "messages/messages.h"
#include "qtui/dialog_font.h"
#include "qtui/message_service.h"
#include "qtui/widgets.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

int main(int argc, char** argv)
{
    std::string commandLine;
    for (int i = 1; i < argc; ++i)
        commandLine += (i > 1 ? " " : "") + std::string(argv[i]);
    const auto unset = [](const char* name) { return !std::getenv(name) || !*std::getenv(name); };
    if (unset("DISPLAY") && unset("WAYLAND_DISPLAY") && unset("QT_QPA_PLATFORM"))
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    // No one can press a box's OK where nothing is shown: boxes become lines on standard error.
    if (vantor::qtui::headlessPlatform() && unset("VANTOR_MESSAGES"))
        ::setenv("VANTOR_MESSAGES", "stderr", 1);
    app.setApplicationName("Rendex");
    vantor::qtui::installQtMessageService();
    rendex::RemoveCopyTemporaryOnSignals();
    // A failure no step handles ends the run with a box of the installer's own kind.
    std::string failure;
    vantor::qtui::installDialogFont();
    try {
        rendex::QtInstallerUi ui;
        return rendex::RunRendex(commandLine, ui);
    } catch (const std::exception& e) {
        failure = e.what();
    } catch (...) {
        failure = "unexpected failure";
    }
    try {
        vantor::messages::messageBox("The installation could not be completed.\r\n" + failure, "Rendex",
                                     vantor::messages::Buttons::Ok, vantor::messages::Icon::Error);
    } catch (const std::exception&) {
        std::fprintf(stderr, "rendex: %s\n", failure.c_str());
    }
    return 1;
}
