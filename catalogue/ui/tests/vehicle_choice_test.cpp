// The vehicle a dealer chooses, in this process on the small sample: the model year the search and
// administration pages preset for an applied vehicle; in both editions, chassis numbers through the
// vehicle page and through the chassis-number dialog (the decoder's database given the numbers of
// the table), each selecting the entry of its model that lists its year or saying, in the running
// language, why it cannot while vehicle, chassis number, filters, pick list and context stay as
// they were; and the pick-list questions of a vehicle change after a vehicle came by each of its
// ways.
#include "catalogue_app_fixture.h"
#include "chassis_dialog_driver.h"

#include "frame/app_automation.h"
#include "dialogs/vin_decode_dialog.h"
#include "framework/command_router.h"
#include "lists/pick_ctrl.h"
#include "pages/admin_page.h"
#include "pages/picklist_page.h"
#include "pages/search_page.h"
#include "pages/vehicle_page.h"

#include "com/variant.h"
#include "core/catalogue_database.h"
#include "core/model_map.h"
#include "core/pick_list.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QGuiApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>

#include <sqlite3.h>

#include <filesystem>
#include <functional>
#include <ostream>

namespace kvo::ui {
namespace {

// --- The year the search and administration pages preset ---

// After a vehicle is applied, both pages open on its model and year, chosen by the year's number:
// "A" stands for 1980 and 2010, and every year after 2010 is written with "-".
class PresetYear : public testing::CatalogueAppFixture {};

TEST_F(PresetYear, TheSearchAndAdministrationPagesPresetTheAppliedYear)
{
    struct Case {
        const char* model;
        int year;
        const char* shown;
    } cases[] = {
        {"Arvo", 1985, "F - 1985"},
        {"Corvo (Q20)", 2010, "A - 2010"},
        {"Corvo (Q20)", 2015, "- - 2015"},
        {"Corvo (Q20)", 2011, "- - 2011"},
    };
    CPartsView* v = view();
    CPartsPageVehicle* page = v->vehiclePage();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.year));
        v->sheet()->setActivePage(page);
        page->SetChangeConfirmed(true);
        for (auto [list, text] :
             {std::pair{page->ModelList(), std::string(c.model)}, std::pair{page->YearList(), FormatVinYear(c.year)}}) {
            const auto found = list->findItems(QString::fromStdString(text), Qt::MatchExactly);
            ASSERT_EQ(found.size(), 1) << text;
            list->setCurrentItem(found.first());
        }
        page->controls().itemAs<QAbstractButton>(1065)->click();
        ASSERT_EQ(doc->GetModelYear(), c.year);
        for (CKVOPage* shown : {static_cast<CKVOPage*>(v->searchPage()), static_cast<CKVOPage*>(v->adminPage())}) {
            ASSERT_TRUE(v->sheet()->setActivePage(shown));
            EXPECT_EQ(shown->controls().itemAs<QComboBox>(1054)->currentText().toStdString(), c.model);
            EXPECT_EQ(shown->controls().itemAs<QComboBox>(1055)->currentText().toStdString(), c.shown);
        }
    }
    EXPECT_TRUE(messages->records().empty());
}

// --- Both editions, both languages ---

using testing::runChassisDialog;
using testing::waitFor;
using vantor::messages::Answer;

struct EditionAndLanguage {
    const char* program;
    const char* language;
};

void PrintTo(const EditionAndLanguage& param, std::ostream* out)
{
    *out << param.program << " " << param.language;
}

std::string editionAndLanguageName(const ::testing::TestParamInfo<EditionAndLanguage>& info)
{
    return std::string(info.param.program).substr(0, 3) + "_" + info.param.language;
}

struct ChassisCase {
    const char* chassis;
    const char* entry;        // the model entry of the vehicle; "" when the number names none
    int year;                 // its year, or the one the refusal names
    const char* refusedModel; // the model the refusal names; "" when the number names no model
};
std::vector<ChassisCase> chassisCases(bool secondEdition);

struct DialogCase {
    const char* prefix; // "XT9": the chassis number alone
    ChassisCase number;
};

class VehicleChoice : public testing::CatalogueAppFixture, public ::testing::WithParamInterface<EditionAndLanguage> {
protected:
    const char* program() const override { return GetParam().program; }
    bool secondEdition() const { return std::string(GetParam().program) == "YRN.EXE"; }
    bool german() const { return std::string(GetParam().language) == "DEU"; }

    void SetUp() override
    {
        CatalogueAppFixture::SetUp();
        if (HasFatalFailure())
            return;
        addDecoderNumbers();
        app->GetValueStoreClient()->OnConnected(7);
        ASSERT_TRUE(waitFor([] { return !CPartsView::RegistrationPending(); }));
        if (german()) {
            ASSERT_TRUE(frame->SelectLanguage("DEU", false));
            ASSERT_EQ(doc->GetLanguageCode(), "DEU");
        }
    }

