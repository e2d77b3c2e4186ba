// Tesmark.OCX's feedback form (placeholders, fields, Print and Close) and MSMASK32.OCX's class
// object without instances.
#include "controls/feedback_form.h"

#include "ocx/activation.h"
#include "qtui/testing/fake_services.h"
#include "qtui/testing/test_application.h"
#include "testing/run_program.h"
#include "testing/test_prefix.h"

#include <gtest/gtest.h>

namespace {

using vantor::qtui::ScopedService;

// The first field is added before any placeholder exists and keeps its raw text. The case fields
// see Brisa, and the last field sees Corvo because its value was replaced just before that
// addField.
TEST(FeedbackForm, ReplacesThePlaceholdersSetBeforeEachFieldAndKeepsTheFieldsInOrder)
{
    tesmark::FeedbackForm form;
    form.addField(0, 0, 99, 10, "$$Model$$ before it was set", 1);
    form.setPlaceholder("$$Model$$", "Brisa");
    form.setPlaceholder("$$Year$$", "1999");
    form.setPlaceholder("$$Tricky$$", "$$Year$$"); // a value is never scanned again
    // The empty name is dropped, so none of the expected texts change.
    form.setPlaceholder("", "ignored");
    struct Case {
        const char* text;
        const char* expected;
    } cases[] = {
        {"Model: \t$$Model$$\nYear: \t$$Year$$", "Model: \tBrisa\nYear: \t1999"},
        {"$$Model$$$$Model$$", "BrisaBrisa"},
        {"$$Unknown$$ stays", "$$Unknown$$ stays"},
        {"half $$Model", "half $$Model"},
        {"$$Tricky$$", "$$Year$$"},
        {"", ""},
    };
    for (const Case& c : cases)
        form.addField(0, 30, 50, 20, c.text, 0);
    // Changing the value after the case fields were added must leave them as they were, since
    // their text was fixed when they were added.
    form.setPlaceholder("$$Model$$", "Corvo");
    form.addField(50, 30, 50, 20, "$$Model$$", 2);

    const auto& fields = form.fields();
    // The cases plus the field added first and the field added last.
    ASSERT_EQ(fields.size(), std::size(cases) + 2);
    EXPECT_EQ(fields[0].text, "$$Model$$ before it was set");
    EXPECT_EQ(fields[0].kind, 1);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].text);
        EXPECT_EQ(fields[i + 1].text, cases[i].expected);
    }
    EXPECT_EQ(fields.back().text, "Corvo");
    EXPECT_EQ(fields.back().x, 50);
    EXPECT_EQ(fields.back().kind, 2);
}

TEST(FeedbackForm, ShowFormPrintsOnPrintAndReturnsOnClose)
{
    vantor::qtui::testApplication();
    auto dialogs = std::make_shared<vantor::qtui::FakeDialogService>();
    auto printers = std::make_shared<vantor::qtui::FakePrinterService>(vantor::testing::prefix() / "printed");
    ScopedService<vantor::qtui::DialogService> dialogScope(dialogs, &vantor::qtui::setDialogService);
    ScopedService<vantor::qtui::PrinterService> printerScope(printers, &vantor::qtui::setPrinterService);
    tesmark::FeedbackForm form;
    form.addField(0, 0, 99, 10, "KVO Feedback form", 1);
    form.addField(0, 10, 33, 19, "Dealer Details\nA dealer", 0);
    // With x 80 and width 40 this field runs past the grid's edge, so buildWidget has to cut it.
    form.addField(80, 10, 40, 19, "Past the edge", 0);

    // The queued answers run in order: Print makes one print job, then Close returns.
    dialogs->answer("form", "Print");
    dialogs->answer("form", "Close");
    form.show(nullptr);
    ASSERT_EQ(printers->jobs().size(), 1u);
    EXPECT_EQ(printers->jobs()[0].pages, 1);

    // A nullopt answer returns without printing, so the job count stays at one.
    dialogs->answer("form", std::nullopt); // closed with the window's own button
    form.show(nullptr);
    EXPECT_EQ(printers->jobs().size(), 1u);
    // Three dialog runs in all: Print, Close and the closed-window one.
    EXPECT_EQ(dialogs->records().size(), 3u);
}

// After the OCX is registered quietly, its class object can be obtained but createInstance
// refuses. ocxhost prints an activate line with a failure code and exits with 1.
TEST(MaskedEdit, HasAClassObjectButMakesNoInstance)
{
    vantor::qtui::testApplication();
    const auto ocx = (vantor::testing::buildDir() / "bin" / "MSMASK32.OCX").string();
    ASSERT_EQ(vantor::testing::runProgram(vantor::testing::program("regsvr32"), {"/s", ocx}).exit, 0);
    const auto clsid = vantor::com::guidOf("{C932BA85-4374-101B-A56C-00AA003668DC}");
    EXPECT_EQ(vantor::ocx::getClassObject(clsid).result, vantor::com::S_OK);
    std::unique_ptr<vantor::ocx::Control> control;
    EXPECT_EQ(vantor::ocx::createInstance("MSMask.MaskEdBox.1", control), vantor::com::CLASS_E_CLASSNOTAVAILABLE);
    const auto run = vantor::testing::runProgram(vantor::testing::program("ocxhost"), {clsid.toString()});
    EXPECT_EQ(run.out, "activate\t0x80040111\n");
    EXPECT_EQ(run.exit, 1);
}

} // namespace
