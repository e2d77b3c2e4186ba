// The catalogue's dialogs and the view's own commands in this process on the small sample: the
// settings and drive/market dialogs with the frame's commands, the stored vehicles, the filter
// switch, zoom, hide to host, the dealer program, the feedback form, news, help and release
// notes, and the chassis-number dialog with the decoder stand-in.
#include "frame/app_busy.h"
#include "frame/app_value_store.h"
#include "framework/command_router.h"
#include "frame/lumen.h"
#include "frame/kvo_app.h"
#include "lists/list_ctrl.h"
#include "lists/pick_ctrl.h"
#include "frame/main_frame.h"
#include "frame/parts_view.h"
#include "dialogs/settings_dialog.h"
#include "dialogs/vin_decode_dialog.h"
#include "catalogue_app_fixture.h"
#include "chassis_dialog_driver.h"
#include "ui_test_app.h"
#include "controls/vin_database.h"

#include "base/atomic_file.h"
#include "core/app_settings.h"
#include "core/catalogue_database.h"
#include "core/language_table.h"
#include "core/language_texts.h"
#include "core/parts_doc.h"
#include "core/pick_list.h"
#include "core/settings.h"
#include "core/tests/fake_value_store.h"
#include "messages/testing/fake_message_service.h"
#include "qtui/clock.h"
#include "qtui/testing/fake_services.h"
#include "qtui/testing/test_application.h"
#include "registry/registry.h"
#include "testing/run_program.h"
#include "testing/sample_data.h"
#include "testing/test_prefix.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>
#include <QTextEdit>
#include <QToolBar>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <set>
#include <sstream>

