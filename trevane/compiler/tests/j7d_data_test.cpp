// DATA blocks: modules written into the test's prefix are read, compiled with
// J7CG_GenerateQZMCode and reopened. The expected record bytes are worked out by hand from the
// record layouts: strings come first in the module (each once, NUL-ended), the records follow at
// an even address; a string reference is the string's address less the reference's own, a jump
// between records the target's address less the jump's own (both big-endian).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <cstdio>
#include <string>
#include <vector>

#include "j7_test_support.h"
#include "j7c_test_support.h"
#include "testing/test_prefix.h"
#include "trevane/j7cg.h"
#include "trevane/j7p.h"
#include "trevane/qzm.h"

namespace fs = std::filesystem;
using j7test::MessageRecorder;

namespace {

struct CompiledData {
    bool kept = false;
    std::string code;                 // upper-case hexadecimal, bytes separated by blanks
    std::vector<std::string> symbols; // "CLASS NAME VALUE"
    std::vector<std::string> messages;
    std::string listing;
};

CompiledData compileData(const std::string& text, int32_t driverFlags = 0)
{
    MessageRecorder recorder;
    const fs::path folder = vantor::testing::prefix() / "src";
    vantor::testing::writeFile(folder / "m.j7", text);
    const fs::path out = vantor::testing::prefix() / "m.qzm";
    fs::remove(out);
    CompiledData c;
    J7CG_Initialise();
    J7P_Module* module = nullptr;
    const fs::path listing = vantor::testing::prefix() / "m.lis";
    FILE* lis = std::fopen(listing.c_str(), "w");
    J7P_ReadModule2(nullptr, (folder / "m.j7").c_str(), &module, lis, 0, J7P_MODE_PARSE, nullptr, nullptr);
    if (module != nullptr) {
        J7CG_GenerateQZMCode(module, driverFlags, out.c_str(), QZM_TOOL_JEXA7, "7.1");
        J7P_DelModule(module);
    }
    std::fclose(lis);
    if (FILE* in = std::fopen(listing.c_str(), "r")) {
        c.listing = j7test::readAll(in);
        std::fclose(in);
    }
    c.messages = recorder.texts();
    QzmModule* qzm = nullptr;
    c.kept = fs::exists(out) && QZM_OpenModule(&qzm, out.c_str()) == QZM_SUCCESS;
    if (!c.kept)
        return c;
    std::vector<uint8_t> bytes(QZM_CodeSize(qzm));
    if (!bytes.empty())
        QZM_ReadCode(qzm, bytes.data(), 0, uint32_t(bytes.size()));
    c.code = j7test::hex(bytes);
    QZM_AllSymbols(
        qzm,
        [](void* context, QzmSymbol* symbol, const char* name) {
            int k = QZM_SymbolClass(symbol);
            if (k != QZM_TYPE && k != QZM_SOURCE)
                static_cast<std::vector<std::string>*>(context)->push_back(
                    std::string(QZM_ClassName(k)) + " " + name + " " + std::to_string(QZM_SymbolValue(symbol)));
            return 1;
        },
        &c.symbols);
    QZM_CloseModule(qzm, 0, 1);
    return c;
}

bool listHolds(const std::vector<std::string>& list, const std::string& text)
{
    return std::find(list.begin(), list.end(), text) != list.end();
}

std::string joined(const std::vector<std::string>& list)
{
    std::string all;
    for (const auto& s : list)
        all += s + "\n";
    return all;
}

const char* const kConnector = "MODULE CONNS\nPRIVATE\nDATA CONNECTOR C1\nBEGIN\n"
                               "  Name = \"Loom\", Mnemonic = \"C1\"\n"
                               "  VIEW FRONT Name = \"Front\", Shell = {SHELL1/PICTURE}, Component = {ECU/COMPONENT}, "
                               "Flags = Removable, Back\n"
                               "  PIN P1 Name = \"A1\", SignalName = \"Sig\", Line = \"12H\"\n"
                               "    POINT X1 View = C1.FRONT, Sex = FEMALE\n"
                               "      Location = {LOC1/PARAMETER}\n"
                               "  VARLOC V1 Location = {LOC2/PARAMETER}, Attributes = 7\n"
                               "END\n";

} // namespace

