// Engineering quantities: the quantity table, unit symbols, significant figures and display texts.
#include "trevane/euc.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// There are 36 quantities, numbered 0 to 35. kClockTime is CLOCK_TIME's row, which clockText
// formats instead of using units.
constexpr int kMaxType = 35;
constexpr int kMaxUnits = 3;
constexpr int kClockTime = 18;
// Position + 1 of a letter in this text is the quantity it formats.
constexpr const char kFormatLetters[] = "VRIPDFTpCrSlmAGwtKZNvHoOeEMfbaiLgyY";

struct Quantity {
    const char* name;
    std::array<const char*, kMaxUnits> units; // null: built from a unit symbol
    int unitCount;
    // Index of the unit that EUC_GetNaturalUnit returns and that a value displayed as zero uses.
    int naturalUnit;
    double scale;          // value of one stored step in unit 0
    int32_t stepsPerUnit0; // 1 / scale, kept exact
    int flags;
    // Stored steps that a displayed value is rounded to unless EUC_NO_ROUNDING is set; 1 means no
    // rounding.
    int roundingStep;
    const char* defaultText;
};

// Unit i is 1000 times unit i - 1. Keep in quantity-number order.
constexpr std::array<Quantity, kMaxType + 1> kQuantities = {{
    {"INT", {"", "k", "M"}, 3, 0, 1, 1, 0x1, 1, "0"},
    {"VOLTAGE", {"V", "kV"}, 2, 0, 0.001, 1000, 0x1, 10, "0V"},
    {"RESISTANCE", {nullptr, nullptr, nullptr}, 3, 0, 0.01, 100, 0x2, 10, "0R"},
    {"CURRENT", {"mA", "A", "KA"}, 3, 1, 1, 1, 0x1, 10, "0A"},
    {"PRESSURE", {nullptr, nullptr}, 2, 1, 1, 1, 0x2, 1, "0B"},
    {"TEMPERATURE", {nullptr, nullptr}, 2, 0, 1, 1, 0x1, 1, "0C"},
    {"FREQUENCY", {"Hz", "kHz", "MHz"}, 3, 0, 0.001, 1000, 0x2, 100, "0Hz"},
    {"TIME", {"us", "ms", "s"}, 3, 2, 1, 1, 0x2, 1, "0s"},
    {"PERCENTAGE", {"%"}, 1, 0, 0.001, 1000, 0x2, 10, "0%"},
    {"CAPACITY", {"uL", "mL", "L"}, 3, 2, 1, 1, 0x2, 1, "0L"},
    {"RPM", {nullptr}, 1, 0, 0.001, 1000, 0x2, 1, "0RPM"},
    {"SPEED", {"m/hr", "KPH"}, 2, 1, 0.01, 100, 0x2, 1, "0KPH"},
    {"DISTANCE", {"mm", "m", "km"}, 3, 1, 1, 1, 0x2, 1, "0m"},
    {"MASS", {"g", "kg", "t"}, 3, 1, 1, 1, 0x2, 1, "0g"},
    {"ANGLE", {nullptr}, 1, 0, 0.001, 1000, 0x1, 1, "0Deg"},
    {"ACCELERATION", {"G"}, 1, 0, 0.000001, 1000000, 0x2, 1, "0G"},
    {"MASSFLOW", {"g/hr", "kg/hr", "t/hr"}, 3, 0, 1, 1, 0x2, 1, "0g_per_hr"},
    {"RATIO", {":1"}, 1, 0, 0.001, 1000, 0x2, 10, "0to_1"},
    {"CLOCK_TIME", {"ms", "s"}, 2, 1, 1, 1, 0x2, 1, "0minutes"},
    {"POWER_DENSITY", {nullptr, nullptr}, 2, 0, 1, 1, 0x2, 1, "0W_per_sqm"},
    {"DENSITY", {nullptr, nullptr}, 2, 0, 1, 1, 0x2, 1, "0g_per_m3"},
    {"VOLUME", {nullptr, nullptr}, 2, 0, 1, 1, 0x2, 1, "0cm3"},
    {"HECTARE", {"ha"}, 1, 0, 0.001, 1000, 0x2, 1, "0ha"},
    {"METREAGE", {"m", "km"}, 2, 1, 1, 1, 0x2, 1, "0KM"},
    {"MILEAGE", {"mi"}, 1, 0, 0.001, 1000, 0x2, 1, "0mi"},
    {"ECONOMY", {"uL/100km", "mL/100km", "L/100km"}, 3, 2, 1, 1, 0x2, 1, "0L_per_100km"},
    {"ECONOMY_IMP", {"mpg"}, 1, 0, 0.001, 1000, 0x2, 1, "0mpg"},
    {"SPEED_IMP", {"MPH"}, 1, 0, 0.001, 1000, 0x2, 1, "0MPH"},
    {"TEMPERATURE_IMP", {nullptr, nullptr}, 2, 0, 1, 1, 0x1, 1, "0F"},
    {"PRESSURE_IMP", {"Pa", "KPa"}, 2, 1, 1, 1, 0x2, 1, "0KPa"},
    {"ANGLE_VELOCITY", {nullptr}, 1, 0, 0.001, 1000, 0x1, 1, "0Deg_per_sec"},
    {"SMALL_MASS", {"ug", "mg", "g"}, 3, 1, 1, 1, 0x2, 1, "0mg"},
    {"FLOW", {"ml/min", "l/min"}, 2, 1, 1, 1, 0x2, 1, "0l_per_min"},
    {"ECONOMY_US", {"mpg(US)"}, 1, 0, 0.001, 1000, 0x2, 1, "0mpg_us"},
    {"CAPACITY_IMP", {"Gal"}, 1, 0, 0.001, 1000, 0x2, 1, "0gal"},
    {"CAPACITY_US", {"Gal(US)"}, 1, 0, 0.001, 1000, 0x2, 1, "0gal_us"},
}};

