// The catalogue started in this process as KVO.EXE starts, on the small sample: its controls
// registered in the test's prefix, the message, help, printer and dialog services replaced by
// fakes that record what they are asked, and a fake value store in KAPLO's place. The main frame
// is made but not shown; a test shows it when it needs the focus.
#pragma once

#include "frame/kvo_app.h"
#include "frame/main_frame.h"
#include "frame/parts_view.h"
#include "ui_test_app.h"

#include "core/parts_doc.h"
#include "core/textline.h"
#include "core/tests/fake_value_store.h"
#include "messages/testing/fake_message_service.h"
#include "qtui/testing/fake_services.h"
#include "testing/sample_data.h"
#include "testing/test_prefix.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

class QListWidget;

namespace kvo::ui::testing {

class CatalogueAppFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // The viewer control the illustration page hosts.
    virtual ViewerControls viewers() const { return ViewerControls::Recording; }
    // The program started: "KVO.EXE", or "YRN.EXE" for the second edition.
    virtual const char* program() const { return "KVO.EXE"; }
    // Changes to the sample's copy before the program opens it (the program then holds it).
    virtual void beforeStart() {}

    CPartsView* view() const { return frame->GetActiveView(); }

    // --- What a dealer does on the pages ---

    // A user's choice of the entry with exactly this text; false when the list has none.
    static bool choose(QListWidget* list, const std::string& text);
    // The vehicle page in vehicle or exchange mode, its model, year and (first) variant, then Apply.
    void applyVehicle(const std::string& model, int year, bool exchange = false);
    // The content page's group and section as the user chooses them, then Show.
    void showSection(short group, short section);
    // The part lines the illustration page lists.
    std::vector<const CKVOTextline*> shownLines() const;
    // Lines of these part numbers from one section put on the pick list, and the pick-list page
    // showing them.
    void pick(const std::vector<std::string>& partNumbers, short catalogue, short group, short section);

    vantor::testing::SamplePaths sample;
    std::shared_ptr<vantor::messages::FakeMessageService> messages =
        std::make_shared<vantor::messages::FakeMessageService>();
    std::shared_ptr<vantor::qtui::FakeHelpService> help = std::make_shared<vantor::qtui::FakeHelpService>();
    std::shared_ptr<vantor::qtui::FakePrinterService> printers =
        std::make_shared<vantor::qtui::FakePrinterService>(vantor::testing::prefix());
    std::shared_ptr<vantor::qtui::FakeDialogService> dialogs = std::make_shared<vantor::qtui::FakeDialogService>();
    std::shared_ptr<kvo::testing::FakeValueStore> store = std::make_shared<kvo::testing::FakeValueStore>();
    std::unique_ptr<CKVOApp> app;
    CMainFrame* frame = nullptr;
    CPartsDoc* doc = nullptr;

private:
    bool m_servicesSwapped = false;
    std::shared_ptr<vantor::messages::MessageService> m_previousMessages;
    std::shared_ptr<vantor::qtui::HelpService> m_previousHelp;
    std::shared_ptr<vantor::qtui::PrinterService> m_previousPrinters;
    std::shared_ptr<vantor::qtui::DialogService> m_previousDialogs;
};

} // namespace kvo::ui::testing
