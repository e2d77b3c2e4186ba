// whyNotWritableFolder over the prefixes a user may give by mistake: each refused with the entry
// that fails named, nothing created on the way; usable ones accepted, also when still missing.
#include "base/writable_folder.h"
#include "testing/test_prefix.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

using vantor::testing::prefix;

TEST(WritableFolderTest, RefusesWhatCannotBeAFolderAndNamesTheEntryThatFails)
{
    vantor::testing::writeFile(prefix() / "file", "x");
    struct Case {
        fs::path folder;
        fs::path named; // the entry the reason starts with
        const char* reason;
    };
    const Case cases[] = {
        {prefix() / "file", prefix() / "file", "Not a directory"},
        {prefix() / "file" / "below", prefix() / "file" / "below", "Not a directory"},
        {prefix() / "file" / "below" / "deeper", prefix() / "file" / "below" / "deeper", "Not a directory"},
        {"/proc/vantor-no-such-folder/prefix", "/proc/vantor-no-such-folder", ""},
        {"/dev/null", "/dev/null", "Not a directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder.string());
        const auto why = vantor::whyNotWritableFolder(c.folder);
        ASSERT_TRUE(why);
        EXPECT_EQ(why->rfind(c.named.string() + ": ", 0), 0u) << *why;
        EXPECT_NE(why->find(c.reason), std::string::npos) << *why;
    }
    EXPECT_FALSE(fs::exists("/proc/vantor-no-such-folder"));
}

TEST(WritableFolderTest, AcceptsAFolderOrOneThatCanBeMadeAndMakesNothing)
{
    fs::create_directories(prefix() / "there");
    for (const fs::path& folder : {prefix() / "there", prefix() / "there" / "", prefix() / "new" / "deeper"}) {
        SCOPED_TRACE(folder.string());
        EXPECT_EQ(vantor::whyNotWritableFolder(folder), std::nullopt);
    }
    EXPECT_FALSE(fs::exists(prefix() / "new"));
}

} // namespace
