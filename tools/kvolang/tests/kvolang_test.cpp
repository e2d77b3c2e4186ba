// kvolang passes the shipped bundles, names every fault of a damaged one, and renders a template
// at the size Windows would give it.
#include "framework/builtin_templates.h"
#include "framework/dialog_units.h"
#include "framework/template_builder.h"
#include "ui_test_app.h"

#include "base/atomic_file.h"
#include "testing/run_program.h"
#include "testing/test_prefix.h"

#include <QFont>
#include <QImage>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <regex>

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

struct Result {
    int status = -1;
    std::string out;    // standard output and error together, as a user sees them
    std::string err;    // standard error alone
    std::string stdOut; // standard output alone
};

// Runs kvolang with the given arguments (fixed words of the test, quoted for the shell).
Result kvolang(const std::string& arguments)
{
    using namespace vantor::testing;
    const ProgramRun run = runProgram("/bin/sh", {"-c", "'" + program("kvolang").string() + "' " + arguments});
    return {run.exit, run.out + run.err, run.err, run.out};
}

std::string quoted(const fs::path& file)
{
    return "'" + file.string() + "'";
}

fs::path shipped(const char* name)
{
    return vantor::testing::buildDir() / "bin" / name;
}

// A copy of the shipped KVO_ENG bundle and its pictures in a folder of the test's prefix.
fs::path fixtureFolder()
{
    const fs::path folder = vantor::testing::prefix() / "app";
    fs::create_directories(folder);
    for (const char* picture : {"splash_kvo.png", "toolbar.png", "icon_copy_vin.png"})
        fs::copy_file(shipped(picture), folder / picture);
    return folder;
}

json shippedJson()
{
    return json::parse(vantor::readWholeFile(shipped("KVO_ENG.json")));
}

TEST(KvolangCheck, PassesTheShippedBundles)
{
    std::string files;
    for (const char* name :
         {"KVO_ENG.json", "KVO_DEU.json", "KVO_xxx.json", "YRN_ENG.json", "YRN_DEU.json", "YRN_xxx.json"})
        files += " " + quoted(shipped(name));
    const Result r = kvolang("check" + files);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("KVO_DEU.json: ok\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("YRN_DEU.json: ok\n"), std::string::npos) << r.out;
}

// The printf conversions of a text in order ("%lu", "%c", "%04d", "%%"): a translation that
// drops, adds or reorders one prints garbage or reads an argument that is not there.
std::vector<std::string> conversions(const std::string& text)
{
    static const std::regex conversion("%[-+ #0]*[0-9]*(?:\\.[0-9]+)?(?:hh|h|ll|l|L)?[diouxXeEfgGcsp%]");
    std::vector<std::string> found;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), conversion); it != std::sregex_iterator(); ++it)
        found.push_back(it->str());
    return found;
}

// What a menu or control text must keep from the English: whether it has a mnemonic, and the
// key text after a tab ("\tCtrl+O").
std::string textShape(const std::string& text)
{
    std::string shape;
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != '&')
            continue;
        if (text[i + 1] == '&') {
            shape += "&&"; // a literal ampersand
            ++i;
        } else {
            shape += "&";
        }
    }
    const std::size_t tab = text.find('\t');
    return shape + (tab == std::string::npos ? "" : text.substr(tab));
}

// A bundle with every text taken out of it: what must be the same in every language.
json withoutTexts(json node)
{
    if (node.is_object()) {
        for (auto& [key, value] : node.items())
            value = (key == "text" || key == "caption") && value.is_string() ? json(textShape(value.get<std::string>()))
                                                                             : withoutTexts(value);
    } else if (node.is_array()) {
        for (json& item : node)
            item = withoutTexts(item);
    }
    return node;
}