// A connector with a view, a pin with a point that takes its pin's Name, SignalName and Line,
// and a variable location that takes the connector's Name.
TEST(J7dData, ConnectorRecords)
{
    CompiledData c = compileData(kConnector);
    ASSERT_TRUE(c.kept) << joined(c.messages);
    // Strings "Loom" 0, "C1" 5, "Front" 8, "A1" 14, "Sig" 17, one byte of padding; records from 22.
    const std::string strings = "4C 6F 6F 6D 00 43 31 00 46 72 6F 6E 74 00 41 31 00 53 69 67 00 00";
    const std::string records =
        // 22 CONNECTOR: 1 1, Name (0-24), Mnemonic (5-28), no Location, Cable 0, no Helpscreen
        "01 01 FF FF FF E8 FF FF FF E9 00 00 00 00 00 00 00 00 00 00 "
        // 42 VIEW: 3, flags 3, Name (8-44), jump to 22 (-26), Shell and Component external
        "03 03 FF FF FF DC FF E6 00 00 00 00 00 00 00 00 "
        // 58 PIN: 4 0, Name (14-60), jump to 22 (-42)
        "04 00 FF FF FF D2 FF D6 "
        // 66 POINT: 5, FEMALE, the pin's Name (14-68), jump to the pin (-14), to the view (-32),
        // Location external, the pin's SignalName (17-80), the pin's Line 140
        "05 01 FF FF FF CA FF F2 FF E0 00 00 00 00 FF FF FF C1 00 8C "
        // 86 VARLOC: 11 0, the connector's Name (0-88), Location external, Attributes 7
        "0B 00 FF FF FF A8 00 00 00 00 00 07 "
        // 98 the connector's end
        "02 00";
    EXPECT_EQ(c.code, strings + " " + records);
    EXPECT_TRUE(listHolds(c.symbols, "LOCAL CONNS.C1 22")) << joined(c.symbols);
    EXPECT_TRUE(listHolds(c.symbols, "LOCAL CONNS.C1.FRONT 42")) << joined(c.symbols);
}

// Attribute names, values and the checks, each with its message.
TEST(J7dData, ConnectorMessages)
{
    struct Case {
        const char* what;
        std::string body;
        std::string message;
    } cases[] = {
        {"S in a POINT matches Sex and SignalName", "  PIN P1\n    POINT X1 S = \"A\"\n", "Name 'S' is not unique"},
        {"an unknown name", "  Colour = 3\n", "Name 'Colour' is not allowed here"},
        {"a line past 128", "  PIN P1 Line = \"200\"\n", "Bad LINE number"},
        {"a line that is no number", "  PIN P1 Line = \"A2\"\n", "Bad LINE number"},
        {"Name twice", "  Name = \"Again\"\n", "Value already specified"},
        {"no Sex",
         "  VIEW V N = \"v\", S = {S/PICTURE}, C = {K/COMPONENT}\n  PIN P1\n"
         "    POINT X1 Location = {L/PARAMETER}, View = C1.V\n",
         "No SEX specified for POINT"},
        {"no Line under a Cable",
         "  Cable = 2\n  VIEW V N = \"v\", S = {S/PICTURE}, C = {K/COMPONENT}\n  PIN P1\n"
         "    POINT X1 Location = {L/PARAMETER}, View = C1.V, Sex = MALE\n",
         "No LINE value specified"},
        {"a view without Shell", "  VIEW V Name = \"v\", Component = {K/COMPONENT}\n",
         "Value for 'SHELL' not specified"},
        {"a VARLOC without Location", "  VARLOC V1\n", "Value for 'LOCATION' not specified"},
        {"a flag list without a flag", "  VIEW V Flags = \n", "Missing Value"},
        {"a value that is no constant", "  Cable = \n", "CONSTANT expected here"},
        {"a pin-qualified name past 31 characters", "  PIN PINWITHALONGNAME12\n    POINT POINTLONGNAME7 Sex = MALE\n",
         "Identifier too long"},
        {"a POINT outside a PIN", "  POINT X1 Sex = MALE\n", "POINT must be inside a PIN"},
    };
    for (const Case& k : cases) {
        CompiledData c = compileData("MODULE M\nPRIVATE\nDATA CONNECTOR C1\nBEGIN\n  Name = \"L\", Mnemonic = \"C\"\n" +
                                     k.body + "END\n");
        EXPECT_TRUE(listHolds(c.messages, k.message)) << k.what << "\n" << joined(c.messages);
        EXPECT_FALSE(c.kept) << k.what;
    }
    CompiledData none = compileData("MODULE M\nPRIVATE\nDATA CONNECTOR C1\nBEGIN\n  Location = {L/PARAMETER}\nEND\n");
    EXPECT_TRUE(listHolds(none.messages, "Value for 'NAME' not specified")) << joined(none.messages);
    EXPECT_TRUE(listHolds(none.messages, "Value for 'MNEMONIC' not specified")) << joined(none.messages);
}

