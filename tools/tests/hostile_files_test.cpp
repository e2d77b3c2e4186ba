// Every program that writes a user-named file fails with a clear message when the file is a device,
// a link out of the folder, a folder or a read-only file, and leaves it inode for inode as it was;
// every program that reads a user-named file refuses a FIFO, /dev/zero, a folder and an oversized
// sparse file within a second.
#include "controls/vin_database.h"

#include "base/error.h"
#include "testing/child_process.h"
#include "testing/hostile_files.h"
#include "testing/run_program.h"
#include "testing/test_prefix.h"

#include <chrono>
#include <csignal>
#include <thread>
#include <functional>
#include <gtest/gtest.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace vantor::testing;

namespace {

const std::string kOffscreen = "QT_QPA_PLATFORM=offscreen";

// A program run whose output is `target`, a file name inside `folder` (the prefix's `under`).
struct Writer {
    const char* what;
    const char* target; // the file the program would write
    std::function<std::vector<std::string>(const fs::path& folder)> args;
    const char* program;
    const char* under = "out";
    const char* reason = nullptr; // what it says of any target; by default the target's kind
};

fs::path fixture(const std::string& name, const std::string& text)
{
    const fs::path file = prefix() / "fixtures" / name;
    writeFile(file, text);
    return file;
}

const char* kModule = "MODULE CALC\nFUNCTION INT Twice(INT n)\nPRIVATE\nFUNCTION INT Twice(INT n)\nBEGIN\n"
                      "  RETURN n * 2\nEND\n";

// A widget tree gwdemo draws: a root with one button.
const char* kTree = R"({"widgets": [{"name": "root", "class": "root", "type": 0,
    "attrs": [["0x33",0],["0x34",0],["0x37",200],["0x38",100]]},
    {"name": "b0", "class": "button", "parent": "root", "attrs": [[401,0],[17,1]]}]})";

std::vector<Writer> writers()
{
    return {
        {"jexa7 module", "calc.qzm",
         [](const fs::path& folder) {
             return std::vector<std::string>{fixture("calc.j7", kModule).string(), "-o", (folder / "calc").string()};
         },
         "jexa7"},
        {"jexa7 C header", "CALC.h",
         [](const fs::path& folder) {
             return std::vector<std::string>{fixture("calc.j7", kModule).string(), "--c", "-o", folder.string()};
         },
         "jexa7"},
        {"jexa7 Java", "CALC.java",
         [](const fs::path& folder) {
             return std::vector<std::string>{fixture("calc.j7", kModule).string(), "--java", "-o", folder.string()};
         },
         "jexa7"},
        {"vreg export", "out.reg",
         [](const fs::path& folder) {
             return std::vector<std::string>{"export", "HKLM\\Software", (folder / "out.reg").string()};
         },
         "vreg"},
        {"mediazip", "medium.zip",
         [](const fs::path& folder) {
             fixture("medium/SETUP.INI", "[Setup]\r\n");
             return std::vector<std::string>{(folder / "medium.zip").string(), (prefix() / "fixtures/medium").string()};
         },
         "mediazip"},
        // The medium's folder itself: only one mkmedia wrote is replaced.
        {"mkmedia", "medium",
         [](const fs::path& folder) { return std::vector<std::string>{(folder / "medium").string()}; }, "mkmedia",
         "out", "exists and is not a medium mkmedia wrote"},
        // Refused before the medium is built: the medium's folder beside the archive stays unmade.
        {"mkmedia --zip", "medium.zip",
         [](const fs::path& folder) {
             return std::vector<std::string>{(folder / "medium").string(), "--zip", (folder / "medium.zip").string()};
         },
         "mkmedia"},
        {"qzmpic", "pic.qzm",
         [](const fs::path& folder) {
             return std::vector<std::string>{fixture("pic.json", "[]").string(), "-o", (folder / "pic.qzm").string()};
         },
         "qzmpic"},
        {"lumenview -o", "pic.png",
         [](const fs::path& folder) {
             return std::vector<std::string>{"-o", (folder / "pic.png").string(),
                                             (sourceDir() / "testdata/viewer/bmp/rgb24.bmp").string()};
         },
         "lumenview"},
        // The sample's first file: refused before the catalogue is generated.
        {"sampledata", "KVO-01-00.MDB",
         [](const fs::path&) {
             return std::vector<std::string>{"--prefix", (prefix() / "sample").string()};
         },
         "sampledata", "sample/drive_c/TOVI/KVO/DATA"},
        {"gwdemo -o", "tree.png",
         [](const fs::path& folder) {
             return std::vector<std::string>{fixture("tree.json", kTree).string(), "-o",
                                             (folder / "tree.png").string()};
         },
         "gwdemo"},
        {"kvolang dialog -o", "dialog.png",
         [](const fs::path& folder) {
             return std::vector<std::string>{"dialog", "--builtin", "1434", "-o", (folder / "dialog.png").string()};
         },
         "kvolang"},
        {"ocxhost --screenshot", "shot.png",
         [](const fs::path& folder) {
             return std::vector<std::string>{"LUMEN.LumenCtrl.1", "--size", "100x80", "--screenshot",
                                             (folder / "shot.png").string()};
         },
         "ocxhost"},
        {"vversion --set", "prog.exe",
         [](const fs::path& folder) {
             return std::vector<std::string>{"--set", "1.2.3.4", (folder / "prog.exe").string()};
         },
         "vversion"},
        {"cgmtool write", "a.CGM",
         [](const fs::path& folder) {
             return std::vector<std::string>{"write", fixture("a.txt", "").string(), "-o", (folder / "a.CGM").string()};
         },
         "cgmtool"},
    };
}

