// kvoshot: runs the catalogue's start-up in this process, offscreen, on $VANTOR_PREFIX and
// $VANTOR_APPDIR, and saves its windows as PNG files.
//   kvoshot [--edition KVO|YRN] --splash|--about|--ready|--window|--page N|--menu ID|--tour DIR
//           |--search KIND:TEXT|[--vehicle MODEL/YEAR [--group G]] --admin SINCE|--picklist FILE.epl
//           |--dialog chassis|settings|drivemarket|feedback
//           |--vehicle MODEL/YEAR --section GROUP/SECTION [--pane lines|pick|notes] [--touch ID]...
//            [--check LINE]... [-o FILE.png]
//           |--widget partlist|picklist|notes --section CAT/GRP/SECT [--width W] [--check LINE]...
//            [--prices FILE] [-o FILE.png]
//   kvoshot ... --print section|picklist|search|notes|sections [--from GRP/SECT --to GRP/SECT] [--kind N]
//           -o FILE.pdf
// --window waits (up to 3 s) for the suite registration when a value store answers; --page N makes
// page N (0 vehicle ... 5 administration) current first; --menu ID opens the main menu's pop-up
// that holds command ID and saves it. --search runs a search on the search page (KIND: word, keyword,
// partno or new; a model for "new" is the document's), --admin lists the section notes changed
// since the date (the administrator password is asked as usual) of the model and year that
// --vehicle applies first and of group G (the page's "All" finds nothing), --picklist opens the file on the
// pick-list page; each saves the window with its page. --dialog saves one of the catalogue's
// dialogs as it opens on the document (the feedback form as the feedback command fills it).
// --section shows the section of the vehicle on the illustration page: --check checks the line
// with that line number as the user's check does (adding it to the pick list), --touch touches a
// hotspot through the viewer control, --pane shows one of the page's panes.
// --widget saves one list on its own, filled from the section of catalogue CAT: the part lines,
// the part lines as pick entries, or the section's dealer notes; --prices gives price texts as
// the price server would answer them (its "PART<TAB>TEXT" script form); one "item LINE TOP
// HEIGHT" line per item tells where each lies in the picture.
// --print prints the page the other options set up (section: --vehicle and --section; picklist:
// --picklist; search: --search; notes: --admin; sections: --vehicle with --page vehicle or
// content, --group choosing the content page's group as the user chooses it, on the content page
// when no page is named) with File Print into the PDF file, the print dialog answered with --kind
// and the range --from/--to. --group goes with --page content, --print sections and --admin only.
#include "app/kvoshot_print.h"
#include "app/catalogue_start_up.h"
#include "base/checked_file.h"
#include "base/error.h"
#include "qtui/image_file.h"
#include "app/kvoshot_section.h"
#include "app/kvoshot_vehicle.h"
#include "app/kvoshot_widget.h"

#include "dialogs/about_box.h"
#include "pages/admin_page.h"
#include "pages/content_page.h"
#include "framework/command_router.h"
#include "frame/kvo_app.h"
#include "frame/main_frame.h"
#include "frame/parts_view.h"
#include "dialogs/drive_market_dialog.h"
#include "dialogs/settings_dialog.h"
#include "dialogs/splash_window.h"
#include "dialogs/vin_decode_dialog.h"

#include "controls/feedback_form.h"

#include "core/kvo_value_store_client.h"

#include "base/prefix.h"
#include "base/program_usage.h"

#include <QAction>
#include <QComboBox>
#include <QApplication>
#include <QElapsedTimer>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <string>

