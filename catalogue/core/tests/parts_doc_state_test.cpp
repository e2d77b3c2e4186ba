// The document's shared state: the context items each navigation setter publishes and removes,
// the vehicle text, the stored-vehicle line, the line buffer and the clipboard, the chassis-number
// decoding, the archive and the language switch.
#include "core/parts_doc.h"

#include "core/language_library.h"
#include "core/language_table.h"
#include "core/language_texts.h"
#include "core/settings.h"
#include "catalogue_fixture.h"

#include "base/atomic_file.h"
#include "base/error.h"
#include "messages/testing/fake_message_service.h"
#include "path/path.h"
#include "resources/resources.h"
#include "testing/sample_data.h"
#include "testing/test_prefix.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace fs = std::filesystem;

namespace kvo {
namespace {

using vantor::messages::Answer;
using vantor::messages::FakeMessageService;
using vantor::messages::ScopedMessageService;
using Lines = std::vector<std::string>;

class RecordingContext : public IContextItems {
public:
    void SetContextItem(const std::string& item, const std::string& value) override
    {
        log.push_back("set " + item + "=" + value);
    }
    void RemoveContextItem(const std::string& item) override { log.push_back("remove " + item); }
    Lines log;
};

class FakeClipboard : public IClipboard {
public:
    bool Open() override
    {
        if (failOpen)
            return false;
        ++opened;
        return true;
    }
    void Close() override { --opened; }
    bool Empty() override
    {
        if (failEmpty)
            return false;
        text.reset();
        return true;
    }
    std::optional<std::string> GetText() override { return text; }
    bool SetText(const std::string& t) override
    {
        if (failSet)
            return false;
        text = t;
        return true;
    }
    std::optional<std::string> text;
    bool failOpen = false, failEmpty = false, failSet = false;
    int opened = 0;
};

class RecordingFrame : public IDocumentFrame {
public:
    void BeginWaitCursor() override { log.push_back("wait"); }
    void EndWaitCursor() override { log.push_back("end wait"); }
    void ShowProgress() override { log.push_back("progress"); }
    void SetProgressText(std::uint32_t id, int position) override
    {
        log.push_back("text " + std::to_string(id) + " " + std::to_string(position));
    }
    void ReportOpenProgress(int) override { ++openReports; }
    void EndProgress() override { log.push_back("end progress"); }
    bool RecreateView(bool refresh) override
    {
        log.push_back(std::string("view ") + (refresh ? "refresh" : "plain"));
        return viewOk;
    }
    void RestoreState(bool restore) override { log.push_back(std::string("restore ") + (restore ? "1" : "0")); }
    void UpdateStatusBar() override { log.push_back("status bar"); }
    Lines log;
    int openReports = 0;
    bool viewOk = true;
};

// A decoder answering from a table of items; records what it was given.
class FakeVinDecoder : public IVinDecoder {
public:
    struct Script {
        int result = 1;
        std::map<int, std::string> items; // item -> fourth text
        Lines calls;
    };
    explicit FakeVinDecoder(Script& script) : m_script(script) {}
    void SetDatabasePath(const std::string& path) override { m_script.calls.push_back("path " + path); }
    void SetLanguage(const std::string& code) override { m_script.calls.push_back("language " + code); }
    int Decode(const std::string& vin) override
    {
        m_script.calls.push_back("decode " + vin);
        return m_script.result;
    }
    bool GetResult(int item, std::array<std::string, 4>& texts) override
    {
        m_script.calls.push_back("item " + std::to_string(item));
        const auto it = m_script.items.find(item);
        if (it == m_script.items.end())
            return false;
        texts = {"name", "code", "value", it->second};
        return true;
    }

private:
    Script& m_script;
};

class PartsDocState : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_sample = vantor::testing::installSmallSample();
        SetLanguageLibraryHooks({});
        ASSERT_TRUE(LoadLanguageLibrary("ENG"));
    }
    void TearDown() override { SetLanguageBundle(nullptr); }

    // A document on the opened small sample, publishing into `context`.
    std::unique_ptr<CPartsDoc> openDocument(Edition edition = Edition::First)
    {
        auto doc = std::make_unique<CPartsDoc>(edition, m_sample.appDir);
        struct : OpeningProgress {
            void setText(std::uint32_t, int) override {}
            void setPosition(int) override {}
            void end() override {}
        } quiet;
        EXPECT_EQ(doc->OnNewDocument(quiet), OpeningResult::Opened);
        doc->SetContextItems(&m_context);
        doc->SetClipboard(&m_clipboard);
        doc->SetFrame(&m_frame);
        return doc;
    }

