// The peer the catalogue's start-up is measured against: the least a Qt Widgets program does to
// show a main window of the catalogue's size, with a menu bar, a tool bar and a status bar. It ends
// once the window has painted for the first time, or with --stay when it is ended (so that
// x_first_drawing can look at the window it timed). Offscreen unless QT_QPA_PLATFORM says
// otherwise (as kvoshot).
#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>

#include <cstdlib>
#include <string>

namespace {

// Ends the program after the first paint of the watched widget has been drawn.
class FirstPaint : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !m_seen) {
            m_seen = true;
            QTimer::singleShot(0, qApp, &QApplication::quit);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool m_seen = false;
};

} // namespace

int main(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    QMainWindow window;
    window.setWindowTitle("Minimal window");
    QMenu* file = window.menuBar()->addMenu("&File");
    QAction* exit = file->addAction("E&xit");
    QObject::connect(exit, &QAction::triggered, &application, &QApplication::quit);
    window.menuBar()->addMenu("&Help")->addAction("&About");
    window.addToolBar("Standard")->addAction(exit);
    window.statusBar()->showMessage("Ready");
    auto* label = new QLabel("Ready");
    window.setCentralWidget(label);
    FirstPaint firstPaint;
    if (!(argc > 1 && std::string(argv[1]) == "--stay"))
        label->installEventFilter(&firstPaint);
    // The catalogue's window starts as large as the screen where no placement is stored.
    window.setGeometry(QGuiApplication::primaryScreen()->geometry());
    window.show();
    return application.exec();
}
