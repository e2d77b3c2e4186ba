/*
 * Drives the vehicle page the way a user would. It either types a chassis number into the page's
 * edit, after checking that an eight-character number decodes to a listed model, or picks the
 * model, year and variant entries from the page's lists, so that each list's own change
 * notification runs the page's handler. A model the catalogue has but the page's model list lacks
 * is set on the document directly instead. For the content page the choice is then applied and the
 * content page made current, and events are processed before a successful return so the pages
 * catch up.
 */
#include "app/kvoshot_vehicle.h"

#include "pages/content_page.h"
#include "framework/control_helpers.h"
#include "frame/kvo_app.h"
#include "frame/main_frame.h"
#include "frame/parts_view.h"
#include "pages/vehicle_page.h"

#include "core/catalogue_database.h"
#include "core/chassis_vehicle.h"
#include "core/model_map.h"
#include "core/parts_doc.h"
#include "core/records.h"
#include "core/suite_context.h"
#include "path/case_fold.h"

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
    // Refuses a null list or an out-of-range row, so a -1 from a lookup turns straight into the
    // caller's error.
    if (!list || row < 0 || row >= list->count())
        return false;
    list->setCurrentRow(row);
    // Processing events lets the page's handler run before the caller goes on to the next list.
    QApplication::processEvents();
    return true;
}

bool beginsWithNoCase(const std::string& text, const std::string& start)
{
    // Only the first start.size() characters are compared, so an empty start matches any text and
    // a start longer than the text never matches.
    return text.size() >= start.size() && vantor::equalsNoCase(text.substr(0, start.size()), start);
}

// The entry of the page's model list that shows the model; -1 when the page does not list it.
int modelRow(const QListWidget* models, const CModelRecord& model)
{
    // The comparison is exact and case-sensitive against the record's own name, and the first
    // matching row wins.
    const QString name = QString::fromStdString(model.m_name);
    for (int row = 0; models && row < models->count(); ++row)
        if (models->item(row)->text() == name)
            return row;
    return -1;
}

// Sets the document's vehicle to a model the vehicle page does not list, as a section shot sets
// it, and, for the content page, lets the pages know, so that the content page lists its groups.
std::string takeUnlistedModel(CKVOApp& app, const VehicleShot& shot, const CModelRecord& model,
                              const std::vector<std::string>& parts)
{
    CPartsDoc* doc = app.GetDocument();
    CPartsView* view = app.GetMainFrame()->GetActiveView();
    // The caller has already checked for two or three parts; a variant position needs the page's
    // variant list, which an unlisted model has no entry in.
    if (parts.size() == 3)
        return "the vehicle page lists no variants of " + model.m_name;
    // atoi gives 0 for a non-numeric year, which the range check below then refuses unless the
    // model starts at 0.
    const int year = std::atoi(parts[1].c_str());
    // A last model year before the first means the model is still built.
    const bool built = year >= model.m_fromYear && (model.m_toYear < model.m_fromYear || year <= model.m_toYear);
    if (!built)
        return "the model has no year " + parts[1];
    doc->SetVehicle(model.m_modelNo, static_cast<std::int16_t>(year), model.m_name, -1, "");
    // The catalogue database is given the same year as the document.
    doc->GetCatalogueDatabase()->SetYear(static_cast<std::int16_t>(year));
    doc->UpdateStatusBar();
    if (shot.page == "content") {
        // The siblings hear of the change before the content page becomes current, so that it
        // lists the new vehicle's groups.
        view->sheet()->querySiblings(QS_VEHICLE_CHANGED, 1L);
        view->sheet()->setActivePage(view->contentPage());
    }
    QApplication::processEvents();
    return {};
}

} // namespace

