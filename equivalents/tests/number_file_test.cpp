// Reading the pair file: numbers out of lines of any content and length, and the cause numbers of
// files that cannot be read.
#include "number_file.h"

#include "testing/test_prefix.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace equivalents {
namespace {

using vantor::testing::prefix;
using vantor::testing::writeFile;

// Every line of the file as the list of its numbers.
std::vector<std::vector<std::string>> numbersOf(const std::string& bytes)
{
    writeFile(prefix() / "in.txt", bytes);
    CNumberFile file((prefix() / "in.txt").string());
    std::vector<std::vector<std::string>> lines;
    do {
        std::vector<std::string> numbers;
        std::string number;
        while (file.NextNumber(number) > 0)
            numbers.push_back(number);
        EXPECT_EQ(number, "");
        lines.push_back(numbers);
    } while (file.NextLine());
    return lines;
}

TEST(NumberFileTest, TakesRunsOfDigitsLineByLine)
{
    using Lines = std::vector<std::vector<std::string>>;
    EXPECT_EQ(numbersOf("100001 300001\n12345;300002\r\n"), (Lines{{"100001", "300001"}, {"12345", "300002"}}));
    // A CR alone does not end a line; leading zeros stay; the last line needs no LF.
    EXPECT_EQ(numbersOf("0001\r0002\n\nx"), (Lines{{"0001", "0002"}, {}, {}}));
    // Bytes of any value separate, NUL and bytes above 0x7F included.
    EXPECT_EQ(numbersOf(std::string("7\0"
                                    "8\xff"
                                    "9\xd9\xa3",
                                    7)),
              (Lines{{"7", "8", "9"}}));
    // An empty file reads as one empty line.
    EXPECT_EQ(numbersOf(""), (Lines{{}}));
}

TEST(NumberFileTest, ADosTextFileEndsAtCtrlZ)
{
    using Lines = std::vector<std::vector<std::string>>;
    // The Ctrl-Z after the last line is no line of its own.
    EXPECT_EQ(numbersOf("100001 300001\r\n\x1A"), (Lines{{"100001", "300001"}}));
    // Nothing after it is read, also a whole further line; a Ctrl-Z inside a line ends it there.
    EXPECT_EQ(numbersOf("100001 300001\r\n\x1A"
                        "100002 300002\r\n"),
              (Lines{{"100001", "300001"}}));
    EXPECT_EQ(numbersOf("100001 3000\x1A"
                        "01\n100002 300002\n"),
              (Lines{{"100001", "3000"}}));
    // A file that begins with it reads as an empty file.
    EXPECT_EQ(numbersOf("\x1A"
                        "100001 300001\n"),
              (Lines{{}}));
    // Past the first block of the file.
    const std::string block(64 * 1024, '\n');
    EXPECT_EQ(numbersOf(block + "100001 300001\n\x1A\n").size(), 64u * 1024 + 1);
}

TEST(NumberFileTest, ReadsLinesAndNumbersOfAnyLength)
{
    const std::string longRun(10000, '4');
    const std::string longLine = std::string(10 * 1024 * 1024, 'x') + "123456 " + longRun + "\n654321 111111\n";
    const auto lines = numbersOf(longLine);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], (std::vector<std::string>{"123456", longRun}));
    EXPECT_EQ(lines[1], (std::vector<std::string>{"654321", "111111"}));
}

TEST(NumberFileTest, FilesThatCannotBeReadGiveTheFrameworksCauses)
{
    std::filesystem::create_directories(prefix() / "folder");
    ASSERT_EQ(::mkfifo((prefix() / "fifo").c_str(), 0600), 0);
    writeFile(prefix() / "plain.txt", "1");
    writeFile(prefix() / "huge.txt", "");
    std::filesystem::resize_file(prefix() / "huge.txt", kMaxNumberFileBytes + 1); // sparse
    struct Case {
        std::string name;
        int cause;
    } cases[] = {
        {(prefix() / "missing.txt").string(), CFileException::fileNotFound},
        {"a:\\QRTNumbers.txt", CFileException::fileNotFound}, // drive A: is not there
        {(prefix() / "folder").string(), CFileException::accessDenied},
        {(prefix() / "fifo").string(), CFileException::accessDenied}, // never opened: would block
        {(prefix() / "plain.txt" / "x").string(), CFileException::badPath},
        {"\\\\server\\share\\pairs.txt", CFileException::badPath},
        {(prefix() / "huge.txt").string(), CFileException::invalidFile}, // past the cap: never read
    };
    for (const Case& c : cases) {
        try {
            CNumberFile file(c.name);
            ADD_FAILURE() << c.name << " opened";
        } catch (const CFileException& e) {
            EXPECT_EQ(e.m_cause, c.cause) << c.name;
        }
    }
}

TEST(NumberFileTest, AFileWithoutReadPermissionIsRefusedUnlessTheUserMayReadAnything)
{
    writeFile(prefix() / "secret.txt", "100000 200000\n");
    ::chmod((prefix() / "secret.txt").c_str(), 0200);
    if (::geteuid() == 0) {
        EXPECT_NO_THROW(CNumberFile((prefix() / "secret.txt").string()));
        return;
    }
    try {
        CNumberFile file((prefix() / "secret.txt").string());
        ADD_FAILURE() << "opened";
    } catch (const CFileException& e) {
        EXPECT_EQ(e.m_cause, CFileException::accessDenied);
    }
}

} // namespace
} // namespace equivalents
