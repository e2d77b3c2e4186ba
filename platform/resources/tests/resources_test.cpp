// Language bundles: codes are checked before any path is built, the fall-back is found, and a
// damaged bundle is reported with its file and place.
#include "resources/resources.h"
#include "base/atomic_file.h"
#include "testing/test_prefix.h"

#include <cstdlib>
#include <sys/stat.h>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace vantor::resources {
namespace {

// Builds the smallest bundle the loader takes: format 1, a language and the single string 1006.
// Both arguments are pasted in without escaping, so only text with no quote or backslash gives
// valid JSON.
std::string bundleText(const std::string& language, const std::string& text1006)
{
    return "{\"format\": 1, \"language\": \"" + language + "\", \"strings\": {\"1006\": \"" + text1006 + "\"}}";
}

fs::path appFolder()
{
    // Every test that calls this gets the same folder under the test prefix; create_directories
    // does nothing when the folder is already there.
    fs::path folder = vantor::testing::prefix() / "app";
    fs::create_directories(folder);
    return folder;
}

void writeBundle(const fs::path& file, const std::string& text)
{
    // Creating the parent first lets a case write below a folder that a bad code would name, such
    // as "KVO_.." / "x.json".
    fs::create_directories(file.parent_path());
    writeFileAtomically(file, text);
}

TEST(LanguageCodes, AreTheFifteenInTableOrder)
{
    // Both the set and the order are checked, so inserting or moving a code in the table breaks
    // this test. The fall-back code "xxx" is not one of the fifteen.
    const std::vector<std::string_view> expected = {"ENG", "ENU", "SVE", "DEU", "FRA", "ESP", "ITA", "NLD",
                                                    "FIN", "JPN", "KOR", "RUS", "THA", "CHS", "CHT"};
    EXPECT_EQ(std::vector<std::string_view>(languageCodes().begin(), languageCodes().end()), expected);
}

TEST(LanguageCodes, OnlyKnownCodesAreAccepted)
{
    // canonical is the spelling the code must come back as, or nullopt where it must be refused.
    struct Case {
        std::string code;
        std::optional<std::string> canonical;
    };
    // A known code in any case comes back in the table's upper-case spelling, and the fall-back
    // comes back as lower-case "xxx" even when asked as "XXX". Anything that is not exactly three
    // letters is refused: blanks, a newline, a slash or an embedded NUL. So is an unknown
    // three-letter code such as "yyy". The NUL case is built with an explicit length of 4, because
    // a plain literal would end at the NUL.
    const Case cases[] = {
        {"ENG", "ENG"},
        {"eng", "ENG"},
        {"Cht", "CHT"},
        {"xxx", "xxx"},
        {"XXX", "xxx"},
        {"", std::nullopt},
        {"EN", std::nullopt},
        {"eng ", std::nullopt},
        {" ENG", std::nullopt},
        {"../x", std::nullopt},
        {"ENG/../../x", std::nullopt},
        {std::string("EN\0G", 4), std::nullopt},
        {"ENGL", std::nullopt},
        {"ENU\n", std::nullopt},
        {"yyy", std::nullopt},
    };
    for (const Case& c : cases) {
        // Each failure message then names the code that caused it.
        SCOPED_TRACE(c.code);
        EXPECT_EQ(canonicalLanguageCode(c.code), c.canonical);
    }
}

TEST(LoadLanguageBundle, LoadsTheLanguageOrFallsBackToXxx)
{
    const fs::path app = appFolder();
    // KVO has a German bundle and the fall-back. YRN has only a Swedish one and no fall-back,
    // which is what gives the NotFound case below.
    writeBundle(app / "KVO_DEU.json", bundleText("DEU", "Deutsch"));
    writeBundle(app / "KVO_xxx.json", bundleText("xxx", "neutral"));
    writeBundle(app / "YRN_SVE.json", bundleText("SVE", "svenska"));

    struct Case {
        std::string prefix, code;
        LoadStatus status;
        std::string file;
        bool fellBack;
        std::string text1006;
    };
    // Traces: KVO with "deu" is canonicalised to "DEU" before the name is built, so it reads
    // KVO_DEU.json. KVO with SVE finds no KVO_SVE.json, reads KVO_xxx.json and sets fellBack.
    // Asking for "xxx" directly is not counted as a fall-back. YRN with ENG finds neither file, so
    // it reports NotFound with the fall-back path it tried and fellBack set.
    const Case cases[] = {
        {"KVO", "DEU", LoadStatus::Loaded, "KVO_DEU.json", false, "Deutsch"},
        {"KVO", "deu", LoadStatus::Loaded, "KVO_DEU.json", false, "Deutsch"},
        {"KVO", "SVE", LoadStatus::Loaded, "KVO_xxx.json", true, "neutral"},
        {"KVO", "xxx", LoadStatus::Loaded, "KVO_xxx.json", false, "neutral"},
        {"YRN", "SVE", LoadStatus::Loaded, "YRN_SVE.json", false, "svenska"},
        {"YRN", "ENG", LoadStatus::NotFound, "YRN_xxx.json", true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.prefix + "_" + c.code);
        LoadResult r = loadLanguageBundle(c.prefix, c.code, app);
        // Streaming r.error shows the loader's own message when the status is not the expected
        // one.
        EXPECT_EQ(r.status, c.status) << r.error;
        EXPECT_EQ(r.path, app / c.file);
        EXPECT_EQ(r.fellBack, c.fellBack);
        if (c.status == LoadStatus::Loaded) {
            ASSERT_TRUE(r.bundle);
            // The text of string 1006 differs in each file, so it shows which file was actually
            // read.
            EXPECT_EQ(r.bundle->loadString(1006), c.text1006);
            // The bundle records the file it came from, and that file is the same as the result's
            // path.
            EXPECT_EQ(r.bundle->file(), app / c.file);
        } else {
            EXPECT_FALSE(r.bundle);
        }
    }

    // Without a folder, the program folder is used.
    ::setenv("VANTOR_APPDIR", app.c_str(), 1);
    // With no folder argument the loader resolves the folder itself. The variable is set only
    // around this one call and removed right after, so no later test sees it.
    LoadResult fromAppDir = loadLanguageBundle("KVO", "DEU");
    ::unsetenv("VANTOR_APPDIR");
    EXPECT_EQ(fromAppDir.status, LoadStatus::Loaded);
    EXPECT_EQ(fromAppDir.path, app / "KVO_DEU.json");
}

TEST(LoadLanguageBundle, RefusesUnknownCodesBeforeTouchingAnyFile)
{
    // Files that a path built from the bad code would reach, and the fall-back, all valid: none
    // may be loaded.
    const fs::path app = appFolder();
    // Each file below sits where a name built from a bad prefix or code would lead, and each is
    // valid JSON. Any load that reached one of them would return Loaded.
    writeBundle(app / "KVO_.." / "x.json", bundleText("x", "escaped"));
    writeBundle(app / "KVO_EN.json", bundleText("EN", "two letters"));
    writeBundle(app / "KVO_eng .json", bundleText("ENG", "trailing blank"));
    writeBundle(app / "kvo_ENG.json", bundleText("ENG", "lower-case prefix"));
    // A valid fall-back is present too, so a refusal must not turn into a fall-back load.
    writeBundle(app / "KVO_xxx.json", bundleText("xxx", "neutral"));

    // The prefix is checked as strictly as the code: a lower-case "kvo", a prefix with a path in
    // it and an unknown "ABC" are all refused.
    const std::pair<std::string, std::string> cases[] = {
        {"KVO", "../x"}, {"KVO", "EN"}, {"KVO", "eng "}, {"KVO", ""}, {"kvo", "ENG"}, {"../KVO", "ENG"}, {"ABC", "ENG"},
    };
    for (const auto& [prefix, code] : cases) {
        SCOPED_TRACE(prefix + "_" + code);
        LoadResult r = loadLanguageBundle(prefix, code, app);
        EXPECT_EQ(r.status, LoadStatus::UnknownCode);
        EXPECT_FALSE(r.bundle);
        // An empty path shows that the refusal came before any file name was built.
        EXPECT_TRUE(r.path.empty());
        EXPECT_FALSE(r.error.empty());
    }
}

TEST(LoadLanguageBundle, ABrokenBundleIsReportedWithItsFileAndPlace)
{
    const fs::path app = appFolder();
    // The fall-back exists, so the cases also show that a broken DEU bundle is not replaced by it.
    writeBundle(app / "KVO_xxx.json", bundleText("xxx", "neutral"));
    struct Case {
        const char* name;
        std::string text;
        std::string message; // a part of the error
    };
    const Case cases[] = {
        {"trailing comma", "{\n  \"format\": 1,\n  \"strings\": { \"1006\": \"x\", }\n}", "at line 3, column 29"},
        {"not JSON", "MZ\x90\x00\x03", "bad JSON in language bundle at line 1"},
        {"empty", "", "bad JSON in language bundle at line 1, column 1"},
        {"top-level list", "[1, 2]", "(top): not an object"},
        {"no format", "{\"strings\": {}}", "(top).format: missing"},
        {"later format", "{\"format\": 2}", "format: format 2 is not known"},
        {"text not a text", "{\"format\": 1, \"strings\": {\"1006\": 5}}", "strings.1006: not a text"},
        {"id with leading zero", "{\"format\": 1, \"strings\": {\"01006\": \"x\"}}", "\"01006\" is not an id"},
        {"id too large", "{\"format\": 1, \"strings\": {\"65536\": \"x\"}}", "\"65536\" is not an id"},
        {"negative id", "{\"format\": 1, \"strings\": {\"-1\": \"x\"}}", "\"-1\" is not an id"},
        {"bitmap outside the folder", "{\"format\": 1, \"bitmaps\": {\"1040\": \"../splash.png\"}}",
         "bitmaps.1040: not a plain file name"},
        {"menu item not an object", "{\"format\": 1, \"menus\": {\"128\": [{\"items\": [3]}]}}",
         "menus.128[0].items[0]: not a menu item"},
        {"unknown modifier",
         "{\"format\": 1, \"accelerators\": {\"128\": [{\"key\": \"N\", \"modifiers\": [\"Meta\"]}]}}",
         "\"Meta\" is not Ctrl, Shift or Alt"},
        {"control position not a number",
         "{\"format\": 1, \"dialogs\": {\"1009\": {\"controls\": [{\"id\": 1, \"x\": \"left\"}]}}}",
         "dialogs.1009.controls[0].x: not a whole number"},
        {"control id below -1", "{\"format\": 1, \"dialogs\": {\"1009\": {\"controls\": [{\"id\": -2}]}}}",
         "dialogs.1009.controls[0].id: not a whole number from -1 to 65535"},
        {"control id twice",
         "{\"format\": 1, \"dialogs\": {\"1009\": {\"controls\": [{\"id\": 424}, {\"id\": -1}, {\"id\": -1}, {\"id\": "
         "424}]}}}",
         "dialogs.1009.controls[3].id: control 424 is given twice"},
        {"unknown style flag",
         "{\"format\": 1, \"dialogs\": {\"1009\": {\"controls\": [{\"id\": 1, \"style\": [\"WS_TABSTOP\", "
         "\"WS_FANCY\"]}]}}}",
         "dialogs.1009.controls[0].style[1]: \"WS_FANCY\" is not a style flag"},
        {"style not a list", "{\"format\": 1, \"dialogs\": {\"1009\": {\"controls\": [{\"style\": \"WS_GROUP\"}]}}}",
         "dialogs.1009.controls[0].style: not a list of style flags"},
        {"string id twice", "{\"format\": 1, \"strings\": {\"1006\": \"a\", \"1006\": \"b\"}}",
         "strings.1006: given twice"},
        {"text of a megabyte", "{\"format\": 1, \"strings\": {\"1006\": \"" + std::string(1 << 20, 'x') + "\"}}",
         "strings.1006: text longer than 65535 bytes"},
        {"deep nesting", "{\"format\": 1, \"x\": " + std::string(5000, '[') + std::string(5000, ']') + "}",
         "nests too deep (limit is 16 levels)"},
        {"dialog font without face", "{\"format\": 1, \"dialogFont\": {\"points\": 8}}", "dialogFont.face: missing"},
        {"dialog font of no size", "{\"format\": 1, \"dialogFont\": {\"face\": \"A\", \"points\": 0}}",
         "dialogFont.points: not a whole number from 1 to 72"},
        {"toolbar button not an id",
         "{\"format\": 1, \"toolbars\": {\"128\": {\"image\": \"t.png\", \"buttons\": [57601, -4]}}}",
         "toolbars.128.buttons[1]: not a command id"},
        {"toolbar image in another folder", "{\"format\": 1, \"toolbars\": {\"128\": {\"image\": \"../t.png\"}}}",
         "toolbars.128.image: not a plain file name"},
        {"icon not a name", "{\"format\": 1, \"icons\": {\"425\": 425}}", "icons.425: not a plain file name"},
        {"prompt not a text", "{\"format\": 1, \"commandPrompts\": {\"32775\": [\"a\"]}}",
         "commandPrompts.32775: not a text"},
        {"separator not a flag", "{\"format\": 1, \"menus\": {\"128\": [{\"separator\": \"yes\"}]}}",
         "menus.128[0].separator: not true or false"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case overwrites the same file, so each load sees only that case's text.
        writeBundle(app / "KVO_DEU.json", c.text);
        LoadResult r = loadLanguageBundle("KVO", "DEU", app);
        EXPECT_EQ(r.status, LoadStatus::Invalid);
        EXPECT_FALSE(r.bundle);
        // The broken file is the one reported; the fall-back is not taken in its place.
        EXPECT_EQ(r.path, app / "KVO_DEU.json");
        // The error carries the full path of the broken file as well as the place inside it.
        EXPECT_NE(r.error.find((app / "KVO_DEU.json").string()), std::string::npos) << r.error;
        EXPECT_NE(r.error.find(c.message), std::string::npos) << r.error;
    }
}

// A program without windows takes only the texts: the other members are not built, and faults of
// their schema do not matter to it; broken JSON and the limits still refuse the file, wherever
// they are.
TEST(LoadLanguageBundle, TextsOnlyTakesTheTextsAndStillRefusesBrokenJson)
{
    const fs::path app = appFolder();
    std::string manyObjects;
    // Forty menus with ids 1 to 40, each an object holding one item. The ", " goes before every
    // entry but the first, so the list stays valid JSON.
    for (int i = 0; i < 40; ++i)
        manyObjects += std::string(i ? ", " : "") + "\"" + std::to_string(i + 1) + "\": {\"items\": [{\"id\": 1}]}";
    struct Case {
        const char* name;
        std::string members; // after "format" and the texts
        std::string error;   // empty: loads with its texts
    };
    // The first four cases are faults of the schema, or simply bulk, inside members that TextsOnly
    // does not build, and they are expected to load. The last four are broken JSON, a repeated
    // key, an over-long text and deep nesting, and they must be refused even inside those members.
    const Case cases[] = {
        {"unknown style flag", R"("dialogs": {"1009": {"controls": [{"id": 1, "style": ["WS_FANCY"]}]}})", ""},
        {"control id twice", R"("dialogs": {"1009": {"controls": [{"id": 4}, {"id": 4}]}})", ""},
        {"bitmap outside the folder", R"("bitmaps": {"1040": "../splash.png"})", ""},
        {"many objects in a member read past", "\"menus\": {" + manyObjects + "}", ""},
        {"trailing comma in a dialog", R"("dialogs": {"1009": {"caption": "x",}})", "bad JSON in language bundle"},
        {"key twice in a dialog", R"("dialogs": {"1009": {"caption": "a", "caption": "b"}})",
         "dialogs.1009.caption: given twice"},
        {"caption of a megabyte", "\"dialogs\": {\"1009\": {\"caption\": \"" + std::string(1 << 20, 'x') + "\"}}",
         "dialogs.1009.caption: text longer than 65535 bytes"},
        {"deep nesting", "\"x\": " + std::string(5000, '[') + std::string(5000, ']'), "nests too deep"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every file starts with the same format, language, a string and a singular. The raw
        // string ends in a comma, so each case's members must be non-empty to keep the JSON valid.
        writeBundle(app / "KVO_DEU.json", R"({"format": 1, "language": "DEU", "strings": {"1006": "Fehler"},)"
                                          R"( "singulars": {"1341": "eine Notiz"}, )" +
                                              c.members + "}");
        const LoadResult texts = loadLanguageBundle("KVO", "DEU", app, BundleParts::TextsOnly);
        if (!c.error.empty()) {
            EXPECT_EQ(texts.status, LoadStatus::Invalid);
            EXPECT_NE(texts.error.find(c.error), std::string::npos) << texts.error;
            continue;
        }
        ASSERT_EQ(texts.status, LoadStatus::Loaded) << texts.error;
        EXPECT_EQ(texts.bundle->language(), "DEU");
        EXPECT_EQ(texts.bundle->loadString(1006), "Fehler");
        ASSERT_NE(texts.bundle->findSingular(1341), nullptr);
        EXPECT_EQ(*texts.bundle->findSingular(1341), "eine Notiz");
        // These members are present in the file for several cases, yet they are expected to stay
        // empty in a texts-only bundle.
        EXPECT_TRUE(texts.bundle->dialogs().empty());
        EXPECT_TRUE(texts.bundle->menus().empty());
        EXPECT_TRUE(texts.bundle->bitmaps().empty());
    }
}

TEST(LoadLanguageBundle, ReadsOnlyRegularFiles)
{
    const fs::path app = appFolder();
    // The fall-back is valid, so an Invalid result shows that the bad file was not replaced by it.
    writeBundle(app / "KVO_xxx.json", bundleText("xxx", "neutral"));
    fs::create_directories(app / "KVO_DEU.json");
    // A FIFO with no writer would hold a reader at open. The expected refusal therefore has to
    // come from the file's type, without waiting for data.
    ASSERT_EQ(::mkfifo((app / "KVO_FRA.json").c_str(), 0600), 0);
    for (const char* code : {"DEU", "FRA"}) {
        SCOPED_TRACE(code);
        LoadResult r = loadLanguageBundle("KVO", code, app);
        EXPECT_EQ(r.status, LoadStatus::Invalid);
        EXPECT_NE(r.error.find("not a regular file"), std::string::npos) << r.error;
    }
}

TEST(Bundle, ReadsEveryPartOfTheSchema)
{
    const std::string text = R"({
      "format": 1, "language": "ENG",
      "menus": { "128": [ { "text": "&File", "items": [ { "id": 57600, "text": "&New\tCtrl+N" },
                                                       { "separator": true },
                                                       { "text": "Recent", "items": [ { "id": 57616, "text": "1" } ] } ] } ] },
      "accelerators": { "128": [ { "key": "N", "modifiers": ["Ctrl", "Shift"], "id": 57600 }, { "key": "F1", "id": 57670 } ] },
      "dialogs": { "1415": { "caption": "Password", "width": 186, "height": 54,
                             "font": { "face": "Terminal", "points": 6 },
                             "controls": [ { "id": 1001, "class": "edit", "text": "", "x": 7, "y": 20, "width": 120, "height": 12,
                                             "style": [ "WS_TABSTOP", "ES_PASSWORD" ] },
                                           { "id": -1, "class": "static", "text": "a" }, { "id": -1, "class": "static" } ] },
                   "1434": { "controls": [] } },
      "bitmaps": { "1040": "splash_kvo.png" },
      "dialogFont": { "face": "DejaVu Sans", "points": 9 },
      "toolbars": { "128": { "image": "toolbar.png", "cellWidth": 20, "buttons": [ 57601, 0, 32775 ] } },
      "icons": { "425": "copy.png" },
      "commandPrompts": { "32801": "Zoom in\nZoom" },
      "strings": { "0": "zero", "1006": "Gr\u00f6\u00dfe %s", "65535": "", "32801": "KVO" },
      "singulars": { "1341": "%d note listed." }
    })";
    // The text is parsed directly, so the path need not exist. It serves as the file's place, and
    // bitmap, icon and toolbar image names are resolved against its folder, /app.
    Bundle b = Bundle::parse(text, "/app/KVO_ENG.json");
    EXPECT_EQ(b.language(), "ENG");
    // Four strings: 0, 1006, 65535 and 32801. The singular 1341 is kept in its own table and is
    // not counted.
    EXPECT_EQ(b.stringCount(), 4u);
    EXPECT_EQ(b.loadString(0), "zero");
    EXPECT_EQ(b.loadString(1006), "Gr\xC3\xB6\xC3\x9F"
                                  "e %s");
    // An id given with an empty text is found. An id that is missing gives nullptr from
    // findString, while loadString returns a text that names the id.
    ASSERT_NE(b.findString(65535), nullptr);
    EXPECT_EQ(*b.findString(65535), "");
    EXPECT_EQ(b.findString(4242), nullptr);
    EXPECT_EQ(b.loadString(4242), "missing string 4242");

    const std::vector<MenuItem>* menu = b.findMenu(128);
    ASSERT_TRUE(menu);
    ASSERT_EQ(menu->size(), 1u);
    // Menu 128 is a list of top-level entries. Its single "&File" entry holds an item, a separator
    // and a submenu with items of its own.
    const MenuItem& file = (*menu)[0];
    EXPECT_EQ(file.text, "&File");
    ASSERT_EQ(file.items.size(), 3u);
    EXPECT_EQ(file.items[0].id, 57600u);
    EXPECT_EQ(file.items[0].text, "&New\tCtrl+N");
    EXPECT_TRUE(file.items[1].separator);
    ASSERT_EQ(file.items[2].items.size(), 1u);
    EXPECT_EQ(file.items[2].items[0].id, 57616u);
    EXPECT_EQ(b.findMenu(129), nullptr);

    const std::vector<Accelerator>* keys = b.findAccelerators(128);
    ASSERT_TRUE(keys);
    ASSERT_EQ(keys->size(), 2u);
    // Only the modifiers that are listed are set. The F1 entry lists none, so it has none.
    EXPECT_TRUE((*keys)[0].ctrl && (*keys)[0].shift && !(*keys)[0].alt);
    EXPECT_EQ((*keys)[1].key, "F1");
    EXPECT_EQ((*keys)[1].id, 57670u);

    const DialogTemplate* dialog = b.findDialog(1415);
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->caption, "Password");
    ASSERT_EQ(dialog->controls.size(), 3u);
    EXPECT_EQ(dialog->controls[0].id, 1001);
    EXPECT_EQ(dialog->controls[0].kind, "edit");
    EXPECT_EQ(dialog->controls[0].width, 120);
    EXPECT_TRUE(dialog->controls[0].hasStyle("ES_PASSWORD"));
    EXPECT_FALSE(dialog->controls[0].hasStyle("ES_READONLY"));
    EXPECT_EQ(dialog->controls[1].id, kUnnamedControlId);
    // Several controls carry the unnamed id, and findControl returns the first of them,
    // controls[1] rather than controls[2].
    EXPECT_EQ(dialog->findControl(kUnnamedControlId), &dialog->controls[1]);
    EXPECT_EQ(dialog->findControl(1002), nullptr);
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ(dialog->font, (DialogFont{"Terminal", 6}));
    // A template without a font of its own takes the bundle's.
    EXPECT_EQ(b.findDialog(1434)->font, std::nullopt);
    EXPECT_EQ(b.dialogFont(), (DialogFont{"DejaVu Sans", 9}));
    // A bundle with no dialogFont member gets a default face at 8 points.
    EXPECT_EQ(Bundle::parse("{\"format\": 1}", "/app/x.json").dialogFont(), (DialogFont{"MS Sans Serif", 8}));