    vantor::testing::SamplePaths m_sample;
    std::shared_ptr<FakeMessageService> m_messages = std::make_shared<FakeMessageService>();
    ScopedMessageService m_scope{m_messages};
    RecordingContext m_context;
    FakeClipboard m_clipboard;
    RecordingFrame m_frame;
};

TEST_F(PartsDocState, EachNavigationSetterPublishesAndRemovesItsContextItemsInOrder)
{
    // No OnNewDocument runs here: the navigation setters publish their context items without an
    // open catalogue.
    CPartsDoc doc(Edition::First, m_sample.appDir);
    doc.SetContextItems(&m_context);
    // Setting a vehicle, real or none, first withdraws these five items in exactly this order,
    // whatever was set before.
    const Lines vehicleRemovals{"remove Nav/KVOPage", "remove Nav/Object", "remove Nav/KVOSection",
                                "remove Nav/PartNum", "remove Vehicle/VIN"};
    struct Case {
        const char* what;
        std::function<void()> call;
        Lines expected;
    };
    // A real vehicle then publishes only its model name and year; the model number 3, the
    // catalogue 1 and the variant "GL" give no context item.
    auto withVehicle = vehicleRemovals;
    withVehicle.insert(withVehicle.end(), {"set Vehicle/Model=Brisa", "set Vehicle/Year=1998"});
    // The cases run in order on one document and each compares only the lines its own call logged.
    // The page goes out as four zero-padded digits, so 7 becomes "0007" and 12 becomes "0012", and
    // a section without a group code publishes no section item.
    const Case cases[] = {
        {"vehicle", [&] { doc.SetVehicle(3, 1998, "Brisa", 1, "GL"); }, withVehicle},
        {"no vehicle", [&] { doc.SetVehicle(-1, -1, "", -1, ""); }, vehicleRemovals},
        {"chassis number", [&] { doc.SetVin("XT9BR11207X512345"); }, {"set Vehicle/VIN=XT9BR11207X512345"}},
        {"no chassis number", [&] { doc.SetVin(""); }, {"remove Vehicle/VIN"}},
        {"section",
         [&] { doc.SetSection(2, "Engine", "2A", 7, "Cylinder head", "", "Page 7"); },
         {"set Nav/KVOSection=2A", "set Nav/KVOPage=0007"}},
        {"section without group", [&] { doc.SetSection(-1, "", "", 12, "", "", ""); }, {"set Nav/KVOPage=0012"}},
        // The page is published as "-001" for a moment before it goes.
        {"cleared section",
         [&] { doc.ClearSection(); },
         {"set Nav/KVOPage=-001", "remove Nav/KVOSection", "remove Nav/KVOPage"}},
    };
    for (const auto& c : cases) {
        m_context.log.clear();
        c.call();
        EXPECT_EQ(m_context.log, c.expected) << c.what;
    }
    // The last case ran ClearSection, which leaves the section at -1 and the group code empty.
    EXPECT_EQ(doc.GetSection(), -1);
    EXPECT_EQ(doc.GetGroupCode(), "");
}

TEST_F(PartsDocState, VehicleTextFromModelNameYearAndVariant)
{
    CPartsDoc doc(Edition::First, m_sample.appDir);
    struct Case {
        std::int16_t model, year;
        const char* name;
        const char* variant;
        const char* text;
    };
    // Worked cases for the text: a year of 0 or -1 drops both the year and the variant, an empty
    // name reads "All" under English, and model 10 gets the "EXCH. " prefix, so {10, 1998,
    // "Exchange parts", ""} gives "EXCH. Exchange parts / 1998".
    const Case cases[] = {
        {3, 1998, "Arvo", "GL", "Arvo / 1998 / GL"},
        {3, 1998, "Arvo", "", "Arvo / 1998"},
        {3, 0, "Arvo", "GL", "Arvo"},
        {3, -1, "Arvo", "GL", "Arvo"},
        {3, 1998, "", "GL", "All / 1998 / GL"},
        {10, 1998, "Exchange parts", "", "EXCH. Exchange parts / 1998"},
        {10, -1, "", "", "EXCH. All"},
    };
    for (const auto& c : cases) {
        doc.SetVehicle(c.model, c.year, c.name, 1, c.variant);
        EXPECT_EQ(doc.GetVehicleText(), c.text) << c.name << " " << c.year;
    }
    // The model-year text is "V - " followed by the year, so 1997 gives "V - 1997".
    doc.SetVehicle(3, 1997, "Arvo", 1, "");
    EXPECT_EQ(doc.GetModelYearText(), "V - 1997");
}