    // The chassis numbers of the table in the sample's decoder database, each with the first year
    // its letter stands for (the decoder's year, which the vehicle does not follow); a full number
    // of a model no catalogue knows, a full Dalen of 1988 under its earlier name, the full numbers
    // of a Corvo (of either year its letter stands for) and a Brisa of the table, as the decoder
    // names them, and two Brisas under a name in capitals that the model map does not know.
    void addDecoderNumbers()
    {
        std::vector<std::string> numbers;
        for (const ChassisCase& c : chassisCases(false))
            numbers.push_back(c.chassis);
        addChassisNumbers(numbers);
        runDecoderSql("INSERT INTO VIN_DECODE VALUES('XT9ZT1120X7700001', 1, 'Zeta', 'ZT', 1999, 'GL', 'Sedan', "
                      "'M47', 'B230F', 'Europe', '7');"
                      "INSERT INTO VIN_DECODE VALUES('XT9DR3120J2000001', 1, 'DalenR', 'DR', 1988, 'GL', 'Coupe', "
                      "'M46', 'B200F', 'UK', '2');"
                      "INSERT INTO VIN_DECODE VALUES('XT9CV2200A3000001', 1, 'Corvo', 'CV', 1980, 'GL', 'Estate', "
                      "'AW70', 'B280E', 'Nordic', '3');"
                      "INSERT INTO VIN_DECODE VALUES('XT9CV2200A3000002', 1, 'Corvo', 'CV', 2010, 'GL', 'Estate', "
                      "'AW70', 'B280E', 'Nordic', '3');"
                      "INSERT INTO VIN_DECODE VALUES('XT9BR1120W2110000', 1, 'Brisa', 'BR', 1998, 'GLT', 'Sedan', "
                      "'M47', 'B230F', 'Europe', '2');"
                      "INSERT INTO VIN_DECODE VALUES('XT9BR1120X7000002', 1, 'BRISA', 'BR', 1999, 'GL', 'Sedan', "
                      "'M47', 'B230F', 'Europe', '7');"
                      "INSERT INTO VIN_DECODE VALUES('XT9BR116046000002', 1, 'BRISA', 'BR', 2004, 'GL', 'Sedan', "
                      "'M47', 'B230F', 'Europe', '6');");
    }
    void addChassisNumbers(const std::vector<std::string>& numbers)
    {
        std::string sql;
        for (const std::string& chassis : numbers)
            sql += "INSERT OR IGNORE INTO VIN_DECODE VALUES('XT9AB1120" + chassis + "', 1, 'Model', 'AB', " +
                   std::to_string(VinLetterToYear(chassis[0])) + ", 'GL', 'Sedan', 'M47', 'B230F', 'Europe', '" +
                   chassis[1] + "');";
        runDecoderSql(sql);
    }
    void runDecoderSql(const std::string& statements) { runSql(sample.appDir / "VIN.MDB", statements); }
    static void runSql(const std::filesystem::path& file, const std::string& statements)
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
        const std::string sql = "BEGIN;" + statements + "COMMIT;";
        EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        sqlite3_close(db);
    }

    // The messages of a refusal, in the running language.
    std::string notHeld(const std::string& model, int year) const
    {
        return german() ? "Der Katalog enthält kein Fahrzeug " + model + " des Baujahrs " + std::to_string(year) + "."
                        : "The catalogue holds no " + model + " of the model year " + std::to_string(year) + ".";
    }
    std::string applyQuestion(const std::string& model, int year) const
    {
        return german() ? "Das entschlüsselte Fahrzeug " + model + ", " + std::to_string(year) + " übernehmen?"
                        : "Apply the decoded vehicle " + model + ", " + std::to_string(year) + "?";
    }
    std::string namesNoModel(const std::string& chassis, int year) const
    {
        return german() ? "Die Fahrgestellnummer " + chassis + " bezeichnet kein Modell des Baujahrs " +
                              std::to_string(year) + "."
                        : "The chassis number " + chassis + " names no model of the model year " +
                              std::to_string(year) + ".";
    }
    // The refusal of a number that names no vehicle of the list.
    std::string refusal(const ChassisCase& c) const
    {
        return *c.refusedModel ? notHeld(c.refusedModel, c.year) : namesNoModel(c.chassis, c.year);
    }

    CPartsPageVehicle* vehiclePage() const { return view()->vehiclePage(); }
    QLineEdit* chassisEdit() const { return vehiclePage()->controls().itemAs<QLineEdit>(435); }
    QAbstractButton* applyButton() const { return vehiclePage()->controls().itemAs<QAbstractButton>(1065); }
    static std::string selected(const QListWidget* list)
    {
        const auto items = list->selectedItems();
        return items.isEmpty() ? std::string() : items.first()->text().toStdString();
    }
    // A user's click on the entry with exactly this text.
    static void choose(QListWidget* list, const std::string& text)
    {
        const auto found = list->findItems(QString::fromStdString(text), Qt::MatchExactly);
        ASSERT_FALSE(found.isEmpty()) << text;
        list->setCurrentItem(found.first());
    }
    void applyOnPage(const std::string& model, int year)
    {
        view()->sheet()->setActivePage(vehiclePage());
        choose(vehiclePage()->ModelList(), model);
        choose(vehiclePage()->YearList(), FormatVinYear(year));
        applyButton()->click();
        ASSERT_EQ(doc->GetModelName(), model);
        ASSERT_EQ(doc->GetModelYear(), year);
    }
    // The place every case starts from: Arvo 1990 applied, no chassis number, no filters.
    void startOnArvo() { ASSERT_EQ(view()->GotoPartLocation("Arvo~1990~5~3"), 0); }
    // A full number the sample's decoder knows: Dalen 1996 with its chassis number and gearbox.
    void applyDalenByItsFullNumber()
    {
        startOnArvo();
        messages->answer(Answer::Yes);
        runChassisDialog(*view(), "XT9DR3120", "T2043210", true);
        ASSERT_EQ(doc->GetModelName(), "Dalen");
        ASSERT_EQ(doc->GetVin(), "XT9DR3120T2043210");
        ASSERT_EQ(doc->GetGearboxName(), "M46");
    }
    void pickOneLine()
    {
        CKVOTextline line;
        line.m_catalogue = 1;
        line.m_group = 5;
        line.m_section = 1;
        line.m_partNo = "9746686";
        line.m_description = "Brake disc";
        clearPickList();
        app->GetPickList().AddItem(line);
        view()->pickListPage()->RefreshList();
    }
    void clearPickList()
    {
        app->GetPickList().Clear();
        view()->pickListPage()->RefreshList();
    }
    int pickedLines() const
    {
        const auto* pick = static_cast<const CKVOPickCtrl*>(doc->GetPickListControl());
        const int shown = pick ? pick->Model().rowCount() : -1;
        EXPECT_EQ(static_cast<int>(app->GetPickList().GetCount()), shown);
        return shown;
    }
    std::vector<std::string> boxTexts() const { return messages->boxTexts(); }
    // The boxes shown after the first `count`.
    std::vector<std::string> boxTextsSince(std::size_t count) const
    {
        const std::vector<std::string> all = boxTexts();
        return {all.begin() + static_cast<std::ptrdiff_t>(std::min(count, all.size())), all.end()};
    }
    std::vector<std::uint32_t> boxIdsSince(std::size_t count) const
    {
        const std::vector<std::uint32_t> all = boxIds();
        return {all.begin() + static_cast<std::ptrdiff_t>(std::min(count, all.size())), all.end()};
    }
    std::vector<std::uint32_t> boxIds() const
    {
        std::vector<std::uint32_t> ids;
        for (const auto& r : messages->records())
            ids.push_back(r.stringId.value_or(0));
        return ids;
    }

    // What a refused number must leave as it was: the vehicle, the chassis number, the filters of
    // the document and of the catalogue, the pick list and the program's context items.
    std::vector<std::string> state() const
    {
        const auto& f = doc->GetCatalogueDatabase()->GetVehicleFilter();
        std::vector<std::string> out = {
            "model " + std::to_string(doc->GetModel()) + " " + doc->GetModelName() + " " +
                std::to_string(doc->GetModelYear()) + " " + doc->GetVariantText(),
            "vin " + doc->GetVin(),
            "market " + doc->GetMarket() + " " + std::to_string(doc->GetMarketId()),
            "drive " + doc->GetDrive(),
            "gearbox " + doc->GetGearboxName() + " " + std::to_string(doc->GetGearboxCode()),
            "engine " + doc->GetEngineCode() + "," + doc->GetEngineDescription(),
            "body " + std::to_string(doc->GetBodyStyles()),
            "switch " + std::to_string(doc->GetFilterSwitch()),
            "filter " + f.gearbox + "|" + f.bodyStyle + "|" + f.drive + "|" + f.market + "|" + f.engine + "|" +
                std::to_string(f.chassisSerial) + "|" + std::to_string(f.chassisValid),
            "picked " + std::to_string(app->GetPickList().GetCount()),
        };
        const std::string context = std::string(secondEdition() ? "YRN" : "KVO") + "/Context";
        for (const auto& [key, value] : store->values)
            if (key.rfind(context, 0) == 0)
                out.push_back(key + "=" + vantor::com::toText(value));
        return out;
    }
};

