// Zipped images: which archive is tried for a name, the CGM-then-TIF retry, where the copy goes,
// and what hostile archives get.
#include "viewer/archive_extract.h"
#include "viewer/unzip.h"

#include "messages/testing/fake_message_service.h"
#include "path/path.h"
#include "testing/test_prefix.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <dlfcn.h>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace vantor::viewer {
namespace {

using messages::Answer;
using messages::FakeMessageService;
using messages::ScopedMessageService;

// One archive member for writeZip; with link set, the member is marked as a Unix symbolic link and
// its content is stored as the link's target text.
struct Member {
    std::string name;
    std::string content;
    bool link = false;
};

// Writes a zip archive at a path from data ("D:\IMG\0A.zip").
std::filesystem::path writeZip(const std::string& where, const std::vector<Member>& members)
{
    // nativePath turns the drive-letter path into a file under the test prefix, and the parent
    // folders are made first because zip_open creates only the file.
    const std::filesystem::path path = nativePath(where);
    std::filesystem::create_directories(path.parent_path());
    int error = 0;
    // ZIP_TRUNCATE replaces any archive already at the path, so a test can rewrite 06.zip and see
    // only the new members.
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive)
        throw std::runtime_error("cannot create the archive");
    for (const Member& m : members) {
        // With freep 0 the buffer is borrowed: libzip reads it when zip_close writes the archive,
        // so `members` must outlive that call, which it does as a parameter.
        zip_source_t* source = zip_source_buffer(archive, m.content.data(), m.content.size(), 0);
        const zip_int64_t index = zip_file_add(archive, m.name.c_str(), source, ZIP_FL_ENC_UTF_8);
        if (index < 0)
            throw std::runtime_error("cannot add a member");
        if (m.link)
            zip_file_set_external_attributes(archive, zip_uint64_t(index), 0, ZIP_OPSYS_UNIX, (S_IFLNK | 0777) << 16);
    }
    // The file is written here, so a nonzero result means no usable archive is on disk.
    if (zip_close(archive) != 0)
        throw std::runtime_error("cannot write the archive");
    return path;
}