namespace kvo::ui {
namespace {

using kvo::ui::testing::registerCatalogueControls;
using kvo::ui::testing::registerControl;
using kvo::ui::testing::ViewerControls;
using kvo::ui::testing::waitFor;

namespace fs = std::filesystem;
using vantor::messages::FakeMessageService;

// Reads a named value under the first edition's settings key in the machine hive; the tests
// compare what the dialogs and commands stored there against what they chose.
std::string kvoSetting(const char* name)
{
    return GetRegistryString(vantor::HKEY_LOCAL_MACHINE, kFirstEditionSettingsKey, name);
}

// Returns the whole file as bytes. A file that does not exist yet reads as an empty string, and
// the polling loops below depend on that while the dealer script has not written its log.
std::string readFile(const fs::path& file)
{
    // Binary mode keeps line endings and every byte as they are, so comparisons with the golden
    // files are exact.
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Pages that stand for the vehicle, content and illustration pages: they record what the view
// asks of them and answer as a test sets.
class FakeVehiclePage : public CPartsPageVehicle {
public:
    // The value SelectByPartLocation gives back, which lets a test choose how far a recall gets: 0
    // lets it continue and 3 stops it, as the stored-vehicle test sets on the content page.
    int result = 0;
    // `locations` holds each place the view passed in, in order. `selected` holds each vehicle the
    // chassis dialog applied, as "model,year".
    std::vector<std::string> locations, selected;
    // Codes of the sibling queries this page received, in order of arrival.
    std::vector<int> queries;
    // Records the place and answers with the preset result. It never moves the document, so the
    // test alone decides what the view sees.
    int SelectByPartLocation(const std::string& location) override
    {
        locations.push_back(location);
        return result;
    }
    // Records, for example, "BRISA (Q10),1999" and always reports success, so the view goes on as
    // if the vehicle had been applied.
    bool SelectVehicle(const std::string& model, int year) override
    {
        selected.push_back(model + "," + std::to_string(year));
        return true;
    }

protected:
    // The query is recorded and then passed to the base page, so the page still behaves as the
    // real one would.
    long onQuerySiblings(int code, const QueryArg& arg) override
    {
        queries.push_back(code);
        return CPartsPageVehicle::onQuerySiblings(code, arg);
    }
};

// Content page that answers every place with the preset result and logs sibling queries. The
// filter test counts QS_FILTER_CHANGED in that log.
class FakeContentPage : public CPartsPageContent {
public:
    int result = 0;
    std::vector<int> queries;
    // The place is ignored; only `result` decides the answer.
    int SelectByPartLocation(const std::string&) override { return result; }

protected:
    // Logged before forwarding, so the count is right even if the base handler sends further
    // queries.
    long onQuerySiblings(int code, const QueryArg& arg) override
    {
        queries.push_back(code);
        return CPartsPageContent::onQuerySiblings(code, arg);
    }
};

// Illustration page with a real viewer of its own. The zoom commands then reach a working viewer
// without a picture having been loaded, and PictureLoaded reports whether the viewer could be
// created.
class FakeIllustrationPage : public CPartsPageIllustration {
public:
    // The default initializer of `viewerMade` runs before this body, so the result of Create is
    // what stays.
    FakeIllustrationPage() { viewerMade = viewer.Create(this, QRect(0, 0, 10, 10), 1064); }
    CLumen& Viewer() override { return viewer; }
    bool PictureLoaded() const override { return viewerMade; }
    CLumen viewer;
    bool viewerMade = false;
};

// Fixture for the view's commands on the sample catalogue. The base fixture supplies app, frame,
// doc, messages, store, help and printers; this class adds a second view on recording pages plus
// helpers that read command state and message records.
class ViewCommands : public kvo::ui::testing::CatalogueAppFixture {
protected:
    // The modal hook and the host-window check are static and process-wide, so both are cleared
    // here or they would answer for the next test. The second view is destroyed while the frame
    // and application it was built on still exist.
    void TearDown() override
    {
        TemplateDialog::SetModalHook(nullptr);
        CPartsView::SetHostWindowCheck(nullptr);
        testView.reset();
        CatalogueAppFixture::TearDown();
    }
    // Reports the value-store client as connected and waits until the view has finished
    // registering. Hide to host and the value-store context need this before they can act.
    void connect()
    {
        app->GetValueStoreClient()->OnConnected(7);
        ASSERT_TRUE(waitFor([] { return !CPartsView::RegistrationPending(); }));
    }
    // A second view of the frame on recording pages; its commands run directly.
    CPartsView* makeTestView()
    {
        // The factory lambda creates the pages and keeps raw pointers to the recording ones in the
        // fixture. Those pointers are only valid while `testView` lives.
        testView = std::make_unique<CPartsView>(frame, app.get(), [this] {
            vehicle = new FakeVehiclePage;
            content = new FakeContentPage;
            illustration = new FakeIllustrationPage;
            return PageSet{
                vehicle, content, illustration, new CPartsPagePickList, new CPartsPageSearch, new CPartsPageAdmin};
        });
        return testView.get();
    }
    // Asks the view's command table for the enabled and checked state of `id` without running the
    // command.
    CommandUi state(CPartsView* v, int id) const
    {
        CommandUi ui;
        ui.id = id;
        v->commands()->update(ui);
        return ui;
    }
    // A new message service clears both the records and any queued answers. A test calls this
    // before a step whose messages it counts.
    void resetMessages()
    {
        messages = std::make_shared<FakeMessageService>();
        vantor::messages::setMessageService(messages);
    }
    // Stored vehicles show up as action texts such as "&1.Arvo~1990~5~0003, Brake caliper -
    // upper".
    std::string menuText(int id) const { return frame->router()->action(id)->text().toStdString(); }
    // Only message boxes count; prompts and other records are skipped. A box without a string id
    // is listed as 0.
    std::vector<std::uint32_t> boxIds() const
    {
        std::vector<std::uint32_t> ids;
        for (const auto& r : messages->records())
            if (r.kind == FakeMessageService::Kind::Box)
                ids.push_back(r.stringId.value_or(0));
        return ids;
    }
    // Same filter as boxIds, but gives each box's text.
    std::vector<std::string> boxTexts() const
    {
        std::vector<std::string> texts;
        for (const auto& r : messages->records())
            if (r.kind == FakeMessageService::Kind::Box)
                texts.push_back(r.text);
        return texts;
    }
    // Sets vehicle and section in one call. ("M", 2001, "05", 7, "Oil pump") gives the caption
    // "M~2001~5~0007, Oil pump": the group loses its leading zero and the section is padded to
    // four digits.
    void placeDocument(const std::string& model, int year, const std::string& groupCode, int section,
                       const std::string& title)
    {
        doc->SetVehicle(1, static_cast<std::int16_t>(year), model, -1, "");
        doc->SetSection(2, "Engine", groupCode, static_cast<std::int16_t>(section), title, title, "");
    }

    // Null until makeTestView; TearDown resets it.
    std::unique_ptr<CPartsView> testView;
    // Set by the page factory when the test view is built; null before that.
    FakeVehiclePage* vehicle = nullptr;
    FakeContentPage* content = nullptr;
    FakeIllustrationPage* illustration = nullptr;
};

// --- Settings and drive/market ---

TEST_F(ViewCommands, SettingsOpenOnTheStoredChoicesAndWriteThemBackOnOK)
{
    // Three stored values: a dealer command line, a market code that matches no choice, and a side
    // under its entry's words instead of its code.
    ASSERT_TRUE(SetRegistryString(vantor::HKEY_LOCAL_MACHINE, kFirstEditionSettingsKey, "DMS System", "/opt/dms --x"));
    ASSERT_TRUE(
        SetRegistryString(vantor::HKEY_LOCAL_MACHINE, kFirstEditionSettingsKey, "Market Code", "no such market"));
    // A side stored as its entry's words, as a build before stored it, still finds its entry.
    ASSERT_TRUE(SetRegistryString(vantor::HKEY_LOCAL_MACHINE, kFirstEditionSettingsKey, "Drive", LoadString(1371)));
    // The language goes under the running edition's key, not the first edition's key that
    // kvoSetting reads.
    ASSERT_TRUE(SetRegistryString(vantor::HKEY_LOCAL_MACHINE, "Software\\Vantor\\KVO\\Settings", "Language", "DEU"));
    bool shown = false;
    // The hook runs in place of the dialog's modal loop. It checks the controls as they open,
    // changes them, clicks OK and answers IDOK only if the dialog accepted.
    TemplateDialog::SetModalHook([&](TemplateDialog& dialog) {
        shown = true;
        const ControlMap& c = dialog.controls();
        // Combo 1069 shows the language, placed by the index LanguageIndexFromCode gives for the
        // stored code.
        EXPECT_EQ(c.itemAs<QComboBox>(1069)->currentIndex(), LanguageIndexFromCode("DEU"));
        EXPECT_EQ(c.itemAs<QComboBox>(1070)->currentText().toStdString(), LoadString(1371));
        EXPECT_EQ(c.itemAs<QComboBox>(1071)->currentIndex(), 0); // nothing matched: the first
        EXPECT_EQ(c.itemAs<QLineEdit>(1076)->text(), "/opt/dms --x");
        // With no password stored, the password box is unchecked and its field disabled.
        EXPECT_FALSE(c.itemAs<QAbstractButton>(1207)->isChecked());
        EXPECT_FALSE(c.itemAs<QLineEdit>(1095)->isEnabled());
        // A choice of each, a new command line, and the OK button.
        c.itemAs<QComboBox>(1069)->setCurrentIndex(0);
        // The last market entry is chosen, and its code and id are checked after OK.
        c.itemAs<QComboBox>(1070)->setCurrentIndex(1);
        c.itemAs<QComboBox>(1071)->setCurrentIndex(c.itemAs<QComboBox>(1071)->count() - 1);
        c.itemAs<QLineEdit>(1076)->setText("dms \"a b\"");
        // OK accepts only once the entries pass the dialog's checks; the hook's answer follows
        // dialog.result().
        c.itemAs<QAbstractButton>(IDOK)->click();
        return dialog.result() == QDialog::Accepted ? IDOK : IDCANCEL;
    });
    // The test confirms the command is enabled before routing it, so a refusal of the route itself
    // cannot be mistaken for a dialog failure.
    ASSERT_TRUE(frame->router()->commandState(CMainFrame::ID_SETTINGS).enabled);
    ASSERT_TRUE(frame->router()->route(CMainFrame::ID_SETTINGS));
    ASSERT_TRUE(shown);
    // Index 0 of the language combo is stored as "ENG".
    EXPECT_EQ(GetRegistryString(vantor::HKEY_LOCAL_MACHINE, "Software\\Vantor\\KVO\\Settings", "Language"), "ENG");
    EXPECT_EQ(kvoSetting("Drive"), "LHD"); // the side as the data names it, not the entry's words
    // The market choices come from the database in the same order as the combo, so the last pair
    // holds the code and id written for the last entry.
    std::vector<std::pair<std::string, std::int32_t>> markets;
    doc->GetCatalogueDatabase()->FillMarketChoices(markets);
    EXPECT_EQ(kvoSetting("Market Code"), markets.back().first);
    // The id is stored as a DWORD but compared through the 16-bit value the choice carries.
    EXPECT_EQ(GetRegistryDword(vantor::HKEY_LOCAL_MACHINE, kFirstEditionSettingsKey, "Market Code ID"),
              static_cast<std::int16_t>(markets.back().second));
    EXPECT_EQ(kvoSetting("DMS System"), "dms \"a b\"");
    // With the box left unchecked, no password is written.
    EXPECT_EQ(kvoSetting("Password"), "");
}

TEST_F(ViewCommands, SettingsAreRefusedWithoutTheAdministratorPassword)
{
    // With a password set, the settings command asks for it before it opens the dialog.
    ASSERT_TRUE(doc->SetPassword("abcd"));
    bool shown = false;
    TemplateDialog::SetModalHook([&](TemplateDialog&) {
        shown = true;
        return IDCANCEL;
    });
    // Answers are used in queue order: the prompt gets "wrong", then the refusal box is
    // acknowledged with OK.
    messages->answerPrompt("wrong");
    messages->answer(vantor::messages::Answer::Ok);
    frame->router()->route(CMainFrame::ID_SETTINGS);
    EXPECT_FALSE(shown);
    // Only the refusal box appears, and the dialog never opened.
    EXPECT_EQ(messages->boxTexts(), (std::vector<std::string>{LoadString(1428)}));
}

// One row of the password table. `name` also picks the extra checks for the "kept" and "removed"
// rows.
struct PasswordCase {
    const char* name;
    // True stores "old1" before the dialog opens; false stores none.
    bool startWithPassword;
    bool box;                   // the check box as OK finds it
    const char *first, *second; // typed (null: untouched)
    const char* message;        // null: the dialog closes
};

TEST_F(ViewCommands, ThePasswordIsCheckedStoredKeptOrRemoved)
{
    // Rows: "abc" fails the minimum of four characters; two different entries do not match; a
    // matching pair becomes the new password; a checked box with untouched fields keeps the old
    // value; an unchecked box removes it.
    const PasswordCase cases[] = {
        {"too short", false, true, "abc", "abc", "Password must be a minimum of 4 characters. Please try again..."},
        {"mismatch", false, true, "abcd", "abce", "Passwords do not match. Please try again..."},
        {"new", false, true, "abcd", "abcd", nullptr},
        {"kept", true, true, nullptr, nullptr, nullptr},
        {"removed", true, false, nullptr, nullptr, nullptr},
    };
    for (const PasswordCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row starts from its own stored password, so rows do not depend on one another.
        ASSERT_TRUE(doc->SetPassword(c.startWithPassword ? "old1" : ""));
        // Held to show that a failed OK or a kept password leaves the stored value exactly as it
        // was.
        const std::string before = kvoSetting("Password");
        resetMessages();
        // Built directly rather than through the command, so no administrator prompt comes first.
        CSettingsDlg dialog;
        dialog.SetDocument(doc, doc->GetCatalogueDatabase());
        ASSERT_TRUE(dialog.create());
        const ControlMap& m = dialog.controls();
        auto* box = m.itemAs<QAbstractButton>(1207);
        EXPECT_EQ(box->isChecked(), c.startWithPassword);
        // Clicked only when the state differs, so the dialog's own toggle handling runs just as a
        // user's click would.
        if (box->isChecked() != c.box)
            box->click();
        // The message box appears while OK is being handled, so its answer has to be queued before
        // the click.
        if (c.message)
            messages->answer(vantor::messages::Answer::Ok);
        // The field masks what is typed.
        EXPECT_EQ(m.itemAs<QLineEdit>(1095)->echoMode(), QLineEdit::Password);
        if (c.first) {
            // Both fields are cleared first, so they hold exactly the typed text.
            m.itemAs<QLineEdit>(1095)->clear();
            m.itemAs<QLineEdit>(1416)->clear();
            QTest::keyClicks(m.itemAs<QLineEdit>(1095), c.first);
            QTest::keyClicks(m.itemAs<QLineEdit>(1416), c.second);
        }
        m.itemAs<QAbstractButton>(IDOK)->click();
        // A failed check keeps the dialog open, empties the first field and writes nothing.
        if (c.message) {
            EXPECT_EQ(boxTexts(), (std::vector<std::string>{c.message}));
            EXPECT_NE(dialog.result(), QDialog::Accepted);
            EXPECT_EQ(m.itemAs<QLineEdit>(1095)->text(), "");
            EXPECT_EQ(kvoSetting("Password"), before); // nothing stored
            continue;
        }
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        const std::string stored = kvoSetting("Password");
        // The row name decides which check applies to an accepted dialog.
        if (std::string(c.name) == "kept")
            EXPECT_EQ(stored, before); // byte for byte
        else if (std::string(c.name) == "removed")
            EXPECT_EQ(stored, "");
        else {
            // The stored value is not the typed text, yet PasswordMatches accepts it, and it
            // refuses the same letters in another case.
            EXPECT_NE(stored, "abcd");
            EXPECT_TRUE(PasswordMatches(stored, "abcd"));
            EXPECT_FALSE(PasswordMatches(stored, "ABCD"));
            // The administrator check takes the typed password and refuses another case.
            std::string held = stored;
            resetMessages();
            messages->answerPrompt("abcd");
            // The right answer to the prompt passes without any box.
            EXPECT_TRUE(CheckAdminPassword(held));
            EXPECT_TRUE(boxIds().empty());
            messages->answerPrompt("ABCD");
            messages->answer(vantor::messages::Answer::Ok);
            // A wrong-case answer fails and shows the same refusal box as the settings command.
            EXPECT_FALSE(CheckAdminPassword(held));
            EXPECT_EQ(boxTexts(), (std::vector<std::string>{LoadString(1428)}));
        }
    }
}

TEST_F(ViewCommands, AfterThePasswordIsRemovedTheAdministrationPageAsksForNone)
{
    // The command asks for this password before the dialog opens.
    ASSERT_TRUE(doc->SetPassword("old1"));
    // The hook unchecks the password box and clicks OK, which removes the password.
    TemplateDialog::SetModalHook([](TemplateDialog& dialog) {
        dialog.controls().itemAs<QAbstractButton>(1207)->click();
        dialog.controls().itemAs<QAbstractButton>(IDOK)->click();
        return dialog.result() == QDialog::Accepted ? IDOK : IDCANCEL;
    });
    messages->answerPrompt("old1"); // the settings command asks for the old one
    ASSERT_TRUE(frame->router()->route(CMainFrame::ID_SETTINGS));
    EXPECT_EQ(kvoSetting("Password"), "");
    resetMessages();
    // With the messages reset, any prompt or box raised by switching to the administration page
    // would show up in the records.
    CPartsView* v = view();
    v->sheet()->setActivePage(v->adminPage());
    EXPECT_EQ(v->sheet()->activePage(), v->adminPage());
    EXPECT_TRUE(messages->records().empty()); // no prompt, no message
}

// The settings the dialog writes, read back with vreg: the language under the running edition's
// key, drive, market and the dealer program's line under the first edition's key whichever runs.
TEST_F(ViewCommands, TheSettingsDialogWritesItsKeysPerEditionAsTheGoldenFiles)
{
    // Pairs of key and value name for vreg. Language is read under both editions' keys; the other
    // values only under the first edition's key.
    const std::pair<const char*, const char*> queries[] = {
        {"HKLM\\Software\\Vantor\\KVO\\Settings", "Language"},
        {"HKLM\\Software\\Vantor\\YRN\\Settings", "Language"},
        {"HKLM\\Software\\Vantor\\KVO\\Settings", "Market Code"},
        {"HKLM\\Software\\Vantor\\KVO\\Settings", "Market Code ID"},
        {"HKLM\\Software\\Vantor\\KVO\\Settings", "Drive"},
        {"HKLM\\Software\\Vantor\\KVO\\Settings", "DMS System"},
    };
    // Each edition is started in turn, and its vreg output is compared with its own golden file.
    for (const auto& [program, golden] :
         {std::pair{"KVO.EXE", "settings_kvo.txt"}, std::pair{"YRN.EXE", "settings_yrn.txt"}}) {
        SCOPED_TRACE(program);
        // Each edition starts in English (the sample has no other bundle).
        app.reset();
        CPartsView::ResetProgramState();
        for (const char* key : {"Software\\Vantor\\KVO\\Settings", "Software\\Vantor\\YRN\\Settings"})
            ASSERT_TRUE(SetRegistryString(vantor::HKEY_LOCAL_MACHINE, key, "Language", "ENG"));
        // A new application from the sample directory under the edition's program name. frame and
        // doc are taken again because the old pointers died with the old application.
        app = std::make_unique<CKVOApp>(sample.appDir / program, std::vector<std::string>{});
        ASSERT_EQ(app->InitInstance().kind, StartResult::Ready);
        frame = app->GetMainFrame();
        doc = app->GetDocument();
        // The dialog opens on the running edition's language, Swedish here; the other one's is English.
        const bool second = std::string(program) == "YRN.EXE";
        // After start-up, the running edition's key gets SVE and the other key ENG. KVO runs with
        // KVO=SVE and YRN=ENG, YRN the other way round, so a dialog opening on SVE must have read
        // the running edition's key.
        ASSERT_TRUE(SetRegistryString(vantor::HKEY_LOCAL_MACHINE, "Software\\Vantor\\KVO\\Settings", "Language",
                                      second ? "ENG" : "SVE"));
        ASSERT_TRUE(SetRegistryString(vantor::HKEY_LOCAL_MACHINE, "Software\\Vantor\\YRN\\Settings", "Language",
                                      second ? "SVE" : "ENG"));
        bool shown = false;
        TemplateDialog::SetModalHook([&shown](TemplateDialog& dialog) {
            shown = true;
            const ControlMap& c = dialog.controls();
            EXPECT_EQ(c.itemAs<QComboBox>(1069)->currentIndex(), LanguageIndexFromCode("SVE"));
            // New choices: FRA, a drive side and a market, both found by their English text, and a
            // command line with a quoted space.
            c.itemAs<QComboBox>(1069)->setCurrentIndex(LanguageIndexFromCode("FRA"));
            c.itemAs<QComboBox>(1070)->setCurrentIndex(c.itemAs<QComboBox>(1070)->findText("Right-hand drive"));
            c.itemAs<QComboBox>(1071)->setCurrentIndex(c.itemAs<QComboBox>(1071)->findText("Japan"));
            c.itemAs<QLineEdit>(1076)->setText("dms --site \"North 7\"");
            c.itemAs<QAbstractButton>(IDOK)->click();
            return dialog.result() == QDialog::Accepted ? IDOK : IDCANCEL;
        });
        ASSERT_TRUE(frame->router()->route(CMainFrame::ID_SETTINGS));
        ASSERT_TRUE(shown);
        std::string out;
        for (const auto& [key, value] : queries) {
            // Each pair runs vreg once and must exit 0. The outputs are concatenated in query
            // order before the comparison.
            const auto run = vantor::testing::runProgram(vantor::testing::program("vreg"), {"query", key, "/v", value});
            EXPECT_EQ(run.exit, 0) << key << " " << value << run.err;
            out += run.out;
        }
        // The golden files sit beside this test in the source tree.
        EXPECT_EQ(out, readFile(vantor::testing::sourceDir() / "catalogue" / "ui" / "tests" / "golden" / golden));
    }
}

TEST_F(ViewCommands, SwitchingTheContactRadiosKeepsBothContacts)
{
    // Two contacts with one set of fields. The saver receives both contacts when OK is clicked.
    CSettingsDlg dialog;
    dialog.SetDocument(doc, doc->GetCatalogueDatabase());
    dialog.SetContacts({"Dealer", "1 Road", "111", "112"}, {"Support", "2 Road", "221", "222"});
    Contact savedDealer, savedSupport;
    dialog.SetContactSaver([&](const Contact& d, const Contact& s) {
        savedDealer = d;
        savedSupport = s;
    });
    ASSERT_TRUE(dialog.create());
    const ControlMap& m = dialog.controls();
    EXPECT_EQ(m.itemAs<QLineEdit>(1072)->text(), "Dealer");
    // A 10000-character name checks that a long edit survives switching between contacts.
    const std::string huge(10000, 'x');
    m.itemAs<QLineEdit>(1072)->setText(QString::fromStdString("New dealer " + huge));
    // Radio 431 shows the support contact and 430 the dealer's; the dealer's edited name must be
    // kept when the fields switch away from it.
    m.itemAs<QAbstractButton>(431)->click();
    EXPECT_EQ(m.itemAs<QLineEdit>(1072)->text(), "Support");
    EXPECT_EQ(m.itemAs<QLineEdit>(1073)->cursorPosition(), 0); // each field shows its start
    // The support phone is edited while support is shown.
    m.itemAs<QLineEdit>(1074)->setText("229");
    m.itemAs<QAbstractButton>(430)->click();
    EXPECT_EQ(m.itemAs<QLineEdit>(1072)->text().toStdString(), "New dealer " + huge);
    // Support is shown again at OK, yet the saver still gets the dealer's earlier edit.
    m.itemAs<QAbstractButton>(431)->click();
    m.itemAs<QAbstractButton>(IDOK)->click();
    EXPECT_EQ(savedDealer, (Contact{"New dealer " + huge, "1 Road", "111", "112"}));
    EXPECT_EQ(savedSupport, (Contact{"Support", "2 Road", "229", "222"}));
}

TEST_F(ViewCommands, TheDriveMarketDialogSetsTheFiltersForTheRunOnly)
{
    // Read before the command, to show that the dialog does not write them.
    const std::string marketBefore = kvoSetting("Market Code"), driveBefore = kvoSetting("Drive");
    // Filters set to other values beforehand, so their replacement is visible.
    doc->GetCatalogueDatabase()->SetDriveFilter("x");
    doc->GetCatalogueDatabase()->SetMarketFilter(5);
    TemplateDialog::SetModalHook([&](TemplateDialog& dialog) {
        const ControlMap& c = dialog.controls();
        c.itemAs<QComboBox>(1070)->setCurrentIndex(0); // string 1366
        c.itemAs<QComboBox>(1071)->setCurrentIndex(0);
        EXPECT_EQ(c.itemAs<QComboBox>(1071)->currentText().toStdString(), LoadString(1366));
        c.itemAs<QAbstractButton>(IDOK)->click();
        return IDOK;
    });
    ASSERT_TRUE(frame->router()->route(CMainFrame::ID_DRIVE_MARKET));
    // Entry 0 on both combos leaves the filter's drive empty and the market id at 0, while the
    // document's drive holds the entry's words.
    EXPECT_EQ(doc->GetCatalogueDatabase()->GetVehicleFilter().drive, "");
    EXPECT_EQ(doc->GetMarketId(), 0);
    EXPECT_EQ(doc->GetDrive(), LoadString(1366));
    // The registry keeps the values it had, so the choice lasts only for this run.
    EXPECT_EQ(kvoSetting("Market Code"), marketBefore);
    EXPECT_EQ(kvoSetting("Drive"), driveBefore);
}

// The sample's Arvo (catalogue 1), group 5: section 1 is right-hand drive, as are lines 25 and 28 of
// section 3; lines 13 and 30 of section 3 and lines 6, 8, 14 and 27 of section 1 are left-hand
// drive, line 19 of section 1 right-hand drive. With every shipped bundle, each drive side chosen
// in the drive/market dialog hides the other side's sections and lines; "all" hides neither.
TEST_F(ViewCommands, EachBundlesDriveChoiceHidesTheOtherSidesSectionsAndLines)
{
    CCatalogueDatabase* catalogue = doc->GetCatalogueDatabase();
    // Walks the sections of catalogue 1, group 5 through the filtered First/Next calls, so a
    // section the filter hides never appears in the set.
    const auto sectionsOfGroup5 = [catalogue] {
        std::set<int> sections;
        CSectionRecord section;
        section.m_catalogue = 1;
        section.m_group = 5;
        for (bool more = catalogue->GetFirstSection(&section); more; more = catalogue->GetNextSection(&section))
            sections.insert(section.m_section);
        return sections;
    };
    // The same walk over the lines of one section of group 5, giving their line numbers.
    const auto linesOf = [catalogue](int sectionNo) {
        std::set<int> lines;
        CKVOTextline line;
        line.m_catalogue = 1;
        line.m_group = 5;
        line.m_section = static_cast<std::int16_t>(sectionNo);
        for (bool more = catalogue->GetFirstLine(&line); more; more = catalogue->GetNextLine(&line))
            lines.insert(line.m_lineNo);
        return lines;
    };
    // One combo entry and what it must leave visible. `section1` says whether section 1 stays
    // listed; the vectors name lines of sections 1 and 3 that must be present or absent.
    struct Side {
        int entry;
        const char* stored; // the document's drive and the filter's
        bool section1;
        std::vector<int> shown1, hidden1, shown3, hidden3;
    };
    // For example, entry 1 stores "LHD". Section 1, being right-hand drive, disappears with all
    // its lines, so both of its vectors are empty, and section 3 keeps 13 and 30 but loses 25 and
    // 28.
    const Side sides[] = {
        {1, "LHD", false, {}, {}, {13, 30}, {25, 28}},
        {2, "RHD", true, {19}, {6, 8, 14, 27}, {25, 28}, {13, 30}},
        {0, "", true, {6, 8, 14, 19, 27}, {}, {13, 25, 28, 30}, {}},
    };
    // The current bundle is kept here and restored at the end, so later tests run in it again.
    const auto english = GetLanguageBundle();
    const fs::path bin = vantor::testing::buildDir() / "bin";
    // Every shipped bundle of both editions is tried. The expected entry text is looked up in the
    // same bundle, so the check holds whatever the language.
    for (const char* name :
         {"KVO_ENG.json", "KVO_DEU.json", "KVO_xxx.json", "YRN_ENG.json", "YRN_DEU.json", "YRN_xxx.json"}) {
        // Bundles are parsed from the build's bin directory, where the shipped files sit.
        const auto bundle = std::make_shared<const vantor::resources::Bundle>(
            vantor::resources::Bundle::parse(vantor::readWholeFile(bin / name), bin / name));
        SetLanguageBundle(bundle);
        for (const Side& side : sides) {
            SCOPED_TRACE(std::string(name) + " entry " + std::to_string(side.entry));
            TemplateDialog::SetModalHook([&](TemplateDialog& dialog) {
                const ControlMap& c = dialog.controls();
                auto* drive = c.itemAs<QComboBox>(1070);
                drive->setCurrentIndex(side.entry);
                // Entries 0, 1 and 2 are matched with strings 1366, 1370 and 1371 of the bundle in
                // use.
                EXPECT_EQ(drive->currentText().toStdString(), *bundle->findString(side.entry == 0   ? 1366
                                                                                  : side.entry == 1 ? 1370
                                                                                                    : 1371));
                c.itemAs<QComboBox>(1071)->setCurrentIndex(0); // every market
                c.itemAs<QAbstractButton>(IDOK)->click();
                return IDOK;
            });
            ASSERT_TRUE(frame->router()->route(CMainFrame::ID_DRIVE_MARKET));
            EXPECT_EQ(catalogue->GetVehicleFilter().drive, side.stored);
            // For a side, the document's drive is the code; for entry 0 it is that entry's words
            // in the bundle.
            EXPECT_EQ(doc->GetDrive(), side.entry == 0 ? *bundle->findString(1366) : side.stored);
            // Choosing in the dialog leaves the filter switched on, so the walks above see
            // filtered results.
            ASSERT_NE(catalogue->m_filterOn, 0);
            EXPECT_EQ(sectionsOfGroup5().count(1), side.section1 ? 1u : 0u);
            const std::set<int> lines1 = linesOf(1), lines3 = linesOf(3);
            for (int line : side.shown1)
                EXPECT_EQ(lines1.count(line), 1u) << "1/5/1 line " << line;
            for (int line : side.hidden1)
                EXPECT_EQ(lines1.count(line), 0u) << "1/5/1 line " << line;
            for (int line : side.shown3)
                EXPECT_EQ(lines3.count(line), 1u) << "1/5/3 line " << line;
            for (int line : side.hidden3)
                EXPECT_EQ(lines3.count(line), 0u) << "1/5/3 line " << line;
            // The dialog opens again on the side chosen.
            TemplateDialog::SetModalHook([&](TemplateDialog& dialog) {
                EXPECT_EQ(dialog.controls().itemAs<QComboBox>(1070)->currentIndex(), side.entry);
                return IDCANCEL;
            });
            frame->router()->route(CMainFrame::ID_DRIVE_MARKET);
        }
    }
    SetLanguageBundle(english);
}

// "Drive" as a dialog of any shipped language stored it, or as its code, under each shipped
// bundle: the document takes the side when it resets the vehicle, the filter hides the other
// side's section (Arvo's section 1 of group 5 is right-hand drive), and the drive/market and
// settings dialogs open on the side's entry, in the running language's words.
TEST_F(ViewCommands, ADriveStoredInAnyShippedLanguagesWordsOpensTheDialogsOnItsSide)
{
    CCatalogueDatabase* catalogue = doc->GetCatalogueDatabase();
    // True once section 1 of catalogue 1, group 5 appears in the filtered walk.
    const auto rightHandSectionShown = [catalogue] {
        CSectionRecord section;
        section.m_catalogue = 1;
        section.m_group = 5;
        for (bool more = catalogue->GetFirstSection(&section); more; more = catalogue->GetNextSection(&section))
            if (section.m_section == 1)
                return true;
        return false;
    };
    // A stored drive text and the combo entry it must select.
    struct Stored {
        const char* text;
        int entry; // 0 any side, 1 left-hand, 2 right-hand
    };
    // German and English words for each side, the codes, and the words for every side, in two
    // languages.
    const Stored stored[] = {{"Linkslenker", 1},
                             {"Rechtslenker", 2},
                             {"Left-hand drive", 1},
                             {"Right-hand drive", 2},
                             {"LHD", 1},
                             {"RHD", 2},
                             {"Alle", 0},
                             {"All", 0}};
    const auto english = GetLanguageBundle();
    const fs::path bin = vantor::testing::buildDir() / "bin";
    // Only the first edition's bundles are used here, since "Drive" is read under its key.
    for (const char* name : {"KVO_ENG.json", "KVO_DEU.json", "KVO_xxx.json"}) {
        const auto bundle = std::make_shared<const vantor::resources::Bundle>(
            vantor::resources::Bundle::parse(vantor::readWholeFile(bin / name), bin / name));
        SetLanguageBundle(bundle);
        for (const Stored& side : stored) {
            SCOPED_TRACE(std::string(name) + " \"" + side.text + "\"");
            // The entry's words in the running bundle. For entry 0 they are also the document's
            // drive, which makes "Alle" under the English bundle come back in English.
            const std::string entryText = *bundle->findString(side.entry == 0 ? 1366 : side.entry == 1 ? 1370 : 1371);
            ASSERT_TRUE(SetRegistryString(vantor::HKEY_LOCAL_MACHINE, kFirstEditionSettingsKey, "Drive", side.text));
            // Resetting the vehicle reads "Drive" again and sets the document's drive and the
            // filter from it.
            doc->ResetVehicle();
            const std::string code = side.entry == 0 ? entryText : side.entry == 1 ? "LHD" : "RHD";
            EXPECT_EQ(doc->GetDrive(), code);
            EXPECT_EQ(catalogue->GetVehicleFilter().drive, code);
            ASSERT_NE(catalogue->m_filterOn, 0);
            // Section 1 is right-hand drive, so only a left-hand side hides it.
            EXPECT_EQ(rightHandSectionShown(), side.entry != 1);
            // Both dialogs open on the side's entry, showing its words in the running bundle.
            for (const int command : {CMainFrame::ID_DRIVE_MARKET, CMainFrame::ID_SETTINGS}) {
                int shown = -1;
                std::string shownText;
                TemplateDialog::SetModalHook([&](TemplateDialog& dialog) {
                    const auto* drive = dialog.controls().itemAs<QComboBox>(1070);
                    shown = drive->currentIndex();
                    shownText = drive->currentText().toStdString();
                    return IDCANCEL;
                });
                ASSERT_TRUE(frame->router()->route(command));
                EXPECT_EQ(shown, side.entry) << command;
                EXPECT_EQ(shownText, entryText) << command;
            }
        }
    }
    SetLanguageBundle(english);
}

// --- Stored vehicles ---

TEST_F(ViewCommands, StoredVehiclesShiftUpOnTheFifthAndAreRecalled)
{
    CPartsView* v = makeTestView();
    // Storing needs the illustration page, as the disabled state at the step after the vehicle
    // page shows.
    v->sheet()->setActivePage(v->illustrationPage());
    placeDocument("M", 2001, "05", 7, "Oil pump");
    EXPECT_EQ(v->BuildVehicleCaption(), "M~2001~5~0007, Oil pump");
    EXPECT_TRUE(state(v, 32790).enabled);
    // Running 32790 stores the current place; the first one appears on action 32791 with the "&1."
    // prefix.
    v->commands()->run(32790);
    EXPECT_EQ(menuText(32791), "&1.M~2001~5~0007, Oil pump");
    EXPECT_FALSE(state(v, 32790).enabled); // the same place is stored already
    EXPECT_TRUE(state(v, 32791).enabled);
    // An empty slot's command is disabled.
    EXPECT_FALSE(state(v, 32792).enabled);
    v->sheet()->setActivePage(v->vehiclePage());
    placeDocument("M", 2001, "05", 8, "Other");
    EXPECT_FALSE(state(v, 32790).enabled); // not on the illustration page

    v->sheet()->setActivePage(v->illustrationPage());
    // Four slots (32791 to 32794) and six stores in all, M then A to E. When the slots are full,
    // each new place drops the oldest and the others move up, so the slots end up holding B, C, D
    // and E.
    for (const char* place : {"A", "B", "C", "D", "E"}) {
        placeDocument(place, 2001, "05", 7, "T");
        v->commands()->run(32790);
    }
    EXPECT_EQ(menuText(32791), "&1.B~2001~5~0007, T");
    EXPECT_EQ(menuText(32792), "&2.C~2001~5~0007, T");
    EXPECT_EQ(menuText(32793), "&3.D~2001~5~0007, T");
    EXPECT_EQ(menuText(32794), "&4.E~2001~5~0007, T");
    // Each slot also keeps the document's settings string, which contains commas.
    EXPECT_NE(CPartsView::StoredVehicleSettings()[3].find(','), std::string::npos);

    // In the exchange catalogue the caption starts with "Exch. ".
    doc->SetExchangeCatalogue(true);
    EXPECT_EQ(v->BuildVehicleCaption(), "Exch. E~2001~5~0007, T");
    doc->SetExchangeCatalogue(false);

    // Recall: found (0) applies the stored filters, not found (3) shows 1318.
    const std::string storedDrive = doc->GetDrive();
    doc->SetDrive("changed");
    // Slot 2 holds C. The vehicle page gets the caption without its "&2." prefix, answers 0, and
    // the illustration page becomes current without any box.
    v->commands()->run(32792);
    EXPECT_EQ(vehicle->locations.back(), "C~2001~5~0007, T");
    EXPECT_EQ(v->sheet()->activePage(), v->illustrationPage());
    EXPECT_EQ(doc->GetDrive(), storedDrive);
    EXPECT_TRUE(boxIds().empty());
    // The vehicle page still answers 0 while the content page answers 3. The recall stops on the
    // content page and shows 1318, acknowledged by the queued OK.
    content->result = 3;
    messages->answer(vantor::messages::Answer::Ok);
    v->commands()->run(32791);
    EXPECT_EQ(v->sheet()->activePage(), v->contentPage());
    EXPECT_EQ(boxIds(), (std::vector<std::uint32_t>{1318}));
}

// On the view's own pages and the sample: Arvo 1990, group 5, section 3 "Brake caliper - upper" (no
// drive, market or option of its own) and group 4, section 2, whose line 35 refers to group 2,
// section 1.
constexpr const char* kCaliper = "Arvo~1990~5~0003, Brake caliper - upper";

TEST_F(ViewCommands, GotoPartLocationStopsAtThePageThatCannotResolveThePlace)
{
    // The frame's own view on the real pages, so each answer comes from the sample catalogue.
    CPartsView* v = view();
    // The expected result and the page that must be current afterwards.
    struct Case {
        const char* location;
        int result;
        CKVOPage* page;
    };
    // The section may be written without padding. A missing section or group returns 3 on the
    // content page, a missing section part returns 2, and a missing model returns 3 but stops on
    // the vehicle page. A missing group part, or an empty place, returns 1 there as well.
    const Case cases[] = {
        {"Arvo~1990~5~3", 0, v->illustrationPage()},
        {"Arvo~1990~5~0099, Gone", 3, v->contentPage()},
        {"Arvo~1990~77~1", 3, v->contentPage()},
        {"Arvo~1990~5", 2, v->contentPage()},
        {"Nothing~1990~5~3", 3, v->vehiclePage()},
        {"Arvo~1990", 1, v->vehiclePage()},
        {"", 1, v->vehiclePage()},
        {kCaliper, 0, v->illustrationPage()},
    };
    // The cases run in order on one view. The last one, kCaliper, decides where the document ends.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.location);
        EXPECT_EQ(v->GotoPartLocation(c.location), c.result);
        EXPECT_EQ(v->sheet()->activePage(), c.page);
    }
    // The document holds the last place that was found.
    EXPECT_EQ(doc->GetModelName(), "Arvo");
    EXPECT_EQ(doc->GetModelYear(), 1990);
    EXPECT_EQ(doc->GetGroup(), 5);
    EXPECT_EQ(doc->GetSection(), 3);
    EXPECT_EQ(v->BuildVehicleCaption(), kCaliper);
    EXPECT_TRUE(boxIds().empty()); // the view's look-up shows no message of its own
}

TEST_F(ViewCommands, AStoredPlaceIsRecalledThroughTheRealPages)
{
    CPartsView* v = view();
    ASSERT_EQ(v->GotoPartLocation("Arvo~1990~5~3"), 0);
    // The caliper's line count, to compare after the recall.
    const int lines = v->illustrationPage()->PartList()->Model().rowCount();
    EXPECT_GT(lines, 0);
    // Held to show that the slot stores the document's settings and that the recall brings them
    // back exactly.
    const std::string settings = doc->FormatVehicleSettings();
    ASSERT_TRUE(state(v, 32790).enabled);
    v->commands()->run(32790);
    EXPECT_EQ(menuText(32791), std::string("&1.") + kCaliper);
    EXPECT_EQ(CPartsView::StoredVehicleSettings()[0], settings);

    // Somewhere else, with other filters: the recall brings back place, lines and filters.
    ASSERT_EQ(v->GotoPartLocation("Arvo~1990~4~2"), 0);
    // A VIN set only after storing; the recall clears it again, along with the other settings.
    doc->SetVin("XT9BR1120X7512345");
    v->commands()->run(32791);
    EXPECT_EQ(v->sheet()->activePage(), v->illustrationPage());
    EXPECT_EQ(doc->GetGroup(), 5);
    EXPECT_EQ(doc->GetSection(), 3);
    EXPECT_EQ(v->illustrationPage()->PartList()->Model().rowCount(), lines);
    EXPECT_EQ(doc->FormatVehicleSettings(), settings);
    EXPECT_EQ(doc->GetVin(), "");
    EXPECT_TRUE(boxIds().empty());

    // A place gone from the catalogue: result 3, message 1318, the content page stays current.
    frame->router()->action(32792)->setText("&2.Arvo~1990~5~0099, Gone");
    messages->answer(vantor::messages::Answer::Ok);
    v->commands()->run(32792);
    EXPECT_EQ(boxIds(), (std::vector<std::uint32_t>{1318}));
    EXPECT_EQ(v->sheet()->activePage(), v->contentPage());
}

TEST_F(ViewCommands, TheStoredVehiclesPopUpUnderTheirToolbarButton)
{
    CPartsView* v = view();
    doc->ResetVehicle();
    doc->ClearSection();
    // The pop-up command stays disabled while no slot is used and no place is current.
    EXPECT_FALSE(frame->router()->commandState(32795).enabled); // nothing stored, no place
    ASSERT_EQ(v->GotoPartLocation("Arvo~1990~5~3"), 0);
    EXPECT_TRUE(frame->router()->commandState(32795).enabled); // a place to store
    v->commands()->run(32790);
    doc->ResetVehicle();
    doc->ClearSection();
    EXPECT_TRUE(frame->router()->commandState(32795).enabled); // an entry in use

    // The pop-up opens from this action's toolbar button.
    QAction* button = frame->router()->action(32795);
    QWidget* buttonWidget = frame->toolBar() ? frame->toolBar()->widgetForAction(button) : nullptr;
    ASSERT_NE(buttonWidget, nullptr);
    // On the screen, where a menu can open under its button (the frame is made off the screen).
    frame->move(0, 0);
    frame->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame));
    std::vector<std::string> texts;
    std::vector<bool> enabled;
    QPoint shownAt;
    QPoint buttonCorner;
    bool seen = false;
    // route blocks while the menu runs its own event loop, so a zero-delay timer queued beforehand
    // fires while the menu is open. It records the menu's position and entries, then closes the
    // menu.
    QTimer::singleShot(0, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return;
        seen = true;
        shownAt = menu->pos();
        // Where the button is while its menu is up (the frame may be placed again afterwards).
        buttonCorner = buttonWidget->mapToGlobal(buttonWidget->rect().bottomLeft());
        // Five entries: the store command and the four slots. Triggering index 1 recalls slot 1
        // before the menu closes.
        for (QAction* entry : menu->actions()) {
            texts.push_back(entry->text().toStdString());
            enabled.push_back(entry->isEnabled());
        }
        // Choosing the first stored vehicle recalls it.
        if (menu->actions().size() == 5)
            menu->actions()[1]->trigger();
        menu->close();
    });
    ASSERT_TRUE(frame->router()->route(32795));
    ASSERT_TRUE(seen);
    EXPECT_EQ(texts, (std::vector<std::string>{menuText(32790), std::string("&1.") + kCaliper, menuText(32792),
                                               menuText(32793), menuText(32794)}));
    // Store needs the illustration page and a place; only entry 1 is in use.
    EXPECT_EQ(enabled, (std::vector<bool>{false, true, false, false, false}));
    // The menu opens at the button's bottom-left corner in screen coordinates.
    EXPECT_EQ(shownAt, buttonCorner);
    // The triggered entry brought the caliper back on the illustration page.
    EXPECT_EQ(doc->GetSection(), 3);
    EXPECT_EQ(v->sheet()->activePage(), v->illustrationPage());
}

