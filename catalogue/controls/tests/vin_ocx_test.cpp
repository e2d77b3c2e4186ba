// VIN.OCX through the real tools: its registration keys (regsvr32, vreg export), and its decoding
// of the sample's "VIN.MDB" as ocxhost prints it.
#include "base/atomic_file.h"
#include "core/settings.h"
#include "registry/registry.h"
#include "testing/run_program.h"
#include "testing/sample_data.h"
#include "testing/test_prefix.h"

#include <gtest/gtest.h>

#include <sstream>

namespace fs = std::filesystem;

namespace {

using vantor::testing::program;
using vantor::testing::runProgram;

constexpr const char* kVinClassId = "{F07A9003-ED45-11D0-85D4-0000F800AFEF}";

// The path of the built OCX, used both for registration and in the golden registry text.
std::string vinOcx()
{
    return (vantor::testing::buildDir() / "bin" / "VIN.OCX").string();
}

// Builds ocxhost's arguments: the class id first, then one --call pair per call string, so
// {"Decode X"} becomes the id, --call, "Decode X".
vantor::testing::ProgramRun ocxhost(const std::vector<std::string>& calls)
{
    std::vector<std::string> args{kVinClassId};
    for (const std::string& c : calls) {
        args.push_back("--call");
        args.push_back(c);
    }
    return runProgram(program("ocxhost"), args);
}

TEST(VinOcx, RegistersTheWindowsShapedKeysAndUnregistersExactlyThem)
{
    ASSERT_EQ(runProgram(program("regsvr32"), {"/s", vinOcx()}).exit, 0);
    // The export of the class key is compared byte for byte with the golden text, including CRLF
    // line ends. The InprocServer32 default is the OCX's own path, so the golden text takes it
    // from vinOcx().
    const fs::path out = vantor::testing::prefix() / "out.reg";
    ASSERT_EQ(runProgram(program("vreg"), {"export", std::string("HKCR\\CLSID\\") + kVinClassId, out.string()}).exit,
              0);
    const std::string k = "[HKEY_CLASSES_ROOT\\CLSID\\{F07A9003-ED45-11D0-85D4-0000F800AFEF}";
    const std::string golden =
        "Windows Registry Editor Version 5.00\r\n\r\n" + k + "]\r\n@=\"VinCtrl Control\"\r\n\r\n" + k +
        "\\Control]\r\n\r\n" + k + "\\InprocServer32]\r\n@=\"" + vinOcx() +
        "\"\r\n\"ThreadingModel\"=\"Apartment\"\r\n\r\n" + k + "\\MiscStatus]\r\n@=\"0\"\r\n\r\n" + k +
        "\\MiscStatus\\1]\r\n@=\"131473\"\r\n\r\n" + k + "\\ProgID]\r\n@=\"VIN.VinCtrl.1\"\r\n\r\n" + k +
        "\\TypeLib]\r\n@=\"{F07A9000-ED45-11D0-85D4-0000F800AFEF}\"\r\n\r\n" + k + "\\Version]\r\n@=\"1.0\"\r\n\r\n";
    EXPECT_EQ(vantor::readWholeFile(out), golden);

    ASSERT_EQ(runProgram(program("regsvr32"), {"/u", "/s", vinOcx()}).exit, 0);
    // After /u the class, ProgID, type library and interface keys must all be gone, so vreg query
    // fails on each. HKCR\CLSID itself must remain, showing that unregistering removes only the
    // control's own keys.
    for (const char* key : {"HKCR\\CLSID\\{F07A9003-ED45-11D0-85D4-0000F800AFEF}", "HKCR\\VIN.VinCtrl.1",
                            "HKCR\\TypeLib\\{F07A9000-ED45-11D0-85D4-0000F800AFEF}",
                            "HKCR\\Interface\\{F07A9001-ED45-11D0-85D4-0000F800AFEF}"}) {
        SCOPED_TRACE(key);
        EXPECT_NE(runProgram(program("vreg"), {"query", key}).exit, 0);
    }
    EXPECT_EQ(runProgram(program("vreg"), {"query", "HKCR\\CLSID"}).exit, 0);
}

// This test runs no regsvr32. The only output expected is ocxhost's activate line, with exit
// status 1.
TEST(VinOcx, AnUnregisteredDecoderCannotBeActivated)
{
    const auto run = ocxhost({"Decode XT9BR1120X7512345"});
    EXPECT_EQ(run.exit, 1);
    EXPECT_EQ(run.out, "activate\t0x80040154\n");
}

// Installs the small sample and registers the OCX before each test of this fixture.
class SampleDecoder : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_sample = vantor::testing::installSmallSample();
        ASSERT_EQ(runProgram(program("regsvr32"), {"/s", vinOcx()}).exit, 0);
    }
    vantor::testing::SamplePaths m_sample;
};

