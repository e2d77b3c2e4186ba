/*
 * Opens a vehicle and one of its sections from command-line text, then drives the illustration
 * page as a user would. MODEL/YEAR and GROUP/SECTION are split, the model is looked up, and the
 * vehicle and year are set on the document and catalogue before the section record is searched.
 * The found section's headings go to the document, and the illustration page is made active.
 * Events are processed so the part list is filled before requested lines are checked, hotspots
 * touched and a tab chosen. The result is an error text, or empty on success.
 */
#include "app/kvoshot_section.h"
#include "app/kvoshot_vehicle.h"

#include "pages/illustration_page.h"
#include "frame/kvo_app.h"
#include "lists/list_ctrl.h"
#include "frame/main_frame.h"
#include "frame/parts_view.h"

#include "core/catalogue_database.h"
#include "core/parts_doc.h"
#include "core/records.h"

#include <QApplication>

#include <cstdlib>

namespace kvo::ui {

namespace {

// "A/B" split at its first "/"; false without one.
bool splitPair(const std::string& text, std::string& first, std::string& second)
{
    // Both halves must be non-empty, so "12/" and "/3" both fail.
    const std::size_t slash = text.find('/');
    if (slash == std::string::npos)
        return false;
    first = text.substr(0, slash);
    second = text.substr(slash + 1);
    return !first.empty() && !second.empty();
}

// Touches the hotspot through the viewer control's test hook; a control without the hook gets
// the page's own handling of the event.
void touchHotspot(CPartsPageIllustration& page, const std::string& id)
{
    // The arguments are the event name and the hotspot id. Any failing status falls back to the
    // page's handler, with zero coordinates.
    std::vector<vantor::com::Variant> args{vantor::com::Variant::fromBstr("HotspotTouched"),
                                           vantor::com::Variant::fromBstr(id)};
    vantor::com::Variant result;
    const auto status = page.Viewer().site().invoke(900, vantor::ocx::InvokeKind::Method, args, &result);
    if (vantor::com::failed(status))
        page.OnHotspotTouched(id, 0, 0);
}

} // namespace

std::string ShowSection(CKVOApp& app, const SectionShot& shot)
{
    CPartsDoc* doc = app.GetDocument();
    CCatalogueDatabase* catalogue = doc ? doc->GetCatalogueDatabase() : nullptr;
    CPartsView* view = app.GetMainFrame() ? app.GetMainFrame()->GetActiveView() : nullptr;
    if (!doc || !catalogue || !view)
        return "no catalogue";
    std::string modelText, yearText, groupText, sectionText;
    if (!splitPair(shot.vehicle, modelText, yearText))
        return "--vehicle wants MODEL/YEAR";
    if (!splitPair(shot.section, groupText, sectionText))
        return "--section wants GROUP/SECTION";
    CModelRecord model;
    if (!FindModel(*catalogue, modelText, model))
        return "no model " + modelText;
    // There is no numeric check: non-numeric text gives 0, and values are narrowed to int16.
    const auto year = static_cast<std::int16_t>(std::atoi(yearText.c_str()));
    const auto group = static_cast<std::int16_t>(std::atoi(groupText.c_str()));
    const auto sectionNo = static_cast<std::int16_t>(std::atoi(sectionText.c_str()));
    // Vehicle and year are set before the section lookup below.
    doc->SetVehicle(model.m_modelNo, year, model.m_name, -1, "");
    catalogue->SetYear(year);

    CSectionRecord section;
    section.m_catalogue = model.m_modelNo;
    section.m_group = group;
    section.m_modelYear = year;
    section.m_section = sectionNo;
    if (!catalogue->FindSection(&section))
        return "no section " + shot.section + " in " + model.m_name + " " + yearText;
    std::string designation, description;
    catalogue->GetGroupName(model.m_modelNo, group, &designation, &description);
    // For example, headings "Brakes" and "Front" give "Brakes - Front". An empty first heading
    // gives just "Front".
    std::string heading = section.m_heading1;
    if (!section.m_heading2.empty())
        heading += (heading.empty() ? "" : " - ") + section.m_heading2;
    doc->SetSection(group, description, designation, sectionNo, section.m_imageNo, section.m_heading2, heading);

    CPartsPageIllustration* page = view->illustrationPage();
    view->sheet()->setActivePage(page);
    view->sheet()->querySiblings(QS_SECTION_SELECTED);
    // Lets the page react to the selection before its part list is read.
    QApplication::processEvents();

    CKVOListCtrl* list = page->PartList();
    if (!list)
        return "the illustration page has no part list";
    // Each line number is searched row by row. The first missing number aborts, but checks already
    // made stay applied.
    for (int lineNo : shot.checks) {
        int index = -1;
        for (int i = 0; i < list->Model().rowCount() && index < 0; ++i)
            if (const CKVOTextline* line = page->Line(i); line && line->m_lineNo == lineNo)
                index = i;
        if (index < 0)
            return "no line " + std::to_string(lineNo) + " in the section";
        list->SetCurSel(index);
        list->SetCheck(index, true);
        list->SetItemHeight(index);
        page->OnCheckChanged(index);
    }
    for (const std::string& id : shot.touches)
        touchHotspot(*page, id);
    // The pane name is validated only after checks and touches have already acted. Lines, pick and
    // notes map to tab indexes 0, 1 and 2.
    const char* panes[] = {"lines", "pick", "notes"};
    int pane = -1;
    for (int i = 0; i < 3; ++i)
        if (shot.pane == panes[i])
            pane = i;
    if (pane < 0)
        return "--pane wants lines, pick or notes";
    page->Tabs()->setCurrentIndex(pane);
    // Lets the tab switch take effect before returning.
    QApplication::processEvents();
    return {};
}

} // namespace kvo::ui