TEST_F(PartsDocState, ResetVehicleClearsTheVehicleAndHandsTheSettingsFiltersToTheManager)
{
    // The settings hold market "Nordic" and an empty drive, and ResetVehicle is expected to fall
    // back on them.
    ASSERT_TRUE(SetRegistryString(vantor::HKEY_LOCAL_MACHINE, kFirstEditionSettingsKey, "Market Code", "Nordic"));
    ASSERT_TRUE(SetRegistryString(vantor::HKEY_LOCAL_MACHINE, kFirstEditionSettingsKey, "Drive", ""));
    auto doc = openDocument();
    // Applying a full stored line first fills every vehicle field, so the reset below has values
    // to clear.
    doc->ApplyVehicleSettings("\"XT9CV22003X100200\",\"LHD\",\"B280E\",\"2.8 litre\",\"AW70\",4,2,\"US\",10");
    m_context.log.clear();
    doc->ResetVehicle();
    EXPECT_EQ(doc->GetMarket(), "Nordic");
    EXPECT_EQ(doc->GetMarketId(), 2);
    EXPECT_EQ(doc->GetDrive(), "All");
    EXPECT_EQ(doc->GetVin(), "");
    EXPECT_EQ(doc->GetGearboxCode(), 0);
    EXPECT_EQ(doc->GetBodyStyles(), 0);
    EXPECT_EQ(doc->GetEngineDescription(), "");
    const VehicleFilter& filter = doc->GetCatalogueDatabase()->GetVehicleFilter();
    // The market filter is the market id as two zero-padded digits: id 2 gives "02".
    EXPECT_EQ(filter.market, "02");
    EXPECT_EQ(filter.bodyStyle, "");
    EXPECT_FALSE(filter.chassisValid);
    // The reset ends by refreshing the status bar, and its last context change withdraws the
    // chassis number.
    EXPECT_EQ(m_frame.log.back(), "status bar");
    EXPECT_EQ(m_context.log.back(), "remove Vehicle/VIN");

    // A market name that is no option (the "all" text) is no market, not the one chosen before.
    ASSERT_TRUE(SetRegistryString(vantor::HKEY_LOCAL_MACHINE, kFirstEditionSettingsKey, "Market Code", "All"));
    doc->ResetVehicle();
    EXPECT_EQ(doc->GetMarketId(), 0);
    EXPECT_EQ(doc->GetCatalogueDatabase()->GetVehicleFilter().market, "");
}

// A dialog stored the chosen side in the words of the language it ran in, which need not be the
// running one (the dealer changed the language since, or an earlier build stored its words); the
// data names the sides LHD and RHD. Every word of every bundle the installation holds, under each
// language: Arvo's (catalogue 1) section 1 of group 5 is right-hand drive, so the left-hand side
// hides it and the others show it.
TEST_F(PartsDocState, AStoredDriveSideInAnyInstalledLanguagesWordsFiltersAsItsCode)
{
    // Each entry pairs a text as stored in the settings with the drive code it must filter as. The
    // four literal entries cover both codes, the empty text and an unknown word, which is kept as
    // it stands.
    struct Stored {
        std::string text;
        std::string code; // empty: the running language's "all" (text 1366)
    };
    std::vector<Stored> stored = {{"LHD", "LHD"}, {"RHD", "RHD"}, {"", ""}, {"Sideways", "Sideways"}};
    std::set<std::string> words;
    // Each word found for ids 1370, 1371 and 1366 in any KVO_ or YRN_ JSON bundle is added once;
    // the set drops a word that a later bundle repeats.
    for (const auto& entry : fs::directory_iterator(m_sample.appDir)) {
        const std::string name = entry.path().filename().string();
        // rfind with position 0 tests whether the file name starts with the prefix.
        if (entry.path().extension() != ".json" || (name.rfind("KVO_", 0) != 0 && name.rfind("YRN_", 0) != 0))
            continue;
        const auto bundle = vantor::resources::Bundle::parse(vantor::readWholeFile(entry.path()), entry.path());
        for (const auto& [id, code] : {std::pair<std::uint32_t, const char*>{1370, "LHD"}, {1371, "RHD"}, {1366, ""}})
            if (const std::string* word = bundle.findString(id); word && words.insert(*word).second)
                stored.push_back({*word, code});
    }
    // The installation's bundles are the shipped ones: English and German.
    for (const char* word : {"Left-hand drive", "Rechtslenker", "Linkslenker", "Right-hand drive", "All", "Alle"})
        EXPECT_EQ(words.count(word), 1u) << word;

    // The filter is switched on with market 0 and year 1988. The lambda walks the sections of
    // catalogue 1, group 5 and returns true as soon as section 1 passes the filter.
    const auto rightHandSectionShown = [](CPartsDoc& doc) {
        CCatalogueDatabase* db = doc.GetCatalogueDatabase();
        db->m_filterOn = 1;
        db->SetMarketFilter(0);
        db->SetYear(1988);
        CSectionRecord section;
        section.m_catalogue = 1;
        section.m_group = 5;
        section.m_modelYear = 1988;
        for (bool more = db->GetFirstSection(&section); more; more = db->GetNextSection(&section))
            if (section.m_section == 1)
                return true;
        return false;
    };
    // For each running language, the language is stored so that opening picks it up and its texts
    // are loaded. `all` is then that language's word, so a stored "Alle" under ENG is expected to
    // read as "All".
    for (const char* language : {"ENG", "DEU"}) {
        ASSERT_TRUE(LoadLanguageLibrary(language));
        ASSERT_TRUE(
            SetRegistryString(vantor::HKEY_LOCAL_MACHINE, Traits(Edition::First).settingsKey, "Language", language));
        const std::string all = LoadString(1366);
        for (const Stored& c : stored) {
            SCOPED_TRACE(std::string(language) + " \"" + c.text + "\"");
            ASSERT_TRUE(SetRegistryString(vantor::HKEY_LOCAL_MACHINE, kFirstEditionSettingsKey, "Drive", c.text));
            const std::string drive = c.code.empty() ? all : c.code;
            auto doc = openDocument();
            EXPECT_EQ(doc->GetDrive(), drive);
            EXPECT_EQ(doc->GetCatalogueDatabase()->GetVehicleFilter().drive, drive);
            // Only an LHD result hides the right-hand section; RHD, the "all" word and the unknown
            // word all show it.
            EXPECT_EQ(rightHandSectionShown(*doc), c.code != "LHD");
            // Forcing RHD on both the document and the filter, then resetting, must bring back the
            // stored drive in both places, just as opening does.
            doc->SetDrive("RHD");
            doc->GetCatalogueDatabase()->SetDriveFilter("RHD");
            doc->ResetVehicle();
            EXPECT_EQ(doc->GetDrive(), drive);
            EXPECT_EQ(doc->GetCatalogueDatabase()->GetVehicleFilter().drive, drive);
            EXPECT_EQ(rightHandSectionShown(*doc), c.code != "LHD");
        }
    }
}

