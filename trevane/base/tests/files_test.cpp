// Text files, file names, binary and mapped files, big-endian fields.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "base/atomic_file.h"
#include "testing/test_prefix.h"
#include "trevane/bf.h"
#include "trevane/f.h"
#include "trevane/ifc.h"

namespace {

namespace fs = std::filesystem;

// Returns the path so a test can write a file and keep its name in one step.
fs::path writeFile(const fs::path& path, const std::string& content)
{
    vantor::testing::writeFile(path, content);
    return path;
}

std::string readFile(const fs::path& path)
{
    return vantor::readWholeFile(path);
}

TEST(FileNames, Parse)
{
    struct Case {
        const char* path;
        const char* directory;
        const char* name;
        const char* extension;
    };
    // Shows how paths split. ";2" is dropped, and the last dot splits name from extension
    // ("file.tar", "gz"). A leading dot gives an empty name, and a dot inside a directory is
    // ignored. "A:" counts as a directory, and a trailing separator leaves name and extension
    // empty.
    const Case cases[] = {
        {"C:\\dir\\file.ext;2", "C:\\dir\\", "file", "ext"},
        {"/dir/file.ext;2", "/dir/", "file", "ext"},
        {"dir\\sub/file.tar.gz", "dir\\sub/", "file.tar", "gz"},
        {"A:file", "A:", "file", ""},
        {"file", "", "file", ""},
        {".profile", "", "", "profile"},
        {"dir.d/name", "dir.d/", "name", ""},
        {"dir/", "dir/", "", ""},
        {"x.qzm;", "", "x", "qzm"},
        {"", "", "", ""},
    };
    for (const Case& c : cases) {
        // "?" is prefilled so that every part is shown to be written, even when empty.
        char directory[F_PATH_SIZE] = "?";
        char name[F_NAME_SIZE] = "?";
        char extension[F_NAME_SIZE] = "?";
        EXPECT_EQ(F_ParseFilename(c.path, directory, name, extension), 0) << c.path;
        EXPECT_STREQ(directory, c.directory) << c.path;
        EXPECT_STREQ(name, c.name) << c.path;
        EXPECT_STREQ(extension, c.extension) << c.path;
    }
    char name[F_NAME_SIZE];
    // A null pointer for an unwanted part is accepted.
    EXPECT_EQ(F_ParseFilename("a/b.c", nullptr, name, nullptr), 0);
    EXPECT_STREQ(name, "b");
}

// A part that does not fit its buffer fails instead of being cut (which would name another file).
TEST(FileNames, PartsTooLongFail)
{
    char directory[F_PATH_SIZE];
    char name[F_NAME_SIZE];
    char extension[F_NAME_SIZE];
    // F_NAME_SIZE characters leave no room for the terminator, while F_NAME_SIZE - 1 just fits.
    const std::string longName(F_NAME_SIZE, 'n');
    const std::string fitting(F_NAME_SIZE - 1, 'n');
    EXPECT_EQ(F_ParseFilename(("d/" + fitting + ".e").c_str(), directory, name, extension), 0);
    EXPECT_EQ(std::string(name), fitting);
    EXPECT_EQ(F_ParseFilename(("d/" + longName + ".e").c_str(), directory, name, extension), F_ERR_OPEN);
    // On failure the parts already written are emptied.
    EXPECT_STREQ(name, "");
    EXPECT_STREQ(directory, "");
    // An extension that is too long fails the same way, and so does a directory longer than
    // F_PATH_SIZE - 1 below.
    EXPECT_EQ(F_ParseFilename(("d/n." + longName).c_str(), directory, name, extension), F_ERR_OPEN);
    EXPECT_EQ(F_ParseFilename((std::string(F_PATH_SIZE, 'd') + "/n").c_str(), directory, name, extension), F_ERR_OPEN);
}

TEST(FileNames, Make)
{
    struct Case {
        const char* directory;
        const char* name;
        const char* extension;
        const char* path;
    };
    // Shows how a path is joined. '/' is added unless the directory is empty, null, ends in a
    // separator or is a drive such as "C:". An empty or null extension adds no dot. A null name
    // counts as empty, so "d" + "e" gives "d/.e".
    const Case cases[] = {
        {"C:", "x", "qzm", "C:x.qzm"},     {"dir", "x", "qzm", "dir/x.qzm"}, {"dir", "x", "", "dir/x"},
        {"dir\\", "x", "j7", "dir\\x.j7"}, {"dir/", "x", nullptr, "dir/x"},  {"", "x", "e", "x.e"},
        {nullptr, "x", "e", "x.e"},        {"d", nullptr, "e", "d/.e"},
    };
    for (const Case& c : cases) {
        char out[F_PATH_SIZE] = "?";
        EXPECT_EQ(F_MakeFilename(out, c.directory, c.name, c.extension), out);
        EXPECT_STREQ(out, c.path);
    }
    char out[F_PATH_SIZE];
    // The backup name is the normal name with '%' appended.
    EXPECT_STREQ(F_MakeBackupFilename(out, "dir", "x", "j7"), "dir/x.j7%");
    // F_PATH_SIZE - 3 characters, plus '/' and "x", make F_PATH_SIZE - 1. With "xy" the result is
    // one byte too long, so the call returns nullptr and empties out.
    const std::string longDirectory(F_PATH_SIZE - 3, 'd');
    EXPECT_EQ(F_MakeFilename(out, longDirectory.c_str(), "x", ""), out) << "exactly F_PATH_SIZE - 1 bytes fits";
    EXPECT_EQ(F_MakeFilename(out, longDirectory.c_str(), "xy", ""), nullptr);
    EXPECT_STREQ(out, "");
}

TEST(TextFiles, OpenModesAndStatus)
{
    const fs::path dir = vantor::testing::prefix() / "text";
    fs::create_directories(dir);
    const std::string path = (dir / "a.txt").string();
    FILE* f = nullptr;
    // Mode 0 reads, so a missing file fails and f is left null. Mode 1 writes, 2 appends, and 3 is
    // not a mode.
    EXPECT_EQ(F_OpenFile(&f, path.c_str(), 0), F_ERR_OPEN);
    EXPECT_EQ(f, nullptr);
    EXPECT_EQ(F_OpenFile(&f, path.c_str(), 3), F_ERR_MODE);
    ASSERT_EQ(F_OpenFile(&f, path.c_str(), 1), F_OK);
    std::fputs("one\n", f);
    EXPECT_EQ(F_CloseFile(f), F_OK);
    ASSERT_EQ(F_OpenFile(&f, path.c_str(), 2), F_OK);
    std::fputs("two\n", f);
    F_CloseFile(f);
    // Mode 2 kept the line written by mode 1, so the content is "one\ntwo\n".
    EXPECT_EQ(readFile(path), "one\ntwo\n");

    long size = 0;
    EXPECT_EQ(F_FileSize(path.c_str(), &size), F_OK);
    EXPECT_EQ(size, 8);
    long time = 0;
    EXPECT_EQ(F_FileUpdateTime(path.c_str(), &time), F_OK);
    // The time is in seconds; this only checks that it is a large positive number, not left at 0.
    EXPECT_GT(time, 1600000000L);
    EXPECT_EQ(F_FileSize((dir / "none").c_str(), &size), F_ERR_NOT_EXIST);
    EXPECT_EQ(F_FileUpdateTime((dir / "none").c_str(), &time), F_ERR_NOT_EXIST);

    EXPECT_EQ(F_CheckAccess(path.c_str(), F_ACCESS_READ), F_OK);
    EXPECT_EQ(F_CheckAccess(path.c_str(), F_ACCESS_EXISTS), F_OK);
    EXPECT_EQ(F_CheckAccess((dir / "none").c_str(), F_ACCESS_EXISTS), F_ERR_ACCESS);
    // 2 is neither F_ACCESS_READ nor F_ACCESS_EXISTS, so the call returns F_ERR_MODE.
    EXPECT_EQ(F_CheckAccess(path.c_str(), 2), F_ERR_MODE);

    const std::string renamed = (dir / "b.txt").string();
    EXPECT_EQ(F_RenameFile(path.c_str(), renamed.c_str()), F_OK);
    // The second rename fails because the source is already gone. Likewise the second delete below
    // fails.
    EXPECT_EQ(F_RenameFile(path.c_str(), renamed.c_str()), F_ERR_RENAME);
    EXPECT_EQ(F_DeleteFile(renamed.c_str()), F_OK);
    EXPECT_EQ(F_DeleteFile(renamed.c_str()), F_ERR_DELETE);
    EXPECT_EQ(F_CopyFile("a", "b"), F_ERR_FAILURE);
    EXPECT_EQ(F_Chdir((dir / "none").c_str()), F_ERR_FAILURE);

    // A path of F_PATH_SIZE characters leaves no room for the terminator, so opening it fails.
    const std::string tooLong(F_PATH_SIZE, 'p');
    EXPECT_EQ(F_OpenFile(&f, tooLong.c_str(), 1), F_ERR_OPEN);
}

TEST(TextFiles, BothSeparatorsAndCaseInsensitiveLookUp)
{
    const fs::path dir = vantor::testing::prefix() / "Data" / "Sub";
    writeFile(dir / "Module.QZM", "content\n");
    const std::string base = vantor::testing::prefix().string();
    // All four spellings open one file. Either separator is accepted, and each folder and file
    // name matches without regard to case.
    for (const std::string& name : {base + "/Data/Sub/Module.QZM", base + "\\Data\\Sub\\Module.QZM",
                                    base + "/data/SUB/module.qzm", base + "\\DATA/sub\\MODULE.qzm"}) {
        FILE* f = nullptr;
        ASSERT_EQ(F_OpenFile(&f, name.c_str(), 0), F_OK) << name;
        char line[32];
        // Returns the number of characters read, here 8 including the '\n'.
        EXPECT_EQ(F_GetString(f, line, sizeof line), 8);
        EXPECT_STREQ(line, "content\n");
        F_CloseFile(f);
    }
    // A new file in an existing folder named in another case goes into that folder.
    FILE* f = nullptr;
    ASSERT_EQ(F_OpenFile(&f, (base + "\\DATA\\sub\\new.txt").c_str(), 1), F_OK);
    F_CloseFile(f);
    EXPECT_TRUE(fs::exists(dir / "new.txt"));
}

TEST(TextFiles, GetStringLines)
{
    const fs::path path = writeFile(vantor::testing::prefix() / "lines.txt", "ab\r\ncd\nlong line\rlast");
    FILE* f = nullptr;
    ASSERT_EQ(F_OpenFile(&f, path.c_str(), 0), F_OK);
    struct Step {
        int size;
        int result;
        const char* text;
    };
    // CR LF comes back as "\n", while a lone CR ends a line and stays in it. A size of 5 reads 4
    // characters and leaves the rest of the line for the next call. End of file returns -1.
    const Step steps[] = {
        {16, 3, "ab\n"},                    // CR LF is one line end
        {16, 3, "cd\n"},    {5, 4, "long"}, // size - 1 characters
        {1, 0, ""},                         // a size below 2 reads nothing
        {16, 6, " line\r"}, {16, 4, "last"}, {16, -1, ""},
    };
    for (const Step& s : steps) {
        char buffer[16] = "?";
        EXPECT_EQ(F_GetString(f, buffer, s.size), s.result) << s.text;
        // The buffer is compared only when a read could fill it.
        if (s.size >= 2) {
            EXPECT_STREQ(buffer, s.text);
        }
    }
    F_CloseFile(f);
}

TEST(TextFiles, SearchPathFromEnvironment)
{
    const fs::path root = vantor::testing::prefix();
    writeFile(root / "b" / "pic.qzm", "in b\n");
    writeFile(root / "c" / "pic.qzm", "in c\n");
    // The folders are separated by ';'. Folder a does not exist, and b comes before c, so b is
    // searched first.
    const std::string list = (root / "a").string() + ";" + (root / "b").string() + ";" + (root / "c").string();
    setenv("TREVANE_TEST_PATH", list.c_str(), 1);
    FILE* f = nullptr;
    ASSERT_EQ(F_OpenContextFile(&f, "TREVANE_TEST_PATH", "pic.qzm", 0), F_OK);
    char line[16];
    F_GetString(f, line, sizeof line);
    EXPECT_STREQ(line, "in b\n") << "the first folder that has it";
    F_CloseFile(f);
    EXPECT_EQ(F_OpenContextFile(&f, "TREVANE_TEST_PATH", "other.qzm", 0), F_ERR_OPEN);
    ASSERT_EQ(F_OpenContextFile(&f, "TREVANE_TEST_PATH", "new.txt", 1), F_OK);
    F_CloseFile(f);
    EXPECT_TRUE(fs::exists(root / "c" / "new.txt")) << "none has it: the last folder";

    BF_Handle h = 0;
    // The binary variant searches the same folders and matches "PIC.QZM" regardless of case.
    ASSERT_EQ(BF_OpenContextFile(&h, "TREVANE_TEST_PATH", "PIC.QZM", BF_MODE_READ), BF_OK);
    char bytes[4];
    long count = 4;
    EXPECT_EQ(BF_Read(h, bytes, &count), BF_OK);
    EXPECT_EQ(std::string(bytes, 4), "in b");
    BF_CloseFile(h);
    unsetenv("TREVANE_TEST_PATH");

    const std::string direct = (root / "c" / "pic.qzm").string();
    // Once the variable is unset, the given name is opened directly.
    EXPECT_EQ(F_OpenContextFile(&f, "TREVANE_TEST_PATH", direct.c_str(), 0), F_OK) << "unset: the name itself";
    F_CloseFile(f);
}

// Collects each (name, isDirectory) pair reported by F_AllDirFiles, plus the directory argument it
// was given.
struct Seen {
    std::set<std::pair<std::string, int>> entries;
    std::string directory;
};

// Returns 1 so that the walk goes on to the next entry.
int remember(void* context, const char* directory, const char* name, int isDirectory)
{
    auto* seen = static_cast<Seen*>(context);
    seen->directory = directory;
    seen->entries.insert({name, isDirectory});
    return 1;
}

TEST(TextFiles, DirectoryWalk)
{
    const fs::path dir = vantor::testing::prefix() / "walk";
    writeFile(dir / "a.qzm", "");
    writeFile(dir / "B.QZM", "");
    writeFile(dir / "c.txt", "");
    writeFile(dir / "noext", "");
    writeFile(dir / ".hidden.qzm", "");
    fs::create_directories(dir / "sub.qzm");
    Seen seen;
    // The pattern matches regardless of case. The folder sub.qzm is reported with isDirectory 1,
    // and ".hidden.qzm" is not reported. Returns 0 when at least one entry matched.
    EXPECT_EQ(F_AllDirFiles(dir.c_str(), "*.QZM", remember, &seen), 0);
    EXPECT_EQ(seen.entries, (std::set<std::pair<std::string, int>>{{"a.qzm", 0}, {"B.QZM", 0}, {"sub.qzm", 1}}));
    EXPECT_EQ(seen.directory, dir.string());

    Seen all;
    EXPECT_EQ(F_AllDirFiles(dir.c_str(), "*.*", remember, &all), 0);
    // The five entries are a.qzm, B.QZM, c.txt, noext and sub.qzm; the hidden file is still left
    // out.
    EXPECT_EQ(all.entries.size(), 5u) << "\"*.*\" also matches a name without extension";
    // A null callback is accepted, and c.txt matches "?.txt", so the result is 0.
    EXPECT_EQ(F_AllDirFiles(dir.c_str(), "?.txt", nullptr, nullptr), 0);
    // No match, like a missing folder below, returns -1.
    EXPECT_EQ(F_AllDirFiles(dir.c_str(), "*.none", remember, &seen), -1);
    EXPECT_EQ(F_AllDirFiles((dir / "missing").c_str(), "*", remember, &seen), -1);
}

TEST(TextFiles, Messages)
{
    EXPECT_STREQ(F_Message(0), "Successful");
    EXPECT_STREQ(F_Message(7), "File is locked by another user");
    // Code 9 has its own text, so 10 and -1 are the first codes on each side that are out of
    // range.
    EXPECT_STREQ(F_Message(9), "Unspecified Failure");
    EXPECT_STREQ(F_Message(10), "Invalid reply code");
    EXPECT_STREQ(F_Message(-1), "Invalid reply code");
}

TEST(BinaryFiles, ReadWriteSeekAlign)
{
    const std::string path = (vantor::testing::prefix() / "data.bin").string();
    BF_Handle h = 0;
    // A missing file in read mode gives BF_ERR_NOT_EXIST. Mode 5 is not a mode.
    EXPECT_EQ(BF_OpenFile(&h, path.c_str(), BF_MODE_READ), BF_ERR_NOT_EXIST);
    EXPECT_EQ(BF_OpenFile(&h, path.c_str(), 5), BF_ERR_MODE);
    const std::string tooLong(F_PATH_SIZE, 'p'); // fails whole, never opened cut short
    // A path too long for the buffer fails. Write mode reports BF_ERR_FAILURE and map mode
    // BF_ERR_ACCESS.
    EXPECT_EQ(BF_OpenFile(&h, tooLong.c_str(), BF_MODE_WRITE), BF_ERR_FAILURE);
    EXPECT_EQ(BF_OpenFile(&h, tooLong.c_str(), BF_MODE_MAP), BF_ERR_ACCESS);
    ASSERT_EQ(BF_OpenFile(&h, path.c_str(), BF_MODE_WRITE), BF_OK);
    const std::string data(1000, 'x');
    EXPECT_EQ(BF_Write(h, data.data(), 1000), BF_OK);
    long position = 0;
    // BF_Address returns the current position, which is 1000 after the write.
    EXPECT_EQ(BF_Address(h, &position), BF_OK);
    EXPECT_EQ(position, 1000);
    long size = 0;
    EXPECT_EQ(BF_FileSize(h, &size), BF_OK);
    EXPECT_EQ(size, 1000);
    EXPECT_EQ(BF_CloseFile(h), BF_OK);
    // BF_Size takes a file name, while BF_FileSize above takes an open handle.
    EXPECT_EQ(BF_Size(path.c_str(), &size), BF_OK);
    EXPECT_EQ(size, 1000);
    EXPECT_EQ(BF_Size((path + ".none").c_str(), &size), BF_ERR_SIZE);

    ASSERT_EQ(BF_OpenFile(&h, path.c_str(), BF_MODE_UPDATE), BF_OK);
    struct Align {
        long from;
        long to;
    };
    // Align rounds up to the next multiple of 512: 0 stays 0, 512 stays 512, 513 goes to 1024 and
    // 1 goes to 512.
    for (const Align& a : {Align{0, 0}, Align{512, 512}, Align{513, 1024}, Align{1, 512}}) {
        ASSERT_EQ(BF_Seek(h, a.from), BF_OK);
        EXPECT_EQ(BF_Align(h), BF_OK);
        EXPECT_EQ(BF_Address(h, &position), BF_OK);
        EXPECT_EQ(position, a.to) << "from " << a.from;
    }
    EXPECT_EQ(BF_Seek(h, -1), BF_ERR_SEEK);

    // 100 bytes asked at 40 before the end: 40 arrive.
    ASSERT_EQ(BF_Seek(h, 960), BF_OK);
    char buffer[100];
    long count = 100;
    // From 960 in a 1000-byte file, 40 bytes arrive. count is set to 40 and the short read is
    // reported.
    EXPECT_EQ(BF_Read(h, buffer, &count), BF_ERR_SHORT_READ);
    EXPECT_EQ(count, 40);
    count = 10;
    // At the end of the file no bytes arrive. count is set to 0 and the short read is reported
    // again.
    EXPECT_EQ(BF_Read(h, buffer, &count), BF_ERR_SHORT_READ);
    EXPECT_EQ(count, 0);
    BF_CloseFile(h);

    ASSERT_EQ(BF_OpenFile(&h, path.c_str(), BF_MODE_APPEND), BF_OK);
    // In append mode the seek to 0 does not move the write, so "end" lands after the 1000 bytes.
    BF_Seek(h, 0);
    EXPECT_EQ(BF_Write(h, "end", 3), BF_OK);
    BF_CloseFile(h);
    EXPECT_EQ(readFile(path).substr(1000), "end") << "every write appends";

    ASSERT_EQ(BF_OpenFile(&h, path.c_str(), BF_MODE_READ), BF_OK);
    // A handle opened for reading refuses writes.
    EXPECT_EQ(BF_Write(h, "x", 1), BF_ERR_WRITE);
    BF_CloseFile(h);
    // Closing a second time reports BF_ERR_CLOSE. A read on the closed handle fails and leaves
    // count unchanged.
    EXPECT_EQ(BF_CloseFile(h), BF_ERR_CLOSE);
    count = 1;
    EXPECT_EQ(BF_Read(h, buffer, &count), BF_ERR_READ);
    EXPECT_EQ(count, 1) << "a failed read leaves the count";
}

TEST(BinaryFiles, MappedFileIsAPrivateCopy)
{
    // The file is created as "Mapped.QZM" and opened below as "mapped.qzm". It is made read-only
    // first, to show that mapping needs no write access.
    const fs::path path = writeFile(vantor::testing::prefix() / "Mapped.QZM", std::string("QZM\0body", 8));
    chmod(path.c_str(), 0444);
    BF_Handle m = 0;
    ASSERT_EQ(BF_OpenFile(&m, (vantor::testing::prefix() / "mapped.qzm").c_str(), BF_MODE_MAP), BF_OK);
    void* address = nullptr;
    long size = 0;
    ASSERT_EQ(BF_GetMappedAddress(m, &address, &size), BF_OK);
    ASSERT_EQ(size, 8);
    auto* bytes = static_cast<char*>(address);
    EXPECT_EQ(std::string(bytes, 8), std::string("QZM\0body", 8));
    // The mapping accepts writes even though the file is read-only.
    bytes[0] = 'X'; // stays private
    // The file shrinking under the mapping cannot disturb it.
    chmod(path.c_str(), 0644);
    // Even after the file is cut to zero bytes, the mapped copy still reads all 8 bytes.
    fs::resize_file(path, 0);
    EXPECT_EQ(bytes[7], 'y');
    EXPECT_EQ(BF_UnmapFile(m), BF_OK);
    // The file stays empty, so the 'X' written into the mapping never reached it.
    EXPECT_EQ(readFile(path), "");

    writeFile(path, "QZM");
    ASSERT_EQ(BF_OpenFile(&m, path.c_str(), BF_MODE_MAP), BF_OK);
    // A null size pointer is accepted.
    BF_GetMappedAddress(m, &address, nullptr);
    static_cast<char*>(address)[0] = 'X';
    BF_UnmapFile(m);
    EXPECT_EQ(readFile(path), "QZM") << "changes never reach the file";

    const fs::path empty = writeFile(vantor::testing::prefix() / "empty.qzm", "");
    // An empty file, a missing file and a folder all fail to map with BF_ERR_ACCESS.
    EXPECT_EQ(BF_OpenFile(&m, empty.c_str(), BF_MODE_MAP), BF_ERR_ACCESS);
    EXPECT_EQ(BF_OpenFile(&m, (vantor::testing::prefix() / "none").c_str(), BF_MODE_MAP), BF_ERR_ACCESS);
    EXPECT_EQ(BF_OpenFile(&m, vantor::testing::prefix().c_str(), BF_MODE_MAP), BF_ERR_ACCESS);
}

TEST(BinaryFiles, Messages)
{
    EXPECT_STREQ(BF_Message(0), "Successful");
    EXPECT_STREQ(BF_Message(2), "File doesn't exist");
    EXPECT_STREQ(BF_Message(10), "Unspecified failure");
    EXPECT_STREQ(BF_Message(11), "Failed to close the file");
    // The table ends at 11, so 12 is out of range.
    EXPECT_STREQ(BF_Message(12), "Invalid reply code");
}

TEST(BigEndianFields, PutAndGet)
{
    unsigned char b[6] = {0xAA, 0, 0, 0, 0, 0xAA};
    // Writes the most significant byte first and returns the address just past the 4 bytes. The
    // 0xAA guard bytes on both sides show that nothing else is touched.
    EXPECT_EQ(IFC_Put32(b + 1, 305419896u), b + 5);
    EXPECT_EQ(b[1], 0x12);
    EXPECT_EQ(b[2], 0x34);
    EXPECT_EQ(b[3], 0x56);
    EXPECT_EQ(b[4], 0x78);
    EXPECT_EQ(b[5], 0xAA);
    EXPECT_EQ(IFC_Get32(b + 1), 0x12345678u);
    // Only the low 16 bits, 0xFFFE, are written. The return value is the argument unchanged,
    // 0x1FFFE.
    EXPECT_EQ(IFC_Put16(b + 1, 0x1FFFE), 0x1FFFEu);
    EXPECT_EQ(b[1], 0xFF);
    EXPECT_EQ(b[2], 0xFE);
    EXPECT_EQ(b[3], 0x56) << "only two bytes written";
    const unsigned char fffe[] = {0xFF, 0xFE};
    // Reads as unsigned: 0xFFFE gives 65534, not a negative number.
    EXPECT_EQ(IFC_Get16(fffe), 65534u);
    const unsigned char high[] = {0x80, 0, 0, 1};
    // The high bit is kept as part of an unsigned value.
    EXPECT_EQ(IFC_Get32(high), 0x80000001u);

    // The host and standard forms on this (little-endian) host swap the bytes.
    EXPECT_EQ(IFC_GetHost16(0x1234), 0x3412u);
    EXPECT_EQ(IFC_GetHost32(0x12345678), 0x78563412u);
    // Only the low 16 bits of 0xAB1234 count; 0x1234 is swapped to 0x3412.
    EXPECT_EQ(IFC_GetStd16(0xAB1234), 0x3412u);
    EXPECT_EQ(IFC_GetStd32(0x78563412), 0x12345678u);
    // GetStd32 gives the value whose bytes in memory are in big-endian order, so Get32 on that
    // memory gives back 0x01020304.
    uint32_t inMemory = IFC_GetStd32(0x01020304);
    EXPECT_EQ(IFC_Get32(&inMemory), 0x01020304u) << "in-memory form is the big-endian value";
}

} // namespace
