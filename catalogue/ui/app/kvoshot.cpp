// kvoshot: runs the catalogue's start-up in this process, offscreen, on $VANTOR_PREFIX and
// $VANTOR_APPDIR, and saves its windows as PNG files.
//   kvoshot [--edition KVO|YRN] --splash|--about|--ready|--window|--page N|--menu ID|--tour DIR [-o FILE.png]
// --window waits (up to 3 s) for the suite registration when a value store answers; --page N makes
// page N (0 vehicle ... 5 administration) current first; --menu ID opens the main menu's pop-up
// that holds command ID and saves it.
#include "ui/about_box.h"
#include "ui/command_router.h"
#include "ui/kvo_app.h"
#include "ui/main_frame.h"
#include "ui/parts_view.h"
#include "ui/splash_window.h"

#include "core/kvo_value_store_client.h"

#include "base/prefix.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

int usage()
{
    std::fprintf(stderr, "usage: kvoshot [--edition KVO|YRN] --splash|--about|--ready|--window|--page N|--menu ID|"
                         "--tour DIR [-o FILE.png]\n");
    return 2;
}

bool save(QWidget* widget, const std::filesystem::path& file, const char* what)
{
    if (!widget) {
        std::fprintf(stderr, "kvoshot: no %s window\n", what);
        return false;
    }
    if (file.has_parent_path())
        std::filesystem::create_directories(file.parent_path());
    if (!widget->grab().save(QString::fromStdString(file.string()), "PNG")) {
        std::fprintf(stderr, "kvoshot: cannot write %s\n", file.string().c_str());
        return false;
    }
    std::printf("%s\t%s\n", file.string().c_str(), what);
    return true;
}

// Lets the start-up's posted work run: until the suite registration when the client connects,
// else for a short while (the illustration page stays current without a store).
void settle(kvo::ui::CKVOApp& app)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 3000) {
        QApplication::processEvents(QEventLoop::AllEvents, 50);
        const auto* client = app.GetValueStoreClient();
        if (!kvo::ui::CPartsView::RegistrationPending())
            break;
        if ((!client || !client->HasStore()) && clock.elapsed() > 300)
            break;
    }
}

// The innermost pop-up of `menu` (or `menu` itself) that holds the command.
QMenu* holding(QMenu* menu, int command)
{
    for (QAction* item : menu->actions()) {
        if (item->menu()) {
            if (QMenu* inner = holding(item->menu(), command))
                return inner;
        } else if (item->data().toInt() == command) {
            return menu;
        }
    }
    return nullptr;
}

QMenu* popupHolding(QMenuBar* bar, int command)
{
    for (QAction* top : bar->actions())
        if (QMenu* menu = top->menu())
            if (QMenu* found = holding(menu, command))
                return found;
    return nullptr;
}

} // namespace

int main(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    std::string edition = "KVO", mode, output, tour;
    int number = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--edition" && i + 1 < argc)
            edition = argv[++i];
        else if (a == "--splash" || a == "--about" || a == "--ready" || a == "--window")
            mode = a;
        else if ((a == "--page" || a == "--menu") && i + 1 < argc) {
            mode = a;
            number = std::atoi(argv[++i]);
        }
        else if (a == "--tour" && i + 1 < argc) {
            mode = a;
            tour = argv[++i];
        } else if (a == "-o" && i + 1 < argc)
            output = argv[++i];
        else
            return usage();
    }
    if (mode.empty() || (edition != "KVO" && edition != "YRN"))
        return usage();

    QApplication application(argc, argv);
    kvo::ui::CKVOApp app(vantor::executablePath().parent_path() / (edition + ".EXE"), {});
    const kvo::ui::StartResult start = app.InitInstance();
    if (start.kind == kvo::ui::StartResult::AlreadyRunning) {
        std::fprintf(stderr, "kvoshot: %s is already running\n", edition.c_str());
        return 1;
    }
    if (start.kind == kvo::ui::StartResult::Failed)
        return app.ExitInstance(start.exitCode);

    bool ok = true;
    if (mode == "--splash") {
        ok = save(kvo::ui::CurrentSplash(), output.empty() ? "splash.png" : output, "splash window");
    } else if (mode == "--about") {
        kvo::ui::AboutBox box(app.GetEdition(), app.GetDocument()->GetLanguageCode(), app.GetMainWindow());
        ok = save(&box, output.empty() ? "about.png" : output, "about box");
    } else if (mode == "--window" || mode == "--page") {
        settle(app);
        kvo::ui::HideSplash();
        if (mode == "--page" && !app.GetMainFrame()->GetActiveView()->sheet()->setActivePage(number)) {
            std::fprintf(stderr, "kvoshot: no page %d\n", number);
            return app.ExitInstance(1);
        }
        ok = save(app.GetMainWindow(), output.empty() ? "window.png" : output, "main window");
    } else if (mode == "--menu") {
        settle(app);
        kvo::ui::HideSplash();
        QMenu* menu = popupHolding(app.GetMainWindow()->menuBar(), number);
        if (!menu) {
            std::fprintf(stderr, "kvoshot: no menu holds command %d\n", number);
            return app.ExitInstance(1);
        }
        emit menu->aboutToShow(); // the commands' states, as when the menu opens
        menu->popup(app.GetMainWindow()->mapToGlobal(QPoint(0, 0)));
        QApplication::processEvents();
        ok = save(menu, output.empty() ? "menu.png" : output, "menu");
        menu->hide();
    } else if (mode == "--tour") {
        const std::filesystem::path dir = tour;
        ok = save(kvo::ui::CurrentSplash(), dir / "splash.png", "splash window with the program version and database date");
        kvo::ui::AboutBox box(app.GetEdition(), app.GetDocument()->GetLanguageCode(), app.GetMainWindow());
        ok = save(&box, dir / "about.png", "about box") && ok;
        settle(app);
        kvo::ui::HideSplash();
        ok = save(app.GetMainWindow(), dir / "main.png", "main window with the illustration page or, with a value store, the vehicle page") && ok;
        for (int page = 0; page < 6; ++page) {
            app.GetMainFrame()->GetActiveView()->sheet()->setActivePage(page);
            ok = save(app.GetMainWindow(), dir / ("page" + std::to_string(page) + ".png"), "main window with one page current") && ok;
        }
    }
    return app.ExitInstance(ok ? 0 : 1);
}
