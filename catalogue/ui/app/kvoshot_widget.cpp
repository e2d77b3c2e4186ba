/*
 * Builds one of the catalogue's owner-drawn lists inside an off-screen host widget, fills it from
 * a single catalogue section and saves the host's picture as a PNG. When the control is a
 * CKVOListCtrl, it is fed the section's lines, each with its dealer note and a price from an
 * optional text file, and the requested lines are checked; otherwise it is fed the section's notes
 * from the notes database. After filling, the list is resized to the total height of its items,
 * and the host is shown and events are processed so that it lays out and paints. Each item's
 * number and position in the picture is printed before the image is written.
 */
#include "app/kvoshot_widget.h"
#include "base/checked_file.h"
#include "base/error.h"
#include "qtui/image_file.h"

#include "pages/admin_page.h"
#include "pages/illustration_page.h"
#include "pages/picklist_page.h"
#include "frame/kvo_app.h"
#include "lists/list_ctrl.h"
#include "lists/list_text.h"
#include "lists/note_ctrl.h"
#include "lists/pick_ctrl.h"

#include "core/catalogue_database.h"
#include "core/language_texts.h"
#include "core/notes.h"
#include "core/notes_database.h"
#include "core/parts_doc.h"
#include "core/textline.h"

#include <QApplication>
#include <QPixmap>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>