// --- Chassis numbers ---

// The variant a vehicle chosen by its chassis number comes with: the first of its year, where the
// sample's catalogue splits the year ("ArvoJ - 1988", "DalenR - 1994").
std::string firstVariant(const std::string& entry, int year)
{
    if (entry == "Arvo" && year == 1988)
        return "GL";
    return entry == "Dalen" && year == 1994 ? "GLT" : "";
}

// The page's chassis numbers as typed on the vehicle page and as decoded in the chassis-number
// dialog: one vehicle, or one refusal, on both ways. Worked out from the decoding table and the
// sample's lists: the first edition lists Arvo (1985-1992), Dalen J (1986-1993), Dalen (1992-1998),
// Brisa (Q10) (1995-2001), Corvo (Q20) (1997 on, still built) and Brisa (Q14) (2003-2005); the
// second only the first three. "Dalen" chooses between "Dalen J" and "Dalen" by the year; a year
// letter stands for its year and the one 30 years later ("A" 1980 and 2010), the first the model
// lists counts; a refusal names the letter's first year.
std::vector<ChassisCase> chassisCases(bool secondEdition)
{
    const auto firstOnly = [secondEdition](const char* entry) { return secondEdition ? "" : entry; };
    const auto secondRefuses = [secondEdition](const char* model) { return secondEdition ? model : ""; };
    const int aYear = secondEdition ? 1980 : 2010;
    return {
        {"J1000001", "Arvo", 1988, ""},
        {"J2000001", "Dalen J", 1988, ""},
        {"R2000001", "Dalen", 1994, ""},
        {"T2043210", "Dalen", 1996, ""},
        {"W2050000", "Dalen", 1998, ""},
        {"W2060000", firstOnly("Brisa (Q10)"), 1998, secondRefuses("Brisa (Q10)")},
        // The number from the third character on is 110000, the last five characters 10000.
        {"W2110000", firstOnly("Brisa (Q10)"), 1998, secondRefuses("Brisa (Q10)")},
        {"X3000001", firstOnly("Corvo (Q20)"), 1999, secondRefuses("Corvo (Q20)")},
        {"A3000001", firstOnly("Corvo (Q20)"), aYear, secondRefuses("Corvo (Q20)")},
        {"31000001", firstOnly("Brisa (Q14)"), 2003, secondRefuses("Brisa (Q14)")},
        {"36000001", firstOnly("Brisa (Q14)"), 2003, secondRefuses("Brisa (Q14)")},
        {"46000001", firstOnly("Brisa (Q14)"), 2004, secondRefuses("Brisa (Q14)")},
        {"E2000001", "", 1984, "Dalen"}, // 1984 and 2014: Dalen J begins in 1986, Brisa (Q10) ends in 2001
        {"X6000001", "", 1999, ""},      // "6" of 1999 names no model, and 2029 lies ahead
        {"X1000001", "", 1999, ""},
    };
}

TEST_P(VehicleChoice, AChassisNumberOnTheVehiclePageSelectsTheEntryOfItsModelThatListsItsYear)
{
    for (const ChassisCase& c : chassisCases(secondEdition())) {
        SCOPED_TRACE(c.chassis);
        startOnArvo();
        view()->sheet()->setActivePage(vehiclePage());
        const std::string chassis = c.chassis;
        chassisEdit()->setFocus();
        chassisEdit()->clear();
        // The first character already leaves the applied vehicle (no chassis number, no question).
        QTest::keyClicks(chassisEdit(), QString::fromStdString(chassis.substr(0, 7)));
        const std::vector<std::string> before = state();
        const std::size_t boxesBefore = messages->records().size();
        const bool refused = *c.entry == 0;
        if (refused)
            messages->answer(Answer::Ok);
        QTest::keyClicks(chassisEdit(), QString::fromStdString(chassis.substr(7)));
        const std::vector<std::string> shown = boxTextsSince(boxesBefore);
        if (refused) {
            EXPECT_EQ(shown, (std::vector<std::string>{refusal(c)}));
            EXPECT_EQ(selected(vehiclePage()->ModelList()), "");
            EXPECT_EQ(vehiclePage()->YearList()->count(), 0);
            EXPECT_FALSE(applyButton()->isEnabled());
            EXPECT_EQ(state(), before);
            continue;
        }
        EXPECT_TRUE(shown.empty());
        EXPECT_EQ(selected(vehiclePage()->ModelList()), c.entry);
        EXPECT_EQ(selected(vehiclePage()->YearList()), FormatVinYear(c.year));
        ASSERT_TRUE(applyButton()->isEnabled());
        applyButton()->click();
        EXPECT_EQ(doc->GetModelName(), c.entry);
        EXPECT_EQ(doc->GetModelYear(), c.year);
        EXPECT_EQ(doc->GetVariantText(), firstVariant(c.entry, c.year));
        EXPECT_EQ(doc->GetVin(), c.chassis);
        EXPECT_EQ(view()->sheet()->activePage(), view()->contentPage());
    }
}

// The same numbers in the dialog, and full numbers, whose decoder names the model: "DalenR" is
// Dalen's earlier name in the model map and stands for Dalen alone, which lists no 1988.
std::vector<DialogCase> dialogCases(bool secondEdition)
{
    std::vector<DialogCase> cases;
    for (const ChassisCase& c : chassisCases(secondEdition)) {
        cases.push_back({"XT9", c});
        // The full numbers of two of them name the same vehicle, or give the same refusal.
        if (std::string(c.chassis) == "A3000001")
            cases.push_back({"XT9CV2200", c});
        if (std::string(c.chassis) == "W2110000")
            cases.push_back({"XT9BR1120", c});
    }
    // "BRISA" is no name of the model map: the first entry that begins with it and lists the year.
    // A Corvo the decoder gives the letter's later year: a refusal names that year, not 1980.
    cases.push_back(
        {"XT9CV2200", {"A3000002", secondEdition ? "" : "Corvo (Q20)", 2010, secondEdition ? "Corvo (Q20)" : ""}});
    // The second edition lists neither Brisa, and names the model as the decoder does.
    const bool brisaListed = !secondEdition;
    cases.push_back({"XT9BR1120", {"X7000002", brisaListed ? "Brisa (Q10)" : "", 1999, brisaListed ? "" : "BRISA"}});
    cases.push_back({"XT9BR1160", {"46000002", brisaListed ? "Brisa (Q14)" : "", 2004, brisaListed ? "" : "BRISA"}});
    cases.push_back({"XT9DR3120", {"T2043210", "Dalen", 1996, ""}});
    cases.push_back({"XT9ZT1120", {"X7700001", "", 1999, "Zeta"}});
    cases.push_back({"XT9DR3120", {"J2000001", "", 1988, "Dalen"}});
    return cases;
}