// Abbreviated names, flags and lines: Mn is Mnemonic, N and S in a VIEW are Name and Shell, a flag
// list ends at a name followed by "=", a line with H adds 128; no Line is needed without a Cable.
TEST(J7dData, ConnectorValues)
{
    CompiledData c = compileData("MODULE M\nPRIVATE\nDATA CONNECTOR C1\nBEGIN\n  N = \"L\", Mn = \"C\", Cable = 65535\n"
                                 "  VIEW V Flags = Back, N = \"v\", S = {S/PICTURE}, C = {K/COMPONENT}\n"
                                 "  PIN P1 Line = \"0H\"\n"
                                 "    POINT X1 Location = {L/PARAMETER}, View = C1.V, Sex = MALE\n"
                                 "END\n");
    ASSERT_TRUE(c.kept) << joined(c.messages);
    // "L" 0, "C" 2, "v" 4, padding; connector at 6: 01 01, Name, Mnemonic, Location, Cable FFFF.
    EXPECT_NE(c.code.find("01 01 FF FF FF F8 FF FF FF F6 00 00 00 00 FF FF 00 00 00 00"), std::string::npos) << c.code;
    // The view (at 26): 3, flags 2 (Back), Name (4-28).
    EXPECT_NE(c.code.find("03 02 FF FF FF E8 FF E6"), std::string::npos) << c.code;
    // The point's line: 0H is 128.
    EXPECT_NE(c.code.find("00 80 02 00"), std::string::npos) << c.code;

    CompiledData big =
        compileData("MODULE M\nPRIVATE\nDATA CONNECTOR C1\nBEGIN\n  N = \"L\", Mn = \"C\", Cable = 65536\nEND\n");
    EXPECT_TRUE(listHolds(big.messages, "Value out of range for Cable")) << joined(big.messages);
    EXPECT_FALSE(big.kept);
}

// The printed block (driver flag 8) is titled CONNECTOR FUNCTION and shows each statement.
TEST(J7dData, ConnectorPrinted)
{
    CompiledData c = compileData(kConnector, 8);
    ASSERT_TRUE(c.kept) << joined(c.messages);
    EXPECT_NE(c.listing.find("  CONNECTOR FUNCTION\n    Name = \"Loom\"\n    Mnemonic = \"C1\"\n    VIEW FRONT\n"),
              std::string::npos)
        << c.listing;
    EXPECT_NE(c.listing.find("      POINT X1\n        Location = {LOC1/PARAMETER}\n        View = C1.FRONT\n"
                             "        Sex = 1\n"),
              std::string::npos)
        << c.listing;
    EXPECT_NE(c.listing.find("  END CONNECTOR FUNCTION\n"), std::string::npos) << c.listing;
}