TEST_F(PartsDocState, StoredVehicleLinesRoundTripAndBadLinesChangeNothing)
{
    auto doc = openDocument();
    doc->SetVin("XT9CV22003X100200");
    doc->SetDrive("LHD, left");
    doc->SetEngineCode("B280E");
    doc->SetEngineDescription("2.8 \"V6\", petrol");
    doc->SetGearboxName("AW70");
    doc->SetGearboxCode(4);
    doc->SetBodyStyles(0x0201);
    doc->SetMarket("Sweden, Norway");
    doc->SetMarketId(2);
    const std::string line = doc->FormatVehicleSettings();
    // Nine comma-separated fields: texts are quoted with inner quotes doubled, and numbers are
    // bare, so body styles 0x0201 print as 513.
    EXPECT_EQ(line, "\"XT9CV22003X100200\",\"LHD, left\",\"B280E\",\"2.8 \"\"V6\"\", petrol\",\"AW70\",4,513,"
                    "\"Sweden, Norway\",2");

    // `other` refers to the same document, so the reset clears it and the applied line must
    // restore every field.
    auto& other = doc;
    other->ResetVehicle();
    ASSERT_EQ(other->GetEngineDescription(), "");
    other->ApplyVehicleSettings(line);
    EXPECT_EQ(other->FormatVehicleSettings(), line);
    EXPECT_EQ(other->GetEngineDescription(), "2.8 \"V6\", petrol");
    const VehicleFilter& filter = other->GetCatalogueDatabase()->GetVehicleFilter();
    EXPECT_EQ(filter.market, "02");
    // Body styles 0x0201 give "01|02": the low byte 1 and the next byte 2, each as two digits,
    // joined by "|".
    EXPECT_EQ(filter.bodyStyle, "01|02");
    EXPECT_TRUE(filter.chassisValid);

    // A line of an older version: only the engine description quoted; non-numbers read as 0.
    other->ApplyVehicleSettings("XT9BR11297X512345,RHD,B230F,\"2.3 litre, petrol\",M47,x2,7a,Europe,1");
    EXPECT_EQ(other->GetVin(), "XT9BR11297X512345");
    EXPECT_EQ(other->GetDrive(), "RHD");
    EXPECT_EQ(other->GetEngineDescription(), "2.3 litre, petrol");
    EXPECT_EQ(other->GetGearboxCode(), 0);
    EXPECT_EQ(other->GetBodyStyles(), 0);
    EXPECT_EQ(other->GetMarket(), "Europe");
    EXPECT_EQ(other->GetMarketId(), 1);

    // The eight-field line, the unclosed quote and the empty line must each leave all nine values
    // as they were; the formatted line compares them all at once.
    const std::string before = other->FormatVehicleSettings();
    for (const char* bad : {"XT9,RHD,B230F,\"2.3\",M47,2,1,Europe",       // 8 fields
                            "XT9,RHD,B230F,\"2.3 litre,M47,2,1,Europe,1", // open quote
                            ""}) {
        other->ApplyVehicleSettings(bad);
        EXPECT_EQ(other->FormatVehicleSettings(), before) << bad;
    }
}