TEST_F(ViewCommands, StoredVehiclesSurviveRememberAndRestore)
{
    CPartsView* v = view();
    ASSERT_EQ(v->GotoPartLocation("Arvo~1990~5~3"), 0);
    v->commands()->run(32790);
    // Saving puts the slots into the remembered state before the place and the slot text are
    // changed.
    ASSERT_TRUE(frame->SaveState(false));
    ASSERT_EQ(v->GotoPartLocation("Arvo~1990~4~2"), 0);
    // The slot text is cleared, so the restored text must come from the saved state.
    frame->router()->action(32791)->setText("&1.");
    ASSERT_TRUE(frame->RestoreState(false));
    EXPECT_EQ(menuText(32791), std::string("&1.") + kCaliper);
    EXPECT_EQ(doc->GetSection(), 3);
    // After restoring, a move elsewhere shows that the recall of slot 1 still works.
    ASSERT_EQ(v->GotoPartLocation("Arvo~1990~4~2"), 0);
    v->commands()->run(32791);
    EXPECT_EQ(v->sheet()->activePage(), v->illustrationPage());
    EXPECT_EQ(doc->GetGroup(), 5);
    EXPECT_EQ(doc->GetSection(), 3);
    EXPECT_TRUE(boxIds().empty());
}

TEST_F(ViewCommands, StoredVehiclesSurviveALanguageSwitch)
{
    ASSERT_EQ(view()->GotoPartLocation("Arvo~1990~5~3"), 0);
    const std::string settings = doc->FormatVehicleSettings();
    view()->commands()->run(32790);
    ASSERT_EQ(menuText(32791), std::string("&1.") + kCaliper);
    CPartsView* before = view();
    // Switching to German replaces the view. The slots and their settings belong to the program,
    // not to the view, and so they remain.
    ASSERT_TRUE(frame->SelectLanguage("DEU", true));
    CPartsView* after = view();
    ASSERT_NE(after, before);
    EXPECT_EQ(menuText(32791), std::string("&1.") + kCaliper);
    EXPECT_EQ(CPartsView::StoredVehicleSettings()[0], settings);
    // The new view recalls the place in the German catalogue.
    ASSERT_EQ(after->GotoPartLocation("Arvo~1990~4~2"), 0);
    after->commands()->run(32791);
    EXPECT_EQ(after->sheet()->activePage(), after->illustrationPage());
    EXPECT_EQ(doc->GetSection(), 3);
    // The recalled section now carries its German title.
    EXPECT_EQ(doc->GetSectionText2(), "Bremssattel - oben");
    EXPECT_TRUE(boxIds().empty());
}