// Bad input: an attribute list of 10,000 entries and a name reused across blocks.
TEST(J7dData, ConnectorBadInput)
{
    std::string list = "  Name = \"L\", Mnemonic = \"C\"\n  Cable = 1";
    for (int i = 0; i < 10000; ++i)
        list += ", Cable = 1";
    CompiledData c = compileData("MODULE M\nPRIVATE\nDATA CONNECTOR C1\nBEGIN\n" + list + "\nEND\n");
    EXPECT_TRUE(listHolds(c.messages, "Value already specified"));
    EXPECT_FALSE(c.kept);

    CompiledData twice =
        compileData("MODULE M\nPRIVATE\nDATA CONNECTOR C1\nBEGIN\n  Name = \"L\", Mnemonic = \"C\"\n"
                    "  VARLOC V1 Location = {L/PARAMETER}\n  VARLOC V1 Location = {L/PARAMETER}\nEND\n");
    EXPECT_FALSE(twice.messages.empty());
    EXPECT_FALSE(twice.kept);
}

// A component with a variable location that takes the component's Name, and one without Name.
TEST(J7dData, ComponentRecords)
{
    CompiledData c = compileData("MODULE M\nPRIVATE\nDATA COMPONENT K1\nBEGIN\n"
                                 "  Name = \"Pump\", Location = {PUMP_LOC/PARAMETER}\n"
                                 "  VARLOC V1 Location = {FLOW/PARAMETER}\n    Attributes = 2\nEND\n");
    ASSERT_TRUE(c.kept) << joined(c.messages);
    // "Pump" at 0 and one byte of padding; at 6: 6 0, Name (0-8), no Parent, Location external, no
    // Helpscreen; at 24 the VARLOC: 11 0, the component's Name (0-26), Location, Attributes 2; 2 0.
    EXPECT_EQ(c.code, "50 75 6D 70 00 00 06 00 FF FF FF F8 00 00 00 00 00 00 00 00 00 00 00 00 "
                      "0B 00 FF FF FF E6 00 00 00 00 00 02 02 00");
    EXPECT_TRUE(listHolds(c.symbols, "LOCAL M.K1 6")) << joined(c.symbols);

    CompiledData none = compileData("MODULE M\nPRIVATE\nDATA COMPONENT K1\nBEGIN\n  Location = {L/PARAMETER}\nEND\n");
    EXPECT_TRUE(listHolds(none.messages, "Value for 'NAME' not specified")) << joined(none.messages);
    EXPECT_FALSE(none.kept);
}

// A waveform's count and bytes; 2050 values keep 2048 with one message; 256 is out of range.
TEST(J7dData, WaveformRecords)
{
    CompiledData ramp =
        compileData("MODULE DEMO\nPRIVATE\nDATA WAVEFORM RAMP\nBEGIN\n  0, 32, 64, 96, 128, 160, 192, 224, 255\n"
                    "END\n");
    ASSERT_TRUE(ramp.kept) << joined(ramp.messages);
    // The module's code is padded to an even length.
    EXPECT_EQ(ramp.code, "00 09 00 20 40 60 80 A0 C0 E0 FF 00");
    EXPECT_TRUE(listHolds(ramp.symbols, "LOCAL DEMO.RAMP 0")) << joined(ramp.symbols);

    std::string many;
    for (int line = 0; line < 41; ++line) {
        many += "  ";
        for (int i = 0; i < 50; ++i)
            many += std::to_string((line * 50 + i) % 256) + (i < 49 ? ", " : "\n");
    }
    CompiledData full = compileData("MODULE W\nPRIVATE\nDATA WAVEFORM W1\nBEGIN\n" + many + "END\n");
    ASSERT_TRUE(full.kept) << joined(full.messages);
    EXPECT_EQ(std::count(full.messages.begin(), full.messages.end(), "Too many waveform points (max 2048)"), 1);
    EXPECT_EQ(full.code.size(), std::size_t(2050 * 3 - 1));
    EXPECT_EQ(full.code.substr(0, 11), "08 00 00 01");
    EXPECT_EQ(full.code.substr(full.code.size() - 5), "FE FF"); // value 2047 is 2047 % 256 = 255

    CompiledData big = compileData("MODULE W\nPRIVATE\nDATA WAVEFORM W1\nBEGIN\n  1, 256\nEND\n");
    EXPECT_TRUE(listHolds(big.messages, "Waveform value out of range (0-255)")) << joined(big.messages);
    EXPECT_FALSE(big.kept);
}