// kDefaultSymbols is indexed by symbol kind 1 to 6; slot 0 is unused.
constexpr int kSymbolKinds = 6;
constexpr std::array<const char*, kSymbolKinds + 1> kDefaultSymbols = {nullptr, "R", "\xB0", "\xB2",
                                                                       "\xB3",  "B", "RPM"};

// Unit texts built from the symbols; empty until their symbol is set.
std::array<std::array<std::string, kMaxUnits>, kMaxType + 1> g_symbolUnits;
// Marks kinds set through EUC_SetString, so EUC_Initialise does not overwrite them with defaults.
std::array<bool, kSymbolKinds + 1> g_symbolSet{};
// One shared buffer returned by EUC_DisplayValue and EUC_UserString. Each call overwrites the text
// the previous call returned.
char g_display[EUC_DISPLAY_SIZE];

// Null for any number outside 0 to 35; the table lookups below all go through this.
const Quantity* quantityOf(int number)
{
    return number >= 0 && number <= kMaxType ? &kQuantities[number] : nullptr;
}

// Table units win. For null ones the built text is returned instead, which is empty until its
// symbol is set and changes whenever EUC_SetString rebuilds it.
const char* unitText(int quantity, int unit)
{
    const char* fixed = kQuantities[quantity].units[unit];
    return fixed != nullptr ? fixed : g_symbolUnits[quantity][unit].c_str();
}

// Stored steps per unit: stepsPerUnit0 times 1000 for each unit step, worked in 64 bits.
// FREQUENCY's MHz comes to 1000 × 1000 × 1000 = 1,000,000,000.
int32_t multiplierOf(const Quantity& q, int unit)
{
    int64_t m = q.stepsPerUnit0;
    for (int i = 0; i < unit; ++i)
        m *= 1000;
    return static_cast<int32_t>(m);
}

// Caps a symbol's length; a shorter symbol is kept whole.
std::string head(const std::string& symbol, size_t count)
{
    return symbol.substr(0, count);
}

// Fills in the units of the quantities whose table units are null. For example, a symbol "B" given
// for the BAR kind makes PRESSURE read "mB" and "B". Any unit a set call leaves out becomes empty.
void buildUnits(int kind, const std::string& s)
{
    auto set = [](int quantity, std::string unit0, std::string unit1 = {}, std::string unit2 = {}) {
        g_symbolUnits[quantity] = {std::move(unit0), std::move(unit1), std::move(unit2)};
    };
    switch (kind) {
    case EUC_SYMBOL_OHM: set(2, head(s, 4), "k" + head(s, 3), "M" + head(s, 3)); break;
    case EUC_SYMBOL_DEGREE:
        set(14, head(s, 2));
        set(30, head(s + "/s", 4));
        set(5, head(s, 3) + "C", "k" + head(s, 2) + "C");
        set(28, head(s, 3) + "F", "k" + head(s, 2) + "F");
        break;
    case EUC_SYMBOL_SQUARED: set(19, "W/m" + head(s, 3), "kW/m" + head(s, 2)); break;
    case EUC_SYMBOL_CUBED:
        set(20, "g/m" + head(s, 3), "kg/m" + head(s, 2));
        set(21, "mm" + head(s, 2), "cm" + head(s, 2));
        break;
    case EUC_SYMBOL_BAR: set(4, "m" + head(s, 3), head(s, 4)); break;
    case EUC_SYMBOL_RPM: set(10, head(s, 6)); break;
    default: break;
    }
}