TEST(KvolangCheck, TheGermanBundlesTranslateTheEnglishOnesAndKeepEverythingElse)
{
    for (const char* prefix : {"KVO", "YRN"}) {
        SCOPED_TRACE(prefix);
        const json english = json::parse(vantor::readWholeFile(shipped((std::string(prefix) + "_ENG.json").c_str())));
        const json german = json::parse(vantor::readWholeFile(shipped((std::string(prefix) + "_DEU.json").c_str())));
        EXPECT_EQ(german["language"], "DEU");
        // Menus, accelerators, toolbars, templates and pictures: the same ids, keys, places and
        // files, with a mnemonic where the English has one and the same keys after a tab.
        for (const char* part : {"dialogFont", "menus", "accelerators", "toolbars", "dialogs", "bitmaps", "icons"})
            EXPECT_EQ(withoutTexts(german[part]), withoutTexts(english[part])) << part;
        // Every text the English has, with the same conversions and the same status/tip split.
        for (const char* part : {"strings", "singulars", "commandPrompts"}) {
            ASSERT_EQ(german[part].size(), english[part].size()) << part;
            for (const auto& [id, text] : english[part].items()) {
                ASSERT_TRUE(german[part].contains(id)) << part << " " << id;
                const std::string original = text.get<std::string>();
                const std::string translated = german[part][id].get<std::string>();
                EXPECT_EQ(conversions(translated), conversions(original)) << part << " " << id;
                EXPECT_EQ(std::count(translated.begin(), translated.end(), '\n'),
                          std::count(original.begin(), original.end(), '\n'))
                    << part << " " << id;
            }
        }
        // Translated indeed: the menu bar and the main title are German.
        EXPECT_EQ(german["menus"][prefix == std::string("KVO") ? "128" : "129"][0]["text"], "&Datei");
        EXPECT_EQ(german["strings"]["32801"], "KVO Elektronischer Teilekatalog");
        EXPECT_EQ(german["strings"]["1349"], "Deutsch");
    }
}

TEST(KvolangString, TheGermanBundleFormatsItsNumbersAndTexts)
{
    const std::string bundle = quoted(shipped("KVO_DEU.json"));
    struct Case {
        std::string args;
        std::string out;
    };
    const Case cases[] = {
        {"1387 05 12", "Siehe 05-0012\n"},
        {"1339 7", "Suche beendet: 7 gefunden.\n"},
        {"1431 Lumen.OCX -2147221164",
         "Die Komponente Lumen.OCX konnte nicht registriert werden (Code 0x80040154). Das Programm wird beendet.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const Result r = kvolang("string " + bundle + " " + c.args);
        EXPECT_EQ(r.status, 0) << r.out;
        EXPECT_EQ(r.out, c.out);
    }
}

TEST(KvolangCheck, NamesAStringATemplateControlAndAMenuCommandThatAreGone)
{
    json bundle = shippedJson();
    bundle["strings"].erase("1126");
    json& controls = bundle["dialogs"]["1013"]["controls"];
    controls.erase(std::find_if(controls.begin(), controls.end(), [](const json& c) { return c["id"] == 1062; }));
    json& viewMenu = bundle["menus"]["128"][2]["items"];
    viewMenu.erase(
        std::find_if(viewMenu.begin(), viewMenu.end(), [](const json& i) { return i.value("id", 0) == 32788; }));
    const fs::path file = fixtureFolder() / "KVO_ENG.json";
    vantor::testing::writeFile(file, bundle.dump(1));

    const Result r = kvolang("check " + quoted(file));
    EXPECT_EQ(r.status, 1);
    // The faults are errors: on standard error, each naming the file.
    const std::string prefix = file.string() + ": ";
    for (const char* fault :
         {"string 1126 is missing", "template 1013: control 1062 is missing", "menu 128: command 32788 is missing"})
        EXPECT_NE(r.err.find(prefix + fault + "\n"), std::string::npos) << fault << "\n" << r.out;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 3) << r.out;
    EXPECT_EQ(r.stdOut, "");
}

