/*
 * Tests the pick-list file format along with its load and save paths. Each field is written as a
 * hex digit count, the hex id, another hex digit count, the hex byte length and then the raw
 * bytes. A file opens with field 255, carries the language in field 1, ends each record with field
 * 253 and ends the file with field 254. FileFixture connects a CKVOValueStoreClient to a
 * FakeValueStore, so an opened file can be checked both in the list and in the "KVO/..." mirror
 * the list publishes to. Saves are compared byte for byte, and any refused open must leave the
 * list and the store unchanged.
 */
#include "core/kvo_value_store_client.h"
#include "core/pick_list.h"
#include "core/pick_list_file.h"

#include "fake_value_store.h"

#include "base/atomic_file.h"
#include "base/error.h"
#include "testing/hostile_files.h"
#include "testing/test_prefix.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <map>
#include <tuple>

#include <sys/resource.h>

namespace kvo {
namespace {

using testing::FakeValueStore;

// The smallest valid file: the start field 255, field 0 holding 1, field 1 holding the language
// "ENG", and the end-of-file field 254, with no records between.
const std::string kEmptyFile = "2FF10101111113ENG2FE10";

// Sets every field a record carries, with values chosen to stress the encoding: negative integers,
// a 300-byte description whose length needs three hex digits, multi-byte UTF-8 and a newline
// inside a text.
CKVOTextline fullLine()
{
    CKVOTextline line;
    line.m_catalogue = -1;
    line.m_group = 3;
    line.m_groupName = "Motor";
    line.m_section = 12;
    line.m_lineNo = -2;
    line.m_position = "4";
    line.m_partNo = "12345-678";
    line.m_quantity = "2";
    line.m_dots = "..";
    line.m_description = std::string(300, 'x');
    line.m_usage = "V\xc3\xa4xel";
    line.m_supplDesc = "Gr\xc3\xbcn";
    line.m_allNotes = "a\nb";
    line.m_orderQuantity = 2;
    return line;
}

// Worked out field by field: -1 and -2 as 32-bit two's complement, 300 = 12C, "Växel" is six
// UTF-8 bytes, "Grün" five.
const std::string kFullRecord = "1218FFFFFFFF"
                                "13113"
                                "1415Motor"
                                "1511C"
                                "1618FFFFFFFE"
                                "17114"
                                "181912345-678"
                                "19112"
                                "1A12.."
                                "1B312C" +
                                std::string(300, 'x') +
                                "1C16V\xc3\xa4xel"
                                "1D15Gr\xc3\xbcn"
                                "1E13a\nb"
                                "1F112"
                                "2FD10";

std::string readFile(const std::filesystem::path& file)
{
    return vantor::readWholeFile(file);
}

// Binary mode and a length-carrying std::string keep NUL bytes and "\n" exactly as given, which
// the malformed-file cases depend on.
void writeFile(const std::filesystem::path& file, const std::string& bytes)
{
    std::ofstream(file, std::ios::binary) << bytes;
}

// Gathers the 14 saved fields into a tuple, so one EXPECT_EQ compares a whole line and prints
// every field on a mismatch.
auto lineFields(const CKVOTextline& l)
{
    return std::make_tuple(l.m_catalogue, l.m_group, l.m_groupName, l.m_section, l.m_lineNo, l.m_position, l.m_partNo,
                           l.m_quantity, l.m_dots, l.m_description, l.m_usage, l.m_supplDesc, l.m_allNotes,
                           l.m_orderQuantity);
}

// Members are built in declaration order, so client exists before list takes its address, and list
// is destroyed first; SetUp attaches the store and reports a connection before any test publishes.
struct FileFixture : ::testing::Test {
    std::shared_ptr<FakeValueStore> store = std::make_shared<FakeValueStore>();
    CKVOValueStoreClient client{"KVO"};
    CKVOPickList list{&client};
    std::filesystem::path dir = vantor::testing::prefix();
    void SetUp() override
    {
        client.AttachStore(store);
        client.OnConnected(1);
    }
};

TEST(PickFieldCodec, FieldsCarryHexIdsAndByteLengths)
{
    // Field 255 with no value: "2" digits of id "FF", then "1" digit of length "0", and no value
    // bytes.
    EXPECT_EQ(EncodePickField(255, ""), "2FF10");
    EXPECT_EQ(EncodePickIntField(0, 1), "10111");
    EXPECT_EQ(EncodePickField(8, "12345-678"), "181912345-678");
    EXPECT_EQ(EncodePickIntField(5, 12), "1511C");
    // The 16-bit -1 is written as a 32-bit value, hence the eight F digits.
    EXPECT_EQ(EncodePickIntField(2, static_cast<std::int16_t>(-1)), "1218FFFFFFFF");
    // Longer than the original's 500-byte buffer: written whole with its length.
    const std::string long70k(70000, 'n');
    // 70000 is 0x11170, which has five hex digits, so the length part reads "511170".
    EXPECT_EQ(EncodePickField(14, long70k), "1E511170" + long70k);

    // Lower-case hex digits are accepted, and an empty string reads as 0.
    EXPECT_EQ(ParsePickHex("12c"), 300u);
    EXPECT_EQ(ParsePickHex("FFFFFFFF"), 0xFFFFFFFFu);
    EXPECT_EQ(ParsePickHex(""), 0u);

    std::uint32_t id = 0, length = 0;
    std::size_t valuePos = 0;
    // The return value is the header size: "1", "B" (11), "3" and "12C" (300) make 6 bytes, and
    // the value starts right after them.
    EXPECT_EQ(DecodePickFieldHeader("1B312Cxyz", id, length, valuePos), 6u);
    EXPECT_EQ(id, 11u);
    EXPECT_EQ(length, 300u);
    EXPECT_EQ(valuePos, 6u);
    // Each string is cut short, has a zero, non-digit or nine-digit count, or has a non-hex digit;
    // every one returns 0 to signal that no header was read.
    for (const char* bad : {"", "2F", "2FF", "0F10", "9123456789110", "1G10", "1F1G", ":F10", "1F0"})
        EXPECT_EQ(DecodePickFieldHeader(bad, id, length, valuePos), 0u) << bad;
}

TEST_F(FileFixture, SavedBytesMatchTheLayoutExactly)
{
    const auto file = dir / "list.epl";
    // An empty list saves as exactly kEmptyFile; adding one line inserts kFullRecord between the
    // language field and the end-of-file field.
    ASSERT_TRUE(SavePickListFile(file, list, "ENG"));
    EXPECT_EQ(readFile(file), kEmptyFile);

    list.AddItem(fullLine());
    ASSERT_TRUE(SavePickListFile(file, list, "ENG"));
    EXPECT_EQ(readFile(file), "2FF10101111113ENG" + kFullRecord + "2FE10");
}

// Refuses every reload and counts the calls, so a test can see one call per opened line and
// confirm that refused lines keep their saved fields.
struct NoLineReloader : ITextlineReloader {
    int calls = 0;
    bool ReloadTextline(CKVOTextline*) override
    {
        ++calls;
        return false;
    }
};

TEST_F(FileFixture, SaveThenOpenGivesTheSameListAndPublishesIt)
{
    CKVOTextline second = fullLine();
    second.m_partNo = "99";
    second.m_description = "\xe6\xb2\xb9\xe6\xb3\xb5"; // CJK text
    second.m_orderQuantity = 7;
    list.AddItem(fullLine());
    list.AddItem(second);
    const auto file = dir / "list.epl";
    ASSERT_TRUE(SavePickListFile(file, list, "ENG"));

    CKVOPickList opened(&client);
    NoLineReloader reloader;
    std::string error;
    // Two lines mean two reload calls; both lines come back field for field as saved, because the
    // reloader refused them.
    ASSERT_TRUE(OpenPickListFile(file, opened, &reloader, &error)) << error;
    EXPECT_EQ(reloader.calls, 2);
    ASSERT_EQ(opened.GetCount(), 2u);
    EXPECT_EQ(lineFields(*opened.Items().front()), lineFields(fullLine()));
    EXPECT_EQ(lineFields(*opened.Items().back()), lineFields(second));
    // Opening publishes into the mirror: two distinct part numbers give a length of 2, and the
    // second one sits at index 1.
    EXPECT_EQ(store->text("KVO/PickList/Length"), "2");
    EXPECT_EQ(store->text("KVO/Picklist[1]/PartNum"), "99");
}

TEST_F(FileFixture, OpeningRefreshesLinesKeepsTheFileSupplementAndMergesPickedItems)
{
    // Overwrites the description and the supplement and reports success, as a catalogue that knows
    // the line would.
    struct Reloader : ITextlineReloader {
        bool ReloadTextline(CKVOTextline* line) override
        {
            line->m_description = "from catalogue";
            line->m_supplDesc = "catalogue supplement";
            return true;
        }
    } reloader;
    const auto file = dir / "list.epl";
    // Writes the bytes directly, so this test does not depend on SavePickListFile.
    writeFile(file, "2FF10101111113ENG" + kFullRecord + "2FE10");

    ASSERT_TRUE(OpenPickListFile(file, list, &reloader));
    ASSERT_EQ(list.GetCount(), 1u);
    EXPECT_EQ(list.Items().front()->m_description, "from catalogue");
    // The file's supplement text is kept over the reloaded one, while the description takes the
    // reloaded text.
    EXPECT_EQ(list.Items().front()->m_supplDesc, "Gr\xc3\xbcn");
    EXPECT_EQ(store->text("KVO/Picklist[0]/Descr"), "from catalogue");

    // Opening it again adds the quantities and leaves the mirror alone.
    store->log.clear();
    ASSERT_TRUE(OpenPickListFile(file, list, &reloader));
    ASSERT_EQ(list.GetCount(), 1u);
    // 2 from the first opening plus 2 from the second opening of the same line.
    EXPECT_EQ(list.Items().front()->m_orderQuantity, 4);
    EXPECT_TRUE(store->log.empty());
}

TEST(PickFileParser, SkipsUnknownFieldsAndFillsMissingOnesWithDefaults)
{
    // Field 16 inside a record and a field with a 3-digit id are skipped; a record of only a
    // part number keeps -1 integers; data after the end-of-file field is ignored.
    const auto contents = ParsePickListFile("2FF10101111113DEU"
                                            "1511C"
                                            "21013abc"
                                            "310011Z"
                                            "2FD10"
                                            "181334X"
                                            "2FD10"
                                            "2FE10"
                                            "garbage");
    EXPECT_EQ(contents.language, "DEU");
    ASSERT_EQ(contents.lines.size(), 2u);
    // "1511C" is field 5 holding 0xC, so the section is 12; the catalogue field, absent from this
    // record, stays -1.
    EXPECT_EQ(contents.lines[0].m_section, 12);
    EXPECT_EQ(contents.lines[0].m_catalogue, -1);
    EXPECT_EQ(contents.lines[1].m_partNo, "34X");
    EXPECT_EQ(contents.lines[1].m_section, -1);
    EXPECT_EQ(contents.lines[1].m_orderQuantity, -1);

    // Texts from older files in Windows-1252 arrive as UTF-8.
    const auto legacy = ParsePickListFile("2FF10"
                                          "1B14Gr\xfcn"
                                          "2FD10"
                                          "2FE10");
    // The single byte 0xFC is not valid UTF-8, so it arrives as the two-byte "\xc3\xbc".
    EXPECT_EQ(legacy.lines.at(0).m_description, "Gr\xc3\xbcn");

    // A value of 65,535 bytes is kept whole.
    const std::string big(65535, 'b');
    // The length "FFFF" needs four digits and is the largest length accepted; one byte more is
    // refused in the malformed cases.
    EXPECT_EQ(ParsePickListFile("2FF10"
                                "1B4FFFF" +
                                big +
                                "2FD10"
                                "2FE10")
                  .lines.at(0)
                  .m_description,
              big);
}

TEST_F(FileFixture, MalformedFilesAreRefusedAndChangeNothing)
{
    // Every case must fail with an error text, keep the line published below with quantity 2 and
    // leave the store log empty, so a refused open changes nothing at all.
    const std::string header = "2FF10101111113ENG";
    // Lengths are hex: "40000000" claims 1 GiB when only three bytes follow, and "10000" is
    // 65,536, one past the limit.
    const std::map<std::string, std::string> cases = {
        {"empty file", ""},
        {"truncated", kEmptyFile.substr(0, kEmptyFile.size() - 1)},
        {"no end-of-file field", header + kFullRecord},
        {"not beginning with 255", "10111" + kEmptyFile},
        {"bad hex in an id", "2FG10" + kEmptyFile.substr(5)},
        {"bad hex in a length", header + "1B1Zx2FE10"},
        {"bad digit count", header + "0B10"
                                     "2FE10"},
        {"length past the end", header + "1B15abc"},
        {"1 GiB claimed length", header + "1B840000000xyz2FE10"},
        {"value over 65535 bytes", header + "1B510000" + std::string(0x10000, 'v') +
                                       "2FD10"
                                       "2FE10"},
        {"NUL bytes", header + std::string("\0\0\0\0", 4) + "2FE10"},
        {"NUL in a digit count", std::string("\0", 1) + kEmptyFile},
        {"NUL inside a part number", header + "181A" +
                                         std::string("123\0"
                                                     "45-678",
                                                     10) +
                                         "2FD10"
                                         "2FE10"},
        {"NUL ending the language", "2FF10"
                                    "101111"
                                    "1114" +
                                        std::string("ENG\0", 4) + "2FE10"},
        {"integer that is not hex", header + "1211-"
                                             "2FD10"
                                             "2FE10"},
        {"integer of 9 digits", header + "12191FFFFFFFF"
                                         "2FD10"
                                         "2FE10"},
        {"record broken off mid-file", header + kFullRecord.substr(0, 40)},
    };
    // Published before the loop, so each failed open can be checked against a list holding one
    // line of quantity 2.
    CKVOTextline picked = fullLine();
    picked.m_partNo = "OLD";
    list.PublishItem(picked);
    const auto file = dir / "bad.epl";
    for (const auto& [name, bytes] : cases) {
        writeFile(file, bytes);
        // The log is cleared for each case, so any store write made by that case shows up.
        store->log.clear();
        std::string error;
        EXPECT_FALSE(OpenPickListFile(file, list, nullptr, &error)) << name;
        EXPECT_FALSE(error.empty()) << name;
        ASSERT_EQ(list.GetCount(), 1u) << name;
        EXPECT_EQ(list.Items().front()->m_orderQuantity, 2) << name;
        EXPECT_TRUE(store->log.empty()) << name;
    }
    // A file that does not exist is refused just like a malformed one.
    EXPECT_FALSE(OpenPickListFile(dir / "missing.epl", list, nullptr));
    // The NUL's own offset: 17 header bytes, 4 of the part number's field header, then "123".
    try {
        ParsePickListFile(cases.at("NUL inside a part number"));
        ADD_FAILURE() << "parsed";
    } catch (const vantor::Error& e) {
        // The error text names the offset of the NUL byte itself.
        EXPECT_NE(std::string(e.what()).find("NUL byte inside a text value at byte 24"), std::string::npos) << e.what();
    }
}

TEST_F(FileFixture, OversizedFilesAreRefusedBeforeReading)
{
    const auto file = dir / "huge.epl";
    {
        std::ofstream out(file, std::ios::binary);
        out << kEmptyFile;
    }
    // Pads the valid file with zero bytes to one byte past kMaxPickFileBytes; the parser ignores
    // bytes after the end-of-file field, so only the size makes this open fail.
    std::filesystem::resize_file(file, kMaxPickFileBytes + 1);
    std::string error;
    EXPECT_FALSE(OpenPickListFile(file, list, nullptr, &error));
    EXPECT_TRUE(list.IsEmpty());
}

// A save replaces only the list's own file: a device, a link out of the folder, a folder or a
// read-only file named as the list is refused and left inode for inode as it was.
TEST_F(FileFixture, SaveRefusesATargetThatIsNotTheListsOwn)
{
    using namespace vantor::testing;
    list.AddItem(fullLine());
    // The folder is removed in every round, so each kind starts fresh; the snapshot compares the
    // target before and after, and the listing shows that no temporary file was left.
    for (HostileTarget kind : allHostileTargets()) {
        SCOPED_TRACE(describe(kind));
        const std::filesystem::path folder = dir / "out";
        std::filesystem::remove_all(folder);
        const std::filesystem::path target = makeHostileTarget(kind, folder, "list.epl");
        const PathSnapshot before = snapshot(target);
        std::string error;
        EXPECT_FALSE(SavePickListFile(target, list, "ENG", &error));
        EXPECT_NE(error.find("list.epl: not replaced"), std::string::npos) << error;
        EXPECT_EQ(snapshot(target), before);
        EXPECT_EQ(listFolder(folder), std::vector<std::string>{"list.epl"});
    }
}

// A save killed while writing leaves its temporary; the next save of that list removes it.
TEST_F(FileFixture, NextSaveRemovesTheTemporaryOfAKilledSave)
{
    const auto folder = dir / "lists";
    std::filesystem::create_directories(folder);
    // A leftover temporary named as the list plus ".tmp" and a tail, holding only part of a
    // header.
    writeFile(folder / "list.epl.tmpK1ll3d", "2FF101");
    ASSERT_TRUE(SavePickListFile(folder / "list.epl", list, "ENG"));
    EXPECT_EQ(vantor::testing::listFolder(folder), std::vector<std::string>{"list.epl"});
}

TEST_F(FileFixture, AFailedSaveReportsFailureAndKeepsTheOldFile)
{
    const auto file = dir / "list.epl";
    writeFile(file, kEmptyFile);
    // Twenty full lines of more than 300 bytes each push the file far past the 1000-byte limit set
    // below.
    for (int i = 0; i < 20; ++i) {
        CKVOTextline line = fullLine();
        line.m_lineNo = static_cast<std::int16_t>(i);
        list.AddItem(line);
    }

    // A full disk: writes past a small file-size limit fail with EFBIG.
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    // Writing past RLIMIT_FSIZE raises SIGXFSZ, which ends the process by default; ignoring it
    // makes the write fail with EFBIG instead.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    small.rlim_cur = 1000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    std::string error;
    const bool saved = SavePickListFile(file, list, "ENG", &error);
    // The limit and handler are restored before any check, so the later writes in this test run
    // under the normal limit.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(saved);
    EXPECT_FALSE(error.empty());
    // The old file still reads kEmptyFile, so the failed save left it untouched.
    EXPECT_EQ(readFile(file), kEmptyFile);

    // A place that cannot hold files.
    writeFile(dir / "plain", "x");
    // "plain" is a regular file, so nothing can be created under it; the save fails and "plain"
    // keeps its single byte.
    EXPECT_FALSE(SavePickListFile(dir / "plain" / "list.epl", list, "ENG", &error));
    EXPECT_EQ(readFile(dir / "plain"), "x");

    // No temporary file is left behind.
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        EXPECT_TRUE(entry.path().filename() == "list.epl" ||
                    entry.path().filename().string().find("list.epl") == std::string::npos)
            << entry.path();
}

} // namespace
} // namespace kvo
