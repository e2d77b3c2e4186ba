// GetIconFromFile: the image of the asked size (or the nearest) of an ".ico" file or of the icon a
// program carries, as a one-image ".ico"; nothing for files without an icon or with a damaged one.
#include "toolbar/core/icon_file.h"

#include "base/atomic_file.h"
#include "testing/test_prefix.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace fs = std::filesystem;

namespace wexo {
namespace {

void putLittle(std::string& out, std::uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out += static_cast<char>(value >> (8 * i) & 0xFF);
}

// An ".ico" file of images of the sizes, each image's bytes a run of its size as a character.
std::string icoOf(const std::vector<int>& sizes)
{
    std::string head, body;
    putLittle(head, 0, 2);
    putLittle(head, 1, 2);
    putLittle(head, static_cast<std::uint32_t>(sizes.size()), 2);
    std::uint32_t offset = static_cast<std::uint32_t>(6 + 16 * sizes.size());
    for (int size : sizes) {
        const std::string image(static_cast<std::size_t>(size % 50 + 3), static_cast<char>(size));
        head += static_cast<char>(size == 256 ? 0 : size);
        head += static_cast<char>(size == 256 ? 0 : size);
        head += std::string(2, '\0');
        putLittle(head, 1, 2);
        putLittle(head, 32, 2);
        putLittle(head, static_cast<std::uint32_t>(image.size()), 4);
        putLittle(head, offset, 4);
        offset += static_cast<std::uint32_t>(image.size());
        body += image;
    }
    return head + body;
}

fs::path write(const char* name, const std::string& bytes)
{
    const fs::path file = vantor::testing::prefix() / name;
    vantor::writeFileAtomically(file, bytes);
    return file;
}

TEST(GetIconFromFile, PicksTheImageOfTheAskedSizeOrTheNearest)
{
    struct Case {
        std::vector<int> sizes;
        bool large;
        int expected;
    };
    const Case cases[] = {
        {{48, 16, 32}, true, 32}, {{48, 16, 32}, false, 16}, {{32}, false, 32},
        {{16, 48}, true, 48},     {{24, 48}, true, 24},      {{256, 64}, false, 64},
    };
    for (const auto& c : cases) {
        const auto picture = GetIconFromFile(write("icon.ico", icoOf(c.sizes)), 0, c.large);
        ASSERT_TRUE(picture) << c.expected;
        EXPECT_EQ(picture->width, c.expected);
        EXPECT_EQ(picture->height, c.expected);
        // The picture is a one-image ".ico" file of the chosen image.
        EXPECT_EQ(picture->icoFile, icoOf({c.expected})) << c.expected;
    }
}

TEST(GetIconFromFile, ReadsTheIconAProgramCarries)
{
    const std::string embedded = vantor::readWholeFile(VERSION_FIXTURE_ICON);
    const auto picture = GetIconFromFile(VERSION_FIXTURE_LIBRARY, 0, false);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->width, 16);
    EXPECT_EQ(picture->icoFile, IconFromIcoData(embedded, false)->icoFile);
    EXPECT_EQ(GetIconFromFile(VERSION_FIXTURE_LIBRARY, 0, true)->width, 32);
    // The window's icon source takes the program's AppPath.
    EXPECT_EQ(ProgramIconBytes(VERSION_FIXTURE_LIBRARY, true), IconFromIcoData(embedded, true)->icoFile);
    EXPECT_EQ(ProgramIconBytes("", true), std::nullopt);
}

TEST(GetIconFromFile, FilesWithoutAGoodIconGiveNothing)
{
    std::string badOffset = icoOf({16});
    badOffset[18] = '\x7f'; // the image's offset beyond the end
    std::string cut = icoOf({16, 32});
    cut.resize(30);
    const struct {
        const char* what;
        fs::path file;
        int index;
    } cases[] = {
        {"index 1 of a one-icon file", write("one.ico", icoOf({32})), 1},
        {"a program without an icon", VERSION_PLAIN_PROGRAM, 0},
        {"a text file", write("notes.txt", "just text, no icon here"), 0},
        {"an empty file", write("empty.ico", ""), 0},
        {"an image offset beyond the end", write("offset.ico", badOffset), 0},
        {"a cut directory", write("cut.ico", cut), 0},
        {"no images", write("none.ico", icoOf({})), 0},
        {"a missing file", vantor::testing::prefix() / "missing.ico", 0},
        {"a folder", vantor::testing::prefix(), 0},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(GetIconFromFile(c.file, c.index, true)) << c.what;
        EXPECT_FALSE(GetIconFromFile(c.file, c.index, false)) << c.what;
    }
}

} // namespace
} // namespace wexo