TEST_F(PartsDocState, CopyAndCutFillTheBufferAndTheClipboard)
{
    CPartsDoc doc(Edition::First, m_sample.appDir);
    doc.SetClipboard(&m_clipboard);
    // The clipboard starts with another program's text, so the first copy can show that it
    // appends.
    m_clipboard.text = "copied elsewhere\n";
    CKVOTextline line;
    line.m_partNo = "X1234567";
    line.m_description = "Gasket";

    // With the last argument false, the part number is appended after the existing text. The
    // leading "X" of "X1234567" is dropped, both here and in the buffer line that the undo walk
    // shows.
    ASSERT_TRUE(doc.CopyLine(line, true, false));
    EXPECT_EQ(m_clipboard.text, "copied elsewhere\n1234567");
    EXPECT_EQ(doc.GetLineBufferMode(), CPartsDoc::Copy);
    line.m_partNo = "7654321";
    // With the last argument true, the clipboard text is replaced.
    ASSERT_TRUE(doc.CopyLine(line, true, true));
    EXPECT_EQ(m_clipboard.text, "7654321");
    // Cut puts the line's GetCopyText on the clipboard, makes the mode Cut and adds a third line
    // to the buffer.
    ASSERT_TRUE(doc.CutLine(line, false));
    EXPECT_EQ(m_clipboard.text, line.GetCopyText());
    EXPECT_EQ(doc.GetLineBufferMode(), CPartsDoc::Cut);
    // A zero count shows that every open of the clipboard was matched by a close.
    EXPECT_EQ(m_clipboard.opened, 0);

    // Undo walks leave the mode; paste walks set it.
    Lines undo;
    for (auto l = doc.GetFirstUndoLine(); l; l = doc.GetNextUndoLine())
        undo.push_back(l->m_partNo);
    // The buffer keeps its lines in the order they were added, including the same line copied and
    // then cut.
    EXPECT_EQ(undo, (Lines{"1234567", "7654321", "7654321"}));
    EXPECT_EQ(doc.GetLineBufferMode(), CPartsDoc::Cut);
    Lines paste;
    for (auto l = doc.GetFirstPasteLine(); l; l = doc.GetNextPasteLine())
        paste.push_back(l->m_partNo);
    EXPECT_EQ(paste, undo);
    EXPECT_EQ(doc.GetLineBufferMode(), CPartsDoc::Paste);

    // Clearing empties the buffer, sets the mode to None and removes the clipboard text, because
    // that text is still the catalogue's own.
    doc.ClearClipboard();
    EXPECT_EQ(doc.GetLineBufferSize(), 0u);
    EXPECT_EQ(doc.GetFirstPasteLine(), nullptr);
    EXPECT_EQ(doc.GetLineBufferMode(), CPartsDoc::None);
    EXPECT_EQ(m_clipboard.text, std::nullopt); // the catalogue's own text goes
    EXPECT_TRUE(m_messages->records().empty());
}

TEST_F(PartsDocState, ClearingTheBufferLeavesWhatOtherProgramsCopied)
{
    CPartsDoc doc(Edition::First, m_sample.appDir);
    doc.SetClipboard(&m_clipboard);
    CKVOTextline line;
    line.m_partNo = "1234567";
    ASSERT_TRUE(doc.CopyLine(line, true, true));
    // Another program replaces the text after the copy, so the clipboard no longer holds the
    // catalogue's text.
    m_clipboard.text = "someone else's text";
    doc.ClearClipboard();
    EXPECT_EQ(m_clipboard.text, "someone else's text");
    // A second clear, with the buffer already empty, must also leave the foreign text alone.
    doc.ClearClipboard();
    EXPECT_EQ(m_clipboard.text, "someone else's text");
    EXPECT_EQ(m_clipboard.opened, 0);
}

