// Equality and conversions of Variant: the rules that decide between a change and a rewrite in
// the value store, and the texts that listings and clients show.
#include "com/variant.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace vantor::com {
namespace {

struct EqualityCase {
    const char* what;
    Variant a;
    Variant b;
    HRESULT expected;
};

TEST(VariantEquality, FollowsTheRuleOfEachType)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const EqualityCase cases[] = {
        {"empty vs empty", Variant(), Variant(), S_OK},
        {"null vs null", Variant::null(), Variant::null(), S_OK},
        {"empty vs null: types differ", Variant(), Variant::null(), S_FALSE},
        {"same short", Variant::fromI2(5), Variant::fromI2(5), S_OK},
        {"short vs long of same number", Variant::fromI2(5), Variant::fromI4(5), S_FALSE},
        {"bool 1 vs bool -1 (raw values differ)", Variant::fromBoolRaw(1), Variant::fromBoolRaw(-1), S_FALSE},
        {"bool -1 vs bool -1", Variant::fromBool(true), Variant::fromBoolRaw(-1), S_OK},
        {"long", Variant::fromI4(-7), Variant::fromI4(-7), S_OK},
        {"error codes", Variant::fromError(0), Variant::fromError(DISP_E_PARAMNOTFOUND), S_FALSE},
        {"float", Variant::fromR4(1.5f), Variant::fromR4(1.5f), S_OK},
        {"double 0 vs -0 compare equal", Variant::fromR8(0.0), Variant::fromR8(-0.0), S_OK},
        {"double NaN never equals itself", Variant::fromR8(nan), Variant::fromR8(nan), S_FALSE},
        {"date vs double of same number", Variant::fromDate(2.5), Variant::fromR8(2.5), S_FALSE},
        {"currency", Variant::fromCy(12345), Variant::fromCy(12346), S_FALSE},
        {"text is case-sensitive", Variant::fromBstr("abc"), Variant::fromBstr("ABC"), S_FALSE},
        {"text with embedded NUL", Variant::fromBstr(std::string("a\0b", 3)), Variant::fromBstr(std::string("a\0c", 3)),
         S_FALSE},
        {"same text", Variant::fromBstr("Wexo/About"), Variant::fromBstr("Wexo/About"), S_OK},
        {"byte", Variant::fromUi1(200), Variant::fromUi1(200), S_OK},
        {"arrays have no rule", Variant::fromBstrArray({"a"}), Variant::fromBstrArray({"a"}), E_INVALIDARG},
    };
    for (const auto& c : cases)
        EXPECT_EQ(compareVariants(c.a, c.b), c.expected) << c.what;
}

struct TextCase {
    Variant value;
    std::optional<std::string> expected;
};

TEST(VariantChangeTypeToText, GivesTheSystemTextOrFails)
{
    const TextCase cases[] = {
        {Variant(), ""},
        {Variant::fromI2(-12), "-12"},
        {Variant::fromI4(5), "5"},
        {Variant::fromBoolRaw(-1), "-1"},
        {Variant::fromBoolRaw(1), "1"},
        {Variant::fromUi1(255), "255"},
        {Variant::fromR4(1.5f), "1.5"},
        {Variant::fromR8(0.1), "0.1"},
        {Variant::fromR8(1e20), "1E+20"},
        {Variant::fromCy(12345), "1.2345"},
        {Variant::fromCy(10000), "1"},
        {Variant::fromCy(-5000), "-0.5"},
        {Variant::fromDate(36526.0), "01/01/2000"},
        {Variant::fromDate(36526.5), "01/01/2000 12:00:00"},
        {Variant::fromDate(0.25), "06:00:00"},
        {Variant::fromDate(-1.25), "29/12/1899 06:00:00"},
        {Variant::fromBstr("text"), "text"},
        {Variant::null(), std::nullopt},
        {Variant::fromError(0), std::nullopt},
        {Variant::fromDispatch(3), std::nullopt},
        {Variant::fromBstrArray({"a", "b"}), std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(changeTypeToText(c.value), c.expected) << "type " << c.value.type();
}

struct ClientConversionCase {
    Variant value;
    std::string text;
    std::int16_t shortValue;
    bool boolValue;
};

TEST(VariantClientConversions, NeverFailAndReadTextsSafely)
{
    const ClientConversionCase cases[] = {
        {Variant(), "", 0, false},
        {Variant::fromError(0), "", 0, false},
        {Variant::fromBoolRaw(1), "True", 1, true},
        {Variant::fromBoolRaw(-1), "True", -1, true},
        {Variant::fromBoolRaw(0), "False", 0, false},
        {Variant::fromI2(9), "9", 9, true},
        // Low 16 bits: 0x10000 is zero as a short and as a boolean.
        {Variant::fromI4(0x10000), "65536", 0, false},
        {Variant::fromI4(0x10005), "65541", 5, true},
        {Variant::fromBstr("False"), "False", 0, false},
        {Variant::fromBstr("true"), "true", 0, true},
        {Variant::fromBstr(" 42abc"), " 42abc", 42, true},
        {Variant::fromBstr("-3"), "-3", -3, true},
        {Variant::fromBstr("abc"), "abc", 0, false},
        {Variant::fromR8(2.5), "2.5", 0, false},
        {Variant::fromBstrArray({"x"}), "", 0, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(toText(c.value), c.text) << "type " << c.value.type();
        EXPECT_EQ(toShort(c.value), c.shortValue) << "type " << c.value.type() << " " << c.text;
        EXPECT_EQ(toBool(c.value), c.boolValue) << "type " << c.value.type() << " " << c.text;
    }
}

TEST(VariantTypeNames, MatchTheListingNames)
{
    EXPECT_STREQ(varTypeName(VT_I4), "int");
    EXPECT_STREQ(varTypeName(VT_R8), "double float");
    EXPECT_STREQ(varTypeName(VT_UI1), "unsigned character");
    EXPECT_STREQ(varTypeName(VT_ARRAY_BSTR), "unknown");
}

TEST(VariantMissing, IsTheParamNotFoundError)
{
    EXPECT_TRUE(Variant::missing().isMissing());
    EXPECT_EQ(Variant::missing().i4(), hr(0x80020004));
    EXPECT_FALSE(Variant::fromError(0).isMissing());
}

} // namespace
} // namespace vantor::com
