// RENDEX.EXE /I|/U SYS=<system> SRC=<source folder> TAR=<target folder>
// The installer of one suite program; the arguments are joined with single blanks into the
// command line it parses. Its windows and message boxes are Qt windows; with no display it runs
// on the offscreen platform (messages then follow VANTOR_MESSAGES, by default lines on standard
// error, and choices VANTOR_RENDEX_ANSWERS).
#include "copy_temporary.h"
#include "installer_windows.h"
#include "rendex.h"

#include "base/program_usage.h"
#include "messages/messages.h"
#include "qtui/dialog_font.h"
#include "qtui/message_service.h"
#include "qtui/widgets.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

namespace {

// The installer's own command line is the one its callers write; nothing else is refused here.
const char* const kUsage = R"(usage: RENDEX.EXE "/I SYS=<system> SRC=<source folder> TAR=<target folder>"
       RENDEX.EXE "/U SYS=<system> ..."

The installer of one program of the suite: /I installs the system (for example KVO) from the
installation medium's folder SRC into TAR, /U removes it, logging each command it runs to standard
error. Folders are Windows paths: D:\ is $VANTOR_DRIVE_D, C:\ is $VANTOR_PREFIX/drive_c. For example,
with VANTOR_DRIVE_D=build/media:
  RENDEX.EXE "/I SYS=KVO SRC=D:\KVO\SYSTEM\WINDOWS64\ TAR=C:\TOVI\KVO\"
The arguments are joined with single blanks into the command line it reads. Without a display it
runs offscreen: VANTOR_RENDEX_ANSWERS=FILE answers its questions from the INI file's section
"Answers" ("SystemType=Server|Standard", "Languages=2,4|All"), and VANTOR_MESSAGES=log:FILE takes
its message boxes.
Exit status: 0, or 1 when the command line or the folders were refused, the installation stopped,
or the copy of a folder failed (each with its message box).
  -h, --help   print this help
)";

} // namespace

int main(int argc, char** argv)
{
    if (vantor::asksForHelp(argc, argv)) {
        std::fputs(kUsage, stdout);
        return 0;
    }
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