// Help screens: a popup (its word and title, then items) and a full screen (title, further help
// screen, an item with its own help screen, flags ORed into an item's code), each ended by the
// item of code 0; items start at even addresses.
TEST(J7dData, HelpScreenRecords)
{
    CompiledData popup = compileData("MODULE H\nPRIVATE\nDATA HELPSCREEN H1\nBEGIN\n  Type = Popup, Title = \"T\"\n"
                                     "  MESSAGE \"m\", Flags = 5\n  PICTURE \"p.bmp\"\nEND\n");
    ASSERT_TRUE(popup.kept) << joined(popup.messages);
    // "T" 0, "m" 2, "p.bmp" 4; at 10: 0x50000000, Title (0-14); at 18 0x20000005, "m" (2-22); at 26
    // 0x30000000, "p.bmp" (4-30); at 34 the end item.
    EXPECT_EQ(popup.code, "54 00 6D 00 70 2E 62 6D 70 00 50 00 00 00 FF FF FF F2 20 00 00 05 FF FF FF EC "
                          "30 00 00 00 FF FF FF E6 00 00 00 00 00 00 00 00");

    CompiledData full =
        compileData("MODULE H\nPRIVATE\nDATA HELPSCREEN H2\nBEGIN\n"
                    "  Title = \"T\", HelpScreen = {MORE/HELPSCREEN}\n  \"a\", Help = {SUB/HELPSCREEN}\n"
                    "  MESSAGE \"b\"\n    Flags = 1\nEND\n",
                    8);
    ASSERT_TRUE(full.kept) << joined(full.messages);
    // "T" 0, "a" 2, "b" 4; at 6: 0x10000000, Title (0-10), 0x40000000, HelpScreen external; at 22
    // 0x60000000, Help external, 0x20000000, "a" (2-34); at 38 0x20000001, "b" (4-42); at 46 the end.
    EXPECT_EQ(full.code, "54 00 61 00 62 00 10 00 00 00 FF FF FF F6 40 00 00 00 00 00 00 00 "
                         "60 00 00 00 00 00 00 00 20 00 00 00 FF FF FF E0 20 00 00 01 FF FF FF DA "
                         "00 00 00 00 00 00 00 00");
    EXPECT_NE(full.listing.find("  HELP FUNCTION\n"), std::string::npos) << full.listing;
    EXPECT_NE(full.listing.find("Help - Code=20000001\n"), std::string::npos) << full.listing;
}

// Every field of a converter, 16- and 32-bit values big-endian, no padding inside the record.
TEST(J7dData, ConverterRecords)
{
    CompiledData c = compileData("MODULE V\nPRIVATE\nDATA CONVERTER CV\nBEGIN\n"
                                 "  Flags = Invert, Offset = 5, Multiplier = 3, Divisor = 2, OldType = VOLTAGE, "
                                 "QuantityType = PERCENTAGE\n"
                                 "  STATE \"Low\", 0V, 5V\n  MAP 1V, 10%\n  MAP 2V, 20%\nEND\n");
    ASSERT_TRUE(c.kept) << joined(c.messages);
    // "Low" at 0; the record at 4 (62 bytes): 7, Invert, PERCENTAGE, VOLTAGE; no Name, no Next;
    // Offset 5, Multiplier 3, Divisor 2; no TransferLibrary; FuncId -1, 0; 1 state, 2 map points;
    // the state 0 to 5000 mV with "Low" (0-46); 1000 mV to 10000 m%, 2000 mV to 20000 m%.
    EXPECT_EQ(c.code, "4C 6F 77 00 07 01 08 01 00 00 00 00 00 00 00 00 00 00 00 05 00 00 00 03 00 00 00 02 "
                      "00 00 00 00 FF 00 00 01 00 02 00 00 00 00 00 00 13 88 FF FF FF D2 "
                      "00 00 03 E8 00 00 27 10 00 00 07 D0 00 00 4E 20");
    EXPECT_TRUE(listHolds(c.symbols, "LOCAL V.CV 4")) << joined(c.symbols);
}