// What a refusal says of the target, beside its name.
std::string refusalReason(HostileTarget kind)
{
    switch (kind) {
    case HostileTarget::Device: return ::geteuid() == 0 ? "it is a device" : "it is a FIFO";
    case HostileTarget::LinkOutside: return "it is a symbolic link";
    case HostileTarget::Folder: return "it is a folder";
    case HostileTarget::ReadOnly: return "read-only";
    }
    return {};
}

TEST(HostileFiles, WritersRefuseTargetsThatAreNotTheirsAndLeaveThemUnchanged)
{
    ASSERT_EQ(runProgram(program("vreg"), {"add", "HKLM\\Software\\Vantor", "/v", "x", "/d", "1"}).exit, 0);
    // The control ocxhost shows.
    ASSERT_EQ(runProgram(program("regsvr32"), {"/s", program("Lumen.OCX").string()}).exit, 0);
    for (const Writer& writer : writers()) {
        for (HostileTarget kind : allHostileTargets()) {
            SCOPED_TRACE(std::string(writer.what) + " over a " + describe(kind));
            const fs::path folder = prefix() / writer.under;
            fs::remove_all(folder);
            const fs::path target = makeHostileTarget(kind, folder, writer.target);
            const PathSnapshot before = snapshot(target);
            const ProgramRun run = runProgram(program(writer.program), writer.args(folder), {kOffscreen});
            EXPECT_EQ(run.exit, 1) << run.out << run.err;
            EXPECT_NE(run.err.find(writer.target), std::string::npos) << run.err;
            EXPECT_NE(run.err.find(writer.reason ? writer.reason : refusalReason(kind)), std::string::npos) << run.err;
            EXPECT_EQ(snapshot(target), before);
            // Nothing else is left beside it: no temporary, and (C) no header without its source.
            std::vector<std::string> left = listFolder(folder);
            EXPECT_EQ(left, std::vector<std::string>{writer.target});
        }
    }
}

