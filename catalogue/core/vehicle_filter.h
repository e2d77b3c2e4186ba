// The vehicle filter's values and tests, apart from the record sets they are applied to: which
// sections and part lines apply to the chosen gearbox, body style, drive side, market, engine and
// chassis number. Option-code texts in the data hold two-digit codes each followed by one
// separator ("03|05|"); the tests read the codes at positions 0, 3, 6 ...
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kvo {

// "(US,CA)": the markets whose option names make them North-American.
inline constexpr std::string_view kNorthAmericanMarkets = "(US,CA)";

// One chassis condition: a year letter, a digit and a serial number, with "--" or "~" in front
// (kind 1: up to and including that chassis) or at the end (kind 2: from that chassis on).
struct ChassisCondition {
    int year = 0;
    int digit = 0;
    int serial = 0;
    bool valid = false;
    int kind = 0;
};

ChassisCondition ParseChassisCondition(std::string_view text);

// Remove the first class code found ("55" then "56"; "38" then "41") with the character after it
// and return its class value (1 or 2; 4 or 6), or 0 when none occurs.
int TakeEngineCodeA(std::string& codes);
int TakeEngineCodeB(std::string& codes);

// The chosen vehicle as the filter sees it. All empty or 0 means "no restriction".
struct VehicleFilter {
    std::string gearbox;   // "%02u" of one gearbox option code
    std::string bodyStyle; // up to four "%02u" codes joined by "|"
    std::string drive;     // the drive side as shown
    std::string market;    // "%02u" of one market code; "99": every market but the North-American ones
    std::string engine;    // "%02u " of each chosen engine, class codes taken out
    int engineClassA = 0;  // 1 (code 55) or 2 (56)
    int engineClassB = 0;  // 4 (code 38) or 6 (41)
    int chassisYear = 0;   // the first year of the letter; the tests take the vehicle's when it is a later one
    int chassisDigit = 0;
    int chassisSerial = 0;
    bool chassisValid = false;
    int modelYear = 0;         // 0: none chosen
    std::string northAmerican; // "%02u" codes of the North-American markets joined by "|"

    void SetGearbox(int code);
    void SetMarket(int code);
    // Bytes from the lowest up while the remaining value is not 0; all bits set (an undecodable
    // body style) means no body-style restriction.
    void SetBodyStyle(std::uint32_t value);
    void SetChassisNumber(std::string_view chassis);
};

// The chassis test for one condition: true/false when the condition applies, and `applicable`
// false when it is ignored (unparsable, or without a range sign). A year letter of the chassis
// number or of the condition whose later year (30 years on) is the model year stands for it.
bool TestChassisCondition(const VehicleFilter& filter, std::string_view condition, bool& applicable);

// The six tests in order; the first failing one rejects.
bool PassesVehicleFilter(const VehicleFilter& filter, std::string_view gearbox, std::string_view bodyStyle,
                         std::string_view drive, std::string_view market, std::string_view engine,
                         std::string_view chassisConditions);

// The variant rule of a line: pass when the variant is empty, when position and model are both
// empty, when the position equals the variant or the model contains it.
bool PassesLineVariant(std::string_view variant, std::string_view position, std::string_view model);
// The variant rule of a section: reject when its model text is not empty and lacks the variant.
bool PassesSectionVariant(std::string_view variant, std::string_view model);

// Whether a model-year text lies within a line's from and to years, either of which may be empty;
// texts compare byte by byte, so four-digit years compare as numbers.
bool YearTextWithin(std::string_view modelYearText, std::string_view from, std::string_view to);

} // namespace kvo