// A decoded vehicle of the list is applied over Arvo 1990 after question 1429, which names the
// entry to be applied, with its chassis number; opened again on that number, the dialog asks
// nothing on OK. One the list does not offer is refused with the vehicle page's message before
// anything is written: over Dalen 1996 with its full number, gearbox and a picked line, the dialog
// stays open and everything stays as it was, the context included.
TEST_P(VehicleChoice, AChassisNumberInTheDialogAppliesTheEntryOfItsModelThatListsItsYearOrNothing)
{
    for (const DialogCase& d : dialogCases(secondEdition())) {
        const ChassisCase& c = d.number;
        SCOPED_TRACE(std::string(d.prefix) + " " + c.chassis);
        const bool refused = *c.entry == 0;
        if (refused) {
            applyDalenByItsFullNumber();
            pickOneLine();
        } else {
            startOnArvo();
        }
        const std::vector<std::string> before = state();
        const std::size_t boxesBefore = messages->records().size();
        messages->answer(refused ? Answer::Ok : Answer::Yes);
        const testing::ChassisDialogRun run = runChassisDialog(*view(), d.prefix, c.chassis, true);
        EXPECT_TRUE(run.decoded);
        EXPECT_EQ(run.year, c.year);
        const std::vector<std::uint32_t> asked = boxIdsSince(boxesBefore);
        if (refused) {
            EXPECT_EQ(asked, (std::vector<std::uint32_t>{*c.refusedModel ? 1481u : 1482u}));
            EXPECT_EQ(boxTextsSince(boxesBefore), (std::vector<std::string>{refusal(c)}));
            EXPECT_EQ(run.answer, IDCANCEL) << "OK leaves the dialog open";
            EXPECT_EQ(state(), before);
            continue;
        }
        EXPECT_EQ(asked, (std::vector<std::uint32_t>{1429}));
        EXPECT_EQ(boxTextsSince(boxesBefore),
                  (std::vector<std::string>{applyQuestion(QString(c.entry).toUpper().toStdString(), c.year)}));
        EXPECT_EQ(run.answer, IDOK);
        EXPECT_EQ(doc->GetModelName(), c.entry);
        EXPECT_EQ(doc->GetModelYear(), c.year);
        EXPECT_EQ(doc->GetVariantText(), firstVariant(c.entry, c.year));
        EXPECT_FALSE(doc->IsExchangeCatalogue());
        EXPECT_EQ(doc->GetVin(), std::string(d.prefix).size() == 9 ? std::string(d.prefix) + c.chassis : c.chassis);
        EXPECT_EQ(selected(vehiclePage()->ModelList()), c.entry);
        EXPECT_EQ(selected(vehiclePage()->YearList()), FormatVinYear(c.year));
        EXPECT_EQ(view()->sheet()->activePage(), view()->contentPage());

        const std::vector<std::string> applied = state();
        bool decodedAtOnce = false;
        TemplateDialog::SetModalHook([&decodedAtOnce](TemplateDialog& dialog) {
            decodedAtOnce = static_cast<CVinDecodeDlg&>(dialog).IsDecoded();
            dialog.controls().itemAs<QAbstractButton>(IDOK)->click();
            return IDOK;
        });
        view()->commands()->run(32776);
        TemplateDialog::SetModalHook(nullptr);
        EXPECT_TRUE(decodedAtOnce);
        EXPECT_EQ(messages->records().size(), boxesBefore + 1) << "OK on the applied vehicle asks nothing";
        EXPECT_EQ(state(), applied);
    }
}

// A vehicle applied with its chassis number on the page; the dialog opens on that number, decodes
// it, and the user types another one and decodes it: OK applies the vehicle of the new number after
// question 1429, or refuses it with one message and leaves vehicle, number, filters, pick list and
// context as they were. Never the model of the number decoded before.
TEST_P(VehicleChoice, TheDialogAppliesTheVehicleOfTheNumberDecodedLastOrRefusesIt)
{
    struct Sequence {
        const char* applied; // typed on the vehicle page and applied
        const char* appliedEntry;
        ChassisCase typed; // then typed in the dialog and decoded
    };
    const std::vector<Sequence> sequences =
        secondEdition() ? std::vector<Sequence>{{"R2000001", "Dalen", {"46000001", "", 2004, "Brisa (Q14)"}},
                                                {"R2000001", "Dalen", {"X6000001", "", 1999, ""}},
                                                {"R2000001", "Dalen", {"J2000001", "Dalen J", 1988, ""}}}
                        : std::vector<Sequence>{{"X3000001", "Corvo (Q20)", {"46000001", "Brisa (Q14)", 2004, ""}},
                                                {"X3000001", "Corvo (Q20)", {"X6000001", "", 1999, ""}},
                                                {"X7000001", "Brisa (Q10)", {"36000001", "Brisa (Q14)", 2003, ""}},
                                                {"X7000001", "Brisa (Q10)", {"E2000001", "", 1984, "Dalen"}}};
    addChassisNumbers({"X7000001"});
    for (const Sequence& q : sequences) {
        SCOPED_TRACE(std::string(q.applied) + " then " + q.typed.chassis);
        clearPickList();
        startOnArvo();
        view()->sheet()->setActivePage(vehiclePage());
        chassisEdit()->setFocus();
        chassisEdit()->clear();
        QTest::keyClicks(chassisEdit(), q.applied);
        applyButton()->click();
        ASSERT_EQ(doc->GetModelName(), q.appliedEntry);
        ASSERT_EQ(doc->GetVin(), q.applied);
        pickOneLine();
        const std::vector<std::string> before = state();
        const std::size_t boxesBefore = messages->records().size();
        const bool refused = *q.typed.entry == 0;
        messages->answer(refused ? Answer::Ok : Answer::Yes);

        bool openedOnTheApplied = false;
        int answer = 0;
        TemplateDialog::SetModalHook([&](TemplateDialog& dialog) {
            auto& vin = static_cast<CVinDecodeDlg&>(dialog);
            const ControlMap& m = dialog.controls();
            openedOnTheApplied = vin.IsDecoded() && vin.DecodedVehicle() == q.appliedEntry;
            auto* chassis = m.itemAs<QLineEdit>(1077);
            chassis->selectAll();
            QTest::keyClicks(chassis, q.typed.chassis);
            m.itemAs<QAbstractButton>(1218)->click();
            m.itemAs<QAbstractButton>(IDOK)->click();
            answer = dialog.result() == QDialog::Accepted ? IDOK : IDCANCEL;
            return answer;
        });
        view()->commands()->run(32776);
        TemplateDialog::SetModalHook(nullptr);
        EXPECT_TRUE(openedOnTheApplied);
        const std::vector<std::uint32_t> asked = boxIdsSince(boxesBefore);
        if (refused) {
            EXPECT_EQ(asked, (std::vector<std::uint32_t>{*q.typed.refusedModel ? 1481u : 1482u}));
            EXPECT_EQ(boxTextsSince(boxesBefore), (std::vector<std::string>{refusal(q.typed)}));
            EXPECT_EQ(answer, IDCANCEL) << "OK leaves the dialog open";
            EXPECT_EQ(state(), before);
            continue;
        }
        EXPECT_EQ(asked, (std::vector<std::uint32_t>{1429}));
        EXPECT_EQ(
            boxTextsSince(boxesBefore),
            (std::vector<std::string>{applyQuestion(QString(q.typed.entry).toUpper().toStdString(), q.typed.year)}));
        EXPECT_EQ(doc->GetModelName(), q.typed.entry);
        EXPECT_EQ(doc->GetModelYear(), q.typed.year);
        EXPECT_EQ(doc->GetVin(), q.typed.chassis);
        EXPECT_EQ(pickedLines(), 1);
    }
}