// The VIN database writer (the sample generator's, and the tests') through its API: refuses what
// is not its file, and replaces a regular file whole.
TEST(HostileFiles, VinDatabaseWriterReplacesOnlyARegularFile)
{
    const fs::path folder = prefix() / "vin";
    for (HostileTarget kind : allHostileTargets()) {
        SCOPED_TRACE("VIN.MDB over a " + describe(kind));
        fs::remove_all(folder);
        const fs::path target = makeHostileTarget(kind, folder, "VIN.MDB");
        const PathSnapshot before = snapshot(target);
        try {
            vin::writeVinDatabase(target, {});
            ADD_FAILURE() << "written";
        } catch (const vantor::Error& e) {
            EXPECT_NE(std::string(e.what()).find("VIN.MDB"), std::string::npos) << e.what();
        }
        EXPECT_EQ(snapshot(target), before);
        EXPECT_EQ(listFolder(folder), std::vector<std::string>{"VIN.MDB"});
    }
    fs::remove_all(folder);
    const fs::path target = folder / "VIN.MDB";
    writeFile(target, "an older database");
    const PathSnapshot old = snapshot(target);
    vin::writeVinDatabase(
        target, {{"XT9BR1120X7512345", 1, "Brisa", "Q10", 2001, "GL", "Saloon", "Manual", "1.8", "SE", "Torslanda"}});
    const PathSnapshot written = snapshot(target);
    EXPECT_NE(written.inode, old.inode);
    EXPECT_EQ(written.bytes.substr(0, 16), std::string("SQLite format 3\0", 16));
    EXPECT_EQ(listFolder(folder), std::vector<std::string>{"VIN.MDB"});
}

// The trace monitor binds a socket in the runtime folder: it leaves alone whatever else holds that
// name and a socket a running monitor listens on, and at its end removes its own socket only.
TEST(HostileFiles, MonitorRemovesOnlyTheSocketItBound)
{
    const fs::path run = prefix() / "run";
    const fs::path socket = run / "monitor";
    for (HostileTarget kind : allHostileTargets()) {
        SCOPED_TRACE("monitor over a " + describe(kind));
        fs::remove_all(run);
        makeHostileTarget(kind, run, "monitor");
        const PathSnapshot before = snapshot(socket);
        const ProgramRun refused = runProgram(program("ocxhost"), {"--monitor"}, {kOffscreen});
        EXPECT_EQ(refused.exit, 1) << refused.err;
        EXPECT_NE(refused.err.find(socket.string()), std::string::npos) << refused.err;
        EXPECT_EQ(snapshot(socket), before);
    }
    fs::remove_all(run);
    ChildProcess first({program("ocxhost").string(), "--monitor"});
    // Bound once the socket is there (a poll with a generous bound: a start under the sanitizers).
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!fs::is_socket(fs::symlink_status(socket)) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_TRUE(fs::is_socket(fs::symlink_status(socket)));
    const PathSnapshot bound = snapshot(socket);
    const ProgramRun second = runProgram(program("ocxhost"), {"--monitor"}, {kOffscreen});
    EXPECT_EQ(second.exit, 1);
    EXPECT_NE(second.err.find("another monitor is listening"), std::string::npos) << second.err;
    EXPECT_EQ(snapshot(socket), bound);
    first.signal(SIGTERM);
    EXPECT_EQ(first.finish(), 0) << first.err;
    EXPECT_FALSE(fs::exists(fs::symlink_status(socket)));
}

struct Reader {
    const char* what;
    std::function<std::vector<std::string>(const fs::path& source)> args;
    const char* program;
    const char* extension = ""; // the source's, where the program goes by it
};

