// Version stamps, and vversion's --stamp and --set that make test media of chosen versions.
#include "version_stamp.h"

#include "testing/child_process.h"
#include "testing/test_prefix.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/time.h>

#include <cstdlib>
#include <ctime>

namespace rendex {
namespace {

namespace fs = std::filesystem;
using vantor::testing::prefix;

// Runs the vversion program with the given arguments and returns the status from finish(); where
// out is given it receives the child's standard output, otherwise that output is dropped.
int vversion(const std::vector<std::string>& args, std::string* out = nullptr)
{
    std::vector<std::string> argv{vantor::testing::program("vversion").string()};
    argv.insert(argv.end(), args.begin(), args.end());
    vantor::testing::ChildProcess child(argv);
    const int status = child.finish();
    if (out)
        *out = child.out;
    return status;
}

// A program with a version record (KAPLO.EXE: 2.2.0.1) copied into the prefix.
fs::path versionedProgram()
{
    // copy_file without options throws where PROGRAM.EXE already exists, so a second call in the
    // same prefix fails.
    const fs::path copy = prefix() / "PROGRAM.EXE";
    fs::copy_file(vantor::testing::program("KAPLO.EXE"), copy);
    return copy;
}

TEST(VersionStampTest, AVersionRecordGivesSixDigitsAPart)
{
    const fs::path program = versionedProgram();
    EXPECT_EQ(GetVersionStamp(program.string()), "000002.000002.000000.000001");
    struct Case {
        const char* version;
        const char* stamp;
    } cases[] = {{"5.2.0.11", "000005.000002.000000.000011"}, {"1.65535.0.0", "000001.065535.000000.000000"}};
    for (const Case& c : cases) {
        // --set rewrites the record of the copy, and the stamp printed by --stamp (with its
        // newline) and the one GetVersionStamp reads must then agree.
        ASSERT_EQ(vversion({"--set", c.version, program.string()}), 0) << c.version;
        std::string out;
        EXPECT_EQ(vversion({"--stamp", program.string()}, &out), 0);
        EXPECT_EQ(out, std::string(c.stamp) + "\n");
        EXPECT_EQ(GetVersionStamp(program.string()), c.stamp);
    }
}

TEST(VersionStampTest, AFileWithoutARecordGivesItsModificationTime)
{
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    const fs::path text = prefix() / "README.TXT";
    vantor::testing::writeFile(text, "text");
    std::tm when{};
    // tm_year counts from 1900 and tm_mon from 0, so the stamp reads two-digit year 99, month 12,
    // day 31, then 23, 59, 58: "991231235958".
    when.tm_year = 99;
    when.tm_mon = 11;
    when.tm_mday = 31;
    when.tm_hour = 23;
    when.tm_min = 59;
    when.tm_sec = 58;
    const timeval times[2] = {{::timegm(&when), 0}, {::timegm(&when), 0}};
    ASSERT_EQ(::utimes(text.c_str(), times), 0);
    EXPECT_EQ(GetVersionStamp(text.string()), "991231235958");

    // A program cut short has no readable record: it stamps by time too.
    const fs::path cut = prefix() / "CUT.EXE";
    fs::copy_file(vantor::testing::program("KAPLO.EXE"), cut);
    // Cut to 4096 bytes, the record can no longer be read, so the stamp falls back to twelve
    // digits of time.
    fs::resize_file(cut, 4096);
    const std::string stamp = GetVersionStamp(cut.string());
    EXPECT_EQ(stamp.size(), 12u);
    EXPECT_EQ(stamp.find_first_not_of("0123456789"), std::string::npos) << stamp;
    // --set fails on a file without a readable record, and on a version of three parts.
    EXPECT_NE(vversion({"--set", "1.2.3.4", cut.string()}), 0);
    EXPECT_NE(vversion({"--set", "1.2.3", versionedProgram().string()}), 0);
    // A file that does not exist gives an empty stamp.
    EXPECT_EQ(GetVersionStamp((prefix() / "MISSING.EXE").string()), "");
}

} // namespace
} // namespace rendex