namespace {

const vantor::ProgramUsage kUsage{"kvoshot", R"(usage: kvoshot [--edition KVO|YRN] MODE [-o FILE.png]
MODE is one of:
  --splash | --about | --ready | --window
  --page N | --menu ID | --tour DIR
  --search KIND:TEXT
  [--vehicle MODEL/YEAR [--group G]] --admin SINCE
  --picklist FILE.epl
  --dialog chassis|settings|drivemarket|feedback
  --vehicle MODEL/YEAR --section GROUP/SECTION [--pane lines|pick|notes] [--touch ID]... [--check LINE]...
  --vehicle MODEL/YEAR[/VARIANT] [--chassis TEXT] --page vehicle|content [--group G] [--check LINE]...
  --widget partlist|picklist|notes --section CAT/GRP/SECT [--width W] [--check LINE]... [--prices FILE]
and any of them may print instead of saving a picture:
  ... --print section|picklist|search|notes|sections [--from GRP/SECT --to GRP/SECT] [--kind N]
      -o FILE.pdf

Runs the catalogue's start-up in this process, offscreen, on $VANTOR_PREFIX and $VANTOR_APPDIR,
and saves its windows as PNG files (printing each file and what it shows).
  --edition E      KVO (default) or YRN
  --splash, --about, --ready   the splash window, the About box, the main window once started
  --window         the main window after the suite registration (up to 3 s) when a value store answers
  --page N         the main window with page N (0 vehicle ... 5 administration) current
  --page vehicle|content   the vehicle chosen on the vehicle page, or applied and group G of
                   --group chosen on the content page
  --menu ID        the main menu's pop-up that holds command ID
  --tour DIR       a tour of the main windows and dialogs into DIR
  --search KIND:TEXT   run a search on the search page (KIND: word, keyword, partno or new)
  --admin SINCE    list the section notes changed since the date on the administration page, for
                   the model and year of --vehicle and group G of --group
  --picklist FILE  open the pick-list file on the pick-list page
  --dialog NAME    one of the catalogue's dialogs as it opens on the document
  --section G/S    the section on the illustration page: --check picks a line, --touch touches a
                   hotspot, --pane shows one of the page's panes
  --widget KIND    one list on its own filled from the section (--prices: "PART<TAB>TEXT" lines the
                   price server would answer), with one "item LINE TOP HEIGHT" line per item
  --print WHAT     print the page the other options set up into the PDF file -o, the print dialog
                   answered with --kind and the range --from/--to; sections: those of --vehicle,
                   of group G of --group on the content page
  --group G        the group of --page content, --print sections or --admin, and of nothing else
  -o FILE          the picture (or PDF) to write
  -h, --help       print this help
)"};

int usage()
{
    return vantor::reportUsageError(kUsage, "unexpected command line");
}

bool save(QWidget* widget, const std::filesystem::path& file, const char* what)
{
    if (!widget) {
        std::fprintf(stderr, "kvoshot: no %s window\n", what);
        return false;
    }
    if (file.has_parent_path())
        std::filesystem::create_directories(file.parent_path());
    try {
        vantor::qtui::writeImageFile(widget->grab().toImage(), file, "PNG");
    } catch (const vantor::Error& e) {
        std::fprintf(stderr, "kvoshot: %s\n", e.what());
        return false;
    }
    std::printf("%s\t%s\n", file.string().c_str(), what);
    return true;
}

// Prints the current page into the shot's PDF file and names it.
bool printed(kvo::ui::CKVOApp& app, const kvo::ui::PrintShot& shot)
{
    if (const std::string error = kvo::ui::PrintCurrentPage(app, shot); !error.empty()) {
        std::fprintf(stderr, "kvoshot: %s\n", error.c_str());
        return false;
    }
    std::printf("%s\tprintout\n", shot.output.c_str());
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

// The feedback form's stand-in, filled as the feedback command fills the control.
class FormSink final : public kvo::ui::FeedbackFormSink {
public:
    void SetPlaceholder(const std::string& name, const std::string& value) override
    {
        form.setPlaceholder(name, value);
    }
    void AddField(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height, const std::string& text,
                  std::int32_t kind) override
    {
        form.addField(x, y, width, height, text, kind);
    }
    tesmark::FeedbackForm form;
};

// Saves one dialog as it opens; false for an unknown name or a dialog that cannot be made.
bool saveDialog(kvo::ui::CKVOApp& app, const std::string& name, const std::filesystem::path& file)
{
    kvo::CPartsDoc* doc = app.GetDocument();
    kvo::ui::CMainFrame* frame = app.GetMainFrame();
    if (name == "chassis") {
        kvo::ui::CVinDecodeDlg dialog(doc, doc->GetCatalogueDatabase(), frame);
        return dialog.create() && save(&dialog, file, "chassis-number dialog");
    }
    if (name == "settings") {
        kvo::ui::CSettingsDlg dialog(frame);
        dialog.SetDocument(doc, doc->GetCatalogueDatabase());
        dialog.SetContacts(app.GetDealerContact(), app.GetSupportContact());
        return dialog.create() && save(&dialog, file, "settings dialog");
    }
    if (name == "drivemarket") {
        kvo::ui::CDriveMarketDlg dialog(frame);
        dialog.SetDocument(doc, doc->GetCatalogueDatabase());
        return dialog.create() && save(&dialog, file, "drive and market dialog");
    }
    if (name == "feedback") {
        FormSink sink;
        frame->GetActiveView()->FillFeedbackForm(sink);
        std::unique_ptr<QWidget> form(sink.form.buildWidget(nullptr, 800));
        return form && save(form.get(), file, "feedback form");
    }
    std::fprintf(stderr, "kvoshot: no dialog %s\n", name.c_str());
    return false;
}

// Chooses the administration page's group whose entry begins with the group's name and a blank.
bool chooseAdminGroup(kvo::ui::CPartsPageAdmin& page, const std::string& group)
{
    auto* groups = page.controls().itemAs<QComboBox>(1059);
    if (!groups)
        return false;
    for (int i = 1; i < groups->count(); ++i) {
        if (groups->itemText(i).startsWith(QString::fromStdString(group + " "))) {
            groups->setCurrentIndex(i);
            emit groups->activated(i);
            return true;
        }
    }
    return false;
}

// The content page's group number that `text` names: the whole of it a number above 0; 0 for
// anything else, which names no group ("5x" is not group 5, nor "0" every group).
short groupNumber(const std::string& text)
{
    int value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc() || stop != end || value <= 0 || value > std::numeric_limits<short>::max())
        return 0;
    return static_cast<short>(value);
}

} // namespace