namespace kvo::ui {

namespace {

// The list starts this many pixels below the host's top: kHeaderHeightAbove plus two.
constexpr int kHeaderSpace = kHeaderHeightAbove + 2;
// The list's starting height, used until it is resized to fit its items.
constexpr int kListHeight = 700;

struct Place {
    std::int16_t catalogue = 0, group = 0, section = 0;
};

bool parsePlace(const std::string& text, Place& place)
{
    std::istringstream in(text);
    int values[3] = {};
    char slash1 = 0, slash2 = 0;
    // Each >> skips whitespace; text after the third number is not checked. Example: "3/12/4"
    // gives 3, 12 and 4, while "3-12-4" is refused.
    if (!(in >> values[0] >> slash1 >> values[1] >> slash2 >> values[2]) || slash1 != '/' || slash2 != '/')
        return false;
    place = {static_cast<std::int16_t>(values[0]), static_cast<std::int16_t>(values[1]),
             static_cast<std::int16_t>(values[2])};
    return true;
}

// The price file in the price server's script form; blank lines and "#" lines are skipped.
bool readPrices(const std::string& file, std::map<std::string, std::string>& prices)
{
    // Having no price file is not an error: the map stays empty and every part gets an empty
    // price.
    if (file.empty())
        return true;
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return false;
    for (std::string line; std::getline(in, line);) {
        // Dropping a trailing carriage return lets CRLF and LF files read alike.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line.front() == '#')
            continue;
        const std::size_t tab = line.find('\t');
        // A line without a tab, or with an empty key, rejects the whole file.
        if (tab == std::string::npos || tab == 0)
            return false;
        // emplace keeps the first value when a key repeats.
        prices.emplace(line.substr(0, tab), line.substr(tab + 1));
    }
    return true;
}

// The section's part lines as the illustration page prepares them, each with its dealer note.
std::vector<std::unique_ptr<CKVOTextline>> readLines(CCatalogueDatabase& catalogue, CNotesDatabase* notes,
                                                     const Place& place)
{
    std::vector<std::unique_ptr<CKVOTextline>> lines;
    // Each record gets the section's place before it is fetched into. A fresh record replaces it
    // after it is moved into the vector, so the next fetch does not overwrite a stored line.
    auto next = std::make_unique<CKVOTextline>();
    auto prepare = [&place](CKVOTextline& line) {
        line.m_catalogue = place.catalogue;
        line.m_group = place.group;
        line.m_section = place.section;
    };
    prepare(*next);
    for (bool more = catalogue.GetFirstLine(next.get()); more; more = catalogue.GetNextLine(next.get())) {
        next->m_orderQuantity = OrderQuantityOf(next->m_quantity);
        SpaceAfterCommas(next->m_usage);
        // Notes are looked up only when the notes database is open and the line has a part number;
        // other lines keep an empty note.
        if (notes && notes->IsOpen() && !next->m_partNo.empty()) {
            CKVOUserNote note;
            note.m_catalogue = place.catalogue;
            note.m_group = place.group;
            note.m_section = place.section;
            note.m_partNo = next->m_partNo;
            if (notes->GetUserNote(&note))
                next->m_userNote = note.m_text;
        }
        lines.push_back(std::move(next));
        next = std::make_unique<CKVOTextline>();
        prepare(*next);
    }
    return lines;
}

// The section note and the part numbers' notes of the section, in that order.
std::vector<std::unique_ptr<CKVONote>> readNotes(CCatalogueDatabase& catalogue, CNotesDatabase& notes,
                                                 const Place& place)
{
    std::vector<std::unique_ptr<CKVONote>> found;
    auto locate = [&](CKVONote& note) { note.m_location = NoteLocation(catalogue, note); };
    auto section = std::make_unique<CKVOSectionNote>();
    section->m_catalogue = place.catalogue;
    section->m_group = place.group;
    section->m_section = place.section;
    // The section note goes in only when one exists, and always comes before the part notes.
    if (notes.GetSectionNote(section.get())) {
        locate(*section);
        found.push_back(std::move(section));
    }
    auto user = std::make_unique<CKVOUserNote>();
    // Catalogue, group and m_lastChanged are set but the section is not; notes of other sections
    // are filtered out below.
    auto prepare = [&place](CKVOUserNote& note) {
        note.m_catalogue = place.catalogue;
        note.m_group = place.group;
        note.m_lastChanged = vantor::dao::COleDateTime(100, 1, 1, 0, 0, 0);
    };
    prepare(*user);
    for (bool more = notes.GetFirstUserNote(user.get()); more; more = notes.GetNextUserNote(user.get())) {
        // A skipped record is not moved out, so it is reused for the next fetch.
        if (user->m_section != place.section)
            continue;
        locate(*user);
        found.push_back(std::move(user));
        user = std::make_unique<CKVOUserNote>();
        prepare(*user);
    }
    return found;
}

// The columns as the pages define them; the shot's list has no scroll bar.
void addColumns(CKVOListCtrlBase& list, const std::string& kind, int width, const CPartsDoc& doc)
{
    if (kind == "partlist") {
        CPartsPageIllustration::AddListColumns(list);
        // The first edition's non-exchange catalogue gets the narrow column layout.
        const bool narrow = !doc.IsSecondEdition() && !doc.IsExchangeCatalogue();
        CPartsPageIllustration::FitListColumns(list, width, narrow, 0);
    } else if (kind == "picklist") {
        CPartsPagePickList::AddListColumns(list, width);
    } else {
        // SaveWidget sends only "notes" here, so the note list gets the admin page's columns.
        CPartsPageAdmin::AddListColumns(list, width);
    }
}

} // namespace

std::string SaveWidget(CKVOApp& app, const WidgetShot& shot, const std::filesystem::path& output)
{
    CPartsDoc* doc = app.GetDocument();
    CCatalogueDatabase* catalogue = doc ? doc->GetCatalogueDatabase() : nullptr;
    if (!catalogue)
        return "no catalogue";
    if (shot.kind != "partlist" && shot.kind != "picklist" && shot.kind != "notes")
        return "--widget wants partlist, picklist or notes";
    Place place;
    if (!parsePlace(shot.section, place))
        return "--section wants CATALOGUE/GROUP/SECTION";
    // Both limits are included: 100 and 10000 are accepted.
    if (shot.width < 100 || shot.width > 10000)
        return "--width wants 100 to 10000 pixels";
    std::map<std::string, std::string> prices;
    if (!readPrices(shot.prices, prices))
        return "cannot read the prices in " + shot.prices;

    QWidget host;
    host.resize(shot.width, kListHeight + kHeaderSpace);
    // owned is declared after host, so the list is destroyed before its parent widget.
    std::unique_ptr<CKVOListCtrlBase> owned;
    CKVOListCtrl* partList = nullptr;
    if (shot.kind == "partlist")
        owned = std::make_unique<CKVOListCtrl>(&host);
    else if (shot.kind == "picklist")
        owned = std::make_unique<CKVOPickCtrl>(&host);
    else
        owned = std::make_unique<CKVONoteCtrl>(&host);
    CKVOListCtrlBase& list = *owned;
    // A non-null partList selects the line-feeding branch below; the note control takes the notes
    // branch.
    partList = dynamic_cast<CKVOListCtrl*>(&list);
    list.SetBundle(GetLanguageBundle());
    // Without a scroll bar the picture's width is the columns' width alone.
    list.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list.SetSecondEdition(doc->IsSecondEdition());
    list.setGeometry(0, kHeaderSpace, shot.width, kListHeight);
    list.CreateHeader();
    addColumns(list, shot.kind, shot.width, *doc);

    std::vector<std::unique_ptr<CKVOTextline>> lines;
    std::vector<std::unique_ptr<CKVONote>> notes;
    if (partList) {
        lines = readLines(*catalogue, doc->GetNotesDatabase(), place);
        // An empty section is an error for the line lists, but the note list may be empty.
        if (lines.empty())
            return "no lines in section " + shot.section;
        for (const auto& line : lines) {
            // The pick list shows part numbers only.
            if (shot.kind == "picklist" && line->m_partNo.empty())
                continue;
            const int index = partList->AddItem(line.get());
            // Prices are keyed by PartKey of the part number, so the file's keys must have that
            // form; a missing price passes an empty text.
            const std::string key = PartKey(line->m_partNo);
            const auto price = prices.find(key);
            partList->AddPartRequest(key, index, price == prices.end() ? std::string() : price->second);
        }
        // Each check is found by its line number, not its row, and the first row with that number
        // wins. An unknown number aborts before any picture is saved.
        for (int lineNo : shot.checks) {
            int index = -1;
            for (int i = 0; i < partList->Model().rowCount() && index < 0; ++i)
                if (const CKVOTextline* line = partList->Line(i); line && line->m_lineNo == lineNo)
                    index = i;
            if (index < 0)
                return "no line " + std::to_string(lineNo) + " in the list";
            partList->SetCheck(index, true);
        }
        // Row heights are set only after every item and check is in place.
        for (int i = 0; i < partList->Model().rowCount(); ++i)
            partList->SetItemHeight(i);
    } else {
        CNotesDatabase* notesDb = doc->GetNotesDatabase();
        // The note list needs an open notes database.
        if (!notesDb || !notesDb->IsOpen())
            return "no notes database";
        notes = readNotes(*catalogue, *notesDb, place);
        for (const auto& note : notes)
            list.AddItem(note.get());
    }

    // The list as tall as its items, so that the picture holds every one of them.
    int total = 0;
    for (int i = 0; i < list.Model().rowCount(); ++i)
        total += list.GetItemHeight(i);
    // Example: three 40-pixel items and a frame width of 1 give 120 + 2 + 4 = 126 pixels. The
    // result is kept between 50 and 30000.
    const int height = std::max(50, std::min(total + 2 * list.frameWidth() + 4, 30000));
    host.resize(shot.width, height + kHeaderSpace);
    list.setGeometry(0, kHeaderSpace, shot.width, height);
    // Showing the host and processing events lays out and paints it before its rectangles are read
    // and it is grabbed.
    host.show();
    QApplication::processEvents();

    for (int i = 0; i < list.Model().rowCount(); ++i) {
        const QRect item = list.visualRect(list.Model().index(i));
        // visualRect is in viewport coordinates; mapping it to the host makes the printed top
        // match the picture.
        const QPoint top = list.viewport()->mapTo(&host, item.topLeft());
        // The note list prints its row index; the line lists print each line's number.
        int number = i;
        if (partList)
            if (const CKVOTextline* line = partList->Line(i))
                number = line->m_lineNo;
        std::printf("item %d %d %d\n", number, top.y(), item.height());
    }
    // Missing parent directories are created first, so a nested output path can be written.
    if (output.has_parent_path())
        std::filesystem::create_directories(output.parent_path());
    try {
        vantor::qtui::writeImageFile(host.grab().toImage(), output, "PNG");
    } catch (const vantor::Error& e) {
        // A write failure is returned as the error's text.
        return e.what();
    }
    // The saved file's path and the list kind are printed, separated by a tab.
    std::printf("%s\t%s list\n", output.string().c_str(), shot.kind.c_str());
    return {};
}

} // namespace kvo::ui
