/*
 * Opens the small sample's document in this process and sets up a property sheet whose first page
 * records the queries it receives, with fake message and dialog services swapped in for the test.
 * SetUp runs in a fixed order: application, language bundle, date language, sample copy, the
 * beforeOpen hook, services, document, then sheet and recorder. TearDown undoes this in reverse
 * and puts back the services that were installed before. The free helpers report overlapping or
 * clipped controls on a page and write section and user notes into the document's notes database.
 */
#include "page_fixture.h"

#include "ui_test_app.h"

#include "core/date_format.h"
#include "core/language_texts.h"
#include "core/notes.h"
#include "core/notes_database.h"
#include "qtui/testing/test_application.h"
#include "lists/list_ctrl_base.h"
#include "framework/template_builder.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QHeaderView>
#include <QTabBar>

namespace kvo::ui::testing {

namespace {

// Discards every progress report, so opening the document shows no progress window.
class QuietProgress : public OpeningProgress {
public:
    void setText(std::uint32_t, int) override {}
    void setPosition(int) override {}
    void end() override {}
};

} // namespace

// Matches the bare code or the code followed by ':'. For code 12 it counts "12" and "12:1234567"
// but not "120:5".
int RecordingPage::count(int code) const
{
    const std::string prefix = std::to_string(code);
    int n = 0;
    for (const std::string& q : queries)
        if (q == prefix || q.rfind(prefix + ":", 0) == 0)
            ++n;
    return n;
}

// Adds a suffix according to the argument's alternative. A null line or note pointer adds nothing,
// so the entry is only the code. Every query returns 0.
long RecordingPage::onQuerySiblings(int code, const QueryArg& arg)
{
    std::string text = std::to_string(code);
    if (const auto* line = std::get_if<const CKVOTextline*>(&arg); line && *line) {
        lastLine = **line;
        text += ":" + (*line)->m_partNo;
    } else if (const auto* note = std::get_if<const CKVONote*>(&arg); note && *note) {
        notesSeen.push_back((*note)->m_location);
        text += ":note " + std::to_string((*note)->m_section);
    } else if (const long* value = std::get_if<long>(&arg)) {
        text += ":" + std::to_string(*value);
    } else if (const std::string* location = std::get_if<std::string>(&arg)) {
        text += ":" + *location;
    }
    queries.push_back(text);
    return 0;
}

void PageFixture::SetUp()
{
    vantor::qtui::testApplication();
    SetLanguageBundle(testBundle());
    // Dates as the English bundle writes them, whatever language a test before this one loaded.
    SetDateLanguage(0);
    // The sample is copied before beforeOpen, so the hook can change the copy before the document
    // opens it.
    sample = vantor::testing::installSmallSample();
    beforeOpen();
    messages = std::make_shared<vantor::messages::FakeMessageService>();
    // The previous services are kept so that TearDown can put them back.
    m_previousMessages = vantor::messages::setMessageService(messages);
    dialogs = std::make_shared<vantor::qtui::FakeDialogService>();
    m_previousDialogs = vantor::qtui::setDialogService(dialogs);
    doc = std::make_unique<CPartsDoc>(Edition::First, sample.appDir);
    QuietProgress progress;
    // A fatal failure here ends SetUp, and gtest then skips the test body.
    ASSERT_EQ(doc->OnNewDocument(progress), OpeningResult::Opened);
    sheet = std::make_unique<PropertySheet>();
    sheet->resize(800, 600);
    recorder = new RecordingPage;
    recorder->SetContext(doc.get(), doc->GetCatalogueDatabase(), doc->GetNotesDatabase());
    sheet->addPage(recorder);
    sheet->setActivePage(recorder);
}

void PageFixture::TearDown()
{
    // The pages were given the raw document pointer, so the sheet is destroyed before the
    // document.
    sheet.reset();
    doc.reset();
    vantor::qtui::setDialogService(m_previousDialogs);
    vantor::messages::setMessageService(m_previousMessages);
    SetLanguageBundle(nullptr);
}

void PageFixture::addPage(CKVOPage* page)
{
    page->SetContext(doc.get(), doc->GetCatalogueDatabase(), doc->GetNotesDatabase());
    sheet->addPage(page);
    sheet->setActivePage(page);
    sheet->show();
}

CKVOTextline PageFixture::makeLine(std::int16_t group, std::int16_t section, std::int16_t lineNo,
                                   const std::string& partNo, int orderQuantity, std::int16_t catalogue)
{
    CKVOTextline line;
    line.m_catalogue = catalogue;
    line.m_group = group;
    line.m_groupName = std::to_string(group);
    line.m_section = section;
    line.m_lineNo = lineNo;
    line.m_position = std::to_string(lineNo);
    line.m_partNo = partNo;
    line.m_quantity = "1";
    line.m_description = "Part " + partNo;
    line.m_orderQuantity = orderQuantity;
    return line;
}

std::vector<std::string> overlappingControls(const QWidget& page)
{
    struct Place {
        std::string name;
        QRect rect;
        const QWidget* control; // the control itself, or the list a header belongs to
    };
    // The control's id, followed by its button text or its "text" property in quotes when either
    // is non-empty.
    auto nameOf = [](const QWidget* control) {
        std::string name = std::to_string(controlId(control));
        if (const auto* button = qobject_cast<const QAbstractButton*>(control); button && !button->text().isEmpty())
            name += " \"" + button->text().toStdString() + "\"";
        else if (const QVariant text = control->property("text"); text.isValid() && !text.toString().isEmpty())
            name += " \"" + text.toString().toStdString() + "\"";
        return name;
    };
    std::vector<Place> places;
    for (QObject* child : page.children()) {
        auto* control = qobject_cast<QWidget*>(child);
        // Only direct children are checked. Column headers are skipped here and added below
        // together with their list.
        if (!control || !control->isVisibleTo(&page) || qobject_cast<QGroupBox*>(control) ||
            qobject_cast<QHeaderView*>(control))
            continue;
        QRect rect = control->geometry();
        // A tab bar counts only by the union of its tab rectangles, moved into page coordinates.
        if (const auto* tabs = qobject_cast<const QTabBar*>(control)) {
            QRect row;
            for (int i = 0; i < tabs->count(); ++i)
                row |= tabs->tabRect(i);
            rect = row.translated(tabs->pos());
        }
        places.push_back({nameOf(control), rect, control});
        const auto* list = qobject_cast<const CKVOListCtrlBase*>(control);
        if (const QHeaderView* header = list ? list->Header() : nullptr)
            places.push_back({"the header of " + nameOf(control), header->geometry(), control});
    }
    std::vector<std::string> pairs;
    // Each pair is compared once (i < j). A list and its own header share a control and are never
    // compared with each other.
    for (std::size_t i = 0; i < places.size(); ++i)
        for (std::size_t j = i + 1; j < places.size(); ++j) {
            const Place& a = places[i];
            const Place& b = places[j];
            // A header reaches 2 pixels into its own list by design.
            if (a.control != b.control && a.rect.intersects(b.rect))
                pairs.push_back(a.name + " and " + b.name);
        }
    return pairs;
}

std::vector<std::string> controlsUnderHeaders(const QWidget& page)
{
    std::vector<std::string> found;
    for (const std::string& pair : overlappingControls(page))
        if (pair.find("the header of ") != std::string::npos)
            found.push_back(pair);
    // A header whose y is below zero lies above the top of its parent's area.
    for (const auto* list : page.findChildren<const CKVOListCtrlBase*>(Qt::FindDirectChildrenOnly)) {
        const QHeaderView* header = list ? list->Header() : nullptr;
        if (header && list->isVisibleTo(&page) && header->y() < 0)
            found.push_back("the header of " + std::to_string(controlId(list)) + " is cut off");
    }
    return found;
}

std::vector<std::uint32_t> PageFixture::boxIds() const
{
    std::vector<std::uint32_t> ids;
    for (const auto& record : messages->records())
        if (record.kind == vantor::messages::FakeMessageService::Kind::Box)
            ids.push_back(record.stringId.value_or(0));
    return ids;
}

// The note is first fetched for editing, then given the text and saved. A failed ASSERT returns
// from this function without saving.
void storeSectionNote(CPartsDoc& doc, const std::string& text, int catalogue)
{
    CKVOSectionNote note;
    note.m_catalogue = static_cast<std::int16_t>(catalogue);
    note.m_group = 5;
    note.m_section = 1;
    CNotesDatabase* notes = doc.GetNotesDatabase();
    ASSERT_TRUE(notes->EditSectionNote(&note));
    note.m_text = text;
    ASSERT_TRUE(notes->SaveSectionNote(&note));
}

void storeUserNote(CPartsDoc& doc, const std::string& location, const std::string& text, int catalogue)
{
    CKVOUserNote note;
    note.m_catalogue = static_cast<std::int16_t>(catalogue);
    note.m_group = 5;
    note.m_section = 1;
    // The user note's location is stored in its part number field.
    note.m_partNo = location;
    CNotesDatabase* notes = doc.GetNotesDatabase();
    ASSERT_TRUE(notes->EditUserNote(&note));
    note.m_text = text;
    ASSERT_TRUE(notes->SaveUserNote(&note));
}

} // namespace kvo::ui::testing