    // A count string's singular is a table of its own; no string has one unless the bundle gives it.
    ASSERT_NE(b.findSingular(1341), nullptr);
    EXPECT_EQ(*b.findSingular(1341), "%d note listed.");
    EXPECT_EQ(b.findString(1341), nullptr);
    EXPECT_EQ(b.findSingular(1006), nullptr);

    EXPECT_EQ(b.findBitmap(1040), fs::path("/app/splash_kvo.png"));
    EXPECT_EQ(b.findBitmap(1039), std::nullopt);
    EXPECT_EQ(b.findIcon(425), fs::path("/app/copy.png"));
    const Toolbar* toolbar = b.findToolbar(128);
    ASSERT_TRUE(toolbar);
    EXPECT_EQ(toolbar->buttons, (std::vector<std::uint32_t>{57601, 0, 32775}));
    EXPECT_EQ(toolbar->cellWidth, 20);
    // The file gives no cellHeight, so 15 is the default. cellWidth comes from the file.
    EXPECT_EQ(toolbar->cellHeight, 15);
    EXPECT_EQ(b.findToolbarImage(128), fs::path("/app/toolbar.png"));
    EXPECT_EQ(b.findToolbarImage(129), std::nullopt);
    // Command prompts and strings are apart: 32801 is the program title and a command's prompt.
    EXPECT_EQ(b.loadString(32801), "KVO");
    ASSERT_TRUE(b.findCommandPrompt(32801));
    EXPECT_EQ(*b.findCommandPrompt(32801), "Zoom in\nZoom");
}

TEST(BuiltinStrings, HoldTheTextsShownWithoutABundle)
{
    EXPECT_FALSE(builtin::string(builtin::kComponentStartFailed).empty());
    // An id with no built-in text gives an empty string.
    EXPECT_TRUE(builtin::string(1007).empty());
    // The trailing blank lets a library name be appended straight after it.
    EXPECT_EQ(builtin::kFailedToLoadLibrary, "Failed to load library ");
    EXPECT_EQ(builtin::kUnableToLoadLanguageSupport, "Unable to load language support. Exiting KVO.");
}

} // namespace
} // namespace vantor::resources
