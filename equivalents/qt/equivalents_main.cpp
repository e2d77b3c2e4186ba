// EQUIVALENTS.EXE: the dealer utility that imports equivalent part numbers into the catalogue
// database of one or both editions.
#include "equivalents_dialog.h"

#include "base/program_usage.h"
#include "qtui/dialog_font.h"
#include "qtui/message_service.h"

#include <QApplication>
#include <QSocketNotifier>

#include <unistd.h>

#include <csignal>

namespace {

const vantor::ProgramUsage kUsage{"EQUIVALENTS.EXE", R"(usage: EQUIVALENTS.EXE

The dealer utility: a dialog that imports equivalent part numbers from a file into the catalogue
database of one or both editions (KVO, YRN), found through the registry of $VANTOR_PREFIX. It takes
no arguments; eqimport does the same without a window.
  -h, --help   print this help
)"};

int g_terminatePipe[2] = {-1, -1};

extern "C" void onTerminate(int)
{
    [[maybe_unused]] const auto written = ::write(g_terminatePipe[1], "t", 1);
}

// SIGTERM ends the program as a quit request does: an import running is cancelled after its
// current line (the rows updated so far are kept, the logs and status say so) and the dialog ends.
void endOnTerminate(QApplication& app)
{
    if (::pipe(g_terminatePipe) != 0)
        return;
    struct sigaction action {};
    action.sa_handler = onTerminate;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    auto* notifier = new QSocketNotifier(g_terminatePipe[0], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [&app] {
        char byte;
        [[maybe_unused]] const auto got = ::read(g_terminatePipe[0], &byte, 1);
        // Seen by the import's message pump as a quit; ends the dialog's loop once it returns.
        QEvent quit(QEvent::Quit);
        QCoreApplication::sendEvent(&app, &quit);
    });
}

int programMain(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        vantor::rejectUnknownOption(argv[i]);
    if (!vantor::displayAvailable())
        return vantor::reportNoDisplay(kUsage.name);
    QApplication app(argc, argv);
    vantor::qtui::installQtMessageService();
    endOnTerminate(app);
    vantor::qtui::installDialogFont();
    equivalents::CEquivalentsDlg dialog;
    dialog.exec();
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    return vantor::guardedMain(kUsage, argc, argv, programMain);
}
