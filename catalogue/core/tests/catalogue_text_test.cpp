/*
 * Checks the catalogue's text helpers. FormatPartNumber spaces a seven-, eight- or nine-digit part
 * number, keeping a leading X in front, and reports whether it did. CodesToNames and
 * AppendCodeNames turn "|"-separated codes into option names. SerialNumberTypeName names
 * serial-number types.
 */
#include "core/catalogue_text.h"

#include <gtest/gtest.h>

namespace {

TEST(CatalogueTextTest, PartNumbersGroupBySevenEightOrNineCharacters)
{
    struct Case {
        const char* in;
        const char* out;
        bool grouped;
    };
    const Case cases[] = {
        {"9746686", "97 46 686", true},     {"X9746686", "X97 46 686", true},     {"12345678", "12 345 678", true},
        {"123456789", "123 456 789", true}, {"X123456789", "X123 456 789", true}, {"123456", "123456", false},
        {"X123456", "X123456", false},      {"1234567890", "1234567890", false},  {"", "", false},
    };
    for (const auto& c : cases) {
        std::string number = c.in;
        EXPECT_EQ(kvo::FormatPartNumber(number), c.grouped) << c.in;
        EXPECT_EQ(number, c.out) << c.in;
    }
}

TEST(CatalogueTextTest, CodesBecomeOptionNames)
{
    // Each code indexes names. "01" gives Manual and "04" gives CVT. "09" lies past the end and is
    // dropped, so "09|04|" yields "CVT" alone.
    const std::vector<std::string> names = {"none", "Manual", "Automatic", "", "CVT"};
    EXPECT_EQ(kvo::CodesToNames("01|02|", names), "Manual, Automatic");
    EXPECT_EQ(kvo::CodesToNames("2", names), "Automatic");
    EXPECT_EQ(kvo::CodesToNames("", names), "");
    EXPECT_EQ(kvo::CodesToNames("xx|", names), "none"); // a piece without digits reads 0
    EXPECT_EQ(kvo::CodesToNames("09|04|", names), "CVT");

    std::string usage = "(1990)";
    kvo::AppendCodeNames(usage, "04|", names);
    EXPECT_EQ(usage, "(1990), CVT");
    std::string empty;
    // "07" lies past the names, so nothing is appended and the text stays empty.
    kvo::AppendCodeNames(empty, "07|", names);
    EXPECT_EQ(empty, "");
}

TEST(CatalogueTextTest, SerialNumberTypeNames)
{
    EXPECT_EQ(kvo::SerialNumberTypeName(1), "Ch.");
    EXPECT_EQ(kvo::SerialNumberTypeName(5), "VIN");
    EXPECT_EQ(kvo::SerialNumberTypeName(0), "");
    EXPECT_EQ(kvo::SerialNumberTypeName(6), "");
}

} // namespace