TEST_F(ViewCommands, ZoomAndGoBackWorkOnTheRealIllustrationPage)
{
    // The viewer appends its property writes to this file; each "put ZoomLevel N" line is one zoom
    // step.
    const fs::path log = vantor::testing::prefix() / "lumen.log";
    ::setenv("VANTOR_LUMEN_LOG", log.c_str(), 1);
    CPartsView* v = view();
    ASSERT_EQ(v->GotoPartLocation("Arvo~1990~4~2"), 0);
    CPartsPageIllustration* page = v->illustrationPage();
    // The zoom commands need a loaded picture, which this place provides.
    ASSERT_TRUE(page->PictureLoaded());
    EXPECT_TRUE(state(v, 32801).enabled);
    // Removed first, so only the four commands below are counted.
    fs::remove(log);
    // With the level starting at 0, 32801 raises it to 1, each 32802 lowers it by one (to 0, then
    // -1), and 32803 sets it back to 0.
    for (int id : {32801, 32802, 32802, 32803})
        frame->router()->route(id);
    ::unsetenv("VANTOR_LUMEN_LOG");
    std::string puts;
    std::istringstream lines(readFile(log));
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("put ZoomLevel", 0) == 0)
            puts += line.substr(14) + " ";
    EXPECT_EQ(puts, "1 0 -1 0 ");

    // Line 35 refers to group 2, section 1; going back returns to group 4, section 2.
    EXPECT_FALSE(state(v, 32787).enabled);
    int reference = -1;
    // Finds a line whose reference points to group 2, section 1; if several do, the last one
    // counts.
    for (int i = 0; i < page->PartList()->Model().rowCount(); ++i)
        if (const CKVOTextline* line = page->Line(i); line && line->m_groupRef == 2 && line->m_sectionRef == 1)
            reference = i;
    ASSERT_GE(reference, 0);
    page->PartList()->SetCurSel(reference);
    // Following the reference leaves group 4, section 2 behind as the place to go back to.
    page->OnGoToSection();
    EXPECT_EQ(doc->GetGroup(), 2);
    EXPECT_EQ(doc->GetSection(), 1);
    EXPECT_TRUE(state(v, 32787).enabled);
    // Going back returns to the earlier section on the same page and uses up the history, so the
    // command is disabled again.
    ASSERT_TRUE(frame->router()->route(32787));
    EXPECT_EQ(doc->GetGroup(), 4);
    EXPECT_EQ(doc->GetSection(), 2);
    EXPECT_EQ(v->sheet()->activePage(), page);
    EXPECT_EQ(page->SelectedLineIndex(), reference); // back on the line the user left
    EXPECT_FALSE(state(v, 32787).enabled);
    EXPECT_TRUE(boxIds().empty());

    // The same by the key Alt+Left, pressed in the part list where the user is.
    frame->show();
    // The window must be shown and active before a key press can reach the part list.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame));
    frame->activateWindow();
    page->PartList()->SetCurSel(reference);
    page->OnGoToSection();
    ASSERT_EQ(doc->GetGroup(), 2);
    // Updating the toolbar first enables the go-back action; a disabled action would ignore the
    // shortcut.
    frame->router()->updateToolBarActions();
    page->PartList()->setFocus();
    // Alt+Left is pressed in the part list and brings back group 4, section 2, just as the command
    // did.
    QTest::keyClick(page->PartList(), Qt::Key_Left, Qt::AltModifier);
    EXPECT_EQ(doc->GetGroup(), 4);
    EXPECT_EQ(doc->GetSection(), 2);
}

