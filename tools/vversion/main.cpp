// vversion FILE: prints the version record of an executable or library, one item a line:
//   file version a.b.c.d
//   product version a.b.c.d
//   Name=Value             (each named string, in the order written)
// Exit status 0, or 1 with "FILE: no version information" on stderr.
//
// vversion --stamp FILE: prints the installer's version stamp of the file (its file version as
// "000005.000002.000000.000011", else its modification time as "yymmddhhnnss").
// vversion --set a.b.c.d FILE: rewrites the file version of the file's record in place (for test
// media); a file without a record is refused (exit 1).
#include "base/atomic_file.h"
#include "base/error.h"
#include "base/program_usage.h"
#include "version/version.h"
#include "version_stamp.h"

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

namespace {

std::optional<std::uint16_t> versionPart(std::string_view text)
{
    unsigned value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || text.empty() || value > 65535)
        return std::nullopt;
    return static_cast<std::uint16_t>(value);
}

// "a.b.c.d" as the high and low words.
std::optional<std::pair<std::uint32_t, std::uint32_t>> parseVersion(std::string_view text)
{
    std::uint32_t parts[4];
    for (int i = 0; i < 4; ++i) {
        const auto dot = i < 3 ? text.find('.') : std::string_view::npos;
        if (i < 3 && dot == std::string_view::npos)
            return std::nullopt;
        const auto part = versionPart(text.substr(0, dot));
        if (!part)
            return std::nullopt;
        parts[i] = *part;
        text = i < 3 ? text.substr(dot + 1) : std::string_view();
    }
    return std::make_pair(parts[0] << 16 | parts[1], parts[2] << 16 | parts[3]);
}

void putWord(std::string& bytes, std::size_t at, std::uint32_t value, bool bigEndian)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + static_cast<std::size_t>(i)] =
            static_cast<char>(bigEndian ? value >> (24 - 8 * i) : value >> (8 * i));
}

std::string wordBytes(std::uint32_t value, bool bigEndian)
{
    std::string out(4, '\0');
    putWord(out, 0, value, bigEndian);
    return out;
}

// Finds the record's description (owner "VANTOR", then the format word 1 and the four version
// words the reader returned) and rewrites its file version words.
int setVersion(const char* versionText, const char* file)
{
    const auto version = parseVersion(versionText);
    if (!version) {
        std::fprintf(stderr, "vversion: \"%s\" is not a.b.c.d with parts up to 65535\n", versionText);
        return 1;
    }
    // Rewritten only when it is a regular file this program may replace (never a link's target, a
    // device, a FIFO or a read-only file), and then replaced whole.
    try {
        vantor::checkReplaceableTarget(file);
    } catch (const vantor::Error& e) {
        std::fprintf(stderr, "vversion: cannot set the version of %s\n", e.what());
        return 1;
    }
    const auto record = vantor::version::readVersionRecord(file);
    if (!record) {
        std::fprintf(stderr, "%s: no version information\n", file);
        return 1;
    }
    std::string bytes;
    try {
        bytes = vantor::readWholeFile(file);
    } catch (const vantor::Error& e) {
        std::fprintf(stderr, "%s: %s\n", file, e.what());
        return 1;
    }
    const bool bigEndian = bytes.size() > 5 && bytes[5] == 2;
    const auto& f = record->fixed;
    const std::string description = std::string("VANTOR\0\0", 8) + wordBytes(1, bigEndian) +
                                    wordBytes(f.fileVersionMS, bigEndian) + wordBytes(f.fileVersionLS, bigEndian) +
                                    wordBytes(f.productVersionMS, bigEndian) + wordBytes(f.productVersionLS, bigEndian);
    const auto at = bytes.find(description);
    if (at == std::string::npos || bytes.find(description, at + 1) != std::string::npos) {
        std::fprintf(stderr, "%s: the version record cannot be rewritten in place\n", file);
        return 1;
    }
    putWord(bytes, at + 12, version->first, bigEndian);
    putWord(bytes, at + 16, version->second, bigEndian);
    try {
        vantor::writeFileAtomically(file, bytes); // keeps the file's permissions
    } catch (const vantor::Error& e) {
        std::fprintf(stderr, "vversion: cannot write %s\n", e.what());
        return 1;
    }
    return 0;
}

const vantor::ProgramUsage kUsage{"vversion", R"(usage: vversion FILE
       vversion --stamp FILE
       vversion --set a.b.c.d FILE

Prints the version record of an executable or library: "file version a.b.c.d", "product version
a.b.c.d" and each named string as Name=Value (exit status 1 for a file without one).
  --stamp FILE          print the installer's version stamp of FILE (its file version as
                        "000005.000002.000000.000011", else its modification time as "yymmddhhnnss")
  --set a.b.c.d FILE    rewrite the file version of FILE's record in place (for test media)
  -h, --help            print this help
)"};

} // namespace

static int programMain(int argc, char** argv)
{
    if (argc == 3 && std::string_view(argv[1]) == "--stamp") {
        const std::string stamp = rendex::GetVersionStamp(argv[2]);
        if (stamp.empty()) {
            std::fprintf(stderr, "%s: cannot be read\n", argv[2]);
            return 1;
        }
        std::printf("%s\n", stamp.c_str());
        return 0;
    }
    if (argc == 4 && std::string_view(argv[1]) == "--set")
        return setVersion(argv[2], argv[3]);
    if (argc != 2 || argv[1][0] == '-')
        return vantor::reportUsageError(kUsage, argc < 2 ? "no file given" : "unexpected arguments");
    std::optional<vantor::version::VersionRecord> record = vantor::version::readVersionRecord(argv[1]);
    if (!record) {
        std::fprintf(stderr, "%s: no version information\n", argv[1]);
        return 1;
    }
    const auto& f = record->fixed;
    std::printf("file version %s\n", vantor::version::formatVersion(f.fileVersionMS, f.fileVersionLS).c_str());
    std::printf("product version %s\n", vantor::version::formatVersion(f.productVersionMS, f.productVersionLS).c_str());
    for (const auto& [name, value] : record->strings)
        std::printf("%s=%s\n", name.c_str(), value.c_str());
    return 0;
}

int main(int argc, char** argv)
{
    return vantor::guardedMain(kUsage, argc, argv, programMain);
}