// Makes two passes over the model list, whole names first and prefixes second, so an exact name
// beats a longer one listed earlier. Each pass also tries each name without a leading "TOVI ".
// Example: "dalen" finds "Dalen" in the first pass even when "Dalen J" comes before it.
bool FindModel(CCatalogueDatabase& catalogue, const std::string& name, CModelRecord& found)
{
    std::vector<CModelRecord> models;
    catalogue.FillModelList(false, models);
    // rfind at position 0 tests for the prefix; substr(5) drops exactly its five characters.
    const auto bare = [](const std::string& text) { return text.rfind("TOVI ", 0) == 0 ? text.substr(5) : text; };
    for (const bool whole : {true, false}) {
        for (const CModelRecord& model : models) {
            const bool named =
                whole ? vantor::equalsNoCase(model.m_name, name) || vantor::equalsNoCase(bare(model.m_name), name)
                      : beginsWithNoCase(model.m_name, name) || beginsWithNoCase(bare(model.m_name), name);
            if (named) {
                found = model;
                return true;
            }
        }
    }
    return false;
}

std::string ShowVehicleChoice(CKVOApp& app, const VehicleShot& shot)
{
    CPartsDoc* doc = app.GetDocument();
    CCatalogueDatabase* catalogue = doc ? doc->GetCatalogueDatabase() : nullptr;
    CPartsView* view = app.GetMainFrame() ? app.GetMainFrame()->GetActiveView() : nullptr;
    // Nothing on the pages is touched unless the document, its catalogue and the active view all
    // exist.
    if (!doc || !catalogue || !view)
        return "no catalogue";
    if (shot.page != "vehicle" && shot.page != "content")
        return "--page wants vehicle or content";
    CPartsPageVehicle* page = view->vehiclePage();
    // The vehicle page is made current for both page values, since the content page is reached by
    // applying its choice.
    view->sheet()->setActivePage(page);
    if (!shot.chassis.empty()) {
        auto* edit = page->controls().itemAs<QLineEdit>(435);
        if (!edit)
            return "no chassis-number edit";
        // A number the page would refuse with its message is refused here with the reason, as a
        // model or year the lists lack is.
        const std::string chassis = vantor::toUpperAscii(shot.chassis);
        // Only an eight-character number is checked here; other lengths go straight into the edit
        // and are left to the page's own handler.
        if (chassis.size() == 8) {
            if (!IsContextText(chassis))
                return "the chassis number " + chassis + " holds a \"~\" or a control character";
            const ChassisVehicle decoded =
                DecodeChassisVehicle(chassis, VehicleModels(*catalogue, doc->IsSecondEdition()), doc->GetCurrentYear());
            if (decoded.entry < 0)
                return "the chassis number " + chassis + " names no model the catalogue lists in " +
                       std::to_string(decoded.year);
        }
        // The text is typed as given, not in the upper-cased form used for checking.
        edit->setText(QString::fromStdString(shot.chassis));
        page->OnChassisNumberChanged();
    } else {
        const std::vector<std::string> parts = vantor::split(shot.vehicle, '/');
        // Example: "Dalen/2003/2" splits into three parts; "Dalen" and "Dalen/2003/2/1" are
        // refused.
        if (parts.size() < 2 || parts.size() > 3 || parts[0].empty())
            return "--vehicle wants MODEL/YEAR[/VARIANT]";
        CModelRecord model;
        if (!FindModel(*catalogue, parts[0], model))
            return "no model begins with " + parts[0];
        const int row = modelRow(page->ModelList(), model);
        if (row < 0)
            return takeUnlistedModel(app, shot, model, parts);
        if (!choose(page->ModelList(), row))
            return "no model begins with " + parts[0];
        const int year =
            ListFindString(page->YearList(), -1, QString::fromStdString(FormatVinYear(std::atoi(parts[1].c_str()))));
        if (!choose(page->YearList(), year))
            return "the model has no year " + parts[1];
        // The variant counts from 1, so its row is one less; "0" or non-numeric text gives -1 and
        // is refused.
        if (parts.size() == 3 && !choose(page->VariantList(), std::atoi(parts[2].c_str()) - 1))
            return "the year has no variant " + parts[2];
    }
    if (shot.page == "content") {
        page->OnApply();
        // A negative model number after applying is taken as a failed apply.
        if (doc->GetModel() < 0)
            return "the vehicle could not be applied";
        view->sheet()->setActivePage(view->contentPage());
    }
    QApplication::processEvents();
    return {};
}

} // namespace kvo::ui