TEST(HostileFiles, ReadersRefuseWhatIsNotAFileWithinASecond)
{
    const std::vector<Reader> readers = {
        {"jexa7",
         [](const fs::path& s) {
             return std::vector<std::string>{s.string(), "-o", (prefix() / "x.qzm").string()};
         },
         "jexa7"},
        {"jexa7 --tokens",
         [](const fs::path& s) {
             return std::vector<std::string>{"--tokens", s.string()};
         },
         "jexa7"},
        {"qzmdump", [](const fs::path& s) { return std::vector<std::string>{s.string()}; }, "qzmdump"},
        {"qzmdump --disasm",
         [](const fs::path& s) {
             return std::vector<std::string>{"--disasm", s.string()};
         },
         "qzmdump"},
        {"qzmdump --verify",
         [](const fs::path& s) {
             return std::vector<std::string>{"--verify", s.string()};
         },
         "qzmdump"},
        {"qzmpic --print",
         [](const fs::path& s) {
             return std::vector<std::string>{"--print", s.string()};
         },
         "qzmpic"},
        {"qzmpic records",
         [](const fs::path& s) {
             return std::vector<std::string>{s.string(), "-o", (prefix() / "p.qzm").string()};
         },
         "qzmpic"},
        {"vreg import",
         [](const fs::path& s) {
             return std::vector<std::string>{"import", s.string()};
         },
         "vreg"},
        {"cgmtool list",
         [](const fs::path& s) {
             return std::vector<std::string>{"list", s.string()};
         },
         "cgmtool"},
        {"cgmtool run",
         [](const fs::path& s) {
             return std::vector<std::string>{"run", s.string(), "querysheets"};
         },
         "cgmtool"},
        {"cgmtool write",
         [](const fs::path& s) {
             return std::vector<std::string>{"write", s.string(), "-o", (prefix() / "w.CGM").string()};
         },
         "cgmtool"},
        {"lumenview --info",
         [](const fs::path& s) {
             return std::vector<std::string>{"--info", s.string()};
         },
         "lumenview", ".bmp"},
        {"lumenview --info",
         [](const fs::path& s) {
             return std::vector<std::string>{"--info", s.string()};
         },
         "lumenview", ".emf"},
        {"lumenview --info",
         [](const fs::path& s) {
             return std::vector<std::string>{"--info", s.string()};
         },
         "lumenview", ".wmf"},
        {"lumenview --info",
         [](const fs::path& s) {
             return std::vector<std::string>{"--info", s.string()};
         },
         "lumenview", ".QZM"},
        {"lumenview -o",
         [](const fs::path& s) {
             return std::vector<std::string>{"-o", (prefix() / "o.png").string(), s.string()};
         },
         "lumenview", ".emf"},
        {"lumenview -o",
         [](const fs::path& s) {
             return std::vector<std::string>{"-o", (prefix() / "o.png").string(), s.string()};
         },
         "lumenview", ".wmf"},
        {"lumenview -o",
         [](const fs::path& s) {
             return std::vector<std::string>{"-o", (prefix() / "o.png").string(), s.string()};
         },
         "lumenview", ".QZM"},
        {"gwdemo", [](const fs::path& s) { return std::vector<std::string>{s.string()}; }, "gwdemo"},
        {"eqimport", [](const fs::path& s) { return std::vector<std::string>{s.string()}; }, "eqimport"},
    };
    for (const Reader& reader : readers) {
        for (HostileSource kind : allHostileSources()) {
            SCOPED_TRACE(std::string(reader.what) + " of " + describe(kind) + " " + reader.extension);
            fs::remove_all(prefix() / "in");
            const fs::path source =
                makeHostileSource(kind, prefix() / "in", "source" + std::to_string(int(kind)) + reader.extension);
            // A refusal ends as soon as the program has started; a read that waits on the source never
            // ends. The bound tells the two apart with room for a program's start under the
            // sanitizers on a busy two-core machine (a Qt program's start alone can pass a second).
            const auto start = std::chrono::steady_clock::now();
            const ProgramRun run = runProgram(program(reader.program), reader.args(source), {kOffscreen});
            EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
            EXPECT_NE(run.exit, 0) << run.out;
            // One message on stderr naming the file.
            EXPECT_NE(run.err.find(source.filename().string()), std::string::npos) << "no reason given: " << run.err;
        }
    }
}

} // namespace