// A stored vehicle recalled over another vehicle: the vehicle page's chassis field then shows the
// recalled vehicle's own number (the last eight characters of it) or none, and Apply on the page
// stores that number with it, not the number of the vehicle shown before; so when the stored place
// is gone. R: 1994, T: 1996, "2" Dalen; the full number is the one the sample's decoder knows
// (gearbox M46).
TEST_P(VehicleChoice, ARecalledVehicleBringsItsOwnNumberIntoTheChassisField)
{
    struct Case {
        const char* name;
        std::function<void()> applyStored; // the vehicle stored, at group 5, section 1
        const char* typedAfter;            // then typed on the page and applied
        const char* recalledVin;           // the document's number after the recall
        const char* field;                 // the page's field then, and the number Apply stores
        int serial;                        // of the chassis filter after Apply; -1 none
    };
    const auto typed = [this](const char* chassis) {
        if (!doc->GetVin().empty())
            messages->answer(Answer::Yes);
        view()->sheet()->setActivePage(vehiclePage());
        chassisEdit()->setFocus();
        chassisEdit()->clear();
        QTest::keyClicks(chassisEdit(), chassis);
        applyButton()->click();
        ASSERT_EQ(doc->GetVin(), chassis);
    };
    const Case cases[] = {
        {"Dalen 1994 with its number, over another Dalen 1994", [&] { typed("R2000001"); }, "R2000077", "R2000001",
         "R2000001", 1},
        {"Dalen 1994 without a number, over a Dalen 1994 with one", [&] { applyOnPage("Dalen", 1994); }, "R2000077", "",
         "", -1},
        {"Dalen 1996 with its full number, over another Dalen 1996",
         [&] {
             messages->answer(Answer::Yes);
             runChassisDialog(*view(), "XT9DR3120", "T2043210", true);
             ASSERT_EQ(doc->GetVin(), "XT9DR3120T2043210");
         },
         "T2043299", "XT9DR3120T2043210", "T2043210", 43210},
        {"Dalen J 1990 without a number, over a Dalen 1994 with one", [&] { applyOnPage("Dalen J", 1990); }, "R2000077",
         "", "", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int entry = 32791; entry <= 32794; ++entry)
            frame->router()->action(entry)->setText(QString("&%1.").arg(entry - 32790));
        startOnArvo();
        c.applyStored();
        showSection(5, 1);
        view()->commands()->run(32790);
        ASSERT_GT(frame->router()->action(32791)->text().size(), 4);
        typed(c.typedAfter);

        const std::size_t boxesBefore = messages->records().size();
        view()->commands()->run(32791);
        EXPECT_TRUE(boxIdsSince(boxesBefore).empty());
        EXPECT_EQ(view()->sheet()->activePage(), view()->illustrationPage());
        EXPECT_EQ(doc->GetVin(), c.recalledVin);
        EXPECT_EQ(chassisEdit()->text().toStdString(), c.field);

        view()->sheet()->setActivePage(vehiclePage());
        if (*c.recalledVin != 0)
            messages->answer(Answer::Yes); // the number applied gives way to the field's
        applyButton()->click();
        EXPECT_EQ(doc->GetVin(), c.field);
        const VehicleFilter& filter = doc->GetCatalogueDatabase()->GetVehicleFilter();
        EXPECT_EQ(filter.chassisValid, c.serial >= 0);
        if (c.serial >= 0) {
            EXPECT_EQ(filter.chassisSerial, c.serial);
        }
    }

    // A stored place gone from the catalogue: the vehicle is reset and chosen again, its section not
    // found (message 1318); the number reset with it leaves the field too.
    typed("R2000077");
    frame->router()->action(32792)->setText("&2.Dalen~1994~5~0099, Gone");
    const std::size_t boxesBefore = messages->records().size();
    messages->answer(Answer::Ok);
    view()->commands()->run(32792);
    EXPECT_EQ(boxIdsSince(boxesBefore), (std::vector<std::uint32_t>{1318}));
    EXPECT_EQ(doc->GetModelName(), "Dalen");
    EXPECT_EQ(doc->GetVin(), "");
    EXPECT_EQ(chassisEdit()->text().toStdString(), "");
}