// The help screens' and converters' messages.
TEST(J7dData, HelpScreenAndConverterMessages)
{
    struct Case {
        const char* what;
        std::string source;
        std::string message;
    } cases[] = {
        {"two pictures in a popup",
         "DATA HELPSCREEN H\nBEGIN\n  Type = Popup\n  PICTURE \"a.bmp\"\n  PICTURE \"b.bmp\"\nEND\n",
         "Incorrect items for a Popup HELPSCREEN"},
        {"HELP flags past 28 bits", "DATA HELPSCREEN H\nBEGIN\n  MESSAGE \"help\", Flags = 0x10000000\nEND\n",
         "HELP qualifiers out of range"},
        {"map points out of order", "DATA CONVERTER V\nBEGIN\n  MAP 10, 5\n  MAP 8, 6\nEND\n",
         "MAP point not in ascending order"},
        {"a divisor of 0", "DATA CONVERTER V\nBEGIN\n  Divisor = 0\nEND\n", "Cannot divide by zero"},
        {"FuncId 256", "DATA CONVERTER V\nBEGIN\n  FuncId = 256\nEND\n", "'FunctionID' must be 0-255"},
        {"a transfer library without FuncId", "DATA CONVERTER V\nBEGIN\n  TransferLibrary = {LIB/BINARY_DATA}\nEND\n",
         "Missing 'FunctionId'"},
        {"Name twice", "DATA CONVERTER V\nBEGIN\n  Name = \"a\", Name = \"b\"\nEND\n", "Value already specified"},
    };
    for (const Case& k : cases) {
        CompiledData c = compileData("MODULE M\nPRIVATE\n" + k.source);
        EXPECT_TRUE(listHolds(c.messages, k.message)) << k.what << "\n" << joined(c.messages);
        EXPECT_FALSE(c.kept) << k.what;
    }
    CompiledData equal =
        compileData("MODULE M\nPRIVATE\nDATA CONVERTER V\nBEGIN\n  MAP 8, 6\n  MAP 8, 7\n  FuncId = 0\n"
                    "  TransferLibrary = {LIB/BINARY_DATA}\nEND\n");
    EXPECT_TRUE(equal.kept) << joined(equal.messages);
}

// Bad input: a waveform of a million values keeps 2048; 100,000 map points do not fit their
// 16-bit count, and the module is not kept.
TEST(J7dData, LargeDataBlocks)
{
    std::string values;
    for (int i = 0; i < 1000000; i += 50) {
        values += "  ";
        for (int j = 0; j < 50; ++j)
            values += std::to_string((i + j) % 256) + (j < 49 ? ", " : "\n");
    }
    CompiledData wave = compileData("MODULE W\nPRIVATE\nDATA WAVEFORM W1\nBEGIN\n" + values + "END\n");
    ASSERT_TRUE(wave.kept) << joined(wave.messages);
    EXPECT_EQ(std::count(wave.messages.begin(), wave.messages.end(), "Too many waveform points (max 2048)"), 1);
    EXPECT_EQ(wave.code.size(), std::size_t(2050 * 3 - 1));

    std::string map;
    for (int i = 0; i < 100000; ++i)
        map += "  MAP " + std::to_string(i) + ", 1\n";
    CompiledData maps = compileData("MODULE M\nPRIVATE\nDATA CONVERTER V\nBEGIN\n" + map + "END\n");
    EXPECT_TRUE(listHolds(maps.messages, "Value out of range for MAP")) << joined(maps.messages);
    EXPECT_FALSE(maps.kept);
}
