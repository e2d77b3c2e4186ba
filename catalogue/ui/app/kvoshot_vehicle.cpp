#include "app/kvoshot_vehicle.h"

#include "pages/content_page.h"
#include "framework/control_helpers.h"
#include "frame/kvo_app.h"
#include "frame/main_frame.h"
#include "frame/parts_view.h"
#include "pages/vehicle_page.h"

#include "core/model_map.h"
#include "core/parts_doc.h"

#include "base/text.h"

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>

#include <cstdlib>

namespace kvo::ui {

namespace {

// A user's choice of an entry: the list's own notification runs the page's handler.
bool choose(QListWidget* list, int row)
{
    if (!list || row < 0 || row >= list->count())
        return false;
    list->setCurrentRow(row);
    QApplication::processEvents();
    return true;
}

} // namespace

std::string ShowVehicleChoice(CKVOApp& app, const VehicleShot& shot)
{
    CPartsDoc* doc = app.GetDocument();
    CPartsView* view = app.GetMainFrame() ? app.GetMainFrame()->GetActiveView() : nullptr;
    if (!doc || !view)
        return "no catalogue";
    if (shot.page != "vehicle" && shot.page != "content")
        return "--page wants vehicle or content";
    CPartsPageVehicle* page = view->vehiclePage();
    view->sheet()->setActivePage(page);
    if (!shot.chassis.empty()) {
        auto* edit = page->controls().itemAs<QLineEdit>(435);
        if (!edit)
            return "no chassis-number edit";
        // A number the page would refuse with its message is refused here with the reason, as a
        // model or year the lists lack is.
        const std::string chassis = vantor::toUpperAscii(shot.chassis);
        if (chassis.size() == 8) {
            const int year = VinLetterToYear(chassis[0]);
            if (page->VehicleEntryName(ChassisModelName(chassis, year), year).empty())
                return "the chassis number " + chassis + " names no model the catalogue lists in " +
                       std::to_string(year);
        }
        edit->setText(QString::fromStdString(shot.chassis));
        page->OnChassisNumberChanged();
    } else {
        const std::vector<std::string> parts = vantor::split(shot.vehicle, '/');
        if (parts.size() < 2 || parts.size() > 3 || parts[0].empty())
            return "--vehicle wants MODEL/YEAR[/VARIANT]";
        const int model = ListFindString(page->ModelList(), -1, QString::fromStdString(parts[0]));
        if (!choose(page->ModelList(), model))
            return "no model begins with " + parts[0];
        const int year =
            ListFindString(page->YearList(), -1, QString::fromStdString(FormatVinYear(std::atoi(parts[1].c_str()))));
        if (!choose(page->YearList(), year))
            return "the model has no year " + parts[1];
        if (parts.size() == 3 && !choose(page->VariantList(), std::atoi(parts[2].c_str()) - 1))
            return "the year has no variant " + parts[2];
    }
    if (shot.page == "content") {
        page->OnApply();
        if (doc->GetModel() < 0)
            return "the vehicle could not be applied";
        view->sheet()->setActivePage(view->contentPage());
    }
    QApplication::processEvents();
    return {};
}

} // namespace kvo::ui