// The magnitude of a stored value; the smallest 32-bit integer counts as its successor.
int64_t magnitude(int32_t value)
{
    if (value == INT32_MIN)
        return INT32_MAX;
    return value < 0 ? -static_cast<int64_t>(value) : value;
}

// CLOCK_TIME: [h:]mm:ss[.mmm] from milliseconds.
void clockText(int32_t value)
{
    // Fields are computed from the magnitude, and the sign goes on the leading field. So 3,725,042
    // ms is 1 h, 2 min, 5 s and 42 ms, giving "1:02:05.042", while -5,000 gives "-0:05".
    const bool negative = value < 0;
    const int64_t v = magnitude(value);
    const int64_t millis = v % 1000;
    const int64_t seconds = (v / 1000) % 60;
    const int64_t minutes = (v / 60000) % 60;
    const int64_t hours = v / 3600000;
    int used;
    if (hours != 0)
        used = std::snprintf(g_display, sizeof g_display, "%lld:%02lld",
                             static_cast<long long>(negative ? -hours : hours), static_cast<long long>(minutes));
    else if (negative && minutes == 0)
        used = std::snprintf(g_display, sizeof g_display, "-0"); // -0:05, not 00:05
    else
        used =
            std::snprintf(g_display, sizeof g_display, "%02lld", static_cast<long long>(negative ? -minutes : minutes));
    used += std::snprintf(g_display + used, sizeof g_display - used, ":%02lld", static_cast<long long>(seconds));
    // Milliseconds appear only when not zero and keep three digits, so 500 shows as ".500".
    if (millis != 0)
        std::snprintf(g_display + used, sizeof g_display - used, ".%03lld", static_cast<long long>(millis));
}

} // namespace