static int programMain(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    std::string edition = "KVO", mode, output, tour, argument, adminGroup;
    int number = 0;
    bool pageNamed = false;
    kvo::ui::SectionShot shot;
    kvo::ui::VehicleShot vehicleShot;
    kvo::ui::WidgetShot widgetShot;
    kvo::ui::PrintShot printShot;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--edition" && i + 1 < argc)
            edition = argv[++i];
        else if (a == "--splash" || a == "--about" || a == "--ready" || a == "--window")
            mode = a;
        else if (a == "--page" && i + 1 < argc &&
                 (std::string(argv[i + 1]) == "vehicle" || std::string(argv[i + 1]) == "content")) {
            mode = "--vehicle-page";
            vehicleShot.page = argv[++i];
            pageNamed = true;
        } else if ((a == "--page" || a == "--menu") && i + 1 < argc) {
            mode = a;
            number = std::atoi(argv[++i]);
        } else if (a == "--chassis" && i + 1 < argc) {
            vehicleShot.chassis = argv[++i];
        } else if (a == "--tour" && i + 1 < argc) {
            mode = a;
            tour = argv[++i];
        } else if ((a == "--search" || a == "--admin" || a == "--picklist" || a == "--dialog") && i + 1 < argc) {
            mode = a;
            argument = argv[++i];
        } else if (a == "--vehicle" && i + 1 < argc) {
            shot.vehicle = argv[++i];
        } else if (a == "--section" && i + 1 < argc) {
            mode = a;
            shot.section = argv[++i];
        } else if (a == "--pane" && i + 1 < argc) {
            shot.pane = argv[++i];
        } else if (a == "--touch" && i + 1 < argc) {
            shot.touches.push_back(argv[++i]);
        } else if (a == "--check" && i + 1 < argc) {
            shot.checks.push_back(std::atoi(argv[++i]));
        } else if (a == "--group" && i + 1 < argc) {
            adminGroup = argv[++i];
        } else if (a == "--widget" && i + 1 < argc) {
            widgetShot.kind = argv[++i];
        } else if (a == "--width" && i + 1 < argc) {
            widgetShot.width = std::atoi(argv[++i]);
        } else if (a == "--prices" && i + 1 < argc) {
            widgetShot.prices = argv[++i];
        } else if (a == "--print" && i + 1 < argc) {
            printShot.what = argv[++i];
        } else if (a == "--from" && i + 1 < argc) {
            printShot.from = argv[++i];
        } else if (a == "--to" && i + 1 < argc) {
            printShot.to = argv[++i];
        } else if (a == "--kind" && i + 1 < argc) {
            printShot.kind = std::atoi(argv[++i]);
        } else if (a == "-o" && i + 1 < argc)
            output = argv[++i];
        else
            return usage();
    }
    if (!widgetShot.kind.empty()) {
        if (mode != "--section")
            return usage();
        mode = "--widget";
        widgetShot.section = shot.section;
        widgetShot.checks = shot.checks;
    }
    if (!printShot.what.empty()) {
        const std::string& what = printShot.what;
        const bool fits = (what == "section" && mode == "--section") || (what == "picklist" && mode == "--picklist") ||
                          (what == "search" && mode == "--search") || (what == "notes" && mode == "--admin") ||
                          (what == "sections" && (mode == "--vehicle-page" || !shot.vehicle.empty()));
        if (!fits || output.empty())
            return usage();
        if (what == "sections")
            mode = "--vehicle-page";
        // A group is chosen on the content page: without a page named, printing starts there.
        if (what == "sections" && !adminGroup.empty() && !pageNamed)
            vehicleShot.page = "content";
        printShot.output = output;
    }
    // Only the content and administration pages choose a group: taken anywhere else (the vehicle
    // page, whose vehicle is not applied, among them), it would be dropped or not found.
    if (!adminGroup.empty() && mode != "--admin" && (mode != "--vehicle-page" || vehicleShot.page != "content"))
        return vantor::reportUsageError(kUsage, "--group goes with --page content, --print sections or --admin "
                                                "(--section names its own group)");
    if (mode.empty() || (edition != "KVO" && edition != "YRN"))
        return usage();
    // The user's state folder first: a prefix that cannot be made ends the run with one line naming
    // it, before the catalogue's start-up meets it inside Qt's event handling.
    vantor::runtimeDir();

    const kvo::ui::CatalogueStartUp startUp(kvo::EditionFromProgramName(edition), argc, argv);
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
    } else if (mode == "--search" || mode == "--admin" || mode == "--picklist") {
        settle(app);
        kvo::ui::HideSplash();
        kvo::ui::CPartsView* view = app.GetMainFrame()->GetActiveView();
        if (mode == "--search") {
            const std::size_t colon = argument.find(':');
            const std::string kind = argument.substr(0, colon);
            const int kinds[] = {kvo::ui::kSearchKeyword, kvo::ui::kSearchKeywordInUse, kvo::ui::kSearchPartNumber,
                                 kvo::ui::kSearchNewItems};
            const char* names[] = {"word", "keyword", "partno", "new"};
            int chosen = -1;
            for (int k = 0; k < 4; ++k)
                if (kind == names[k])
                    chosen = kinds[k];
            if (chosen < 0 || (colon == std::string::npos && chosen != kvo::ui::kSearchNewItems))
                return usage();
            view->sheet()->setActivePage(view->searchPage());
            if (!view->searchPage()->SearchFor(chosen, colon == std::string::npos ? "" : argument.substr(colon + 1)))
                std::fprintf(stderr, "kvoshot: the search is not offered for %s\n", argument.c_str());
            std::printf("%s\n", view->searchPage()->StatusText().c_str());
        } else if (mode == "--admin") {
            // The page offers the applied vehicle's model and year as its filter.
            if (!shot.vehicle.empty()) {
                kvo::ui::VehicleShot applied{shot.vehicle, {}, "content"};
                if (const std::string error = kvo::ui::ShowVehicleChoice(app, applied); !error.empty()) {
                    std::fprintf(stderr, "kvoshot: %s\n", error.c_str());
                    return app.ExitInstance(1);
                }
            }
            if (!view->sheet()->setActivePage(view->adminPage())) {
                std::fprintf(stderr, "kvoshot: the administration page was refused\n");
                return app.ExitInstance(1);
            }
            if (!adminGroup.empty() && !chooseAdminGroup(*view->adminPage(), adminGroup)) {
                std::fprintf(stderr, "kvoshot: no group %s on the administration page\n", adminGroup.c_str());
                return app.ExitInstance(1);
            }
            view->adminPage()->ListSince(argument);
            std::printf("%s\n", view->adminPage()->StatusText().c_str());
        } else {
            view->sheet()->setActivePage(view->pickListPage());
            if (!view->pickListPage()->OpenPickListFrom(argument)) {
                std::fprintf(stderr, "kvoshot: cannot open %s as a pick list\n", argument.c_str());
                return app.ExitInstance(1);
            }
        }
        QApplication::processEvents();
        if (!printShot.what.empty())
            ok = printed(app, printShot) && ok;
        else
            ok = save(app.GetMainWindow(), output.empty() ? "window.png" : output, "main window") && ok;
    } else if (mode == "--section") {
        settle(app);
        kvo::ui::HideSplash();
        if (const std::string error = kvo::ui::ShowSection(app, shot); !error.empty()) {
            std::fprintf(stderr, "kvoshot: %s\n", error.c_str());
            return app.ExitInstance(1);
        }
        if (!printShot.what.empty())
            ok = printed(app, printShot);
        else
            ok = save(app.GetMainWindow(), output.empty() ? "section.png" : output, "main window");
    } else if (mode == "--widget") {
        settle(app);
        kvo::ui::HideSplash();
        if (const std::string error =
                kvo::ui::SaveWidget(app, widgetShot, output.empty() ? widgetShot.kind + ".png" : output);
            !error.empty()) {
            std::fprintf(stderr, "kvoshot: %s\n", error.c_str());
            return app.ExitInstance(1);
        }
    } else if (mode == "--vehicle-page") {
        settle(app);
        kvo::ui::HideSplash();
        vehicleShot.vehicle = shot.vehicle;
        if (const std::string error = kvo::ui::ShowVehicleChoice(app, vehicleShot); !error.empty()) {
            std::fprintf(stderr, "kvoshot: %s\n", error.c_str());
            return app.ExitInstance(1);
        }
        // The group chosen as the user chooses it: the page shows its sections, and printing takes it.
        if (!adminGroup.empty()) {
            const short group = groupNumber(adminGroup);
            kvo::ui::CPartsPageContent* content = app.GetMainFrame()->GetActiveView()->contentPage();
            if (group <= 0 || !content->SelectGroupByNumber(group)) {
                std::fprintf(stderr, "kvoshot: no group %s\n", adminGroup.c_str());
                return app.ExitInstance(1);
            }
            content->OnSelchangeGroup();
        }
        if (!printShot.what.empty())
            ok = printed(app, printShot);
        else
            ok = save(app.GetMainWindow(), output.empty() ? vehicleShot.page + ".png" : output, "main window");
    } else if (mode == "--dialog") {
        settle(app);
        kvo::ui::HideSplash();
        ok = saveDialog(app, argument, output.empty() ? argument + ".png" : output);
    } else if (mode == "--tour") {
        const std::filesystem::path dir = tour;
        ok = save(kvo::ui::CurrentSplash(), dir / "splash.png",
                  "splash window with the program version and database date");
        kvo::ui::AboutBox box(app.GetEdition(), app.GetDocument()->GetLanguageCode(), app.GetMainWindow());
        ok = save(&box, dir / "about.png", "about box") && ok;
        settle(app);
        kvo::ui::HideSplash();
        ok = save(app.GetMainWindow(), dir / "main.png",
                  "main window with the illustration page or, with a value store, the vehicle page") &&
             ok;
        for (int page = 0; page < 6; ++page) {
            app.GetMainFrame()->GetActiveView()->sheet()->setActivePage(page);
            ok = save(app.GetMainWindow(), dir / ("page" + std::to_string(page) + ".png"),
                      "main window with one page current") &&
                 ok;
        }
        // A vehicle chosen, then applied.
        for (const char* page : {"vehicle", "content"}) {
            kvo::ui::VehicleShot arvo{"Arvo/1988", {}, page};
            if (const std::string error = kvo::ui::ShowVehicleChoice(app, arvo); error.empty())
                ok = save(app.GetMainWindow(), dir / (std::string(page) + ".png"),
                          "main window with the vehicle Arvo 1988") &&
                     ok;
            else
                std::fprintf(stderr, "kvoshot: no %s page shot: %s\n", page, error.c_str());
        }
        // The sample's brake discs with their notes, one line picked.
        kvo::ui::SectionShot brakes;
        brakes.vehicle = "Arvo/1988";
        brakes.section = "5/1";
        brakes.checks = {1};
        if (const std::string error = kvo::ui::ShowSection(app, brakes); error.empty())
            ok = save(app.GetMainWindow(), dir / "illustration.png", "main window with the illustration page of 5/1") &&
                 ok;
        else
            std::fprintf(stderr, "kvoshot: no illustration page shot: %s\n", error.c_str());
        // The line picked there on the pick-list page; a keyword search; the notes since 2000.
        kvo::ui::CPartsView* view = app.GetMainFrame()->GetActiveView();
        view->sheet()->setActivePage(view->pickListPage());
        ok = save(app.GetMainWindow(), dir / "picklist.png", "main window with the pick-list page") && ok;
        view->sheet()->setActivePage(view->searchPage());
        view->searchPage()->SearchFor(kvo::ui::kSearchKeywordInUse, "Brake disc");
        ok = save(app.GetMainWindow(), dir / "search.png", "main window with the keyword hits of \"Brake disc\"") && ok;
        if (view->sheet()->setActivePage(view->adminPage())) {
            chooseAdminGroup(*view->adminPage(), "5");
            view->adminPage()->ListSince("2000-01-01"); // of the Arvo of 1988 chosen above
            ok = save(app.GetMainWindow(), dir / "admin.png", "main window with the notes changed since 2000") && ok;
        }
        for (const char* dialog : {"chassis", "settings", "drivemarket", "feedback"})
            ok = saveDialog(app, dialog, dir / (std::string("dialog_") + dialog + ".png")) && ok;
    }
    return app.ExitInstance(ok ? 0 : 1);
}

int main(int argc, char** argv)
{
    return vantor::guardedMain(kUsage, argc, argv, programMain);
}