TEST_F(SampleDecoder, DecodesTheSamplesChassisNumbersAsTheCatalogueReadsThem)
{
    // As the expected text shows, each output line lists the member, the call's result code, the
    // returned value, and then the values printed for the "-" arguments.
    const auto run = ocxhost({
        "SetDatabasePath C:\\TOVI\\KVO\\VIN.MDB",
        "SetLanguage ENG",
        "Decode XT9BR1120X7512345",
        "GetResult 4 - - - -",
        "GetResult 5 - - - -",
        "GetResult 6 - - - -",
        "GetResult 7 - - - -",
        "GetResult 8 - - - -",
        "GetResult 9 - - - -",
        "GetResult 10 - - - -",
        "GetResult 11 - - - -",
        "GetResult 12 - - - -",
        "GetResult 13 - - - -",
        "GetItemName 10 -",
        "GetItemName 11 -",
        "GetItemName 12 -",
        "DecodeChassisNumber X7512345",
        "GetChassisInfo - - - - - - -",
        "Decode XT9BR1120X7599999",
    });
    EXPECT_EQ(run.exit, 0) << run.err;
    // GetResult 13 answers False with empty values, and decoding the same prefix with serial
    // 7599999 returns 0.
    const std::string expected =
        "call\tSetDatabasePath\t0x00000000\t\t\n"
        "call\tSetLanguage\t0x00000000\t\t\n"
        "call\tDecode\t0x00000000\t1\t\n"
        "call\tGetResult\t0x00000000\tTrue\tModel\tBR\tBrisa\t\n"
        "call\tGetResult\t0x00000000\tTrue\tTrim\t\tGLT\tGLT\n"
        "call\tGetResult\t0x00000000\tTrue\tBody style\t\tSedan\tSedan\n"
        "call\tGetResult\t0x00000000\tTrue\tGearbox\t\tM47\tM47\n"
        "call\tGetResult\t0x00000000\tTrue\tEngine\t\tB230F, 2.3 litre petrol\tB230F, 2.3 litre petrol\n"
        "call\tGetResult\t0x00000000\tTrue\tMarket\t\tEurope\tEurope\n"
        "call\tGetResult\t0x00000000\tTrue\tModel year\tX\t1999\t\n"
        "call\tGetResult\t0x00000000\tTrue\tModel\t7\t7\t\n"
        "call\tGetResult\t0x00000000\tTrue\tSerial number\t\t512345\t\n"
        "call\tGetResult\t0x00000000\tFalse\t\t\t\t\n"
        "call\tGetItemName\t0x00000000\tTrue\tModel year\n"
        "call\tGetItemName\t0x00000000\tTrue\tModel\n"
        "call\tGetItemName\t0x00000000\tTrue\tSerial number\n"
        "call\tDecodeChassisNumber\t0x00000000\t1\t\n"
        "call\tGetChassisInfo\t0x00000000\tTrue\t1999\tBR\tX\t7\tEurope\t512345\tBrisa\n"
        "call\tDecode\t0x00000000\t0\t\n";
    EXPECT_EQ(run.out, expected);
}

TEST_F(SampleDecoder, ReportsTheRefusalsOfItsDataAndAnUnreadableDatabase)
{
    // A 4096-byte file of 'j' stands beside the real database so that an existing file which is
    // not a database can be opened.
    const fs::path junk = m_sample.appDir / "JUNK.MDB";
    vantor::testing::writeFile(junk, std::string(4096, 'j'));
    struct Case {
        const char* database;
        const char* call;
        const char* result;
    } cases[] = {
        {"C:\\TOVI\\KVO\\VIN.MDB", "Decode XT9BR1160Y7600001", "-1"}, // blocked
        {"C:\\TOVI\\KVO\\VIN.MDB", "Decode XT9CV218033700002", "-2"}, // another market
        {"C:\\TOVI\\KVO\\VIN.MDB", "DecodeChassisNumber 33700002", "-2"},
        {"C:\\TOVI\\KVO\\VIN.MDB", "DecodeChassisNumber T2043210", "1"},
        {"C:\\TOVI\\KVO\\VIN.MDB", "Decode XT9BR1120X751234", "0"},    // 16 characters
        {"C:\\TOVI\\KVO\\VIN.MDB", "Decode XT9BR1120X75123%5", "0"},   // not a VIN character
        {"C:\\TOVI\\KVO\\NOPE.MDB", "Decode XT9BR1120X7512345", "-3"}, // missing
        {"C:\\TOVI\\KVO\\JUNK.MDB", "Decode XT9BR1120X7512345", "-3"}, // not a database
        {"", "Decode XT9BR1120X7512345", "-3"},                        // no path given
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        // Each case runs in its own ocxhost process, with the database path quoted so the empty
        // path still reaches SetDatabasePath as one argument.
        const auto run = ocxhost({std::string("SetDatabasePath \"") + c.database + "\"", c.call});
        EXPECT_EQ(run.exit, 0);
        // The member is the call's first word, so "DecodeChassisNumber 33700002" is looked for as
        // DecodeChassisNumber followed by the case's result.
        const std::string member = std::string(c.call).substr(0, std::string(c.call).find(' '));
        EXPECT_NE(run.out.find("call\t" + member + "\t0x00000000\t" + c.result + "\t\n"), std::string::npos) << run.out;
    }
}