TEST_F(PartsDocState, ClipboardFailuresAreReportedAndTheBufferKeepsItsLines)
{
    struct Case {
        // A pointer to a member picks which of the three fail flags the case sets.
        bool FakeClipboard::*fail;
        bool replace;
        std::uint32_t message;
    };
    // A failing open or empty is met on the replacing copy and a failing set on the appending one;
    // each case must show exactly its own message id.
    const Case cases[] = {
        {&FakeClipboard::failOpen, true, 1312},
        {&FakeClipboard::failEmpty, true, 1313},
        {&FakeClipboard::failSet, false, 1315},
    };
    for (const auto& c : cases) {
        FakeClipboard clipboard;
        clipboard.*c.fail = true;
        clipboard.text = "before";
        auto messages = std::make_shared<FakeMessageService>();
        ScopedMessageService scope(messages);
        // One Ok answer is queued for the single message box each failure shows.
        messages->answer(Answer::Ok);
        CPartsDoc doc(Edition::First, m_sample.appDir);
        doc.SetClipboard(&clipboard);
        CKVOTextline line;
        line.m_partNo = "1234567";
        EXPECT_FALSE(doc.CopyLine(line, true, c.replace)) << c.message;
        ASSERT_EQ(messages->records().size(), 1u) << c.message;
        EXPECT_EQ(messages->records()[0].stringId, c.message);
        // The line still enters the buffer although the clipboard step failed, and the clipboard
        // keeps its earlier text.
        EXPECT_EQ(doc.GetLineBufferSize(), 1u);
        EXPECT_EQ(clipboard.text, "before");
        // Even after a failed empty or set, the clipboard that was opened is closed again.
        EXPECT_EQ(clipboard.opened, 0) << c.message;
    }
}

TEST_F(PartsDocState, DecodeVinSetsTheFiltersFromTheDecodersItems)
{
    // Two body-style options, ids 5 and 6, are added so that "5CS" and the "VENTO" in a variant
    // text can resolve.
    kvo::testing::ExecuteSql(
        m_sample.catalogueFile,
        "INSERT INTO VEHICLE_OPTION VALUES (2, 5, '5CS', 'Five-door'), (2, 6, '5CSVENTO', 'Vento')");
    // The configured decoder path does not exist; the expected calls below show the decoder is
    // given VIN.MDB in the program directory instead.
    ASSERT_TRUE(SetRegistryString(vantor::HKEY_LOCAL_MACHINE, kFirstEditionSettingsKey, "Vin Path", "C:\\NOWHERE"));
    auto doc = openDocument();
    FakeVinDecoder::Script script;
    // Every decoder the factory creates writes into the same script, so the calls of any decode
    // stay visible here.
    doc->SetVinDecoderFactory([&script] { return std::make_unique<FakeVinDecoder>(script); });
    const CCatalogueDatabase& manager = *doc->GetCatalogueDatabase();

    struct Case {
        const char* vin;
        std::map<int, std::string> items;
        std::int32_t bodyStyles;
        std::int16_t gearbox;
        const char* engineCode;
        const char* engineDescription;
    };
    // Item 6 gives the body style, item 7 the gearbox and item 8 the engine code with an optional
    // description after a comma. In the first case "Estate" gives 2, "AW70" gives 4 and the comma
    // splits "B280E" from "2.8 litre V6 petrol". In the third, "GL VENTO" and "5CS" give 5 + (6 <<
    // 8) = 1541.
    const Case cases[] = {
        {"XT9CV22003X100200",
         {{5, "GL"}, {6, "Estate"}, {7, "AW70"}, {8, "B280E, 2.8 litre V6 petrol"}},
         2,
         4,
         "B280E",
         "2.8 litre V6 petrol"},
        // 14 characters without the maker's prefix: the prefix goes in front.
        {"CV22003X100200", {{5, "GL"}, {6, "Coupe"}, {7, "M46"}, {8, " B2 00F "}}, 3, 1, "B200F", "2.0 litre petrol"},
        {"XT9CV22003X100200",
         {{5, "GL VENTO"}, {6, "5CS"}, {7, "M47"}, {8, "D24"}},
         5 + (6 << 8),
         2,
         "D24",
         "2.4 litre diesel"},
        // A body style the catalogue does not know gives no body-style filter.
        {"XT9CV22003X100200",
         {{5, "GL VENTO"}, {6, "Limousine"}, {7, "ZF22"}, {8, "Unknown"}},
         -1,
         6,
         "Unknown",
         "2.4 litre diesel"},
    };
    for (const auto& c : cases) {
        script.items = c.items;
        script.calls.clear();
        doc->DecodeVin(c.vin);
        // Every readable number is stored with 17 characters, including the 14-character one once
        // the prefix is added in front.
        EXPECT_EQ(doc->GetVin().size(), 17u);
        EXPECT_EQ(doc->GetBodyStyles(), c.bodyStyles) << c.vin;
        EXPECT_EQ(doc->GetGearboxCode(), c.gearbox) << c.vin;
        EXPECT_EQ(doc->GetEngineCode(), c.engineCode) << c.vin;
        EXPECT_EQ(doc->GetEngineDescription(), c.engineDescription) << c.vin;
        // The gearbox filter is padded to two digits below 10, so 4 becomes "04".
        EXPECT_EQ(manager.GetVehicleFilter().gearbox, (c.gearbox < 10 ? "0" : "") + std::to_string(c.gearbox));
    }
    // The last case found no body style (-1), and that leaves the body-style filter empty.
    EXPECT_EQ(manager.GetVehicleFilter().bodyStyle, "");
    const std::string programVin = vantor::windowsPath(m_sample.appDir / "VIN.MDB");
    // Only the last case's calls remain: path, language, the decode of the full 17-character
    // number, then items 4 to 10, each once.
    EXPECT_EQ(script.calls, (Lines{"path " + programVin, "language ENG", "decode XT9CV22003X100200", "item 4", "item 5",
                                   "item 6", "item 7", "item 8", "item 9", "item 10"}));

    // Too short, too long after the prefix, or not decodable: the chassis number only.
    script.result = 0;
    for (const char* vin : {"CV2200", "XT9CV22003X1002001", "XT9CV22003X100200"}) {
        script.calls.clear();
        doc->DecodeVin(vin);
        EXPECT_EQ(doc->GetGearboxCode(), 6) << vin;
        EXPECT_LE(script.calls.size(), 3u) << vin;
    }
    EXPECT_EQ(doc->GetVin(), "XT9CV22003X100200");

    // A letter of two bytes makes "XT9DR3120RÄ00001" (16 characters) 17 bytes long: no decoding
    // reads it, so it sets no chassis filter, and the filter of the number before goes with it.
    script.result = 1;
    // Each case first decodes a readable number so that the chassis filter is set, then checks
    // that the unreadable one is stored exactly as given, clears the filter and makes no decoder
    // call.
    for (const char* unreadable : {"XT9DR3120R\xc3\x84"
                                   "00001",
                                   "XT9DR3120R 000001",
                                   "R\xc3\x84"
                                   "00001"}) {
        doc->DecodeVin("XT9DR3120R2000001");
        ASSERT_TRUE(manager.GetVehicleFilter().chassisValid);
        script.calls.clear();
        doc->DecodeVin(unreadable);
        EXPECT_EQ(doc->GetVin(), unreadable);
        EXPECT_FALSE(manager.GetVehicleFilter().chassisValid) << unreadable;
        EXPECT_TRUE(script.calls.empty()) << unreadable;
    }
    // A number with embedded zero bytes, and one of 20000 characters, must be handled; the long
    // one gets the three-character prefix, giving 20000 + 3 = 20003.
    doc->DecodeVin(std::string("XT9CV2\0\0\0\0X100200", 17));
    doc->DecodeVin(std::string(20000, 'A'));
    EXPECT_EQ(doc->GetVin().size(), 20003u);
}

