// The pages' test bench: the small sample's document opened in this process, a sheet holding the
// page under test beside a recording neighbour (standing for the pages it talks to through the
// sheet's queries), and the fake message and dialog services that answer as scripted.
#pragma once

#include "pages/kvo_page.h"

#include "core/parts_doc.h"
#include "core/pick_list.h"
#include "messages/testing/fake_message_service.h"
#include "qtui/testing/fake_services.h"
#include "testing/sample_data.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace kvo::ui::testing {

// A page without a template that records the queries it sees: "code" or "code:partNo" for a
// part line, "code:note N" for a note, "code:n" for a number, "code:text" for a text.
class RecordingPage : public CKVOPage {
    Q_OBJECT
public:
    RecordingPage() : CKVOPage(-1) {}
    std::vector<std::string> queries;
    // The last part line or note a query carried (copied).
    CKVOTextline lastLine;
    std::vector<std::string> notesSeen;
    int count(int code) const;

protected:
    long onQuerySiblings(int code, const QueryArg& arg) override;
};

// The shown controls of `page` whose drawn places overlap, one "A and B" per pair. A list's column
// header counts as a control of its own (named after its list), a tab bar only by its row of tabs
// (the panes lie inside it by design), a group box not at all (it frames others).
std::vector<std::string> overlappingControls(const QWidget& page);
// Only the pairs in which a list's column header is one, and each header that rises above the
// page's top edge ("the header of 1086 is cut off").
std::vector<std::string> controlsUnderHeaders(const QWidget& page);

// Stores `text` as the note of section 5/1 of `catalogue` in the document's notes database (the
// first edition's Arvo is catalogue 1, the second edition's accessories 5); the section shows it
// when it is shown next.
void storeSectionNote(CPartsDoc& doc, const std::string& text, int catalogue = 1);
// Stores `text` as the dealer's note on `location` (a part number, or a line's place) in section 5/1
// of `catalogue`.
void storeUserNote(CPartsDoc& doc, const std::string& location, const std::string& text, int catalogue = 1);

class PageFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Runs after the sample was copied and before the document opens it.
    virtual void beforeOpen() {}
    // Adds the page after the recorder, gives both their windows and makes the page current.
    void addPage(CKVOPage* page);

    // A part line of the sample (catalogue 1 unless given) with its numbers and texts.
    static CKVOTextline makeLine(std::int16_t group, std::int16_t section, std::int16_t lineNo,
                                 const std::string& partNo, int orderQuantity = 1, std::int16_t catalogue = 1);
    // The string ids of the boxes shown so far.
    std::vector<std::uint32_t> boxIds() const;

    vantor::testing::SamplePaths sample;
    std::unique_ptr<CPartsDoc> doc;
    CKVOPickList pickList;
    std::shared_ptr<vantor::messages::FakeMessageService> messages;
    std::shared_ptr<vantor::qtui::FakeDialogService> dialogs;
    std::unique_ptr<PropertySheet> sheet;
    RecordingPage* recorder = nullptr;

private:
    std::shared_ptr<vantor::messages::MessageService> m_previousMessages;
    std::shared_ptr<vantor::qtui::DialogService> m_previousDialogs;
};

} // namespace kvo::ui::testing
