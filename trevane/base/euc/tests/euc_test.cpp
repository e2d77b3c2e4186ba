// Engineering quantities: the quantity table, display texts, significant figures, unit symbols
// and the refusal of quantity numbers outside the table.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "trevane/euc.h"

namespace {

// One expected row per quantity number. unitCount is how many units EUC_GetAllUnits reports, and
// naturalUnit is an index into that list. stepsPerUnit0 is the first unit's multiplier, and each
// later unit's is 1000 times the one before. A letter of 0 means no format character is checked.
struct QuantityRow {
    int number;
    const char* name;
    char letter;
    int unitCount;
    int naturalUnit;
    int32_t stepsPerUnit0;
    int flags;
    const char* defaultText;
};

// The quantity table as the units reference lists it.
const QuantityRow kQuantities[] = {
    {0, "INT", 0, 3, 0, 1, 0x1, "0"},
    {1, "VOLTAGE", 'V', 2, 0, 1000, 0x1, "0V"},
    {2, "RESISTANCE", 'R', 3, 0, 100, 0x2, "0R"},
    {3, "CURRENT", 'I', 3, 1, 1, 0x1, "0A"},
    {4, "PRESSURE", 'P', 2, 1, 1, 0x2, "0B"},
    {5, "TEMPERATURE", 'D', 2, 0, 1, 0x1, "0C"},
    {6, "FREQUENCY", 'F', 3, 0, 1000, 0x2, "0Hz"},
    {7, "TIME", 'T', 3, 2, 1, 0x2, "0s"},
    {8, "PERCENTAGE", 'p', 1, 0, 1000, 0x2, "0%"},
    {9, "CAPACITY", 'C', 3, 2, 1, 0x2, "0L"},
    {10, "RPM", 'r', 1, 0, 1000, 0x2, "0RPM"},
    {11, "SPEED", 'S', 2, 1, 100, 0x2, "0KPH"},
    {12, "DISTANCE", 'l', 3, 1, 1, 0x2, "0m"},
    {13, "MASS", 'm', 3, 1, 1, 0x2, "0g"},
    {14, "ANGLE", 'A', 1, 0, 1000, 0x1, "0Deg"},
    {15, "ACCELERATION", 'G', 1, 0, 1000000, 0x2, "0G"},
    {16, "MASSFLOW", 'w', 3, 0, 1, 0x2, "0g_per_hr"},
    {17, "RATIO", 't', 1, 0, 1000, 0x2, "0to_1"},
    {18, "CLOCK_TIME", 'K', 2, 1, 1, 0x2, "0minutes"},
    {19, "POWER_DENSITY", 'Z', 2, 0, 1, 0x2, "0W_per_sqm"},
    {20, "DENSITY", 'N', 2, 0, 1, 0x2, "0g_per_m3"},
    {21, "VOLUME", 'v', 2, 0, 1, 0x2, "0cm3"},
    {22, "HECTARE", 'H', 1, 0, 1000, 0x2, "0ha"},
    {23, "METREAGE", 'o', 2, 1, 1, 0x2, "0KM"},
    {24, "MILEAGE", 'O', 1, 0, 1000, 0x2, "0mi"},
    {25, "ECONOMY", 'e', 3, 2, 1, 0x2, "0L_per_100km"},
    {26, "ECONOMY_IMP", 'E', 1, 0, 1000, 0x2, "0mpg"},
    {27, "SPEED_IMP", 'M', 1, 0, 1000, 0x2, "0MPH"},
    {28, "TEMPERATURE_IMP", 'f', 2, 0, 1, 0x1, "0F"},
    {29, "PRESSURE_IMP", 'b', 2, 1, 1, 0x2, "0KPa"},
    {30, "ANGLE_VELOCITY", 'a', 1, 0, 1000, 0x1, "0Deg_per_sec"},
    {31, "SMALL_MASS", 'i', 3, 1, 1, 0x2, "0mg"},
    {32, "FLOW", 'L', 2, 1, 1, 0x2, "0l_per_min"},
    {33, "ECONOMY_US", 'g', 1, 0, 1000, 0x2, "0mpg_us"},
    {34, "CAPACITY_IMP", 'y', 1, 0, 1000, 0x2, "0gal"},
    {35, "CAPACITY_US", 'Y', 1, 0, 1000, 0x2, "0gal_us"},
};

// One unit as EUC_GetAllUnits reports it. The text is copied into a std::string so it can be
// compared after the callback returns.
struct Unit {
    std::string text;
    int32_t multiplier;
};

// Collects the units of a quantity in the order they are reported, passing the vector as the
// callback context. Tests index the result by position, so that order matters.
std::vector<Unit> unitsOf(int quantity)
{
    std::vector<Unit> units;
    EUC_GetAllUnits(
        quantity,
        [](void* context, const char* text, int32_t multiplier) {
            // The context is the &units given as the third argument; a captureless lambda converts
            // to the plain function pointer the C interface expects.
            static_cast<std::vector<Unit>*>(context)->push_back({text, multiplier});
        },
        &units);
    return units;
}

// Initialises first so the default unit symbols exist, then checks every row of kQuantities
// against the library.
TEST(EucQuantities, TableMatchesTheReference)
{
    EUC_Initialise();
    // 35 is the highest number in kQuantities, which has 36 rows numbered 0 to 35.
    EXPECT_EQ(EUC_GetMaxType(), 35);
    for (const QuantityRow& q : kQuantities) {
        SCOPED_TRACE(q.name);
        EXPECT_STREQ(EUC_QuantityName(q.number), q.name);
        EXPECT_EQ(EUC_Flags(q.number), q.flags);
        EXPECT_STREQ(EUC_GetDefaultUnitString(q.number), q.defaultText);
        // A zero letter (only INT here) has no format character, so the reverse lookup is skipped.
        if (q.letter != 0) {
            EXPECT_EQ(EUC_ConvertFormatCharacter(q.letter), q.number);
        }
        // Every unit is 1000 times the one before; the multipliers must be exact integers.
        std::vector<Unit> units = unitsOf(q.number);
        // ASSERT ends this row on a wrong count, before units[q.naturalUnit] could index past the
        // end.
        ASSERT_EQ(static_cast<int>(units.size()), q.unitCount);
        // With a null callback the call still returns the count of units.
        EXPECT_EQ(EUC_GetAllUnits(q.number, nullptr, nullptr), q.unitCount);
        // Held in 64 bits because it is multiplied once more after the last unit. For FREQUENCY it
        // goes 1000, 1e6, 1e9 and then 1e12, which would overflow int32_t.
        int64_t expected = q.stepsPerUnit0;
        for (const Unit& u : units) {
            EXPECT_EQ(u.multiplier, expected) << u.text;
            expected *= 1000;
        }
        // The -1 sentinel shows that EUC_GetNaturalUnit really writes the multiplier.
        int32_t natural = -1;
        // A const char* compared with a std::string compares the text, not the pointer.
        EXPECT_EQ(EUC_GetNaturalUnit(q.number, &natural), units[q.naturalUnit].text);
        EXPECT_EQ(natural, units[q.naturalUnit].multiplier);
    }
    EXPECT_EQ(unitsOf(7)[2].multiplier, 1000000);    // TIME "s"
    EXPECT_EQ(unitsOf(2)[2].multiplier, 100000000);  // RESISTANCE "M" unit
    // 1000 * 1000 * 1000 = 1e9, still below INT32_MAX (2147483647).
    EXPECT_EQ(unitsOf(6)[2].multiplier, 1000000000); // FREQUENCY "MHz"
    // 257 & 0xFF is 1 (VOLTAGE), which has 2 units.
    EXPECT_EQ(unitsOf(256 + 1).size(), 2u);          // only the low 8 bits name the quantity
}

// 256 + 'V' must fail, so format characters are not masked to 8 bits the way EUC_GetAllUnits masks
// quantity numbers.
TEST(EucQuantities, FormatCharactersOutsideTheLetterTextGiveMinusOne)
{
    for (int c : {0, int('x'), int('Q'), int('1'), int(' '), -1, 256 + 'V', 0xB0})
        EXPECT_EQ(EUC_ConvertFormatCharacter(c), -1) << c;
}

// 256 is refused by these lookups even though EUC_GetAllUnits keeps only its low 8 bits.
TEST(EucQuantities, UnknownQuantityNumbersAreRefused)
{
    for (int q : {-1, 36, 100, 255, 256, INT32_MIN}) {
        SCOPED_TRACE(q);
        EXPECT_EQ(EUC_QuantityName(q), nullptr);
        EXPECT_EQ(EUC_Flags(q), 0);
        EXPECT_EQ(EUC_GetDefaultUnitString(q), nullptr);
        // Stays 77 when the number is refused: the out-parameter is not written.
        int32_t multiplier = 77;
        EXPECT_EQ(EUC_GetNaturalUnit(q, &multiplier), nullptr);
        EXPECT_EQ(multiplier, 77);
    }
    // Set only if the callback runs; the count of 0 and this flag together show nothing is
    // reported for 36.
    bool called = false;
    EXPECT_EQ(EUC_GetAllUnits(
                  36, [](void* c, const char*, int32_t) { *static_cast<bool*>(c) = true; }, &called),
              0);
    EXPECT_FALSE(called);
    // The display functions give an empty string, not null, for an unknown quantity.
    EXPECT_STREQ(EUC_DisplayValue(36, 5), "");
    EXPECT_STREQ(EUC_DisplayValue(255 | EUC_NO_UNIT, 5), "");
    EXPECT_STREQ(EUC_UserString(200, 2, 1234), "");
}

// flags is a quantity number ORed with EUC_ option bits; value is counted in steps of that
// quantity's first unit.
struct DisplayCase {
    int flags;
    int32_t value;
    const char* text;
};

// VOLTAGE counts thousandths of a volt. So 1234 is 1.234 V, rounded to the 10 mV step it becomes
// 1.23, and the result is "1.23V".
TEST(EucDisplay, ValuesBecomeScaledTexts)
{
    EUC_Initialise();
    // The same numbers as in kQuantities, so the cases read by name.
    const int VOLTAGE = 1, RESISTANCE = 2, CURRENT = 3, PRESSURE = 4, TEMPERATURE = 5, FREQUENCY = 6, TIME = 7,
              MASS = 13, RATIO = 17, CLOCK = 18, INT = 0;
    const DisplayCase cases[] = {
        {VOLTAGE, 1234, "1.23V"}, // rounded to the 10 mV step first
        {VOLTAGE | EUC_NO_ROUNDING, 1234, "1.234V"},
        {VOLTAGE | EUC_NO_UNIT, 1234, "1.23"},
        {VOLTAGE, 0, "0V"},
        {VOLTAGE, -5, "-0.01V"}, // 5 rounds up to the step
        {VOLTAGE, -4, "0V"},     // rounds to zero: no sign on a zero
        {VOLTAGE | EUC_NO_ROUNDING, 999000, "999V"},
        {VOLTAGE | EUC_NO_ROUNDING, 999001, "0.999kV"}, // above 999 the next unit is used
        {VOLTAGE | EUC_NO_ROUNDING, 999996, "1.000kV"}, // the carry keeps its three zeros
        {VOLTAGE, 1000000, "1kV"},
        {VOLTAGE, INT32_MIN, "-2147.484kV"}, // no 32-bit overflow when rounding up
        {VOLTAGE | EUC_INTEGER, 1234567, "1234"},
        {FREQUENCY, 1234567, "1.235kHz"},
        {TIME, 0, "0s"}, // zero in the natural unit
        {TIME, 1500, "1.5ms"},
        {TIME, 2000000000, "2000s"}, // no unit beyond the last
        {INT, 2500000, "2.5M"},
        {INT, 999, "999"},
        {INT, 1000, "1k"},
        {INT, 0, "0"},
        {CURRENT, 0, "0A"},
        {CURRENT, 4, "0A"},
        {CURRENT, 5, "10mA"},
        {MASS, 0, "0kg"},
        {RATIO | EUC_NO_ROUNDING | EUC_INTEGER, 2999, "2"},
        {RATIO | EUC_INTEGER, 2999, "3"},
        {RATIO | EUC_INTEGER, -2999, "3"},
        {RESISTANCE, 123456, "1.235kR"},
        {PRESSURE, 1500, "1.5B"},
        {PRESSURE, 0, "0B"},
        {TEMPERATURE, 25,
         "25\xB0"
         "C"},
        {CLOCK, 3723004, "1:02:03.004"},
        {CLOCK, 58000, "00:58"},
        {CLOCK, -61500, "-1:01.500"},
        {CLOCK, -5000, "-0:05"},
        {CLOCK, -3723004, "-1:02:03.004"},
        {CLOCK, 0, "00:00"},
        {CLOCK | EUC_NO_UNIT | EUC_INTEGER, 1000, "00:01"},
    };
    // The flags are printed in hex so the option bits can be read in a failure message.
    for (const DisplayCase& c : cases)
        EXPECT_STREQ(EUC_DisplayValue(c.flags, c.value), c.text)
            << std::hex << "flags 0x" << c.flags << std::dec << " value " << c.value;
}

// 1234 to 2 significant figures is 1200, which shows as "1.2V". In the second case, -98765 to 3
// figures is -98800, which shows as "-98.8V".
TEST(EucDisplay, UserStringRoundsToSignificantFiguresFirst)
{
    EXPECT_STREQ(EUC_UserString(1, 2, 1234), "1.2V");
    EXPECT_STREQ(EUC_UserString(1 | EUC_NO_ROUNDING, 3, -98765), "-98.8V");
}

// Halves round away from zero: 1250 becomes 1300 and 995 becomes 1000. When rounding up would pass
// INT32_MAX, the dropped digits are simply cut off.
TEST(EucSigFigs, RoundsOnTheLastDroppedDigit)
{
    struct Case {
        int digits;
        int32_t value;
        int32_t result;
    };
    // With 10 or more digits the value is returned unchanged; with 0 or negative digits it is left
    // as it is.
    const Case cases[] = {
        {2, 1250, 1300},
        {2, -1249, -1200},
        {3, 99, 99},
        {2, 995, 1000},
        {1, 5, 5},
        {1, 95, 100},
        {2, 0, 0},
        {1, 2147483647, 2000000000},
        {3, 2147483647, 2140000000}, // 2150000000 would overflow: the unrounded digits are used
        {3, INT32_MIN, -2140000000},
        {9, 2147483647, 2147483640},
        {10, 2147483647, 2147483647},
        {12, -123, -123},
        {0, 7, 7}, // no digits asked for: the value stays
        {-3, 1234, 1234},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EUC_SigFigs(c.digits, c.value), c.result) << c.digits << " " << c.value;
}

// Changing a symbol rebuilds every unit text that uses it; each text is then cut to the length
// that unit keeps, as the following expectations show.
TEST(EucSymbols, SettingASymbolRebuildsItsUnits)
{
    EUC_SetString(EUC_SYMBOL_OHM, "Ohm");
    std::vector<Unit> units = unitsOf(2);
    ASSERT_EQ(units.size(), 3u);
    EXPECT_EQ(units[0].text, "Ohm");
    EXPECT_EQ(units[1].text, "kOhm");
    EXPECT_EQ(units[2].text, "MOhm");
    EXPECT_STREQ(EUC_DisplayValue(2, 123456), "1.235kOhm");

    EUC_SetString(EUC_SYMBOL_OHM, "W"); // shorter: nothing of the longer one stays behind
    units = unitsOf(2);
    EXPECT_EQ(units[0].text, "W");
    EXPECT_EQ(units[1].text, "kW");
    EXPECT_EQ(units[2].text, "MW");

    // The base unit keeps four characters ("Ohms"), while prefixed units keep the prefix plus
    // three ("kOhm").
    EUC_SetString(EUC_SYMBOL_OHM, "Ohmsxyz"); // longer: cut to the characters each unit keeps
    units = unitsOf(2);
    EXPECT_EQ(units[0].text, "Ohms");
    EXPECT_EQ(units[1].text, "kOhm");
    EXPECT_EQ(units[2].text, "MOhm");

    // How much of the symbol survives depends on the unit: ANGLE keeps two characters, and the
    // temperature units keep two beside their prefix and letter.
    EUC_SetString(EUC_SYMBOL_DEGREE, "deg");
    EXPECT_EQ(unitsOf(14)[0].text, "de");
    EXPECT_EQ(unitsOf(30)[0].text, "deg/");
    EXPECT_EQ(unitsOf(5)[0].text, "degC");
    EXPECT_EQ(unitsOf(5)[1].text, "kdeC");
    EXPECT_EQ(unitsOf(28)[1].text, "kdeF");

    // 7 and 0 are not symbol numbers, and a null text is ignored, so "Ohms" remains.
    EUC_SetString(7, "ignored");
    EUC_SetString(0, "ignored");
    EUC_SetString(EUC_SYMBOL_OHM, nullptr);
    EXPECT_EQ(unitsOf(2)[0].text, "Ohms");

    // The symbols are the process's: put the defaults back for the cases that run after this one.
    EUC_SetString(EUC_SYMBOL_OHM, "R");
    // Unit symbols are process-wide, so tests that run later need these defaults back in place.
    EUC_SetString(EUC_SYMBOL_DEGREE, "\xB0");
}

// Runs checks in a fresh process, so that no other test has set a symbol yet.
#define FRESH_EXPECT_STREQ(actual, expected)                                                                           \
    do {                                                                                                               \
        const char* a_ = (actual);                                                                                     \
        if (a_ == nullptr || std::string(a_) != (expected)) {                                                          \
            std::fprintf(stderr, "%s gave '%s', expected '%s'\n", #actual, a_ ? a_ : "(null)", expected);              \
            failed = true;                                                                                             \
        }                                                                                                              \
    } while (0)

// The body runs in a child process where no EUC_Initialise or EUC_SetString from another test has
// happened. failed gathers mismatches, which become a nonzero exit code.
TEST(EucSymbols, UnitsAreEmptyUntilInitialiseGivesTheDefaults)
{
    // The threadsafe style re-runs the test binary for the child instead of forking the current
    // process state.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Before EUC_Initialise, RESISTANCE 1230 (hundredths of the unit) prints "12.3" with no
    // symbol. A BAR symbol set before initialising survives it, and the other symbols take their
    // defaults. The empty regex accepts any stderr output, so only the exit code decides.
    EXPECT_EXIT(
        {
            bool failed = false;
            FRESH_EXPECT_STREQ(EUC_DisplayValue(2, 1230), "12.3");
            FRESH_EXPECT_STREQ(EUC_GetNaturalUnit(10, nullptr), "");
            EUC_SetString(EUC_SYMBOL_BAR, "bar"); // set before Initialise: kept
            EUC_Initialise();
            FRESH_EXPECT_STREQ(EUC_DisplayValue(4, 1500), "1.5bar");
            FRESH_EXPECT_STREQ(EUC_DisplayValue(4, 15), "15mbar");
            FRESH_EXPECT_STREQ(EUC_DisplayValue(2, 1230), "12.3R");
            FRESH_EXPECT_STREQ(EUC_DisplayValue(2, 100000000), "1MR");
            FRESH_EXPECT_STREQ(EUC_DisplayValue(14, 90000), "90\xB0");
            FRESH_EXPECT_STREQ(EUC_DisplayValue(30, 1500), "1.5\xB0/s");
            FRESH_EXPECT_STREQ(EUC_DisplayValue(5, 21), "21\xB0"
                                                        "C");
            FRESH_EXPECT_STREQ(EUC_DisplayValue(5, 21000), "21k\xB0"
                                                           "C");
            FRESH_EXPECT_STREQ(EUC_DisplayValue(28, 70), "70\xB0"
                                                         "F");
            FRESH_EXPECT_STREQ(EUC_DisplayValue(19, 5), "5W/m\xB2");
            FRESH_EXPECT_STREQ(EUC_DisplayValue(19, 5000), "5kW/m\xB2");
            FRESH_EXPECT_STREQ(EUC_DisplayValue(20, 7), "7g/m\xB3");
            FRESH_EXPECT_STREQ(EUC_DisplayValue(21, 7), "7mm\xB3");
            FRESH_EXPECT_STREQ(EUC_DisplayValue(21, 7000), "7cm\xB3");
            FRESH_EXPECT_STREQ(EUC_DisplayValue(10, 3000000), "3000RPM");
            std::exit(failed ? 1 : 0);
        },
        testing::ExitedWithCode(0), "");
}

} // namespace
