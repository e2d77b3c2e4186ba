// Java names of types and identifiers, as generated Java writes them.
#include <gtest/gtest.h>

#include <string>

#include "trevane/j7cg.h"
#include "trevane/j7i.h"
#include "trevane/j7it.h"
#include "trevane/j7p.h"
#include "trevane/st.h"

namespace {

// Each data type looked up in the new module's data-type domain must map to its Java name. INT and
// WORD both give int, and STRING and MESSAGE both give String. A null type gives void.
TEST(JavaNames, TypesMapToJavaTypesAndRunTimeClasses)
{
    J7I_Initialise();
    J7P_Module* module = J7P_NewModule("demo", nullptr);
    J7I_Domain* dataTypes = J7P_DataTypeDomain(module);
    const struct {
        const char* type;
        const char* java;
    } rows[] = {{"INT", "int"},
                {"WORD", "int"},
                {"CHAR", "char"},
                {"BOOL", "boolean"},
                {"VOID", "void"},
                {"SHORT", "short"},
                {"VOLTAGE", "Voltage"},
                {"CURRENT", "Current"},
                {"RESISTANCE", "Resistance"},
                {"TIME", "Time"},
                {"FREQUENCY", "Frequency"},
                {"CLOCK_TIME", "ClockTime"},
                {"STRING", "String"},
                {"MESSAGE", "String"},
                {"QUANTITY", "Quantity"}};
    for (const auto& row : rows) {
        J7I_Identifier* type = J7IT_FindType(dataTypes, row.type);
        // ASSERT ends the test on a missing type, so a null from the lookup is never passed on and
        // mistaken for the void case.
        ASSERT_NE(type, nullptr) << row.type;
        EXPECT_STREQ(J7CJ_TypeName(dataTypes, type), row.java) << row.type;
    }
    EXPECT_STREQ(J7CJ_TypeName(dataTypes, nullptr), "void");
    J7P_DelModule(module);
}

// A name starting with a digit gets a leading underscore, only the first dot becomes an underscore
// ("A.B.C" gives "A_B.C"), and an empty name stays empty.
TEST(JavaNames, LeadingDigitAndFirstDot)
{
    const struct {
        const char* name;
        const char* java;
    } rows[] = {{"9x", "_9x"}, {"A.B.C", "A_B.C"}, {"plain", "plain"}, {"0", "_0"}, {"", ""}, {"M.f", "M_f"}};
    for (const auto& row : rows) {
        // The returned string is heap-allocated and is freed with ST_Free after each row.
        char* java = J7CJ_IdentifierName(row.name);
        ASSERT_NE(java, nullptr);
        EXPECT_STREQ(java, row.java) << row.name;
        ST_Free(java);
    }
}

} // namespace