// OK in the chassis-number dialog on the vehicle applied without a number does not apply it again:
// the document takes the number and its filters, and the vehicle page's field shows the number (its
// last eight characters), so that Apply on the page keeps it rather than drop it. Where a host chose
// the vehicle, the page still shows the one applied there with its own number, and Apply gives that
// one with it. J: 1988, "1": Arvo.
TEST_P(VehicleChoice, TheNumberTheDialogGivesTheAppliedVehicleIsTheOneInTheChassisField)
{
    struct Case {
        const char* name;
        std::function<void()> applyDalen; // without a number
        int year;
        const char* prefix;
        const char* chassis; // decoded in the dialog, then OK
        const char* vin;     // the document's afterwards
        const char* field;   // the page's field then, and the number Apply on the page stores
        const char* applied; // the model Apply applies
        int serial;          // of the chassis filter after Apply
    };
    const Case cases[] = {
        {"its chassis number", [&] { applyOnPage("Dalen", 1994); }, 1994, "XT9", "R2000001", "R2000001", "R2000001",
         "Dalen", 1},
        {"its full number", [&] { applyOnPage("Dalen", 1996); }, 1996, "XT9DR3120", "T2043210", "XT9DR3120T2043210",
         "T2043210", "Dalen", 43210},
        {"a host's vehicle",
         [&] {
             view()->sheet()->setActivePage(vehiclePage());
             chassisEdit()->setFocus();
             chassisEdit()->clear();
             QTest::keyClicks(chassisEdit(), "J1000001");
             applyButton()->click();
             ASSERT_EQ(doc->GetModelName(), "Arvo");
             CAppAutomation automation(*app);
             ASSERT_TRUE(automation.SetModel("Dalen"));
             ASSERT_TRUE(automation.SetYear(1994));
         },
         1994, "XT9", "R2000001", "R2000001", "J1000001", "Arvo", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startOnArvo();
        c.applyDalen();
        ASSERT_EQ(doc->GetVin(), "");
        const std::size_t boxesBefore = messages->records().size();
        const testing::ChassisDialogRun run = runChassisDialog(*view(), c.prefix, c.chassis, true);
        EXPECT_EQ(run.answer, IDOK);
        EXPECT_TRUE(boxIdsSince(boxesBefore).empty()) << "the vehicle is the applied one";
        EXPECT_EQ(doc->GetModelName(), "Dalen");
        EXPECT_EQ(doc->GetModelYear(), c.year);
        EXPECT_EQ(doc->GetVin(), c.vin);
        EXPECT_EQ(chassisEdit()->text().toStdString(), c.field);

        view()->sheet()->setActivePage(vehiclePage());
        messages->answer(Answer::Yes); // the number applied gives way to the field's
        applyButton()->click();
        EXPECT_EQ(doc->GetModelName(), c.applied);
        EXPECT_EQ(doc->GetVin(), c.field);
        const VehicleFilter& filter = doc->GetCatalogueDatabase()->GetVehicleFilter();
        EXPECT_TRUE(filter.chassisValid);
        EXPECT_EQ(filter.chassisSerial, c.serial);
    }
}

class ExchangePartsShown : public VehicleChoice {};

// The vehicle page switched to its exchange-part models and not applied: a number typed there or
// decoded in the dialog is still a vehicle of the vehicle list, applied as a vehicle.
TEST_P(ExchangePartsShown, AChassisNumberIsAVehicleWhileThePageShowsTheExchangeParts)
{
    struct Case {
        const char* prefix; // "" typed on the page
        const char* chassis;
        const char* entry;
        int year;
    } cases[] = {
        {"XT9BR1120", "X7512345", "Brisa (Q10)", 1999},
        {"XT9DR3120", "T2043210", "Dalen", 1996},
        {"XT9", "X3000001", "Corvo (Q20)", 1999},
        {"", "X7512345", "Brisa (Q10)", 1999},
        {"", "T2043210", "Dalen", 1996},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.prefix) + " " + c.chassis);
        startOnArvo();
        view()->sheet()->setActivePage(vehiclePage());
        vehiclePage()->controls().itemAs<QAbstractButton>(428)->click();
        ASSERT_TRUE(vehiclePage()->IsExchangeMode());
        ASSERT_FALSE(doc->IsExchangeCatalogue());
        if (*c.prefix) {
            messages->answer(Answer::Yes);
            runChassisDialog(*view(), c.prefix, c.chassis, true);
        } else {
            chassisEdit()->setFocus();
            chassisEdit()->clear();
            QTest::keyClicks(chassisEdit(), c.chassis);
            EXPECT_FALSE(vehiclePage()->IsExchangeMode());
            EXPECT_EQ(selected(vehiclePage()->ModelList()), c.entry);
            applyButton()->click();
        }
        EXPECT_EQ(doc->GetModelName(), c.entry);
        EXPECT_EQ(doc->GetModelYear(), c.year);
        EXPECT_FALSE(doc->IsExchangeCatalogue());
        EXPECT_EQ(doc->GetCatalogueDatabase()->m_variant, "") << "the vehicles of the first edition are not filtered";
        EXPECT_FALSE(vehiclePage()->IsExchangeMode());
        EXPECT_TRUE(vehiclePage()->controls().itemAs<QAbstractButton>(427)->isChecked());
        EXPECT_EQ(doc->GetVin(), std::string(c.prefix).size() == 9 ? std::string(c.prefix) + c.chassis : c.chassis);
    }
}

// The page shows the exchange-part models, with the exchange vehicle it applied or with none chosen
// over an applied vehicle, and a line is picked. A pasted chassis number of another vehicle offers
// to save the pick list first; Cancel keeps the applied vehicle and the list, and the page shows
// again what it showed: the exchange-part models, their choice and no chassis number.
TEST_P(ExchangePartsShown, KeepingTheAppliedVehicleShowsTheExchangePartsAgain)
{
    struct Case {
        const char* name;
        bool exchangeApplied; // else Arvo 1990 applied and the exchange parts shown, none chosen
        const char* model;    // the exchange models' list then
        const char* year;
    } cases[] = {
        {"exchange Dalen 1996 applied", true, "Dalen", "T - 1996"},
        {"exchange parts shown over Arvo 1990", false, "", ""},
    };
    // The pick-list page answers the reset only once it has a window.
    view()->sheet()->setActivePage(view()->pickListPage());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startOnArvo();
        if (c.exchangeApplied) {
            applyVehicle("Dalen", 1996, true);
        } else {
            view()->sheet()->setActivePage(vehiclePage());
            vehiclePage()->controls().itemAs<QAbstractButton>(428)->click();
        }
        pickOneLine();
        view()->sheet()->setActivePage(vehiclePage());
        ASSERT_TRUE(vehiclePage()->IsExchangeMode());
        const std::vector<std::string> before = state();
        const std::size_t boxesBefore = messages->records().size();

        messages->answer(Answer::Cancel);
        QGuiApplication::clipboard()->setText("X7512345");
        chassisEdit()->setFocus();
        chassisEdit()->selectAll();
        QTest::keyClick(chassisEdit(), Qt::Key_V, Qt::ControlModifier);

        EXPECT_EQ(boxIdsSince(boxesBefore), (std::vector<std::uint32_t>{1356}));
        EXPECT_EQ(state(), before);
        EXPECT_EQ(doc->IsExchangeCatalogue(), c.exchangeApplied);
        EXPECT_TRUE(vehiclePage()->IsExchangeMode());
        EXPECT_TRUE(vehiclePage()->controls().itemAs<QAbstractButton>(428)->isChecked());
        EXPECT_EQ(selected(vehiclePage()->ModelList()), c.model);
        EXPECT_EQ(selected(vehiclePage()->YearList()), c.year);
        EXPECT_EQ(chassisEdit()->text().toStdString(), "");
        EXPECT_EQ(pickedLines(), 1);
    }
}

// Dalen 1996 applied by its chassis number typed on the page; then the exchange-part models, where
// Dalen stands at the row the number chose among the vehicles. The user lets the chassis number go
// (Yes to question 1326) and applies the exchange Dalen 1996: it comes without that number.
TEST_P(ExchangePartsShown, AnExchangeVehicleDoesNotTakeTheNumberOfTheVehicleBeforeIt)
{
    startOnArvo();
    view()->sheet()->setActivePage(vehiclePage());
    chassisEdit()->setFocus();
    chassisEdit()->clear();
    QTest::keyClicks(chassisEdit(), "T2043210");
    applyButton()->click();
    ASSERT_EQ(doc->GetModelName(), "Dalen");
    ASSERT_EQ(doc->GetVin(), "T2043210");

    view()->sheet()->setActivePage(vehiclePage());
    vehiclePage()->controls().itemAs<QAbstractButton>(428)->click();
    const std::size_t boxesBefore = messages->records().size();
    messages->answer(Answer::Yes);
    choose(vehiclePage()->ModelList(), "Dalen");
    choose(vehiclePage()->YearList(), "T - 1996");
    EXPECT_EQ(chassisEdit()->text().toStdString(), "");
    applyButton()->click();
    EXPECT_EQ(boxIdsSince(boxesBefore), (std::vector<std::uint32_t>{1326}));
    EXPECT_EQ(doc->GetModelName(), "Dalen");
    EXPECT_EQ(doc->GetModelYear(), 1996);
    EXPECT_TRUE(doc->IsExchangeCatalogue());
    EXPECT_EQ(doc->GetVin(), "");
    EXPECT_FALSE(doc->GetCatalogueDatabase()->GetVehicleFilter().chassisValid);
}