TEST_F(PartsDocState, TheArchiveHoldsTheStateInItsOrderAndLoadsBack)
{
    CPartsDoc doc(Edition::First, m_sample.appDir);
    doc.SetVehicle(3, 1997, "Brisa", 1, "GL");
    doc.SetSection(2, "Engine", "2A", 7, "Head", "Valves", "Page");
    doc.SetVin("XT9CV22003X100200");
    doc.SetMarketId(2);
    doc.SetBodyStyles(0x0201);
    CArchive out;
    doc.Serialize(out);
    const std::string& bytes = out.GetBuffer();
    // Model (2 bytes), then the model name as a counted text.
    ASSERT_GE(bytes.size(), 8u);
    // The model 3 takes two bytes, low byte first, followed by the length 5 and the five letters:
    // eight bytes in all.
    EXPECT_EQ(bytes.substr(0, 8), std::string("\x03\x00\x05"
                                              "Brisa",
                                              8));

    CPartsDoc loaded(Edition::First, m_sample.appDir);
    CArchive in(bytes);
    loaded.Serialize(in);
    // Loading consumes the whole archive, and saving the loaded state again must produce the same
    // bytes.
    EXPECT_EQ(in.Remaining(), 0u);
    EXPECT_EQ(loaded.GetVehicleText(), "Brisa / 1997 / GL");
    EXPECT_EQ(loaded.GetModelYearText(), "V - 1997");
    EXPECT_EQ(loaded.GetSectionText2(), "Valves");
    EXPECT_EQ(loaded.GetSection(), 7);
    EXPECT_EQ(loaded.GetVin(), "XT9CV22003X100200");
    EXPECT_EQ(loaded.GetMarketId(), 2);
    EXPECT_EQ(loaded.GetBodyStyles(), 0x0201);
    CArchive again;
    loaded.Serialize(again);
    EXPECT_EQ(again.GetBuffer(), bytes);

    // An archive one byte short makes the load throw vantor::Error rather than read past the end.
    CArchive cut(bytes.substr(0, bytes.size() - 1));
    EXPECT_THROW(loaded.Serialize(cut), vantor::Error);
}