// Reads a whole file as binary; a path that cannot be opened gives an empty string.
std::string readAll(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class ExtractTest : public ::testing::Test {
protected:
    // Every message box raised during a test goes to this fake, which m_scope installs for the
    // fixture's lifetime; tests queue answers on it and read the box texts back.
    std::shared_ptr<FakeMessageService> m_messages = std::make_shared<FakeMessageService>();
    ScopedMessageService m_scope{m_messages};
    // Holds the lines from ExtractFromArchive's callback; tests look here for "archive <path>" to
    // see which archive was tried.
    std::vector<std::string> m_trace;

    // A case that names another library file puts libzip's own name back.
    ~ExtractTest() override { setUnzipLibraryName(""); }

    std::string extract(const std::string& path)
    {
        // Cleared first so that checks on the trace see only this call's lines.
        m_trace.clear();
        return ExtractFromArchive(path, [this](const std::string& line) { m_trace.push_back(line); });
    }
};

// The expectations work out as follows: X, Y and Z are 88 + 89 + 90 = 267, and the digits 1 to 5
// add 255, giving 522, whose low four bits are 10. XYZ123 is 267 + 150 = 417, with low bits 1, and
// abc is 294, with low bits 6. Only characters before the first dot count.
TEST(ArchiveHash, AddsTheNameBeforeItsFirstDotAsSignedBytes)
{
    EXPECT_EQ(ArchiveHash("XYZ12345"), 0x0A);
    EXPECT_EQ(ArchiveHash("XYZ123"), 0x01);
    EXPECT_EQ(ArchiveHash("abc"), 6);
    EXPECT_EQ(ArchiveHash("abc.def.CGM"), 6);
    EXPECT_EQ(ArchiveHash(""), 0);
    EXPECT_EQ(ArchiveHash(".CGM"), 0);
    EXPECT_EQ(ArchiveHash("\xff\xff"), 14); // -2 & 15
}

struct ExtractCase {
    const char* name;
    std::vector<std::pair<std::string, std::vector<Member>>> archives;
    std::string path;
    std::string member;  // expected extracted file name, or empty
    std::string archive; // the archive used last
};

TEST_F(ExtractTest, FindsTheArchiveAndTheMemberAsTheNameSays)
{
    // The cases show these rules. The hash picks 0A.zip. img12.zip, or img00.zip for the
    // six-character XYZ123, is the fall-back. A CGM request retries as TIF, but a TIF request
    // never retries as CGM. Extensions match in any case, a missing extension means CGM, and a
    // path without a folder yields nothing.
    const std::vector<ExtractCase> cases = {
        {"hashed archive",
         {{"D:\\IMG\\0A.zip", {{"XYZ12345.CGM", "cgm 1"}}}},
         "D:\\IMG\\XYZ12345.CGM",
         "XYZ12345.CGM",
         "D:\\IMG\\0A.zip"},
        {"img fall-back",
         {{"D:\\IMG\\img12.zip", {{"XYZ12345.CGM", "cgm 2"}}}},
         "D:\\IMG\\XYZ12345.CGM",
         "XYZ12345.CGM",
         "D:\\IMG\\img12.zip"},
        {"short name padded",
         {{"D:\\IMG\\img00.zip", {{"XYZ123.CGM", "cgm 3"}}}},
         "D:\\IMG\\XYZ123.CGM",
         "XYZ123.CGM",
         "D:\\IMG\\img00.zip"},
        {"lower-case extension",
         {{"D:\\IMG\\06.zip", {{"abc.CGM", "cgm 4"}}}},
         "D:\\IMG\\abc.cgm",
         "abc.CGM",
         "D:\\IMG\\06.zip"},
        {"CGM found as TIF",
         {{"D:\\IMG\\01.zip", {{"XYZ123.TIF", "tif 5"}}}},
         "D:\\IMG\\XYZ123.CGM",
         "XYZ123.TIF",
         "D:\\IMG\\01.zip"},
        {"no extension is a CGM",
         {{"D:\\IMG\\06.zip", {{"abc.CGM", "cgm 6"}}}},
         "D:\\IMG\\abc",
         "abc.CGM",
         "D:\\IMG\\06.zip"},
        {"member case differs",
         {{"D:\\IMG\\06.zip", {{"ABC.cgm", "cgm 7"}}}},
         "D:\\IMG\\abc.cgm",
         "abc.CGM",
         "D:\\IMG\\06.zip"},
        {"TIF asked, none there",
         {{"D:\\IMG\\01.zip", {{"XYZ123.CGM", "x"}}}},
         "D:\\IMG\\XYZ123.TIF",
         "",
         "D:\\IMG\\01.zip"},
        {"no folder", {{"D:\\IMG\\0A.zip", {{"XYZ12345.CGM", "x"}}}}, "XYZ12345.CGM", "", ""},
        {"no archive", {}, "D:\\IMG\\XYZ12345.CGM", "", "D:\\IMG\\img12.zip"},
        {"native path", {{"/tmp-native/06.zip", {{"abc.CGM", "cgm 8"}}}}, "", "abc.CGM", ""},
    };
    for (const ExtractCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the tree behind the D: paths so that each case finds only its own archive.
        std::filesystem::remove_all(vantor::testing::prefix() / "drive_d");
        std::string path = c.path;
        std::string content;
        for (const auto& [archive, members] : c.archives) {
            std::string where = archive;
            // The native-path case puts 06.zip under the prefix and replaces the empty request
            // with abc.cgm beside it, so a path without a drive letter also finds its hashed
            // archive.
            if (archive.starts_with("/tmp-native")) {
                where = (vantor::testing::prefix() / "native" / "06.zip").string();
                path = (vantor::testing::prefix() / "native" / "abc.cgm").string();
            }
            writeZip(where, members);
            // Each case has at most one archive with one member, so these are the bytes the copy
            // must hold.
            content = members.front().content;
        }
        const std::string result = extract(path);
        if (c.member.empty()) {
            EXPECT_EQ(result, "");
        } else {
            // The copy is named from the request, not from the member: the archive's ABC.cgm comes
            // out as abc.CGM, while a CGM found as TIF keeps .TIF.
            EXPECT_EQ(result, (extractionFolder() / c.member).string());
            EXPECT_EQ(readAll(result), content);
            ::unlink(result.c_str());
        }
        // Only presence is checked, so the "no archive" case shows that img12.zip was still tried
        // even though no archive exists.
        if (!c.archive.empty()) {
            ASSERT_FALSE(m_trace.empty());
            EXPECT_NE(std::find(m_trace.begin(), m_trace.end(), "archive " + c.archive), m_trace.end());
        }
    }
    // None of the cases above, missing archives and members included, raises a message box.
    EXPECT_TRUE(m_messages->records().empty());
}

TEST_F(ExtractTest, TheCopyIsPrivateAndGoneAfterUse)
{
    writeZip("D:\\IMG\\06.zip", {{"abc.CGM", "drawing"}});
    std::string where;
    {
        // ExtractedCopy owns the extracted file and removes it when it leaves scope, which the
        // check after the block confirms.
        const ExtractedCopy copy(extract("D:\\IMG\\abc.CGM"));
        where = copy.path();
        ASSERT_FALSE(where.empty());
        struct stat st {};
        // lstat rather than stat, so a link in the folder would show up as a link instead of as
        // its target.
        ASSERT_EQ(::lstat(where.c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        // The copy has no group or other permission bits, and the folder itself is 0700.
        EXPECT_EQ(st.st_mode & 077, 0u);
        ASSERT_EQ(::stat(extractionFolder().c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u);
    }
    EXPECT_FALSE(std::filesystem::exists(where));
}

// The library file is looked for at every extraction until it is found: while it cannot be loaded
// each call shows the message, extracts nothing and leaves the folder as it is; once the same name
// can be found the next call binds it, empties the folder and extracts. A library without libzip's
// functions does not count as found.
TEST_F(ExtractTest, AMissingLibraryIsReportedAtEachCallUntilItIsFound)
{
    const std::string message = "PCD Error: Failed to load Unzip DLL.";
    Dl_info info{};
    // dladdr finds the file that zip_open was loaded from, so the late name can later be made a
    // link to that same library.
    ASSERT_NE(::dladdr(reinterpret_cast<void*>(&zip_open), &info), 0);
    ASSERT_NE(info.dli_fname, nullptr);
    const std::filesystem::path libzip = std::filesystem::canonical(info.dli_fname);
    ASSERT_NE(libzip.filename().string().find("libzip"), std::string::npos) << libzip;

    writeZip("D:\\IMG\\06.zip", {{"abc.CGM", "drawing"}});
    // A stray file reveals when the folder gets emptied, which happens only once the library
    // binds.
    const auto stray = extractionFolder() / "left-over.TIF";
    vantor::testing::writeFile(stray, "old");
    const auto late = vantor::testing::prefix() / "lib" / "libzip-late.so";
    // No file exists behind this name yet, so every extraction fails to load it.
    setUnzipLibraryName(late.string());
    for (int call = 1; call <= 2; ++call) {
        SCOPED_TRACE(call);
        // Each failure raises one box, answered Ok by the queued answer, so the box count grows by
        // one per call.
        m_messages->answer(Answer::Ok);
        EXPECT_EQ(extract("D:\\IMG\\abc.CGM"), "");
        EXPECT_EQ(m_messages->boxTexts(), std::vector<std::string>(std::size_t(call), message));
        EXPECT_TRUE(std::filesystem::exists(stray));
        EXPECT_FALSE(std::filesystem::exists(extractionFolder() / "abc.CGM"));
    }
    std::filesystem::create_directories(late.parent_path());
    // Only now does the name exist, as a link to the real libzip; nothing else changes before the
    // next call.
    std::filesystem::create_symlink(libzip, late);
    {
        const ExtractedCopy copy(extract("D:\\IMG\\abc.CGM"));
        EXPECT_EQ(copy.path(), (extractionFolder() / "abc.CGM").string());
        EXPECT_EQ(readAll(copy.path()), "drawing");
        EXPECT_FALSE(std::filesystem::exists(stray));
        // Binding raises no box, so the count stays at the two failures.
        EXPECT_EQ(m_messages->boxTexts().size(), 2u);
    }

    setUnzipLibraryName("libc.so.6");
    m_messages->answer(Answer::Ok);
    EXPECT_EQ(extract("D:\\IMG\\abc.CGM"), "");
    EXPECT_EQ(m_messages->boxTexts(), std::vector<std::string>(3, message));
}

// Archives that try to write elsewhere, hide links or blow up: nothing leaves the folder.
TEST_F(ExtractTest, RefusesHostileMembers)
{
    // Both members carry a folder part, one of them climbing out of the folder; neither is taken,
    // not even sub/abc.TIF as the TIF retry.
    writeZip("D:\\IMG\\06.zip", {{"../abc.CGM", "escape"}, {"sub/abc.TIF", "nested"}});
    EXPECT_EQ(extract("D:\\IMG\\abc.CGM"), "");
    // This member is marked as a symbolic link whose data names a file outside the prefix.
    writeZip("D:\\IMG\\06.zip", {{"abc.CGM", "/etc/passwd", true}});
    EXPECT_EQ(extract("D:\\IMG\\abc.CGM"), "");
    EXPECT_FALSE(std::filesystem::exists(vantor::testing::prefix() / "drive_d" / "abc.CGM"));
    EXPECT_TRUE(std::filesystem::is_empty(extractionFolder()));

    // Names given to the library itself.
    for (const char* name : {"../x.CGM", "a/b.CGM", "a\\b.CGM", "..", ""}) {
        // The lower-level sequence is: reset, name the archive, include one member, set the
        // folder, then run. addUNZIP returns the count extracted, and each of these names, with a
        // separator, a parent step or nothing at all, gives kUnzipBadMemberName.
        addUNZIP_Initialise();
        addUNZIP_ArchiveName("D:\\IMG\\06.zip");
        addUNZIP_Include(name);
        addUNZIP_ExtractTo(extractionFolder().c_str());
        EXPECT_EQ(addUNZIP(), 0) << name;
        EXPECT_EQ(addUNZIP_GetLastError(), kUnzipBadMemberName) << name;
    }
}

TEST_F(ExtractTest, NeverWritesThroughALinkInTheFolder)
{
    writeZip("D:\\IMG\\06.zip", {{"abc.CGM", "drawing"}});
    const auto victim = vantor::testing::prefix() / "victim";
    vantor::testing::writeFile(victim, "mine");
    const auto planted = extractionFolder() / "abc.CGM";
    // Plants a link where the copy would go, pointing at a file outside the folder.
    ASSERT_EQ(::symlink(victim.c_str(), planted.c_str()), 0);
    addUNZIP_Initialise();
    addUNZIP_ArchiveName("D:\\IMG\\06.zip");
    addUNZIP_Include("abc.CGM");
    addUNZIP_ExtractTo(extractionFolder().c_str());
    EXPECT_EQ(addUNZIP(), 0);
    // The library reports a write failure instead of following the link, and the victim keeps its
    // content.
    EXPECT_EQ(addUNZIP_GetLastError(), kUnzipWriteFailed);
    EXPECT_EQ(readAll(victim), "mine");
    // ExtractFromArchive removes the link itself, then writes a file of its own.
    const ExtractedCopy copy(extract("D:\\IMG\\abc.CGM"));
    EXPECT_EQ(readAll(copy.path()), "drawing");
    EXPECT_EQ(readAll(victim), "mine");
}

// Patches the uncompressed size and CRC fields of the archive's only member (local and central
// headers).
void patchMember(const std::filesystem::path& path, std::uint32_t size, std::uint32_t crcXor)
{
    // Offsets follow the zip format, all little-endian: the local header has the CRC at 14 and the
    // uncompressed size at 22; the central header has them at 16 and 24.
    std::string bytes = readAll(path);
    auto patch32 = [&](std::size_t at, std::uint32_t value) {
        for (int i = 0; i < 4; ++i)
            bytes[at + std::size_t(i)] = char(value >> (8 * i));
    };
    auto get32 = [&](std::size_t at) {
        std::uint32_t v = 0;
        for (int i = 3; i >= 0; --i)
            v = v << 8 | std::uint8_t(bytes[at + std::size_t(i)]);
        return v;
    };
    // The first local and central signatures found are taken as the only member's headers.
    const std::size_t local = bytes.find("PK\x03\x04");
    const std::size_t central = bytes.find("PK\x01\x02");
    ASSERT_NE(local, std::string::npos);
    ASSERT_NE(central, std::string::npos);
    // A size of 0 leaves both size fields as written, and a crcXor of 0 leaves the CRC unchanged,
    // so each case corrupts just one thing.
    if (size) {
        patch32(local + 22, size);
        patch32(central + 24, size);
    }
    patch32(local + 14, get32(local + 14) ^ crcXor);
    patch32(central + 16, get32(central + 16) ^ crcXor);
    vantor::testing::writeFile(path, bytes);
}

TEST_F(ExtractTest, RefusesOversizedAndCorruptMembersLeavingNothing)
{
    struct Case {
        const char* name;
        std::uint32_t claimedSize;
        std::uint32_t crcXor;
    };
    // The first case claims 1 << 30 = 1073741824 bytes for 5000 real ones; the second keeps the
    // size but flips CRC bits with 0x1234.
    for (const Case& c : {Case{"claims 1 GB", 1u << 30, 0}, Case{"bad CRC", 0, 0x1234}}) {
        SCOPED_TRACE(c.name);
        const auto archive = writeZip("D:\\IMG\\06.zip", {{"abc.CGM", std::string(5000, 'a')}});
        patchMember(archive, c.claimedSize, c.crcXor);
        EXPECT_EQ(extract("D:\\IMG\\abc.CGM"), "");
        // Whichever check fails, no partial copy is left in the folder.
        EXPECT_TRUE(std::filesystem::is_empty(extractionFolder()));
    }
}

TEST_F(ExtractTest, AnArchiveClaimingAMillionEntriesIsNoArchive)
{
    // An end-of-central-directory record claiming 65535 entries in a 0-byte directory, then the
    // zip64 form claiming a million.
    std::string eocd("PK\x05\x06\0\0\0\0\xff\xff\xff\xff\0\0\0\0\0\0\0\0\0\0", 22);
    vantor::testing::writeFile(nativePath("D:\\IMG\\06.zip"), eocd);
    EXPECT_EQ(extract("D:\\IMG\\abc.CGM"), "");
    // Builds a zip64 end-of-central-directory record, then its locator, then a classic record
    // whose all-ones counts and offsets send a reader to the zip64 record.
    std::string zip64("PK\x06\x06", 4);
    auto le64 = [&](std::uint64_t v) {
        for (int i = 0; i < 8; ++i)
            zip64 += char(v >> (8 * i));
    };
    // Size of the rest of the record: the 44 fixed bytes that follow this field.
    le64(44);
    zip64 += std::string("\x2d\x00\x2d\x00\0\0\0\0\0\0\0\0", 12);
    // A million entries on this disk and in total, in a directory claimed at 46 bytes each (the
    // smallest central header), starting at offset 0.
    le64(1000000);
    le64(1000000);
    le64(46 * 1000000ull);
    le64(0);
    const std::size_t locator = zip64.size();
    // Locator: disk 0, an offset of 0 pointing back to the zip64 record at the start of the file,
    // then one disk in total.
    zip64 += std::string("PK\x06\x07\0\0\0\0", 8);
    zip64 += std::string(8, '\0');
    zip64 += std::string("\x01\0\0\0", 4);
    (void)locator;
    zip64 += std::string("PK\x05\x06\0\0\0\0\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\0\0", 22);
    vantor::testing::writeFile(nativePath("D:\\IMG\\06.zip"), zip64);
    EXPECT_EQ(extract("D:\\IMG\\abc.CGM"), "");
}

TEST_F(ExtractTest, ListFileMembersExtractTogether)
{
    writeZip("D:\\IMG\\06.zip", {{"a.TIF", "1"}, {"b.TIF", "2"}});
    const auto list = vantor::testing::prefix() / "list.txt";
    // One line ends in CR LF and the other in LF, and both names must match without their line
    // ends.
    vantor::testing::writeFile(list, "a.TIF\r\nb.TIF\n");
    addUNZIP_Initialise();
    addUNZIP_ArchiveName("D:\\IMG\\06.zip");
    addUNZIP_IncludeListFile(list.c_str());
    addUNZIP_ExtractTo(extractionFolder().c_str());
    // Both listed members are extracted in one run.
    EXPECT_EQ(addUNZIP(), 2);
    EXPECT_EQ(readAll(extractionFolder() / "b.TIF"), "2");
}

} // namespace
} // namespace vantor::viewer
