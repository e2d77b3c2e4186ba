#include "core/vehicle_filter.h"

#include "core/model_map.h"

#include <cstdio>

namespace kvo {

namespace {

std::string twoDigits(unsigned value)
{
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%02u", value);
    return buffer;
}

bool contains(std::string_view text, std::string_view part)
{
    return text.find(part) != std::string_view::npos;
}

// Calls `visit` with each two-character code at positions 0, 3, 6 ... until it returns true.
template <typename Visit>
bool anyCode(std::string_view codes, Visit visit)
{
    for (std::size_t i = 0; i < codes.size(); i += 3)
        if (visit(codes.substr(i, 2)))
            return true;
    return false;
}

int takeCode(std::string& codes, std::string_view first, int firstValue, std::string_view second, int secondValue)
{
    for (auto [code, value] : {std::pair{first, firstValue}, std::pair{second, secondValue}}) {
        const std::size_t at = codes.find(code);
        if (at != std::string::npos) {
            codes.erase(at, code.size() + 1);
            return value;
        }
    }
    return 0;
}

// The year a year letter, read as its first year, stands for on a vehicle of the model year: a
// letter stands for a year and every 30 years after it ("A" for 1980 and 2010), and a vehicle's
// own model year is the one meant when it is among them; otherwise the first is.
int letterYearOfVehicle(int firstYear, int modelYear)
{
    const bool repeats = firstYear >= 1980 && modelYear > firstYear && (modelYear - firstYear) % 30 == 0;
    return repeats ? modelYear : firstYear;
}

int leadingNumber(std::string_view text)
{
    int value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            break;
        // Serial numbers are at most a few digits; stop before overflow on damaged data.
        if (value > 99'999'999)
            break;
        value = value * 10 + (c - '0');
    }
    return value;
}

} // namespace

ChassisCondition ParseChassisCondition(std::string_view text)
{
    ChassisCondition c;
    if (text.size() < 6)
        return c;
    for (std::string_view sign : {std::string_view("--"), std::string_view("~")}) {
        const std::size_t at = text.find(sign);
        if (at == std::string_view::npos)
            continue;
        if (at == 0) {
            c.kind = 1;
            text.remove_prefix(sign.size());
        } else if (at == text.size() - sign.size()) {
            c.kind = 2;
            text.remove_suffix(sign.size());
        }
        break;
    }
    c.year = text.empty() ? 1979 : VinLetterToYear(text[0]);
    c.digit = (text.size() > 1 && text[1] >= '0' && text[1] <= '9') ? text[1] - '0' : 0;
    c.serial = text.size() > 2 ? leadingNumber(text.substr(2)) : 0;
    c.valid = true;
    return c;
}

int TakeEngineCodeA(std::string& codes)
{
    return takeCode(codes, "55", 1, "56", 2);
}

int TakeEngineCodeB(std::string& codes)
{
    return takeCode(codes, "38", 4, "41", 6);
}

void VehicleFilter::SetGearbox(int code)
{
    gearbox = code == 0 ? std::string() : twoDigits(static_cast<unsigned>(code) & 0xFFFFu);
}

void VehicleFilter::SetMarket(int code)
{
    market = code == 0 ? std::string() : twoDigits(static_cast<unsigned>(code) & 0xFFFFu);
}

void VehicleFilter::SetBodyStyle(std::uint32_t value)
{
    bodyStyle.clear();
    if (value == 0xFFFFFFFFu)
        return;
    while (value != 0) {
        if (!bodyStyle.empty())
            bodyStyle += '|';
        bodyStyle += twoDigits(value & 0xFFu);
        value >>= 8;
    }
}

void VehicleFilter::SetChassisNumber(std::string_view chassis)
{
    const ChassisCondition c = ParseChassisCondition(chassis);
    chassisValid = c.valid;
    if (c.valid) {
        chassisYear = c.year;
        chassisDigit = c.digit;
        chassisSerial = c.serial;
    }
}

bool TestChassisCondition(const VehicleFilter& filter, std::string_view condition, bool& applicable)
{
    const ChassisCondition c = ParseChassisCondition(condition);
    // A condition without a range sign names no range: it is ignored like an unparsable one.
    applicable = c.valid && c.kind != 0;
    if (!applicable)
        return true;
    // A chassis number chosen by its letter's later year (Corvo 2010 from "A3000001") is of that
    // year, and so is a condition with a letter of the vehicle's year.
    const int year = letterYearOfVehicle(c.year, filter.modelYear);
    if (filter.chassisValid && c.digit == filter.chassisDigit) {
        const int chassisYear = letterYearOfVehicle(filter.chassisYear, filter.modelYear);
        if (c.kind == 1)
            return year > chassisYear || (year == chassisYear && c.serial >= filter.chassisSerial);
        return year < chassisYear || (year == chassisYear && c.serial <= filter.chassisSerial);
    }
    return c.kind == 1 ? year >= filter.modelYear : year <= filter.modelYear;
}

bool PassesVehicleFilter(const VehicleFilter& filter, std::string_view gearbox, std::string_view bodyStyle,
                         std::string_view drive, std::string_view market, std::string_view engine,
                         std::string_view chassisConditions)
{
    auto inText = [](std::string_view text) { return [text](std::string_view code) { return contains(text, code); }; };

    if (!filter.gearbox.empty() && !gearbox.empty() && !anyCode(gearbox, inText(filter.gearbox)))
        return false;
    if (!filter.bodyStyle.empty() && !bodyStyle.empty() && !anyCode(bodyStyle, inText(filter.bodyStyle)))
        return false;

    const std::size_t hd = filter.drive.find("HD");
    if (hd != std::string::npos && hd > 0 && !drive.empty() && drive != filter.drive)
        return false;

    if (!filter.market.empty() && !market.empty()) {
        if (filter.market == "99") {
            const auto notNorthAmerican = [&](std::string_view code) { return !contains(filter.northAmerican, code); };
            if (!anyCode(market, notNorthAmerican))
                return false;
        } else if (!contains(market, filter.market)) {
            return false;
        }
    }

    if (!filter.engine.empty() && !engine.empty()) {
        std::string codes(engine);
        if (filter.engineClassA != 0) {
            const int a = TakeEngineCodeA(codes);
            if (a != 0 && a != filter.engineClassA)
                return false;
        }
        if (filter.engineClassB != 0) {
            const int b = TakeEngineCodeB(codes);
            if (b != 0 && b != filter.engineClassB)
                return false;
        }
        if (!codes.empty() && !anyCode(codes, inText(filter.engine)))
            return false;
    }

    // The verdicts of the applicable conditions are combined with AND; none applicable passes.
    std::size_t start = 0;
    while (start < chassisConditions.size()) {
        std::size_t end = chassisConditions.find(',', start);
        if (end == std::string_view::npos)
            end = chassisConditions.size();
        bool applicable = false;
        const bool verdict = TestChassisCondition(filter, chassisConditions.substr(start, end - start), applicable);
        if (applicable && !verdict)
            return false;
        start = end + 1;
    }
    return true;
}

bool PassesLineVariant(std::string_view variant, std::string_view position, std::string_view model)
{
    return variant.empty() || (position.empty() && model.empty()) || position == variant || contains(model, variant);
}

bool PassesSectionVariant(std::string_view variant, std::string_view model)
{
    return model.empty() || contains(model, variant);
}

bool YearTextWithin(std::string_view modelYearText, std::string_view from, std::string_view to)
{
    return (from.empty() || modelYearText >= from) && (to.empty() || modelYearText <= to);
}

} // namespace kvo