// --- Filter, zoom, hide to host ---

TEST_F(ViewCommands, TheFilterToggleFlipsDocumentManagerMenuAndPages)
{
    CPartsView* v = makeTestView();
    v->sheet()->setActivePage(v->contentPage()); // the page gets its window and takes part
    v->sheet()->setActivePage(v->vehiclePage());
    const bool before = doc->GetFilterSwitch() != 0;
    // One run of 32775 flips the document's switch, the database filter and the checked state of
    // the menu action together. The content page gets one QS_FILTER_CHANGED.
    v->commands()->run(32775);
    EXPECT_EQ(doc->GetFilterSwitch() != 0, !before);
    EXPECT_EQ(doc->GetCatalogueDatabase()->m_filterOn != 0, !before);
    EXPECT_EQ(frame->router()->action(32775)->isChecked(), !before);
    EXPECT_EQ(std::count(content->queries.begin(), content->queries.end(), QS_FILTER_CHANGED), 1);
    // A second run restores the starting state.
    v->commands()->run(32775);
    EXPECT_EQ(doc->GetFilterSwitch() != 0, before);
}

TEST_F(ViewCommands, ZoomStepsTheViewersLevel)
{
    // Same zoom sequence as on the real page, but on the recording page's own viewer, without any
    // picture.
    const fs::path log = vantor::testing::prefix() / "lumen.log";
    ::setenv("VANTOR_LUMEN_LOG", log.c_str(), 1);
    CPartsView* v = makeTestView();
    // The viewer was created, so the commands have something to write to.
    ASSERT_TRUE(illustration->viewerMade);
    fs::remove(log);
    for (int id : {32801, 32802, 32802, 32803})
        v->commands()->run(id);
    ::unsetenv("VANTOR_LUMEN_LOG");
    std::string puts;
    std::istringstream lines(readFile(log));
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("put ZoomLevel", 0) == 0)
            puts += line.substr(14) + " ";
    EXPECT_EQ(puts, "1 0 -1 0 ");
}

