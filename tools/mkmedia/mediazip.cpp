// mediazip ARCHIVE DIR: packs the installation medium DIR into one zip archive. The archive is
// the same byte for byte on every run for the same tree: entries in name order, folders as
// entries of their own, one fixed modification time, and each file's unix mode kept so that
// programs stay executable once unpacked. Only folders and regular files are packed.
// mediazip --check ARCHIVE: only checks that ARCHIVE may be written (absent, or a regular file
// that is not read-only), so that mkmedia can refuse a target before it builds the medium.

#include "base/atomic_file.h"
#include "base/checked_file.h"
#include "base/error.h"
#include "base/program_usage.h"
#include "memory_zip.h"

#include <zip.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr time_t kMediumTime = 946684800; // 2000-01-01 00:00 UTC, as mkmedia stamps every file

struct Entry {
    std::string name; // relative, '/'-separated, folders end in '/'
    fs::path source;
    bool folder = false;
    fs::perms perms = fs::perms::none;
};

bool collect(const fs::path& root, std::vector<Entry>& entries)
{
    std::error_code ec;
    for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::file_status status = it->symlink_status(ec);
        if (ec)
            break;
        const std::string relative = fs::relative(it->path(), root, ec).generic_string();
        if (ec)
            break;
        if (fs::is_directory(status))
            entries.push_back({relative + "/", it->path(), true, status.permissions()});
        else if (fs::is_regular_file(status))
            entries.push_back({relative, it->path(), false, status.permissions()});
    }
    if (ec) {
        std::fprintf(stderr, "mediazip: cannot read %s: %s\n", root.c_str(), ec.message().c_str());
        return false;
    }
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
    return true;
}

bool add(zip_t* archive, const Entry& entry)
{
    zip_int64_t index;
    if (entry.folder) {
        index = zip_dir_add(archive, entry.name.c_str(), ZIP_FL_ENC_UTF_8);
    } else {
        zip_source_t* source = zip_source_file(archive, entry.source.c_str(), 0, 0);
        if (source == nullptr)
            return false;
        index = zip_file_add(archive, entry.name.c_str(), source, ZIP_FL_ENC_UTF_8);
        if (index < 0)
            zip_source_free(source);
    }
    if (index < 0)
        return false;
    const auto index64 = static_cast<zip_uint64_t>(index);
    const zip_uint32_t mode = (entry.folder ? 0040000u : 0100000u) | static_cast<zip_uint32_t>(entry.perms);
    return zip_file_set_mtime(archive, index64, kMediumTime, 0) == 0 &&
           zip_file_set_external_attributes(archive, index64, 0, ZIP_OPSYS_UNIX, mode << 16) == 0;
}

const vantor::ProgramUsage kUsage{"mediazip", R"(usage: mediazip ARCHIVE DIR
       mediazip --check ARCHIVE

Packs the installation medium DIR into the zip archive ARCHIVE, the same bytes on every run for
the same tree (mkmedia --zip runs it).
  --check ARCHIVE   only check that ARCHIVE may be written (absent, or a writable regular file)
  -h, --help        print this help
)"};

int programMain(int argc, char** argv)
{
    if (argc != 3)
        throw vantor::UsageError(argc < 3 ? "too few arguments" : "too many arguments");
    const bool checkOnly = std::string_view(argv[1]) == "--check";
    if (!checkOnly)
        vantor::rejectUnknownOption(argv[1]);
    const char* target = checkOnly ? argv[2] : argv[1];
    // The DOS time fields of a zip entry are local time: fix the zone so that the bytes do not
    // depend on the machine's.
    setenv("TZ", "UTC", 1);
    tzset();

    // The archive replaces only an absent path or a regular file: checked before any work.
    try {
        vantor::checkReplaceableTarget(target);
    } catch (const vantor::Error& e) {
        std::fprintf(stderr, "mediazip: %s\n", e.what());
        return 1;
    }
    if (checkOnly)
        return 0;
    std::vector<Entry> entries;
    if (!collect(argv[2], entries))
        return 1;

    // Packed in memory, then written through the checked writer, which puts the archive in place
    // in one rename or leaves the target as it was.
    std::string bytes;
    try {
        MemoryZip zip;
        for (const Entry& entry : entries) {
            if (!add(zip.archive(), entry)) {
                std::fprintf(stderr, "mediazip: cannot add %s: %s\n", entry.name.c_str(), zip.lastError().c_str());
                return 1;
            }
        }
        bytes = zip.finish();
    } catch (const vantor::Error& e) {
        std::fprintf(stderr, "mediazip: cannot write %s: %s\n", argv[1], e.what());
        return 1;
    }
    try {
        vantor::writeFileAtomically(argv[1], bytes);
    } catch (const vantor::Error& e) {
        std::fprintf(stderr, "mediazip: %s\n", e.what());
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    return vantor::guardedMain(kUsage, argc, argv, programMain);
}