TEST_F(PartsDocState, SwitchLanguageReopensTheCatalogueInTheNewLanguage)
{
    auto doc = openDocument();
    CKVOTextline line;
    line.m_partNo = "1234567";
    // A line is copied first so that the switch has a clipboard text and a buffer line to clear.
    ASSERT_TRUE(doc->CopyLine(line, true, true));
    const int deu = LanguageIndexFromCode("DEU");
    ASSERT_GE(deu, 0);

    ASSERT_TRUE(doc->SwitchLanguage(deu, true));
    EXPECT_EQ(doc->GetLanguageCode(), "DEU");
    EXPECT_EQ(doc->GetLanguageIndex(), deu);
    EXPECT_EQ(doc->GetCatalogueDatabase()->GetLanguageNumber(), LanguageDbNumber(deu));
    EXPECT_TRUE(doc->GetCatalogueDatabase()->IsOpen());
    EXPECT_EQ(m_clipboard.text, std::nullopt); // after a copy, the switch empties it
    EXPECT_EQ(doc->GetLineBufferSize(), 0u);
    EXPECT_GT(m_frame.openReports, 0);
    // The whole frame sequence is fixed: wait cursor, progress, four texts at rising positions
    // with the view rebuilt between the second and third, then state restore and the closing of
    // the progress and the wait cursor.
    EXPECT_EQ(m_frame.log, (Lines{"wait", "progress", "text 29 5", "text 30 10", "view refresh", "text 31 15",
                                  "text 32 90", "restore 1", "end progress", "end wait"}));
    EXPECT_TRUE(m_messages->records().empty());

    // A view that cannot be built, and a language outside the table, stop with their messages.
    m_frame.log.clear();
    // The rebuild is made to fail, and two Ok answers are queued, one for each of the two failures
    // that follow.
    m_frame.viewOk = false;
    m_messages->answer(Answer::Ok);
    m_messages->answer(Answer::Ok);
    EXPECT_FALSE(doc->SwitchLanguage(0, false));
    EXPECT_EQ(m_messages->boxTexts(), (Lines{"Failed to create new view!!"}));
    // Even when it fails, the switch ends the wait cursor.
    EXPECT_EQ(m_frame.log.back(), "end wait");
    // An index equal to kLanguageCount lies outside the table; it is refused with message 1310 and
    // the language stays ENG.
    EXPECT_FALSE(doc->SwitchLanguage(kLanguageCount, false));
    ASSERT_EQ(m_messages->records().size(), 2u);
    EXPECT_EQ(m_messages->records()[1].stringId, 1310u);
    EXPECT_EQ(doc->GetLanguageCode(), "ENG");
}

TEST_F(PartsDocState, ALanguageTheCatalogueLacksIsRefusedBeforeAnythingChanges)
{
    auto doc = openDocument();
    CKVOTextline line;
    line.m_partNo = "1234567";
    ASSERT_TRUE(doc->CopyLine(line, true, true));
    m_frame.log.clear();
    // One Ok answer is queued for the single warning box.
    m_messages->answer(Answer::Ok);
    // The small sample has no US English texts.
    EXPECT_FALSE(doc->SwitchLanguage(LanguageIndexFromCode("ENU"), true));
    EXPECT_EQ(doc->GetLanguageCode(), "ENG");
    // The catalogue stays open under language 0's number, and the frame log stays empty, so the
    // refusal comes before any reopening.
    EXPECT_EQ(doc->GetCatalogueDatabase()->GetLanguageNumber(), LanguageDbNumber(0));
    EXPECT_TRUE(doc->GetCatalogueDatabase()->IsOpen());
    EXPECT_EQ(doc->GetLineBufferSize(), 1u) << "the clipboard is left as it was";
    EXPECT_TRUE(m_frame.log.empty()) << "no view was built and no progress shown";
    ASSERT_EQ(m_messages->boxTexts().size(), 1u);
    EXPECT_EQ(m_messages->records()[0].icon, vantor::messages::Icon::Warning);
    EXPECT_EQ(m_messages->boxTexts()[0].find("KEYWORDS"), std::string::npos);
}

} // namespace
} // namespace kvo