// The sample's labels in German, as the German catalogue asks for them (its language code); a
// language the database has no labels for gets the English ones.
TEST_F(SampleDecoder, LabelsTheItemsInGermanAndElseInEnglish)
{
    struct Case {
        const char* language;
        const char* labels; // items 4 to 12, joined by "|"
    };
    const Case cases[] = {
        {"DEU", "Modell|Ausstattung|Karosserieform|Getriebe|Motor|Markt|Modelljahr|Modell|Seriennummer"},
        {"ENG", "Model|Trim|Body style|Gearbox|Engine|Market|Model year|Model|Serial number"},
        {"FRA", "Model|Trim|Body style|Gearbox|Engine|Market|Model year|Model|Serial number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        std::vector<std::string> calls{"SetDatabasePath C:\\TOVI\\KVO\\VIN.MDB",
                                       std::string("SetLanguage ") + c.language};
        // Items 4 to 12 give nine labels, matching the nine names in each case.
        for (int item = 4; item <= 12; ++item)
            calls.push_back("GetItemName " + std::to_string(item) + " -");
        const auto run = ocxhost(calls);
        EXPECT_EQ(run.exit, 0) << run.err;
        std::string labels;
        std::istringstream lines(run.out);
        // Only successful GetItemName lines count, and the label is the text after the last tab.
        for (std::string line; std::getline(lines, line);)
            if (line.rfind("call\tGetItemName\t0x00000000\tTrue\t", 0) == 0)
                labels += (labels.empty() ? "" : "|") + line.substr(line.rfind('\t') + 1);
        EXPECT_EQ(labels, c.labels);
    }
}

TEST_F(SampleDecoder, RefusesBadArgumentsWithTheDispatchResults)
{
    // A 100,000-character VIN is answered 0 like the other malformed ones. The non-numeric index,
    // the call with an argument left off, and index 70000 each fail at the dispatch layer with
    // their own result code and no value.
    const std::string huge(100000, 'V');
    const auto run = ocxhost({"SetDatabasePath C:\\TOVI\\KVO\\VIN.MDB", "Decode " + huge, "GetResult x - - - -",
                              "GetItemName 10", "GetResult 70000 - - - -"});
    EXPECT_EQ(run.exit, 0);
    EXPECT_EQ(run.out, "call\tSetDatabasePath\t0x00000000\t\t\n"
                       "call\tDecode\t0x00000000\t0\t\n"
                       "call\tGetResult\t0x80020005\t\t\n"
                       "call\tGetItemName\t0x8002000E\t\t\n"
                       "call\tGetResult\t0x8002000A\t\t\n");
}

TEST_F(SampleDecoder, RegisterControlFileRegistersTheControlBesideTheProgramsWhateverTheCurrentFolder)
{
    ASSERT_EQ(runProgram(program("regsvr32"), {"/u", "/s", vinOcx()}).exit, 0);
    const fs::path before = fs::current_path();
    // The sample's program folder holds no VIN.OCX, so success shows the file was found through
    // the folder passed in, not the current one.
    fs::current_path(m_sample.appDir); // the sample's program folder holds no VIN.OCX
    const bool registered = kvo::RegisterControlFile("VIN.OCX", vantor::testing::buildDir() / "bin");
    const bool missing = kvo::RegisterControlFile("NOSUCH.OCX", vantor::testing::buildDir() / "bin");
    // The old folder is restored before the checks, so a failing expectation cannot leave the
    // process in the sample's folder.
    fs::current_path(before);
    EXPECT_TRUE(registered);
    EXPECT_FALSE(missing);
    // The registered server path must be the built OCX's own path.
    EXPECT_EQ(vantor::registry::readString(vantor::HKEY_CLASSES_ROOT,
                                           std::string("CLSID\\") + kVinClassId + "\\InprocServer32", ""),
              vinOcx());
}

} // namespace
