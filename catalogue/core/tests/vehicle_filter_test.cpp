#include "core/vehicle_filter.h"

#include <gtest/gtest.h>

namespace {

using kvo::VehicleFilter;

// A filter for model year 1990 with North-American markets 10 and 11.
VehicleFilter filterFor1990()
{
    VehicleFilter f;
    f.modelYear = 1990;
    f.northAmerican = "10|11";
    return f;
}

bool passes(const VehicleFilter& f, std::string_view gearbox, std::string_view body, std::string_view drive,
            std::string_view market, std::string_view engine, std::string_view chassis)
{
    return kvo::PassesVehicleFilter(f, gearbox, body, drive, market, engine, chassis);
}

TEST(VehicleFilterTest, GearboxAndBodyStyleCodesMustOccurInTheFilter)
{
    VehicleFilter f = filterFor1990();
    f.SetGearbox(5);
    EXPECT_EQ(f.gearbox, "05");
    EXPECT_TRUE(passes(f, "03|05|", "", "", "", "", ""));
    EXPECT_TRUE(passes(f, "", "", "", "", "", "")); // an empty line text passes
    f.SetGearbox(4);
    EXPECT_FALSE(passes(f, "03|05|", "", "", "", "", ""));
    f.SetGearbox(0);
    EXPECT_TRUE(passes(f, "03|05|", "", "", "", "", "")); // an empty filter passes

    f.SetBodyStyle(0x0201);
    EXPECT_EQ(f.bodyStyle, "01|02");
    EXPECT_TRUE(passes(f, "", "02|", "", "", "", ""));
    EXPECT_FALSE(passes(f, "", "03|04|", "", "", "", ""));
}

TEST(VehicleFilterTest, BodyStyleEncodingKeepsZeroBytesBelowSetOnes)
{
    VehicleFilter f;
    f.SetBodyStyle(0x03000100);
    EXPECT_EQ(f.bodyStyle, "00|01|00|03");
    f.SetBodyStyle(0);
    EXPECT_EQ(f.bodyStyle, "");
    // An undecodable body style (all bits set) is no restriction, not "255|255|255|255".
    f.SetBodyStyle(0xFFFFFFFFu);
    EXPECT_EQ(f.bodyStyle, "");
}

TEST(VehicleFilterTest, DriveFilterIsActiveOnlyWithHdAfterItsFirstCharacter)
{
    VehicleFilter f;
    f.drive = "LHD";
    EXPECT_TRUE(passes(f, "", "", "LHD", "", "", ""));
    EXPECT_FALSE(passes(f, "", "", "RHD", "", "", ""));
    EXPECT_TRUE(passes(f, "", "", "", "", "", ""));
    f.drive = "HD"; // "HD" at position 0 does not count
    EXPECT_TRUE(passes(f, "", "", "RHD", "", "", ""));
    f.drive = "All";
    EXPECT_TRUE(passes(f, "", "", "RHD", "", "", ""));
}

TEST(VehicleFilterTest, MarketNinetyNineRejectsNorthAmericanOnlyLines)
{
    VehicleFilter f = filterFor1990();
    f.SetMarket(99);
    EXPECT_FALSE(passes(f, "", "", "", "10|11|", "", ""));
    EXPECT_FALSE(passes(f, "", "", "", "10|", "", ""));
    EXPECT_TRUE(passes(f, "", "", "", "10|04|", "", ""));
    f.northAmerican.clear(); // no North-American market in the database
    EXPECT_TRUE(passes(f, "", "", "", "10|11|", "", ""));

    f.SetMarket(4);
    EXPECT_TRUE(passes(f, "", "", "", "10|04|", "", ""));
    EXPECT_FALSE(passes(f, "", "", "", "10|", "", ""));
}

TEST(VehicleFilterTest, EngineClassCodesAreTakenOutAndCompared)
{
    std::string codes = "12|55|14|";
    EXPECT_EQ(kvo::TakeEngineCodeA(codes), 1);
    EXPECT_EQ(codes, "12|14|");
    codes = "12|56";
    EXPECT_EQ(kvo::TakeEngineCodeA(codes), 2);
    EXPECT_EQ(codes, "12|");
    codes = "41 38 ";
    EXPECT_EQ(kvo::TakeEngineCodeB(codes), 4); // "38" is looked for first
    EXPECT_EQ(codes, "41 ");
    codes = "12|";
    EXPECT_EQ(kvo::TakeEngineCodeB(codes), 0);

    VehicleFilter f = filterFor1990();
    f.engine = "12 ";
    f.engineClassA = 1; // engines chosen with code 55
    EXPECT_FALSE(passes(f, "", "", "", "", "12|56|", ""));
    EXPECT_FALSE(passes(f, "", "", "", "", "56|12|", ""));
    EXPECT_TRUE(passes(f, "", "", "", "", "55|12|", ""));
    EXPECT_TRUE(passes(f, "", "", "", "", "55|", "")); // nothing left to compare
    EXPECT_FALSE(passes(f, "", "", "", "", "13|", ""));
    f.engineClassB = 6;
    EXPECT_FALSE(passes(f, "", "", "", "", "38|12|", ""));
    EXPECT_TRUE(passes(f, "", "", "", "", "41|12|", ""));
}

TEST(VehicleFilterTest, ChassisConditionsParse)
{
    struct Case {
        const char* text;
        bool valid;
        int kind;
        int year;
        int digit;
        int serial;
    };
    const Case cases[] = {
        {"--K1000500", true, 1, 1989, 1, 500},
        {"K1000500--", true, 2, 1989, 1, 500},
        {"~V2123456", true, 1, 1997, 2, 123456},
        {"V2123456~", true, 2, 1997, 2, 123456},
        {"A0000001", true, 0, 1980, 0, 1},
        {"I0000001--", true, 2, 1979, 0, 1}, // "I" is no year letter
        {"K1--00500", true, 0, 1989, 1, 0},
        {"K1005", false, 0, 0, 0, 0},
        {"", false, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        const auto parsed = kvo::ParseChassisCondition(c.text);
        EXPECT_EQ(parsed.valid, c.valid) << c.text;
        if (!c.valid)
            continue;
        EXPECT_EQ(parsed.kind, c.kind) << c.text;
        EXPECT_EQ(parsed.year, c.year) << c.text;
        EXPECT_EQ(parsed.digit, c.digit) << c.text;
        EXPECT_EQ(parsed.serial, c.serial) << c.text;
    }
}

TEST(VehicleFilterTest, ChassisConditionsWithoutAChassisNumberCompareTheModelYear)
{
    VehicleFilter f;
    f.modelYear = 0; // no year and no chassis: from-conditions reject, up-to conditions pass
    EXPECT_FALSE(passes(f, "", "", "", "", "", "K1000500--"));
    EXPECT_TRUE(passes(f, "", "", "", "", "", "--K1000500"));

    f.modelYear = 1990;
    EXPECT_FALSE(passes(f, "", "", "", "", "", "--K1000500")); // up to 1989
    EXPECT_TRUE(passes(f, "", "", "", "", "", "--L1000500"));  // up to 1990
    EXPECT_TRUE(passes(f, "", "", "", "", "", "K1000500--"));
    // Two applicable conditions: both must hold.
    EXPECT_TRUE(passes(f, "", "", "", "", "", "K1000500--,--M1000100"));
    EXPECT_FALSE(passes(f, "", "", "", "", "", "K1000500--,--H1000100"));
    // Unparsable conditions are ignored.
    EXPECT_TRUE(passes(f, "", "", "", "", "", "XX,K1"));
}

TEST(VehicleFilterTest, ChassisConditionsWithAChassisNumberCompareSerials)
{
    VehicleFilter f;
    f.modelYear = 1990;
    f.SetChassisNumber("L1000500");
    ASSERT_TRUE(f.chassisValid);
    EXPECT_EQ(f.chassisYear, 1990);
    EXPECT_EQ(f.chassisSerial, 500);
    EXPECT_TRUE(passes(f, "", "", "", "", "", "--L1000500")); // up to and including
    EXPECT_FALSE(passes(f, "", "", "", "", "", "--L1000499"));
    EXPECT_TRUE(passes(f, "", "", "", "", "", "L1000500--")); // from on
    EXPECT_FALSE(passes(f, "", "", "", "", "", "L1000501--"));
    EXPECT_TRUE(passes(f, "", "", "", "", "", "--M1000001"));
    // Another digit compares with the model year instead.
    EXPECT_TRUE(passes(f, "", "", "", "", "", "--L2000001"));
    EXPECT_FALSE(passes(f, "", "", "", "", "", "--K2999999"));
    f.SetChassisNumber("");
    EXPECT_FALSE(f.chassisValid);
}

// "A" stands for 1980 and 2010. A Corvo of 2010 chosen by its chassis number A3000001 is of 2010, and
// so is a condition with "A": its lines are those of a 2010 vehicle, as without the number, apart
// from the serials of its own year. A letter none of whose years is the model year keeps its first.
TEST(VehicleFilterTest, AYearLetterOfTwoYearsStandsForTheModelYearWhenItIsOne)
{
    struct Case {
        const char* condition;
        bool withChassis;    // chassis A3000001 of model year 2010
        bool withoutChassis; // model year 2010 alone
    } cases[] = {
        {"--23000000", false, false}, // up to 2002
        {"23000000--", true, true},   // from 2002 on
        {"--A3000005", true, true},   // up to the 5th of 2010
        {"A3000005--", false, true},  // from the 5th of 2010 on
        {"A3000001--", true, true},   {"--A3000000", false, true},
        {"--A2000000", true, true},                                 // another digit: the model year decides
        {"~Y3999999", false, false},                                // up to 2000
        {"Y3999999~", true, true},    {"--93000000", false, false}, // up to 2009
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.condition);
        VehicleFilter f;
        f.modelYear = 2010;
        EXPECT_EQ(passes(f, "", "", "", "", "", c.condition), c.withoutChassis);
        f.SetChassisNumber("A3000001");
        EXPECT_EQ(passes(f, "", "", "", "", "", c.condition), c.withChassis);
    }

    // The same number on a vehicle of another year: "A" is 1980.
    VehicleFilter f;
    f.modelYear = 1999;
    f.SetChassisNumber("A3000001");
    EXPECT_TRUE(passes(f, "", "", "", "", "", "--B3000000"));  // up to 1981
    EXPECT_FALSE(passes(f, "", "", "", "", "", "B3000000--")); // from 1981 on
    f.modelYear = 1980;
    EXPECT_FALSE(passes(f, "", "", "", "", "", "A3000005--"));
    EXPECT_TRUE(passes(f, "", "", "", "", "", "--A3000005"));
}

TEST(VehicleFilterTest, VariantRules)
{
    EXPECT_TRUE(kvo::PassesLineVariant("", "3", "Turbo"));
    EXPECT_TRUE(kvo::PassesLineVariant("GL", "", ""));
    EXPECT_TRUE(kvo::PassesLineVariant("GL", "GL", "Turbo"));
    EXPECT_TRUE(kvo::PassesLineVariant("GL", "3", "GL Estate"));
    EXPECT_FALSE(kvo::PassesLineVariant("GL", "3", "Turbo"));
    EXPECT_FALSE(kvo::PassesLineVariant("GL", "3", ""));
    EXPECT_TRUE(kvo::PassesSectionVariant("GL", ""));
    EXPECT_FALSE(kvo::PassesSectionVariant("GL", "Turbo"));
}

TEST(VehicleFilterTest, LineYearTextsCompareByteWise)
{
    EXPECT_TRUE(kvo::YearTextWithin("1990", "1985", "1995"));
    EXPECT_TRUE(kvo::YearTextWithin("1990", "1990", ""));
    EXPECT_FALSE(kvo::YearTextWithin("1990", "1991", ""));
    EXPECT_TRUE(kvo::YearTextWithin("1990", "", "1990"));
    EXPECT_FALSE(kvo::YearTextWithin("", "1985", ""));
}

} // namespace