TEST(KvolangCheck, NamesEachFaultOfABadBundleWithoutCrashing)
{
    struct Case {
        const char* name;
        std::function<void(json&)> damage; // applied to the shipped bundle
        std::string rawText;               // used instead when not empty
        std::string fault;
    };
    const fs::path folder = fixtureFolder();
    const Case cases[] = {
        {"string of the wrong type", [](json& b) { b["strings"]["1126"] = 1126; }, "", "strings.1126: not a text"},
        {"dialogs not an object", [](json& b) { b["dialogs"] = json::array(); }, "", "dialogs: not an object"},
        {"a megabyte string", [](json& b) { b["strings"]["1126"] = std::string(1 << 20, 'x'); }, "",
         "strings.1126: text longer than 65535 bytes"},
        {"deep nesting",
         {},
         "{\"format\": 1, \"menus\": {\"128\": " + std::string(100000, '[') + "}}",
         "nests too deep"},
        {"duplicate string id",
         {},
         "{\"format\": 1, \"strings\": {\"1126\": \"a\", \"1126\": \"b\"}}",
         "strings.1126: given twice"},
        {"negative control id", [](json& b) { b["dialogs"]["1415"]["controls"][0]["id"] = -5; }, "",
         "dialogs.1415.controls[0].id: not a whole number"},
        {"duplicate control id", [](json& b) { b["dialogs"]["1415"]["controls"][3]["id"] = 1; }, "",
         "control 1 is given twice"},
        {"overlapping controls", [](json& b) { b["dialogs"]["1415"]["controls"][1]["y"] = 10; }, "",
         "template 1415: controls -1 and 1095 overlap"},
        {"splash that is not a picture",
         [&](json&) { vantor::testing::writeFile(folder / "splash_kvo.png", "MZ not a picture"); }, "",
         "bitmap 1040: file splash_kvo.png is not a picture"},
        {"icon file missing", [](json& b) { b["icons"]["425"] = "gone.png"; }, "",
         "icon 425: file gone.png is missing"},
        {"toolbar strip too small", [](json& b) { b["toolbars"]["128"]["cellWidth"] = 100; }, "",
         "toolbar 128: the picture holds fewer than 19 cells of 100 x 15"},
        {"unknown class", [](json& b) { b["dialogs"]["1415"]["controls"][0]["class"] = "Gizmo"; }, "",
         "template 1415: control -1 has the unknown class \"Gizmo\""},
        {"page without its default button",
         [](json& b) {
             json& c = b["dialogs"]["1014"]["controls"];
             c.erase(std::find_if(c.begin(), c.end(), [](const json& x) { return x["id"] == 1065; }));
         },
         "", "template 1014: control 1065 is missing"},
        {"command without a prompt", [](json& b) { b["commandPrompts"].erase("32775"); }, "",
         "command 32775 has no prompt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::copy_file(shipped("splash_kvo.png"), folder / "splash_kvo.png", fs::copy_options::overwrite_existing);
        json bundle = shippedJson();
        if (c.damage)
            c.damage(bundle);
        const fs::path file = folder / "KVO_ENG.json";
        vantor::testing::writeFile(file, c.rawText.empty() ? bundle.dump(1) : c.rawText);
        const Result r = kvolang("check " + quoted(file));
        EXPECT_EQ(r.status, 1) << r.out;
        EXPECT_NE(r.err.find(file.string() + ": "), std::string::npos) << r.out;
        EXPECT_NE(r.err.find(c.fault), std::string::npos) << r.out;
        EXPECT_EQ(r.stdOut, "");
    }
}

TEST(KvolangString, PrintsAStringFormattedWithItsArguments)
{
    const std::string bundle = quoted(shipped("KVO_ENG.json"));
    struct Case {
        std::string args;
        int status;
        std::string out;
    };
    const Case cases[] = {
        {"1126", 0, "No default printer is installed.\n"},
        {"1387 05 12", 0, "See 05-0012\n"}, // "%s-%04d": a number given for %s prints as it is
        {"1431 Lumen.OCX -2147221164", 0,
         "The component Lumen.OCX could not be registered (code 0x80040154). "
         "The program will end.\n"},
        {"1337", 0, " found so far...\n"}, // a missing argument prints nothing
        {"4242", 1, ""},
        {"x", 2, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const Result r = kvolang("string " + bundle + " " + c.args);
        EXPECT_EQ(r.status, c.status) << r.out;
        if (c.status == 0) {
            EXPECT_EQ(r.out, c.out);
        }
    }
}

TEST(KvolangDialog, RendersTheBuiltinPromptAtItsConvertedSize)
{
    const fs::path bundle = vantor::testing::prefix() / "KVO_ENG.json";
    vantor::testing::writeFile(bundle, kvo::ui::testing::testBundleText());
    const fs::path png = vantor::testing::prefix() / "p.png";
    const Result r = kvolang("dialog --builtin 1434 -o " + quoted(png) + " --bundle " + quoted(bundle));
    ASSERT_EQ(r.status, 0) << r.out;
    const QImage image(QString::fromStdString(png.string()));
    ASSERT_FALSE(image.isNull());
    const auto units =
        kvo::ui::measureBaseUnits(QFont(kvo::ui::testing::kTestFontFace, kvo::ui::testing::kTestFontPoints));
    EXPECT_EQ(image.size(), kvo::ui::dialogRectToPixels(0, 0, 248, 58, units).size());

    const fs::path page = vantor::testing::prefix() / "page.png";
    EXPECT_EQ(kvolang("dialog " + quoted(bundle) + " 1013 -o " + quoted(page)).status, 0);
    EXPECT_FALSE(QImage(QString::fromStdString(page.string())).isNull());
    EXPECT_EQ(kvolang("dialog " + quoted(bundle) + " 4242 -o " + quoted(page)).status, 1);
    EXPECT_EQ(kvolang("dialog --builtin 1434").status, 2);
}

} // namespace
