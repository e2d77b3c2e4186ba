// rendex_progress_window PERCENT: shows the installer's progress window ("TOVI KVO") with its bar at
// PERCENT until the window is closed or the program is ended, and prints "bar X Y W H", the bar's
// rectangle within the window, once the window is laid out. Tests on a real X server grab it.
#include "installer_windows.h"

#include "base/guarded_main.h"

#include <QApplication>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

namespace {

int body(int argc, char** argv)
{
    QApplication app(argc, argv);
    const int percent = argc > 1 ? std::atoi(argv[1]) : 37;
    rendex::CProgressWindow window;
    window.setWindowTitle("TOVI KVO");
    window.setFileName("C:\\TOVI\\KVO\\KVO.EXE");
    window.show();
    rendex::ProgressPicture* picture = window.picture();
    picture->DrawProgress(-1);
    picture->DrawProgress(percent);
    QTimer::singleShot(0, &window, [&] {
        const QPoint at = picture->mapTo(&window, QPoint(0, 0));
        std::printf("bar %d %d %d %d\n", at.x(), at.y(), picture->width(), picture->height());
        std::fflush(stdout);
    });
    return app.exec();
}

} // namespace

int main(int argc, char** argv)
{
    return vantor::guardedMain("rendex_progress_window", argc, argv, body);
}