TEST_F(ViewCommands, HideToHostWritesTheKeyAndTheButtonFollowsHostWnd)
{
    CPartsView* v = view();
    EXPECT_FALSE(state(v, 32813).enabled); // no connected client
    // The hide-to-host button is shown at program level before any client connects.
    EXPECT_TRUE(CPartsView::HideToHostShown());
    connect();
    bool live = true;
    // The liveness check is replaced, so each row decides whether the host window counts as alive.
    CPartsView::SetHostWindowCheck([&live](std::int32_t) { return live; });
    QAction* button = frame->router()->action(32813);
    struct Case {
        const char* name;
        std::optional<vantor::com::Variant> value;
        bool liveWindow, enabled;
    };
    // The command is enabled only when HostWnd holds a VT_I4 that is not zero and the check
    // reports a live window. The button's visibility follows the same rule.
    const Case cases[] = {
        {"missing", std::nullopt, true, false},
        {"live", vantor::com::Variant::fromI4(0x1234), true, true},
        {"not VT_I4", vantor::com::Variant::fromI2(0x1234), true, false},
        {"live again", vantor::com::Variant::fromI4(0x1234), true, true},
        {"dead", vantor::com::Variant::fromI4(0x1234), false, false},
        {"zero", vantor::com::Variant::fromI4(0), true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row changes the stored HostWnd and is read again at once, so one row's value cannot
        // carry over to the next.
        if (c.value)
            store->values["HostWnd"] = *c.value;
        else
            store->values.erase("HostWnd");
        live = c.liveWindow;
        EXPECT_EQ(state(v, 32813).enabled, c.enabled);
        EXPECT_EQ(button->isVisible(), c.enabled);
    }
    // Running the command writes HolvaneHide as a VT_I2 of 1 to the value store.
    v->commands()->run(32813);
    ASSERT_TRUE(store->values.count("HolvaneHide"));
    EXPECT_EQ(store->values["HolvaneHide"].type(), vantor::com::VT_I2);
    EXPECT_EQ(store->values["HolvaneHide"].i2(), 1);
}

// --- Dealer program ---

TEST_F(ViewCommands, TheDealerProgramRunsOnceWhileItLivesWithItsArgumentsAsGiven)
{
    const fs::path dir = vantor::testing::prefix();
    const fs::path script = dir / "dms.sh";
    const fs::path log = dir / "dms.log";
    {
        // The script appends each of its arguments in brackets on one line, then turns into a
        // 30-second sleep, so the process stays alive until the test kills it.
        std::ofstream out(script);
        out << "#!/bin/sh\nfor a in \"$@\"; do printf '[%s]' \"$a\" >> '" << log.string() << "'; done\necho >> '"
            << log.string() << "'\nexec sleep 30\n";
    }
    // The script is made executable for the owner.
    fs::permissions(script, fs::perms::owner_all);
    CPartsView* v = view();
    // A line longer than a setting can hold reads as no line: nothing starts.
    ASSERT_TRUE(SetRegistryString(vantor::HKEY_LOCAL_MACHINE, kFirstEditionSettingsKey, "DMS System",
                                  script.string() + " " + std::string(10000, 'y')));
    v->commands()->run(32778);
    // No process was started, so the view holds 0.
    EXPECT_EQ(v->DealerProcess(), 0);
    // A short wait shows that no late start writes the log.
    QTest::qWait(100);
    EXPECT_FALSE(fs::exists(log));

    // A line with a double-quoted space, a semicolon, $( ), single quotes and backticks, to show
    // how it is split into arguments.
    const std::string line = script.string() + " \"a b\" ; $(touch " + (dir / "owned").string() + ") 'q' `id`";
    ASSERT_TRUE(SetRegistryString(vantor::HKEY_LOCAL_MACHINE, kFirstEditionSettingsKey, "DMS System", line));
    v->commands()->run(32778);
    const pid_t first = v->DealerProcess();
    ASSERT_GT(first, 0);
    // The log has a newline once the script has printed all its arguments.
    ASSERT_TRUE(waitFor([&] { return readFile(log).find('\n') != std::string::npos; }));
    // A second run while the first process lives starts nothing; the same pid remains.
    v->commands()->run(32778);
    EXPECT_EQ(v->DealerProcess(), first);
    QTest::qWait(200);
    // Split on spaces: double quotes group "a b" and are removed, single quotes stay, and none of
    // ;, $( ) or backticks is run, so "owned" is never created.
    EXPECT_EQ(readFile(log), "[a b][;][$(touch][" + (dir / "owned").string() + ")]['q'][`id`]\n");
    EXPECT_FALSE(fs::exists(dir / "owned"));
    ::kill(first, SIGKILL);
    // Polls until the process has gone, so the next run finds no living dealer program.
    ASSERT_TRUE(waitFor([&] { return ::kill(first, 0) != 0; }));
    // With the first process dead, the command starts a new one, and the log gets its second line.
    v->commands()->run(32778);
    const pid_t second = v->DealerProcess();
    EXPECT_GT(second, 0);
    EXPECT_NE(second, first);
    ASSERT_TRUE(waitFor([&] {
        const std::string text = readFile(log);
        return std::count(text.begin(), text.end(), '\n') == 2;
    }));
    ::kill(second, SIGKILL);
}

// --- Feedback form, news, help, release notes ---

class RecordingForm : public FeedbackFormSink {
public:
    // Each call as a tab-separated line, in the order the view made them.
    std::vector<std::string> log;
    // Placeholder name and value, for example "SetPlaceholder\t$$Model$$\tM".
    void SetPlaceholder(const std::string& name, const std::string& value) override
    {
        log.push_back("SetPlaceholder\t" + name + "\t" + value);
    }
    // Position, size, text and kind of each added field.
    void AddField(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, const std::string& text,
                  std::int32_t kind) override
    {
        log.push_back("AddField\t" + std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(w) + "," +
                      std::to_string(h) + "\t" + text + "\t" + std::to_string(kind));
    }
};

TEST_F(ViewCommands, TheFeedbackFormGetsItsPlaceholdersAndFieldsInOrder)
{
    CPartsView* v = view();
    // The feedback command is enabled only when a default printer exists.
    EXPECT_TRUE(state(v, 32807).enabled);
    printers->setHasDefaultPrinter(false);
    EXPECT_FALSE(state(v, 32807).enabled);

    // With no section, both section placeholders read " - ".
    doc->ClearSection();
    RecordingForm form;
    v->FillFeedbackForm(form);
    // Twenty placeholders in the order of `names`, then eight fields.
    ASSERT_EQ(form.log.size(), 28u);
    const char* names[] = {"$$SupportName$$",
                           "$$SupportAddress$$",
                           "$$SupportPhone$$",
                           "$$SupportFax$$",
                           "$$DealerName$$",
                           "$$DealerAddress$$",
                           "$$DealerPhone$$",
                           "$$DealerFax$$",
                           "$$ToviName$$",
                           "$$ToviAddress$$",
                           "$$ToviPhone$$",
                           "$$ToviFax$$",
                           "$$TodaysDate$$",
                           "$$SoftwareVersion$$",
                           "$$CustomerSoftwareVersion$$",
                           "$$SoftwareDate$$",
                           "$$Model$$",
                           "$$Year$$",
                           "$$SCT$$",
                           "$$SC$$"};
    // Each placeholder line starts with its name and a tab; its value is left open here.
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(form.log[static_cast<std::size_t>(i)].rfind(std::string("SetPlaceholder\t") + names[i] + "\t", 0), 0u)
            << form.log[static_cast<std::size_t>(i)];
    EXPECT_EQ(form.log[18], "SetPlaceholder\t$$SCT$$\t - ");
    EXPECT_EQ(form.log[19], "SetPlaceholder\t$$SC$$\t - ");
    // The first field is the form's title, and its kind differs from the date field that follows.
    EXPECT_EQ(form.log[20], "AddField\t0,0,99,10\tKVO Feedback form\t1");
    EXPECT_EQ(form.log[21], "AddField\t0,0,99,19\t\n$$TodaysDate$$ \t2");
    EXPECT_EQ(form.log[27], "AddField\t0,50,99,10\tDetails (Circumstances, effects)\t0");
    for (std::size_t i = 20; i < 28; ++i)
        EXPECT_EQ(form.log[i].rfind("AddField\t", 0), 0u);

    // Once a place is set, the group placeholder shows the group code and section title, and the
    // section placeholder the four-digit section and its title.
    placeDocument("M", 2001, "05", 7, "Oil pump");
    RecordingForm placed;
    v->FillFeedbackForm(placed);
    EXPECT_EQ(placed.log[16], "SetPlaceholder\t$$Model$$\tM");
    EXPECT_EQ(placed.log[18], "SetPlaceholder\t$$SCT$$\t05 Engine");
    EXPECT_EQ(placed.log[19], "SetPlaceholder\t$$SC$$\t0007 Oil pump");
}

// The command itself on the recording form control: every call in order, against the log worked
// out by hand (the date is the fake clock's, in the system's long format).
TEST_F(ViewCommands, TheFeedbackCommandFillsAndShowsTheFormAsTheGoldenLog)
{
    // Registers the recording form control, which logs each call to the file named in
    // VANTOR_TESMARK_LOG.
    registerControl(vantor::testing::buildDir() / "tests" / "RecordingTesmark.OCX");
    const fs::path log = vantor::testing::prefix() / "tesmark.log";
    // A fixed clock makes the date on the form predictable; the previous clock is put back after
    // the command.
    const QDate today(2026, 3, 1);
    const auto previousClock =
        vantor::qtui::setClock(std::make_shared<vantor::qtui::FakeClock>(QDateTime(today, QTime(10, 0))));
    // Contacts and version values set here fill the form's placeholders as the golden log expects.
    ASSERT_TRUE(app->SetSupportContact({"Support Ltd", "2 Harbour Road", "+44 20 2222", "+44 20 2223"}));
    ASSERT_TRUE(app->SetDealerContact({"Dealer & Sons", "1 Mill Lane", "0111", "0112"}));
    ASSERT_TRUE(WriteContact(ContactKind::Maker, {"Tovi AB", "Gothenburg", "+46 31 000", "+46 31 001"}));
    for (const auto& [name, value] :
         {std::pair{"Version", "4.2.0"}, std::pair{"Customer Version", "C-17"}, std::pair{"MDB Date", "2026-11-30"}})
        ASSERT_TRUE(SetRegistryString(vantor::HKEY_LOCAL_MACHINE, kFirstEditionSettingsKey, name, value));
    placeDocument("M", 2001, "05", 7, "Oil pump");
    ::setenv("VANTOR_TESMARK_LOG", log.c_str(), 1);
    // The frame routes the feedback command, which fills the form and shows it through the
    // recording control.
    ASSERT_TRUE(frame->router()->route(32807));
    ::unsetenv("VANTOR_TESMARK_LOG");
    vantor::qtui::setClock(previousClock);

    std::string expected =
        readFile(vantor::testing::sourceDir() / "catalogue" / "ui" / "tests" / "golden" / "feedback_form.log");
    // An empty golden file would otherwise make the check pass without checking anything.
    ASSERT_FALSE(expected.empty());
    // The long date of the catalogue's language, English (United Kingdom).
    const std::string date =
        QLocale(QLocale::English, QLocale::UnitedKingdom).toString(today, QLocale::LongFormat).left(50).toStdString();
    // "{today}" is seven characters long and is replaced by the long date of that locale.
    expected.replace(expected.find("{today}"), 7, date);
    EXPECT_EQ(readFile(log), expected);
}

TEST_F(ViewCommands, NewsHelpAndReleaseNotesGoThroughTheHelpServiceAndTheViewer)
{
    // The news folder is read from the running edition's "News Path".
    const fs::path news = vantor::testing::prefix() / "news";
    fs::create_directories(news);
    ASSERT_TRUE(
        SetRegistryString(vantor::HKEY_LOCAL_MACHINE, "Software\\Vantor\\KVO\\Settings", "News Path", news.string()));
    // A .hlp file is found even when it holds only zero bytes.
    std::ofstream(news / "KvoNews_ENG.hlp") << std::string(1000, '\0');
    CPartsView* v = view();
    v->commands()->run(32782);
    ASSERT_FALSE(help->requests().empty());
    EXPECT_EQ(help->requests().back().file, news / "KvoNews_ENG.hlp");
    // Once a .chm file exists beside it, the news command asks for that file instead.
    std::ofstream(news / "KvoNews_ENG.chm") << "x";
    v->commands()->run(32782);
    EXPECT_EQ(help->requests().back().file, news / "KvoNews_ENG.chm");

    // Help is requested as a context call with the data value shown.
    v->commands()->run(32806);
    EXPECT_EQ(help->requests().back().data, 0x20199u);
    EXPECT_EQ(help->requests().back().command, vantor::qtui::kHelpContext);

    std::string shown;
    TemplateDialog::SetModalHook([&](TemplateDialog& dialog) {
        if (auto* text = dialog.controls().itemAs<QPlainTextEdit>(424))
            shown = text->toPlainText().toStdString();
        return IDOK;
    });
    // Without the release-notes file, the viewer's text control 424 shows the fallback line.
    fs::remove(GetAppDirectory() / "KvoRelease.txt");
    v->commands()->run(32809);
    EXPECT_EQ(shown, "No release notes found");
}

TEST_F(ViewCommands, TheSecondEditionNamesItsNewsAndItsFeedbackForm)
{
    // The first edition is replaced by the second, with the same reset of program state as above.
    app.reset();
    CPartsView::ResetProgramState();
    app = std::make_unique<CKVOApp>(sample.appDir / "YRN.EXE", std::vector<std::string>{});
    ASSERT_EQ(app->InitInstance().kind, StartResult::Ready);
    frame = app->GetMainFrame();
    doc = app->GetDocument();
    const fs::path news = vantor::testing::prefix() / "yrnnews";
    fs::create_directories(news);
    // The second edition reads its news path from its own key, and its news file has its own name.
    ASSERT_TRUE(
        SetRegistryString(vantor::HKEY_LOCAL_MACHINE, "Software\\Vantor\\YRN\\Settings", "News Path", news.string()));
    std::ofstream(news / "YrnNews_ENG.hlp") << "x";
    view()->commands()->run(32782);
    ASSERT_FALSE(help->requests().empty());
    EXPECT_EQ(help->requests().back().file, news / "YrnNews_ENG.hlp");
    RecordingForm form;
    view()->FillFeedbackForm(form);
    ASSERT_EQ(form.log.size(), 28u);
    // The form's title carries the second edition's name.
    EXPECT_EQ(form.log[20], "AddField\t0,0,99,10\tYRN Feedback form\t1");
}

// A view's vehicle page opens before the document reaches it: its model information is in the
// language of the running edition's settings, not the first edition's.
TEST_F(ViewCommands, TheVehiclePageOfTheSecondEditionShowsTheModelInformationOfItsOwnLanguage)
{
    app.reset();
    CPartsView::ResetProgramState();
    app = std::make_unique<CKVOApp>(sample.appDir / "YRN.EXE", std::vector<std::string>{});
    ASSERT_EQ(app->InitInstance().kind, StartResult::Ready);
    frame = app->GetMainFrame();
    doc = app->GetDocument();
    // The two keys hold different languages, so the model information shows which key the page
    // read.
    ASSERT_TRUE(SetRegistryString(vantor::HKEY_LOCAL_MACHINE, "Software\\Vantor\\KVO\\Settings", "Language", "ENG"));
    ASSERT_TRUE(SetRegistryString(vantor::HKEY_LOCAL_MACHINE, "Software\\Vantor\\YRN\\Settings", "Language", "DEU"));
    // The page is built only when the view is created, so its text comes from the language in
    // effect then.
    makeTestView();
    ASSERT_NE(vehicle->ModelInformation(), nullptr);
    const std::string text = vehicle->ModelInformation()->toPlainText().toStdString();
    EXPECT_NE(text.find("Modellinformation"), std::string::npos) << text;
    EXPECT_EQ(text.find("Model information"), std::string::npos) << text;
}

TEST_F(ViewCommands, ExitWaitsForABusyOperationAndTheContainerCommandsDoNothing)
{
    CPartsView* v = view();
    // Exit stays enabled unless a busy scope is alive; it becomes enabled again when the scope
    // ends.
    EXPECT_TRUE(state(v, 0xE141).enabled);
    {
        AppBusyScope busy;
        EXPECT_FALSE(state(v, 0xE141).enabled);
    }
    EXPECT_TRUE(state(v, 0xE141).enabled);
    // No embedded item is ever active: both container commands are taken and change nothing.
    const std::string caption = v->BuildVehicleCaption();
    const int page = v->sheet()->activeIndex();
    // Both container commands report that they were handled, yet caption, page and messages stay
    // unchanged.
    for (int id : {32768, 32769})
        EXPECT_TRUE(v->commands()->run(id)) << id;
    EXPECT_EQ(v->BuildVehicleCaption(), caption);
    EXPECT_EQ(v->sheet()->activeIndex(), page);
    // 0xE200 is disabled.
    EXPECT_FALSE(state(v, 0xE200).enabled);
    EXPECT_TRUE(messages->records().empty());
}

TEST_F(ViewCommands, WithoutADocumentTheDocumentCommandsDoNothing)
{
    // A view without the application has no document.
    CPartsView bare(nullptr, nullptr, [] {
        // With no application, none of the commands run below may open a dialog or ask for help.
        return PageSet{new CPartsPageVehicle,  new CPartsPageContent, new CPartsPageIllustration,
                       new CPartsPagePickList, new CPartsPageSearch,  new CPartsPageAdmin};
    });
    bool shown = false;
    TemplateDialog::SetModalHook([&](TemplateDialog&) {
        shown = true;
        return IDCANCEL;
    });
    // Commands that need a document are run and must do nothing.
    for (int id : {32775, 32776, 32782, 32790})
        bare.commands()->run(id);
    EXPECT_FALSE(shown);
    EXPECT_TRUE(help->requests().empty());
    CommandUi ui;
    ui.id = 32782;
    bare.commands()->update(ui);
    EXPECT_FALSE(ui.enabled);
    // A new CommandUi is used, so the enabled state left from the previous query cannot mask this
    // one.
    ui = CommandUi{};
    ui.id = 0xE200;
    bare.commands()->update(ui);
    EXPECT_FALSE(ui.enabled);
}

// --- Chassis-number dialog ---

class ChassisDialog : public ViewCommands {
protected:
    using Run = testing::ChassisDialogRun;
    // Through the view's command (the frame's view unless `target` is set).
    Run run(const std::string& prefix, const std::string& chassis, bool decode, bool ok = true)
    {
        // Runs the chassis dialog through the command of `target`, or through the frame's view
        // when `target` is null. The run answers OK unless `ok` is false.
        return testing::runChassisDialog(target ? *target : *view(), prefix, chassis, decode, ok);
    }
    CPartsView* target = nullptr; // the view whose command runs (the frame's by default)
};

TEST_F(ChassisDialog, APrefixOfThreeDecodesTheChassisNumberAlone)
{
    // A three-character prefix decodes from the chassis number alone. In "X7512345", X is model
    // year 1999, 7 is Brisa and 512345 the serial number; the rows read "label|code|value".
    const Run r = run("XT9", "X7512345", true);
    EXPECT_TRUE(r.decoded);
    EXPECT_EQ(r.year, 1999);
    EXPECT_EQ(r.rows, (std::vector<std::string>{"Model year|X|1999", "Model|7|Brisa", "Serial number||512345"}));
    EXPECT_EQ(r.model, "Brisa (Q10)"); // second character 7, after 1998
    // The document keeps the number as typed, without the prefix.
    EXPECT_EQ(doc->GetVin(), "X7512345");
    // The filter takes the serial number from the decoded chassis.
    EXPECT_TRUE(doc->GetCatalogueDatabase()->GetVehicleFilter().chassisValid);
    EXPECT_EQ(doc->GetCatalogueDatabase()->GetVehicleFilter().chassisSerial, 512345);
}

TEST_F(ChassisDialog, ANinePrefixDecodesTheFullNumber)
{
    // A nine-character prefix decodes the full number: nine rows, with the model row first and the
    // serial number last.
    const Run r = run("XT9BR1120", "X7512345", true);
    EXPECT_TRUE(r.decoded);
    EXPECT_EQ(r.model, "Brisa");
    EXPECT_EQ(r.year, 1999);
    ASSERT_EQ(r.rows.size(), 9u);
    EXPECT_EQ(r.rows[0], "Model|BR|Brisa");
    EXPECT_EQ(r.rows[8], "Serial number||512345");
    // The body style is compared with the index of "Sedan" among the option names of type 2, or -1
    // when it is missing.
    const auto& bodies = doc->GetCatalogueDatabase()->GetOptionNames(2);
    const auto at = std::find(bodies.begin(), bodies.end(), "Sedan");
    EXPECT_EQ(r.bodyStyles, at == bodies.end() ? -1 : static_cast<int>(at - bodies.begin()));
    EXPECT_EQ(doc->GetVin(), "XT9BR1120X7512345");
    EXPECT_EQ(doc->GetEngineDescription(), "B230F");
}

TEST_F(ChassisDialog, DecoderRefusalsShowTheirMessages)
{
    struct Case {
        const char *prefix, *chassis;
        std::uint32_t message;
    };
    // Each number is refused with its own message. The last one contains a character the decoder
    // does not accept.
    for (const Case& c : {Case{"XT9BR1160", "Y7600001", 1407}, Case{"XT9CV2180", "33700002", 1409},
                          Case{"XT9BR1120", "X75123%5", 1412}}) {
        // New messages per case, so each refusal is checked alone.
        resetMessages();
        messages->answer(vantor::messages::Answer::Ok);
        const Run r = run(c.prefix, c.chassis, true, false);
        EXPECT_FALSE(r.decoded) << c.chassis;
        EXPECT_EQ(boxIds(), (std::vector<std::uint32_t>{c.message})) << c.chassis;
    }
    // A number the decoder does not know is called unknown, not a decoder that is missing.
    EXPECT_NE(boxTexts().back().find("not known"), std::string::npos) << boxTexts().back();
    EXPECT_EQ(boxTexts().back().find("not available"), std::string::npos) << boxTexts().back();
}

// What a refusal leaves: an unknown number (1412) or an unreadable decoder database (1408)
// clears engine, gearbox and the filter choice; a refused model (1407) or year (1409) leaves them.
TEST_F(ChassisDialog, ARefusalClearsTheChosenValuesOnlyForAnUnknownNumberOrAnUnreadableDatabase)
{
    struct Case {
        const char *prefix, *chassis;
        bool unreadable;
        std::uint32_t message;
        bool clears;
    };
    // Each case gives the refusal message and whether the user's choices are cleared. The last
    // case makes the decoder database unreadable.
    const Case cases[] = {
        {"XT9BR1160", "Y7600001", false, 1407, false},
        {"XT9CV2180", "33700002", false, 1409, false},
        {"XT9BR1120", "X75123%5", false, 1412, true},
        {"XT9BR1120", "X7512345", true, 1408, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        if (c.unreadable) {
            // A file that is not a database, reached through "Vin Path", gives message 1408.
            const fs::path folder = vantor::testing::prefix() / "broken";
            vantor::testing::writeFile(folder / "VIN.MDB", "this is no database");
            ASSERT_TRUE(
                SetRegistryString(vantor::HKEY_LOCAL_MACHINE, kFirstEditionSettingsKey, "Vin Path", folder.string()));
        }
        resetMessages();
        messages->answer(vantor::messages::Answer::Ok);
        // Built directly, with no view command, so OnDecode can be called on it here.
        CVinDecodeDlg dialog(doc, doc->GetCatalogueDatabase());
        ASSERT_TRUE(dialog.create());
        const ControlMap& m = dialog.controls();
        m.itemAs<QLineEdit>(1076)->clear();
        QTest::keyClicks(m.itemAs<QLineEdit>(1076), c.prefix);
        QTest::keyClicks(m.itemAs<QLineEdit>(1077), c.chassis);
        // The user's own choices before decoding.
        m.itemAs<QLineEdit>(1079)->setText("B230F");
        m.itemAs<QComboBox>(1080)->setCurrentIndex(1);
        m.itemAs<QComboBox>(1078)->setCurrentIndex(0);
        // The user's choices include a click on 1082. After a clearing refusal, 1081 reads as
        // checked instead.
        m.itemAs<QAbstractButton>(1082)->click();
        dialog.OnDecode();
        EXPECT_EQ(boxIds(), (std::vector<std::uint32_t>{c.message}));
        EXPECT_FALSE(dialog.IsDecoded());
        EXPECT_EQ(m.itemAs<QLineEdit>(1079)->text(), c.clears ? "" : "B230F");
        EXPECT_EQ(m.itemAs<QComboBox>(1080)->currentIndex(), c.clears ? -1 : 1);
        EXPECT_EQ(m.itemAs<QComboBox>(1078)->currentIndex(), c.clears ? -1 : 0);
        EXPECT_EQ(m.itemAs<QAbstractButton>(1081)->isChecked(), c.clears);
        // A refusal never clears the typed chassis number.
        EXPECT_EQ(m.itemAs<QLineEdit>(1077)->text().toStdString(), c.chassis); // the number stays
    }
}

// A full number typed in lower case decodes as the number itself.
TEST_F(ChassisDialog, AFullNumberInLowerCaseDecodes)
{
    // Prefix and number typed in lower case are stored upper case.
    const Run r = run("xt9br1120", "x7512345", true);
    EXPECT_TRUE(r.decoded);
    EXPECT_EQ(doc->GetVin(), "XT9BR1120X7512345");
}

TEST_F(ChassisDialog, OKWithoutDecodingKeepsTheTypedChassisForTheFilterOnly)
{
    // OK without decoding stores no VIN, but the filter still takes the serial number of the typed
    // chassis.
    const Run r = run("xt9", "x7512345", false);
    EXPECT_FALSE(r.decoded);
    EXPECT_EQ(doc->GetVin(), "");
    EXPECT_TRUE(doc->GetCatalogueDatabase()->GetVehicleFilter().chassisValid);
    EXPECT_EQ(doc->GetCatalogueDatabase()->GetVehicleFilter().chassisSerial, 512345);
}

TEST_F(ChassisDialog, NoToTheVehicleQuestionChangesNothing)
{
    // A different vehicle is set up first, so a decoded vehicle raises the question 1429.
    doc->SetVehicle(1, 2001, "CORVO", -1, "");
    const std::string vinBefore = doc->GetVin();
    const std::int32_t bodyBefore = doc->GetBodyStyles();
    // Answering No leaves the VIN and body styles as they were.
    messages->answer(vantor::messages::Answer::No);
    run("XT9BR1120", "X7512345", true);
    EXPECT_EQ(boxIds(), (std::vector<std::uint32_t>{1429}));
    EXPECT_EQ(doc->GetVin(), vinBefore);
    EXPECT_EQ(doc->GetBodyStyles(), bodyBefore);
}

TEST_F(ChassisDialog, YesToTheVehicleQuestionAppliesTheDecodedVehicle)
{
    // The test view's recording vehicle page shows which vehicle the view applied.
    target = makeTestView();
    doc->SetVehicle(1, 2001, "CORVO", -1, "");
    messages->answer(vantor::messages::Answer::Yes);
    run("XT9BR1120", "X7512345", true);
    EXPECT_EQ(boxIds(), (std::vector<std::uint32_t>{1429}));
    // The decoder's "Brisa" by the model map's name of its model.
    EXPECT_EQ(vehicle->selected, (std::vector<std::string>{"BRISA (Q10),1999"}));
    EXPECT_EQ(doc->GetVin(), "XT9BR1120X7512345");
}

// The same on the view's own pages: the vehicle page applies Brisa (Q10) 1999 and the content page
// shows its groups.
TEST_F(ChassisDialog, YesToTheVehicleQuestionAppliesTheDecodedVehicleOnTheRealPages)
{
    // The real pages start from Arvo 1990, so applying the decoded vehicle has to move them.
    ASSERT_EQ(view()->GotoPartLocation("Arvo~1990~5~3"), 0);
    messages->answer(vantor::messages::Answer::Yes);
    run("XT9BR1120", "X7512345", true);
    EXPECT_EQ(boxIds(), (std::vector<std::uint32_t>{1429}));
    EXPECT_EQ(doc->GetModelName(), "Brisa (Q10)"); // the first model entry that begins with "BRISA"
    EXPECT_EQ(doc->GetModelYear(), 1999);
    EXPECT_EQ(doc->GetVin(), "XT9BR1120X7512345");
    // After the vehicle is applied, the content page shows its groups.
    EXPECT_EQ(view()->sheet()->activePage(), view()->contentPage());
}

// A Dalen's chassis number applies Dalen of its year, not the "Dalen J" listed before it.
TEST_F(ChassisDialog, ADalenChassisNumberAppliesDalenOnTheRealPages)
{
    ASSERT_EQ(view()->GotoPartLocation("Arvo~1990~5~3"), 0);
    messages->answer(vantor::messages::Answer::Yes);
    // Chassis "T2043210" decodes to 1996, and the applied model is Dalen, not "Dalen J".
    const Run decoded = run("XT9", "T2043210", true);
    EXPECT_EQ(decoded.year, 1996);
    EXPECT_EQ(boxIds(), (std::vector<std::uint32_t>{1429}));
    EXPECT_EQ(doc->GetModelName(), "Dalen");
    EXPECT_EQ(doc->GetModelYear(), 1996);
    EXPECT_EQ(view()->sheet()->activePage(), view()->contentPage());
}

// The chassis number alone on the real pages (XT9 X7512345: Brisa (Q10) 1999). Once that vehicle is
// applied, the dialog opens on its number, decodes it at once, and OK asks nothing.
TEST_F(ChassisDialog, OKOnTheAppliedVehicleAsksNothing)
{
    ASSERT_EQ(view()->GotoPartLocation("Arvo~1990~5~3"), 0);
    messages->answer(vantor::messages::Answer::Yes);
    // Applying the chassis number alone gives Brisa (Q10) 1999, and the document keeps "X7512345".
    run("XT9", "X7512345", true);
    ASSERT_EQ(boxIds(), (std::vector<std::uint32_t>{1429}));
    ASSERT_EQ(doc->GetModelName(), "Brisa (Q10)");
    ASSERT_EQ(doc->GetModelYear(), 1999);

    resetMessages();
    bool decoded = false;
    TemplateDialog::SetModalHook([&](TemplateDialog& dialog) {
        // The dialog opens already decoded on the document's number. OK then asks nothing, because
        // that vehicle is already applied.
        decoded = static_cast<CVinDecodeDlg&>(dialog).IsDecoded();
        dialog.controls().itemAs<QAbstractButton>(IDOK)->click();
        return IDOK;
    });
    view()->commands()->run(32776);
    EXPECT_TRUE(decoded);
    EXPECT_TRUE(boxIds().empty());
    EXPECT_EQ(doc->GetModelName(), "Brisa (Q10)");
    EXPECT_EQ(doc->GetVin(), "X7512345");
}

// The dialog opens on the document's number (Brisa (Q10) 1999 over the applied Arvo 1990). A number
// the decoder refuses after it (with or without Clear first), or Clear alone, leaves no decoded
// vehicle: OK asks nothing and leaves Arvo 1990 applied, and after a refusal the decoder's window
// no longer shows the old number.
TEST_F(ChassisDialog, ARefusedOrClearedNumberLeavesNoVehicleForOK)
{
    // Gathers the text of every label in the dialog, to see whether the decoded number is still on
    // show.
    const auto decoderShows = [](const TemplateDialog& dialog) {
        QStringList texts;
        for (const QLabel* label : dialog.findChildren<QLabel*>())
            texts << label->text();
        return texts;
    };
    struct Case {
        bool clear;
        const char* typed; // empty: no decoding
        std::vector<std::uint32_t> boxes;
    };
    // Rows: an unknown number after Clear, a refused number without Clear, and Clear alone with no
    // decoding.
    const Case cases[] = {
        {true, "X9999999", {1412}},  // unknown
        {false, "Y7600001", {1407}}, // not decoded
        {true, "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.typed) + (c.clear ? " after Clear" : ""));
        ASSERT_EQ(view()->GotoPartLocation("Arvo~1990~5~3"), 0);
        // The document's number is set, so each case opens on the decoded Brisa while Arvo 1990 is
        // still applied.
        doc->SetVin("X7512345");
        resetMessages();
        // An empty `typed` means no decoding, so no refusal box is queued.
        const bool decode = *c.typed != '\0';
        if (decode)
            messages->answer(vantor::messages::Answer::Ok);
        TemplateDialog::SetModalHook([&](TemplateDialog& dialog) {
            auto& vin = static_cast<CVinDecodeDlg&>(dialog);
            const ControlMap& m = dialog.controls();
            EXPECT_EQ(vin.DecodedModelName(), "Brisa (Q10)");
            EXPECT_TRUE(decoderShows(dialog).contains("XT9BR1120X7512345"));
            if (c.clear)
                m.itemAs<QAbstractButton>(1050)->click();
            if (decode) {
                m.itemAs<QLineEdit>(1077)->clear();
                QTest::keyClicks(m.itemAs<QLineEdit>(1077), c.typed);
                // The refusal takes the old number off the decoder's labels.
                vin.OnDecode();
                EXPECT_FALSE(decoderShows(dialog).contains("XT9BR1120X7512345"));
            }
            // With the number refused or cleared, no decoded model is left for OK to apply.
            EXPECT_EQ(vin.DecodedModelName(), "");
            m.itemAs<QAbstractButton>(IDOK)->click();
            return IDOK;
        });
        view()->commands()->run(32776);
        // Only the refusal box appears; OK asks nothing and Arvo 1990 stays.
        EXPECT_EQ(boxIds(), c.boxes);
        EXPECT_EQ(doc->GetModelName(), "Arvo");
        EXPECT_EQ(doc->GetModelYear(), 1990);
    }
}

// A vehicle applied from the chassis dialog over an applied one with a three-line pick list:
// the list stays, on the pick-list page and in the application, and nothing asks to clear it.
TEST_F(ChassisDialog, ApplyingTheDecodedVehicleKeepsThePickList)
{
    ASSERT_EQ(view()->GotoPartLocation("Arvo~1990~5~3"), 0);
    // A three-line pick list on the applied Arvo, set by the fixture's helper.
    pick({"9746686", "9158226", "3516165"}, 1, 5, 3);
    messages->answer(vantor::messages::Answer::Yes);
    run("XT9BR1120", "X7512345", true);
    EXPECT_EQ(boxIds(), (std::vector<std::uint32_t>{1429}));
    EXPECT_EQ(doc->GetModelName(), "Brisa (Q10)");
    // The list stays after the new vehicle is applied, in the application and on its control.
    EXPECT_EQ(app->GetPickList().GetCount(), 3u);
    const auto* pick = static_cast<const CKVOPickCtrl*>(doc->GetPickListControl());
    ASSERT_NE(pick, nullptr);
    EXPECT_EQ(pick->Model().rowCount(), 3);
    // Choosing a vehicle on the page afterwards asks about the chassis number, then offers to save
    // the list before anything is cleared; Cancel keeps list, vehicle and chassis number.
    view()->sheet()->setActivePage(view()->vehiclePage());
    // Two queued answers: Yes to the chassis-number question 1326, Cancel to the offer 1356 to
    // save the list. Cancel leaves vehicle, VIN and list unchanged.
    messages->answer(vantor::messages::Answer::Yes);
    messages->answer(vantor::messages::Answer::Cancel);
    auto* models = view()->vehiclePage()->ModelList();
    // Choosing Arvo on the model list triggers both questions.
    models->setCurrentItem(models->findItems("Arvo", Qt::MatchStartsWith).first());
    EXPECT_EQ(boxIds(), (std::vector<std::uint32_t>{1429, 1326, 1356}));
    EXPECT_EQ(doc->GetModelName(), "Brisa (Q10)");
    EXPECT_EQ(doc->GetVin(), "XT9BR1120X7512345");
    EXPECT_EQ(app->GetPickList().GetCount(), 3u);
}

TEST_F(ChassisDialog, ADocumentNumberOfSeventeenOpensSplitAndDecoded)
{
    // Seventeen characters are split into the nine-character prefix and the eight-character
    // chassis number.
    doc->SetVin("XT9BR1120X7512345");
    bool seen = false;
    TemplateDialog::SetModalHook([&](TemplateDialog& dialog) {
        seen = true;
        auto& vin = static_cast<CVinDecodeDlg&>(dialog);
        EXPECT_EQ(dialog.controls().itemAs<QLineEdit>(1076)->text(), "XT9BR1120");
        EXPECT_EQ(dialog.controls().itemAs<QLineEdit>(1077)->text(), "X7512345");
        EXPECT_TRUE(vin.IsDecoded());
        EXPECT_EQ(dialog.controls().itemAs<QTreeWidget>(1413)->topLevelItemCount(), 9);
        // Decode is disabled because the number is already decoded; copying is enabled because the
        // number is complete.
        EXPECT_FALSE(dialog.controls().item(1218)->isEnabled()); // decoded
        EXPECT_TRUE(dialog.controls().item(1219)->isEnabled());  // a full number can be copied
        return IDCANCEL;
    });
    view()->commands()->run(32776);
    EXPECT_TRUE(seen);
}

TEST_F(ChassisDialog, DecodeIsOfferedOnlyForAValidEntry)
{
    struct Case {
        const char *prefix, *chassis;
        bool enabled;
    };
    // Decode needs the prefix "XT9" of three or nine characters, in any case, and a chassis number
    // of eight characters. A trailing space after the prefix is accepted; a leading space in the
    // number is not.
    const Case cases[] = {{"XT9", "X7512345", true},  {"XT9BR1120", "X7512345", true}, {"XT9", "X751234", false},
                          {"XT8", "X7512345", false}, {"XT9BR112", "X7512345", false}, {"xt9", "x7512345", true},
                          {"XT9", " X751234", false}, {"XT9 ", "X7512345", true}};
    CVinDecodeDlg dialog(doc, doc->GetCatalogueDatabase());
    ASSERT_TRUE(dialog.create());
    auto* prefix = dialog.controls().itemAs<QLineEdit>(1076);
    auto* chassis = dialog.controls().itemAs<QLineEdit>(1077);
    // One dialog is reused for all cases; both fields are cleared before each new entry.
    for (const Case& c : cases) {
        prefix->clear();
        chassis->clear();
        QTest::keyClicks(prefix, c.prefix);
        QTest::keyClicks(chassis, c.chassis);
        EXPECT_EQ(dialog.controls().item(1218)->isEnabled(), c.enabled) << c.prefix << " " << c.chassis;
    }
}

// A decoder database of its own: a model digit "6" and a VENTO trim of body style "5CS".
TEST_F(ChassisDialog, ModelDigitSixAndTheVentoBodyStyle)
{
    const fs::path folder = vantor::testing::prefix() / "vin";
    fs::create_directories(folder);
    // A one-row decoder database written for this test, whose path goes into "Vin Path".
    vin::writeVinDatabase(folder / "VIN.MDB", {{"XT9BR1120Y6123456", 1, "Brisa", "BR", 2000, "VENTO GL", "5CS", "M47",
                                                "B230F, 2.3", "Europe", "6"}});
    ASSERT_TRUE(SetRegistryString(vantor::HKEY_LOCAL_MACHINE, kFirstEditionSettingsKey, "Vin Path", folder.string()));
    // The decoder path follows "Vin Path", with the database's file name appended.
    EXPECT_EQ(CVinDecodeDlg::DecoderDatabasePath(), (folder / "VIN.MDB").string());

    // "6" of 2000 names no model (and 2030 lies ahead): none, not the one decoded before.
    const Run chassisOnly = run("XT9", "Y6123456", true, false);
    EXPECT_TRUE(chassisOnly.decoded);
    EXPECT_EQ(chassisOnly.model, "");

    // The full number brings in the trim, and with it the second body style.
    const Run full = run("XT9BR1120", "Y6123456", true, false);
    const auto& names = doc->GetCatalogueDatabase()->GetOptionNames(2);
    const auto indexOf = [&names](const char* name) {
        const auto at = std::find(names.begin(), names.end(), name);
        return at == names.end() ? -1 : static_cast<int>(at - names.begin());
    };
    // Body styles are packed as the index of "5CS" plus the index of "5CSVENTO" shifted left by
    // eight; indexes 3 and 7, for example, give 3 + 1792 = 1795.
    EXPECT_EQ(full.bodyStyles, indexOf("5CS") + (indexOf("5CSVENTO") << 8));
}

TEST_F(ChassisDialog, TheNumberReachesTheValueStoreContext)
{
    // Connected first, since otherwise the number cannot reach the value store.
    connect();
    run("XT9BR1120", "X7512345", true);
    bool found = false;
    // Any stored name that ends in "Context/Vehicle/VIN", which is 19 characters long, must hold
    // the full number.
    for (const auto& [name, value] : store->values)
        if (name.size() >= 19 && name.compare(name.size() - 19, 19, "Context/Vehicle/VIN") == 0) {
            found = true;
            EXPECT_EQ(vantor::com::toText(value), "XT9BR1120X7512345") << name;
        }
    EXPECT_TRUE(found);
}

TEST_F(ViewCommands, RegionalSettingsGoToTheRunningEditionsKeyAndTheSharedKey)
{
    // For the second edition, the language goes under its own key, while market, market id and
    // drive go under the first edition's key.
    ASSERT_TRUE(WriteRegionalSettings(Edition::Second, "FRA", "Europe", 3, "LHD"));
    EXPECT_EQ(GetRegistryString(vantor::HKEY_LOCAL_MACHINE, "Software\\Vantor\\YRN\\Settings", "Language"), "FRA");
    EXPECT_EQ(kvoSetting("Market Code"), "Europe");
    EXPECT_EQ(GetRegistryDword(vantor::HKEY_LOCAL_MACHINE, kFirstEditionSettingsKey, "Market Code ID"), 3);
    EXPECT_EQ(kvoSetting("Drive"), "LHD");
    // The first edition's language is left alone.
    EXPECT_NE(GetRegistryString(vantor::HKEY_LOCAL_MACHINE, "Software\\Vantor\\KVO\\Settings", "Language"), "FRA");
}

} // namespace
} // namespace kvo::ui
