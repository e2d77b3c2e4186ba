// kvoshot: runs the catalogue's start-up in this process, offscreen, on $VANTOR_PREFIX and
// $VANTOR_APPDIR, and saves its windows as PNG files.
//   kvoshot [--edition KVO|YRN] --splash|--about|--ready|--tour DIR [-o FILE.png]
#include "ui/about_box.h"
#include "ui/kvo_app.h"
#include "ui/splash_window.h"

#include "base/prefix.h"

#include <QApplication>
#include <QPixmap>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

int usage()
{
    std::fprintf(stderr, "usage: kvoshot [--edition KVO|YRN] --splash|--about|--ready|--tour DIR [-o FILE.png]\n");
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

} // namespace

int main(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    std::string edition = "KVO", mode, output, tour;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--edition" && i + 1 < argc)
            edition = argv[++i];
        else if (a == "--splash" || a == "--about" || a == "--ready")
            mode = a;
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
    } else if (mode == "--tour") {
        const std::filesystem::path dir = tour;
        ok = save(kvo::ui::CurrentSplash(), dir / "splash.png", "splash window with the program version and database date");
        kvo::ui::AboutBox box(app.GetEdition(), app.GetDocument()->GetLanguageCode(), app.GetMainWindow());
        ok = save(&box, dir / "about.png", "about box") && ok;
        kvo::ui::HideSplash();
        ok = save(app.GetMainWindow(), dir / "main.png", "main window") && ok;
    }
    return app.ExitInstance(ok ? 0 : 1);
}