// The second edition shows no exchange-part models.
INSTANTIATE_TEST_SUITE_P(FirstEdition, ExchangePartsShown,
                         ::testing::Values(EditionAndLanguage{"KVO.EXE", "ENG"}, EditionAndLanguage{"KVO.EXE", "DEU"}),
                         editionAndLanguageName);

// A Corvo section catalogued up to 2012 whose four lines (part numbers below) hold chassis
// conditions of the serial digit 3: up to, and from, the chassis 23000000 of 2002; from, and up to,
// the fifth Corvo of 2010 (A3000005). "A" stands for 1980 and 2010.
class LaterYearOfALetter : public VehicleChoice {
protected:
    void beforeStart() override
    {
        runSql(sample.catalogueFile,
               "UPDATE SECTION_YEAR SET TO_YEAR = 2012 WHERE CATALOGUE_NO = 5 AND GROUP_NO = 5 AND SECTION_NO = 1;"
               "UPDATE TEXTLINE SET CHASSIS_NUMBER = CASE LINE_NO WHEN 10 THEN '--23000000' "
               "WHEN 14 THEN '23000000--' WHEN 28 THEN 'A3000005--' ELSE '--A3000005' END "
               "WHERE CATALOGUE_NO = 5 AND GROUP_NO = 5 AND SECTION_NO = 1 AND LINE_NO IN (10, 14, 28, 31);");
    }
    // Which of the four lines the section shows, in their order.
    std::vector<std::string> conditionedLinesShown()
    {
        showSection(5, 1);
        std::vector<std::string> shown;
        for (const CKVOTextline* line : shownLines())
            for (const char* partNo : {"906826", "5527920", "163129", "6866067"})
                if (line->m_partNo == partNo)
                    shown.push_back(partNo);
        return shown;
    }
};

// A Corvo of 2010 shows the lines of 2010 however it was chosen: in the lists, or by its chassis
// number typed on the vehicle page or decoded in the dialog. The lines of 2002 are behind it; of the
// lines of its own year, its serial decides.
TEST_P(LaterYearOfALetter, AVehicleOfTheLetterSLaterYearShowsTheLinesOfThatYear)
{
    addChassisNumbers({"A3000009"});
    struct Way {
        const char* name;
        std::function<void()> choose;
        std::vector<std::string> lines;
    };
    const auto typed = [this](const char* chassis) {
        view()->sheet()->setActivePage(vehiclePage());
        chassisEdit()->setFocus();
        chassisEdit()->clear();
        QTest::keyClicks(chassisEdit(), chassis);
        applyButton()->click();
    };
    const auto decoded = [this](const char* chassis) {
        messages->answer(Answer::Yes);
        runChassisDialog(*view(), "XT9", chassis, true);
    };
    const Way ways[] = {
        {"the lists", [&] { applyOnPage("Corvo (Q20)", 2010); }, {"5527920", "163129", "6866067"}},
        {"A3000001 on the page", [&] { typed("A3000001"); }, {"5527920", "6866067"}},
        {"A3000009 on the page", [&] { typed("A3000009"); }, {"5527920", "163129"}},
        {"A3000001 in the dialog", [&] { decoded("A3000001"); }, {"5527920", "6866067"}},
        {"A3000009 in the dialog", [&] { decoded("A3000009"); }, {"5527920", "163129"}},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        startOnArvo();
        way.choose();
        ASSERT_EQ(doc->GetModelName(), "Corvo (Q20)");
        ASSERT_EQ(doc->GetModelYear(), 2010);
        EXPECT_EQ(conditionedLinesShown(), way.lines);
    }
}

INSTANTIATE_TEST_SUITE_P(FirstEdition, LaterYearOfALetter, ::testing::Values(EditionAndLanguage{"KVO.EXE", "ENG"}),
                         editionAndLanguageName);

INSTANTIATE_TEST_SUITE_P(EditionsAndLanguages, VehicleChoice,
                         ::testing::Values(EditionAndLanguage{"KVO.EXE", "ENG"}, EditionAndLanguage{"KVO.EXE", "DEU"},
                                           EditionAndLanguage{"YRN.EXE", "ENG"}, EditionAndLanguage{"YRN.EXE", "DEU"}),
                         editionAndLanguageName);

// --- Every chassis number on both ways ---

// Answers every box at once, No to a question, and keeps the texts: a sweep does not know in
// advance which numbers are refused.
class AnsweringMessages : public vantor::messages::MessageService {
public:
    std::vector<std::string> texts;
    Answer messageBox(const vantor::messages::MessageBoxRequest& request) override
    {
        texts.push_back(request.text);
        return request.buttons == vantor::messages::Buttons::YesNo ? Answer::No : Answer::Ok;
    }
    void beep(vantor::messages::Beep) override {}
    std::optional<std::string> prompt(const vantor::messages::PromptRequest&) override { return std::nullopt; }
};

class ChassisSweep : public VehicleChoice {};