extern "C" {

int EUC_GetMaxType(void) noexcept
{
    return kMaxType;
}

const char* EUC_QuantityName(int quantity) noexcept
{
    const Quantity* q = quantityOf(quantity);
    return q != nullptr ? q->name : nullptr;
}

int EUC_Flags(int quantity) noexcept
{
    const Quantity* q = quantityOf(quantity);
    return q != nullptr ? q->flags : 0;
}

const char* EUC_GetDefaultUnitString(int quantity) noexcept
{
    const Quantity* q = quantityOf(quantity);
    return q != nullptr ? q->defaultText : nullptr;
}

int EUC_ConvertFormatCharacter(int character) noexcept
{
    // 0 is refused because strchr would match the terminating null. Each letter maps to its
    // position plus one, so 'V' gives 1 (VOLTAGE) and 'K' gives 18 (CLOCK_TIME).
    if (character <= 0 || character > 255)
        return -1;
    const char* found = std::strchr(kFormatLetters, character);
    return found != nullptr ? static_cast<int>(found - kFormatLetters) + 1 : -1;
}

// CURRENT's natural unit is unit 1, "A", with multiplier 1 × 1000 = 1000. An unknown quantity
// gives null and leaves the multiplier untouched.
const char* EUC_GetNaturalUnit(int quantity, int32_t* multiplier) noexcept
{
    const Quantity* q = quantityOf(quantity);
    if (q == nullptr)
        return nullptr;
    if (multiplier != nullptr)
        *multiplier = multiplierOf(*q, q->naturalUnit);
    return unitText(quantity, q->naturalUnit);
}

// Bits outside EUC_QUANTITY_MASK are ignored. The callback gets each unit's text and multiplier in
// order. The count is returned even with a null callback, and is 0 for an unknown quantity.
int EUC_GetAllUnits(int quantity, EUC_UnitCallback callback, void* context) noexcept
{
    const int number = quantity & EUC_QUANTITY_MASK;
    const Quantity* q = quantityOf(number);
    if (q == nullptr)
        return 0;
    if (callback != nullptr) {
        for (int unit = 0; unit < q->unitCount; ++unit)
            callback(context, unitText(number, unit), multiplierOf(*q, unit));
    }
    return q->unitCount;
}

int32_t EUC_SigFigs(int digits, int32_t value) noexcept
{
    // Digit counts outside 1 to 10 leave the value unchanged.
    if (digits < 1 || digits > 10)
        return value;
    int64_t limit = 1;
    for (int i = 0; i < digits; ++i)
        limit *= 10;
    limit -= 1;
    int64_t v = magnitude(value);
    int64_t scale = 1;
    int64_t lastDropped = 0;
    // Drops low digits until the magnitude fits, and only the last dropped digit decides the
    // rounding. 12,345 with 3 digits drops 5, then 4, leaving 123 × 100 = 12,300; 98,765 with 2
    // digits gives 99,000.
    while (v > limit) {
        lastDropped = v % 10;
        v /= 10;
        scale *= 10;
    }
    int64_t rounded = (lastDropped >= 5 ? v + 1 : v) * scale;
    // If rounding up would pass INT32_MAX, the truncated value is used instead: 2,147,483,647 with
    // 3 digits would round to 2,150,000,000, so 2,140,000,000 is returned.
    if (rounded > INT32_MAX)
        rounded = v * scale;
    return static_cast<int32_t>(value < 0 ? -rounded : rounded);
}

const char* EUC_DisplayValue(int flags, int32_t value) noexcept
{
    // Bits outside EUC_QUANTITY_MASK carry the display options. An unknown quantity gives an empty
    // text.
    const int number = flags & EUC_QUANTITY_MASK;
    const Quantity* q = quantityOf(number);
    g_display[0] = '\0';
    if (q == nullptr)
        return g_display;
    if (number == kClockTime) {
        clockText(value);
        return g_display;
    }
    const bool negative = value < 0;
    int64_t v = magnitude(value);
    const int64_t step = q->roundingStep;
    // Rounds half up on the magnitude to roundingStep. A VOLTAGE value of 12,345 with step 10 has
    // remainder 5, becomes 12,350 and displays as "12.35V".
    if (!(flags & EUC_NO_ROUNDING) && step > 1) {
        const int64_t remainder = v % step;
        v -= remainder;
        if (remainder >= step / 2)
            v += step;
    }
    double d = static_cast<double>(v) * q->scale;
    // Whole units only, with no unit text. The fraction is dropped unless it rounds to a full unit
    // at three places, so a scaled 2.7 gives "2" and 2.9996 gives "3".
    if (flags & EUC_INTEGER) {
        auto whole = static_cast<long long>(d);
        if (static_cast<long long>((d - static_cast<double>(whole)) * 1000.0 + 0.5) >= 1000)
            ++whole;
        std::snprintf(g_display, sizeof g_display, "%lld", whole);
        return g_display;
    }
    int unit = 0;
    // Moves to larger units while the value exceeds 999 and a larger unit remains. FREQUENCY at
    // 2,500,000 steps is 2500 Hz, so it shows "2.5kHz".
    while (d > 999.0 && unit < q->unitCount - 1) {
        d *= 0.001;
        ++unit;
    }
    auto whole = static_cast<long long>(d);
    auto thousandths = static_cast<long long>(d * 1000.0 - static_cast<double>(whole) * 1000.0 + 0.5);
    char fraction[24] = "";
    if (thousandths == 0) {
        // A zero is shown in the natural unit, so CURRENT 0 reads "0A" rather than "0mA".
        if (whole == 0)
            unit = q->naturalUnit;
    } else {
        // A scaled 3.9996 reaches 1000 thousandths here and carries into the whole part, showing
        // "4.000".
        if (thousandths >= 1000) {
            thousandths -= 1000;
            ++whole;
        }
        std::snprintf(fraction, sizeof fraction, ".%03lld", thousandths);
        // A carry that left no thousandths keeps ".000"; otherwise trailing zeros go.
        if (thousandths != 0) {
            size_t end = std::strlen(fraction);
            while (fraction[end - 1] == '0')
                fraction[--end] = '\0';
        }
    }
    // A value that rounds to zero is shown without a sign.
    const bool signShown = negative && (whole != 0 || fraction[0] != '\0');
    std::snprintf(g_display, sizeof g_display, "%s%lld%s%s", signShown ? "-" : "", whole, fraction,
                  (flags & EUC_NO_UNIT) ? "" : unitText(number, unit));
    return g_display;
}

const char* EUC_UserString(int flags, int digits, int32_t value) noexcept
{
    // Significant figures are applied before the quantity's own rounding and choice of unit.
    return EUC_DisplayValue(flags, EUC_SigFigs(digits, value));
}

void EUC_SetString(int kind, const char* text) noexcept
{
    // Only kinds 1 to 6 with non-null text are taken. The kind is marked set and its quantities'
    // units are rebuilt at once.
    if (kind < 1 || kind > kSymbolKinds || text == nullptr)
        return;
    g_symbolSet[kind] = true;
    buildUnits(kind, text);
}

void EUC_Initialise(void) noexcept
{
    // Installs the default symbol for each kind not yet set, so earlier calls to EUC_SetString
    // survive. Until then, the symbol-built units are empty.
    for (int kind = 1; kind <= kSymbolKinds; ++kind) {
        if (!g_symbolSet[kind])
            EUC_SetString(kind, kDefaultSymbols[kind]);
    }
}

} // extern "C"
