// The bundles the project ships: each loads and holds every string id that the code asks for.
#include "resources/resources.h"
#include "resources/string_ids.h"
#include "testing/test_prefix.h"

#include <gtest/gtest.h>

#include <cctype>
#include <map>

namespace vantor::resources {
namespace {

TEST(ShippedBundles, HoldEveryStringTheCodeLoads)
{
    const std::filesystem::path bin = vantor::testing::buildDir() / "bin";
    std::vector<std::uint32_t> used(ids::kFixed.begin(), ids::kFixed.end());
    used.insert(used.end(), ids::kLanguageNames.begin(), ids::kLanguageNames.end());
    for (const char* prefix : {"KVO", "YRN"}) {
        // German is the sample's second language: its code finds a bundle of its own.
        for (const char* code : {"ENG", "DEU", "xxx"}) {
            SCOPED_TRACE(std::string(prefix) + "_" + code);
            LoadResult r = loadLanguageBundle(prefix, code, bin);
            ASSERT_EQ(r.status, LoadStatus::Loaded) << r.error;
            EXPECT_FALSE(r.fellBack);
            EXPECT_EQ(r.path.filename(), std::string(prefix) + "_" + code + ".json");
            for (std::uint32_t id : used) {
                const std::string* text = r.bundle->findString(id);
                EXPECT_TRUE(text && !text->empty()) << "string " << id;
            }
        }
    }
}

// The letter after a single "&" of a label, in lower case; 0 when it has none.
char mnemonicOf(const std::string& label)
{
    for (std::size_t i = 0; i + 1 < label.size(); ++i) {
        if (label[i] != '&')
            continue;
        if (label[i + 1] != '&')
            return char(std::tolower(static_cast<unsigned char>(label[i + 1])));
        ++i;
    }
    return 0;
}

std::string withoutMnemonic(std::string label)
{
    if (const auto at = label.find('&'); at != std::string::npos)
        label.erase(at, 1);
    return label;
}

// The search page's four kinds say what each searches: the keyword among the descriptions with
// the usage switch on and with it off, the part number, the new items. No two controls of the page
// share a key.
TEST(ShippedBundles, TheSearchKindsSayWhatTheySearchWithKeysOfTheirOwn)
{
    const std::filesystem::path bin = vantor::testing::buildDir() / "bin";
    const std::vector<std::pair<int, const char*>> english = {
        {1090, "Keyword, in use"}, {1457, "Keyword, not in use"}, {1091, "Part number"}, {1093, "New items"}};
    const std::vector<std::pair<int, const char*>> german = {
        {1090, "Stichwort, aktiv"}, {1457, "Stichwort, inaktiv"}, {1091, "Teilenummer"}, {1093, "Neue Teile"}};
    for (const char* prefix : {"KVO", "YRN"}) {
        for (const char* code : {"ENG", "DEU", "xxx"}) {
            SCOPED_TRACE(std::string(prefix) + "_" + code);
            LoadResult r = loadLanguageBundle(prefix, code, bin);
            ASSERT_EQ(r.status, LoadStatus::Loaded) << r.error;
            const DialogTemplate* page = r.bundle->findDialog(1015);
            ASSERT_NE(page, nullptr);
            for (const auto& [id, label] : std::string(code) == "DEU" ? german : english) {
                const DialogControl* button = page->findControl(id);
                ASSERT_NE(button, nullptr) << id;
                EXPECT_EQ(withoutMnemonic(button->text), label) << id;
            }
            std::map<char, std::string> keys;
            for (const DialogControl& control : page->controls) {
                const char key = mnemonicOf(control.text);
                if (!key)
                    continue;
                const auto [at, added] = keys.emplace(key, control.text);
                EXPECT_TRUE(added) << control.text << " has the key of " << at->second;
            }
        }
    }
}

// Every line of a menu level, and every control of a template, of the German bundles answers to
// a key of its own: Alt and a letter never picks the first of two.
void expectKeysOfTheirOwn(const std::vector<MenuItem>& items, const std::string& where)
{
    std::map<char, std::string> keys;
    for (const MenuItem& item : items) {
        if (const char key = mnemonicOf(item.text)) {
            const auto [at, added] = keys.emplace(key, item.text);
            EXPECT_TRUE(added) << where << ": " << item.text << " has the key of " << at->second;
        }
        expectKeysOfTheirOwn(item.items, where + " / " + item.text);
    }
}

TEST(ShippedBundles, TheGermanMenusAndTemplatesGiveEachLineAKeyOfItsOwn)
{
    const std::filesystem::path bin = vantor::testing::buildDir() / "bin";
    for (const char* prefix : {"KVO", "YRN"}) {
        SCOPED_TRACE(prefix);
        LoadResult r = loadLanguageBundle(prefix, "DEU", bin);
        ASSERT_EQ(r.status, LoadStatus::Loaded) << r.error;
        ASSERT_FALSE(r.bundle->menus().empty());
        for (const auto& [id, menu] : r.bundle->menus())
            expectKeysOfTheirOwn(menu, "menu " + std::to_string(id));
        ASSERT_FALSE(r.bundle->dialogs().empty());
        for (const auto& [id, dialog] : r.bundle->dialogs()) {
            std::map<char, std::string> keys;
            for (const DialogControl& control : dialog.controls)
                if (const char key = mnemonicOf(control.text)) {
                    const auto [at, added] = keys.emplace(key, control.text);
                    EXPECT_TRUE(added) << "template " << id << ": " << control.text << " has the key of " << at->second;
                }
        }
    }
}

} // namespace
} // namespace vantor::resources
