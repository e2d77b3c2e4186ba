/*
 * Takes one image from an icon and repackages it as a single-image ".ico". The first four bytes of
 * a file decide the route. A native ELF program's embedded icon comes through the version library,
 * and any other regular file is read whole up to a size limit. Both routes then go through the ICO
 * parser, which checks the directory, picks the entry nearest the wanted size and copies its bytes
 * into a new one-entry file. ProgramIconBytes turns a path into these bytes.
 */
#include "toolbar/core/icon_file.h"

#include "base/atomic_file.h"
#include "base/error.h"
#include "path/path.h"
#include "version/version.h"

#include <cstdint>
#include <cstdlib>
#include <fstream>

namespace wexo {

namespace {

// An ICO header is a reserved word, a type word and an image count, followed by one 16-byte
// directory entry per image.
constexpr std::size_t kHeaderSize = 6;
constexpr std::size_t kEntrySize = 16;
// Larger files are not icons; they are not read into memory.
constexpr std::uintmax_t kMaxIconFile = 4u << 20;

// Reads `bytes` bytes at `at` as little-endian, so bytes 0x01 0x02 give 0x0201; callers check the
// bounds first.
std::uint32_t little(const std::string& data, std::size_t at, int bytes)
{
    std::uint32_t value = 0;
    for (int i = bytes - 1; i >= 0; --i)
        value = value << 8 | static_cast<unsigned char>(data[at + static_cast<std::size_t>(i)]);
    return value;
}

// Appends the low byte first: 22 written as 4 bytes gives 0x16 0x00 0x00 0x00.
void putLittle(std::string& out, std::uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out += static_cast<char>(value >> (8 * i) & 0xFF);
}

bool isElf(const std::string& head)
{
    return head.size() >= 4 && head.compare(0, 4,
                                            "\x7f"
                                            "ELF") == 0;
}

} // namespace

std::optional<IconPicture> IconFromIcoData(const std::string& ico, bool large)
{
    // The reserved word must be 0 and the type 1, which marks an icon rather than a cursor.
    if (ico.size() < kHeaderSize || little(ico, 0, 2) != 0 || little(ico, 2, 2) != 1)
        return std::nullopt;
    const std::size_t count = little(ico, 4, 2);
    // A count of 0 gives nothing, and the whole directory must fit in the data.
    if (count == 0 || ico.size() < kHeaderSize + count * kEntrySize)
        return std::nullopt;

    const int wanted = large ? 32 : 16;
    std::optional<std::size_t> best;
    int bestDistance = 0, bestSize = 0, bestBits = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t at = kHeaderSize + i * kEntrySize;
        // A width byte of 0 stands for 256 pixels.
        const int size = ico[at] == 0 ? 256 : static_cast<unsigned char>(ico[at]);
        const int bits = static_cast<int>(little(ico, at + 6, 2));
        const std::uint32_t length = little(ico, at + 8, 4), offset = little(ico, at + 12, 4);
        // Checking length against size minus offset keeps offset plus length from overflowing.
        if (length == 0 || offset > ico.size() || length > ico.size() - offset)
            return std::nullopt; // a damaged directory: no image of it is trusted
        const int distance = std::abs(size - wanted);
        // The nearest size wins, ties go to the larger image and then to more bits per pixel. With
        // 32 wanted and entries of 16 and 48, both are 16 away, so 48 is chosen.
        const bool better = !best || distance < bestDistance || (distance == bestDistance && size > bestSize) ||
                            (distance == bestDistance && size == bestSize && bits > bestBits);
        if (better) {
            best = i;
            bestDistance = distance;
            bestSize = size;
            bestBits = bits;
        }
    }

    // best is set here, because count is at least 1 and any entry that failed the check has
    // already returned.
    const std::size_t at = kHeaderSize + *best * kEntrySize;
    const std::uint32_t length = little(ico, at + 8, 4), offset = little(ico, at + 12, 4);
    IconPicture picture;
    picture.width = ico[at] == 0 ? 256 : static_cast<unsigned char>(ico[at]);
    picture.height = ico[at + 1] == 0 ? 256 : static_cast<unsigned char>(ico[at + 1]);
    std::string& out = picture.icoFile;
    // The new header holds reserved 0, type 1 and one image.
    putLittle(out, 0, 2);
    putLittle(out, 1, 2);
    putLittle(out, 1, 2);
    out.append(ico, at, 8); // width, height, colours, reserved, planes, bit count
    putLittle(out, length, 4);
    // The image data follows the 6-byte header and the single 16-byte entry, so it starts at
    // offset 22.
    putLittle(out, static_cast<std::uint32_t>(kHeaderSize + kEntrySize), 4);
    out.append(ico, offset, length);
    return picture;
}

std::optional<IconPicture> GetIconFromFile(const std::filesystem::path& file, int index, bool large)
{
    // Only index 0 is served; any other index gives nothing.
    if (index != 0)
        return std::nullopt;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec))
        return std::nullopt;
    std::ifstream in(file, std::ios::binary);
    std::string head(4, '\0');
    // A file shorter than four bytes gives nothing.
    if (!in.read(head.data(), 4))
        return std::nullopt;
    if (isElf(head)) {
        const auto ico = vantor::version::readIcon(file);
        return ico ? IconFromIcoData(*ico, large) : std::nullopt;
    }
    try {
        // A vantor::Error from the read gives nothing.
        return IconFromIcoData(vantor::readWholeFile(file, kMaxIconFile), large);
    } catch (const vantor::Error&) {
        return std::nullopt;
    }
}

std::optional<std::string> ProgramIconBytes(const std::string& appPath, bool large)
{
    if (appPath.empty())
        return std::nullopt;
    // The path is first mapped to a native one, and only the ".ico" bytes of the picture are
    // returned.
    auto picture = GetIconFromFile(vantor::nativePath(appPath), 0, large);
    if (!picture)
        return std::nullopt;
    return std::move(picture->icoFile);
}

} // namespace wexo