// Every year letter (and "Z", which is none) with every model digit, the serials on both sides of
// the 1998 boundary and at the ends of their range: typed on the vehicle page and decoded in the
// dialog, each number gives the same vehicle (the page's selection, the dialog's question naming
// it) or the same refusal. Dalen J 1993 is applied in between: no number names it ("Dalen" of 1993
// is the Dalen entry), so the dialog always asks or refuses.
TEST_P(ChassisSweep, EveryChassisNumberGivesTheSameVehicleOrRefusalOnThePageAndInTheDialog)
{
    std::vector<std::string> numbers;
    const std::string letters = std::string(kVinYearLetters.substr(0, 30)) + "Z";
    for (const char letter : letters)
        for (char digit = '0'; digit <= '9'; ++digit) {
            const bool splitYear = digit == '2' || digit == '7';
            // 50000 on both sides, read from the third character on; 100000 and 150000, whose last
            // five digits alone would read as 50000 or less.
            for (const char* serial :
                 splitYear ? std::vector<const char*>{"000000", "050000", "050001", "100000", "150000", "999999"}
                           : std::vector<const char*>{"000001"})
                numbers.push_back(std::string{letter, digit} + serial);
        }
    addChassisNumbers(numbers);
    const auto answering = std::make_shared<AnsweringMessages>();
    const vantor::messages::ScopedMessageService scoped(answering);
    int vehicles = 0, refusals = 0;
    for (const std::string& number : numbers) {
        SCOPED_TRACE(number);
        ASSERT_EQ(vehiclePage()->SelectByPartLocation("Dalen J~1993~0~0"), 0);
        ASSERT_EQ(doc->GetModelName(), "Dalen J");
        answering->texts.clear();
        const testing::ChassisDialogRun run = runChassisDialog(*view(), "XT9", number, true);
        ASSERT_TRUE(run.decoded);
        ASSERT_EQ(answering->texts.size(), 1u);
        const std::string inTheDialog = answering->texts.front();
        ASSERT_EQ(doc->GetModelName(), "Dalen J") << "nothing applied";

        answering->texts.clear();
        view()->sheet()->setActivePage(vehiclePage());
        chassisEdit()->setFocus();
        chassisEdit()->clear();
        QTest::keyClicks(chassisEdit(), QString::fromStdString(number));
        std::string onThePage;
        if (answering->texts.empty()) {
            const QListWidget* years = vehiclePage()->YearList();
            const auto chosen = years->selectedItems();
            ASSERT_EQ(chosen.size(), 1);
            onThePage =
                applyQuestion(QString::fromStdString(selected(vehiclePage()->ModelList())).toUpper().toStdString(),
                              chosen.first()->data(Qt::UserRole).toInt());
            ++vehicles;
        } else {
            ASSERT_EQ(answering->texts.size(), 1u);
            onThePage = answering->texts.front();
            ++refusals;
        }
        EXPECT_EQ(inTheDialog, onThePage);
    }
    // Both kinds of outcome were compared.
    EXPECT_GT(vehicles, 0);
    EXPECT_GT(refusals, 0);
}

INSTANTIATE_TEST_SUITE_P(Editions, ChassisSweep,
                         ::testing::Values(EditionAndLanguage{"KVO.EXE", "ENG"}, EditionAndLanguage{"YRN.EXE", "ENG"}),
                         editionAndLanguageName);

// --- The pick list when the vehicle changes ---

class VehicleReset : public VehicleChoice {};

// However the applied vehicle came (chosen on the page, decoded in the chassis-number dialog, gone
// to from a list, set by automation, handed over by the suite), choosing another model on the page
// with a picked line asks first to save the list, then, saved or not, whether to clear it: the
// list stays unless the user says so. Cancel keeps the list and the vehicle.
TEST_P(VehicleReset, AfterEveryWayAVehicleComesAChangeOffersToSaveThenAsksBeforeClearing)
{
    const std::string prefix = secondEdition() ? "YRN" : "KVO";
    struct Way {
        const char* name;
        std::function<void()> bring;
        const char* vehicle; // the document's model name afterwards
        const char* chosenNext;
        bool chassisNumber; // the way leaves a chassis number: question 1326 comes first
    };
    const Way ways[] = {
        {"vehicle page", [&] { applyOnPage("Dalen J", 1990); }, "Dalen J", "Arvo", false},
        {"chassis-number dialog",
         [&] {
             messages->answer(Answer::Yes);
             runChassisDialog(*view(), "XT9", "T2043210", true);
         },
         "Dalen", "Arvo", true},
        {"go-to from a list",
         [&] {
             // The first line of a section of Dalen J, as a list of Dalen J's lines holds it (the
             // second edition lists the lines of the applied model's name only).
             CKVOTextline line;
             line.m_catalogue = 2;
             line.m_group = 5;
             line.m_section = 1;
             CCatalogueDatabase* database = doc->GetCatalogueDatabase();
             const std::string applied = database->m_variant;
             database->m_variant = secondEdition() ? "Dalen J" : "";
             const bool found = database->GetFirstLine(&line);
             database->m_variant = applied;
             ASSERT_TRUE(found);
             view()->pickListPage()->querySiblings(QS_GOTO_OBJECT, &line);
         },
         "Dalen J", "Arvo", false},
        {"automation",
         [&] {
             CAppAutomation automation(*app);
             ASSERT_TRUE(automation.SetModel("DalenJ"));
             ASSERT_TRUE(automation.SetYear(1990));
             automation.SetServcat("200");
             ASSERT_TRUE(automation.Navigate());
         },
         "DalenJ", "Dalen", false},
        {"suite hand-over",
         [&] {
             store->values["Wexo/Context/Vehicle/Model"] = vantor::com::Variant::fromBstr("DalenJ");
             store->values["Wexo/Context/Vehicle/Year"] = vantor::com::Variant::fromBstr("1990");
             store->values["Wexo/Context"] = vantor::com::Variant::fromBstr("Vehicle/Model,Vehicle/Year");
             frame->ApplyContext(prefix);
             ASSERT_TRUE(waitFor([this] { return doc->GetModelName() == "Dalen J"; }));
         },
         "Dalen J", "Arvo", false},
    };
    struct Answers {
        const char* name;
        std::vector<Answer> answers; // to 1356, then to 1357
        std::vector<std::uint32_t> boxes;
        int linesAfter;
        bool vehicleKept;
    };
    const Answers answersCases[] = {
        {"not saved, kept", {Answer::No, Answer::No}, {1356, 1357}, 1, false},
        {"not saved, cleared", {Answer::No, Answer::Yes}, {1356, 1357}, 0, false},
        {"cancelled", {Answer::Cancel}, {1356}, 1, true},
    };
    for (const Way& way : ways) {
        for (const Answers& a : answersCases) {
            SCOPED_TRACE(std::string(way.name) + ", " + a.name);
            clearPickList();
            startOnArvo();
            way.bring();
            ASSERT_EQ(doc->GetModelName(), way.vehicle);
            const int year = doc->GetModelYear();
            pickOneLine();
            view()->sheet()->setActivePage(vehiclePage());
            const std::size_t before = messages->records().size();
            std::vector<std::uint32_t> expected = a.boxes;
            if (way.chassisNumber) {
                messages->answer(Answer::Yes);
                expected.insert(expected.begin(), 1326);
            }
            for (const Answer answer : a.answers)
                messages->answer(answer);
            choose(vehiclePage()->ModelList(), way.chosenNext);
            const std::vector<std::uint32_t> ids = boxIds();
            EXPECT_EQ(std::vector<std::uint32_t>(ids.begin() + static_cast<std::ptrdiff_t>(before), ids.end()),
                      expected);
            EXPECT_EQ(pickedLines(), a.linesAfter);
            if (a.vehicleKept) {
                EXPECT_EQ(doc->GetModelName(), way.vehicle);
                EXPECT_EQ(doc->GetModelYear(), year);
            } else {
                EXPECT_EQ(doc->GetModel(), -1);
                EXPECT_EQ(selected(vehiclePage()->ModelList()), way.chosenNext);
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Editions, VehicleReset,
                         ::testing::Values(EditionAndLanguage{"KVO.EXE", "ENG"}, EditionAndLanguage{"YRN.EXE", "ENG"}),
                         editionAndLanguageName);

} // namespace
} // namespace kvo::ui
