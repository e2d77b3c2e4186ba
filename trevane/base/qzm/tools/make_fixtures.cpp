// Writes sample modules through the module writer into the folder given as the only argument:
//   code_only.qzm  five bytes of code and nothing else;
//   full.qzm       code, static offsets, symbols of several classes (with a CODE_VAR range and a
//                  country) and two frames with entries;
//   no_code.qzm    symbols and a frame, no code area.
// The time stamp is then set to 1600000000 so that the files are the same on every build.
#include "trevane/qzm.h"

#include "base/program_usage.h"

#include <cstdio>
#include <string>

namespace {

// Overwrites the four bytes at offset 40 of a finished module in place with the constant time
// stamp. "r+b" opens the existing file for update without truncating it. The result is false if
// the open, seek, write or close fails.
bool fixTime(const std::string& path)
{
    std::FILE* f = std::fopen(path.c_str(), "r+b");
    if (!f)
        return false;
    const unsigned char time[4] = {0x5F, 0x5E, 0x10, 0x00};
    bool ok = std::fseek(f, 40, SEEK_SET) == 0 && std::fwrite(time, 1, 4, f) == 4;
    // fclose runs even when the seek or write failed, so the file is never left open; a failed
    // close on its own also makes the result false.
    return std::fclose(f) == 0 && ok;
}

// Reports a non-zero status from the module writer on standard error with its message text, tagged
// with `what`, and returns whether the status was zero.
bool check(int status, const char* what)
{
    if (status != 0)
        std::fprintf(stderr, "qzm_make_fixtures: %s: %s\n", what, QZM_Message(status));
    return status == 0;
}

bool codeOnly(const std::string& dir)
{
    QzmModule* m = nullptr;
    if (!check(QZM_NewModule(&m, (dir + "/code_only").c_str(), QZM_TOOL_PQZM, "2.4", 0), "code_only"))
        return false;
    const unsigned char code[] = {0x10, 0x20, 0x30, 0x40, 0x50};
    QZM_Code(m, code, sizeof code);
    return check(QZM_CloseModule(m, 0, 1), "code_only") && fixTime(dir + "/code_only.qzm");
}

bool full(const std::string& dir)
{
    QzmModule* m = nullptr;
    if (!check(QZM_NewModule(&m, (dir + "/full.qzm").c_str(), QZM_TOOL_JEXA7, "7.1", 1), "full"))
        return false;
    const unsigned char code[] = {0x22, 0x00, 0x00, 0x00, 0x04, 0x4A, 0x50};
    QZM_Code(m, code, sizeof code);
    QZM_SetStaticSize(m, 12);
    QZM_StaticData(m, 1);
    QZM_StaticData(m, 5);
    // The symbols are chained with &&, so the first failure stops the rest and its name is the one
    // reported.
    bool ok = check(QZM_Symbol(m, QZM_SOURCE, "full.j7", "CODE", 0), "source") &&
              check(QZM_Symbol(m, QZM_ENTRY_POINT, "main", "CODE", 0), "main") &&
              check(QZM_Symbol(m, QZM_EXTERNAL, "printf", "CODE", 0), "printf") &&
              check(QZM_Symbol(m, QZM_LOCAL, "counter", "INT", 4), "counter") &&
              check(QZM_Symbol(m, QZM_VALUE, "LIMIT", "INT", 100), "LIMIT") &&
              check(QZM_Symbol(m, QZM_CODE_VAR_START, "counter", "INT", 0), "start") &&
              check(QZM_Symbol(m, QZM_CODE_VAR_END, "counter", "INT", 6), "end");
    ok = ok && QZM_SetCountry(m, "GB") != nullptr;
    QzmFrame* f = nullptr;
    // f receives each new frame in turn, so each QZMD_Entry lands in the frame made just before
    // it: counter and flag in main, table in statics.
    ok = ok && check(QZMD_Frame(m, &f, "main", QZMD_FUNCTION, 8, 12), "frame main") &&
         check(QZMD_Entry(f, nullptr, "counter", "INT", QZMD_VAR, 1, 4), "entry counter") &&
         check(QZMD_Entry(f, nullptr, "flag", "BYTE", 0, 1, 0), "entry flag") &&
         check(QZMD_Frame(m, &f, "statics", QZMD_STATIC_DATA, 12, 1), "frame statics") &&
         check(QZMD_Entry(f, nullptr, "table", "INT", QZMD_VAR, 3, 0), "entry table");
    // The module is closed whatever happened above, so its writer is always released. ok is tested
    // only after that, and the time stamp is written only when every step succeeded.
    return check(QZM_CloseModule(m, 0x04, 1), "full") && ok && fixTime(dir + "/full.qzm");
}

bool noCode(const std::string& dir)
{
    QzmModule* m = nullptr;
    if (!check(QZM_NewNameModule(&m, (dir + "/no_code.qzm").c_str(), QZM_TOOL_QZMLINK, "1.0", "LIBRARY"), "no_code"))
        return false;
    bool ok = check(QZM_Symbol(m, QZM_GLOBAL, "shared", "INT", 7), "shared") &&
              check(QZMD_Frame(m, nullptr, "shared", QZMD_RECORD, 2, 3), "frame shared");
    return check(QZM_CloseModule(m, 0, 1), "no_code") && ok && fixTime(dir + "/no_code.qzm");
}

const vantor::ProgramUsage kUsage{"qzm_make_fixtures", R"(usage: qzm_make_fixtures FOLDER

Writes the sample modules the module tests read into FOLDER, the same bytes on every build:
code_only.qzm (five bytes of code), full.qzm (code, static offsets, symbols and frames) and
no_code.qzm (symbols and a frame, no code area).
  -h, --help   print this help
)"};

int programMain(int argc, char** argv)
{
    // Exactly one argument, the folder, is accepted; both too few and too many raise a usage
    // error.
    if (argc != 2)
        throw vantor::UsageError(argc < 2 ? "no folder given" : "one folder only");
    vantor::rejectUnknownOption(argv[1]);
    std::string dir = argv[1];
    // The modules are written in this order, and && stops at the first failure, so later files are
    // then not written. The exit status is 0 only if all three succeed.
    return codeOnly(dir) && full(dir) && noCode(dir) ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    return vantor::guardedMain(kUsage, argc, argv, programMain);
}
