// Types: the primitives and their properties, the quantity types, enumerations, arrays,
// pointers and records, the argument and type matching rules, and the type listing details.
#include <gtest/gtest.h>

#include "j7_test_support.h"
#include "j7i_internal.h"
#include "trevane/j7i.h"
#include "trevane/j7it.h"
#include "trevane/j7p.h"

namespace {

// Each case gets a fresh module, which provides both the data-type domain and the module's own
// domain. The module is deleted before the statement.
class Types : public ::testing::Test {
protected:
    void SetUp() override
    {
        J7I_Initialise();
        module = J7P_NewModule("demo", nullptr);
        dataTypes = J7P_DataTypeDomain(module);
        domain = J7P_ModuleDomain(module);
        statement = J7T_NewStatement("x", "t.j7", 1, 1);
    }
    void TearDown() override
    {
        J7P_DelModule(module);
        J7T_DelStatement(statement);
    }
    J7P_Module* module = nullptr;
    J7I_Domain* dataTypes = nullptr;
    J7I_Domain* domain = nullptr;
    J7T_Statement* statement = nullptr;
    j7test::MessageRecorder messages;
};

// Each row gives a type's subclass, its size, the J7IT_VariantType and J7IT_TypeDebugType results
// and its base type. WORD, QUANTITY and the quantities share INT's base; BOOL and QUANTITY_TYPE
// share CHAR's.
TEST_F(Types, Primitives)
{
    struct Row {
        const char* name;
        int subclass;
        int32_t size;
        int variant;
        int debug;
        J7I_Identifier* base;
    };
    J7I_Identifier* message = J7IT_FindType(dataTypes, "MESSAGE");
    const Row rows[] = {
        {"INT", 0, 4, 3, 0, J7IT_IntType},
        {"CHAR", 0, 1, 17, 100, J7IT_CharType},
        {"STRING", 0, 4, 8, 101, J7IT_StringType},
        {"WORD", 0, 4, 3, 0, J7IT_IntType},
        {"SHORT", 0, 2, 2, 106, J7IT_ShortType},
        {"FLOAT", 0, 4, 4, 0, J7IT_FloatType},
        {"VOID", 0, 0, 0, 0, nullptr},
        {"QUANTITY", 0, 4, 3, 0, J7IT_IntType},
        {"VOLTAGE", 0, 4, 3, 1, J7IT_IntType},
        {"FLOW", 0, 4, 3, 32, J7IT_IntType},
        {"CAPACITY_US", 0, 4, 3, 35, J7IT_IntType},
        {"BOOL", 1, 1, 17, 102, J7IT_CharType},
        {"QUANTITY_TYPE", 1, 1, 17, 104, J7IT_CharType},
        {"MESSAGE", 2, 4, 13, 103, J7IT_DataType},
        {"VARLOC", 2, 4, 13, 103, J7IT_DataType},
    };
    for (const Row& r : rows) {
        J7I_Identifier* t = J7IT_FindType(dataTypes, r.name);
        ASSERT_NE(t, nullptr) << r.name;
        EXPECT_EQ(J7I_IdentifierClass(t), J7I_TYPE) << r.name;
        EXPECT_EQ(J7IT_TypeSubclass(statement, t), r.subclass) << r.name;
        EXPECT_EQ(J7IT_TypeSizeof(t, 0), r.size) << r.name;
        EXPECT_EQ(J7IT_VariantType(t), r.variant) << r.name;
        EXPECT_EQ(J7IT_TypeDebugType(t), r.debug) << r.name;
        EXPECT_EQ(J7IT_TypeBaseType(statement, t), r.base) << r.name;
    }
    EXPECT_EQ(J7IT_FindType(dataTypes, "MESSAGE"), message);
    // The second argument is an element count: SHORT, at 2 bytes, times 5 gives 10. A count of 0
    // gives one element's size, as in the table above.
    EXPECT_EQ(J7IT_TypeSizeof(J7IT_ShortType, 5), 10);
    // The hidden types are in no scope.
    EXPECT_EQ(J7IT_FindType(dataTypes, "DATA"), nullptr);
    EXPECT_EQ(J7IT_FindType(dataTypes, "POINTER"), nullptr);
    EXPECT_STREQ(J7I_IdentifierName(J7IT_CodeType), "CODE");
    EXPECT_EQ(J7IT_TypeBaseType(nullptr, J7IT_ArrayType), nullptr);
    EXPECT_TRUE(messages.messages().empty());

    // J7IT_GetQuantityType maps an index to a type, with 0 giving INT. Indices outside the table,
    // such as 36 and -1, give null.
    EXPECT_EQ(J7IT_GetQuantityType(0), J7IT_IntType);
    EXPECT_EQ(J7IT_GetQuantityType(7), J7IT_Time);
    EXPECT_STREQ(J7I_IdentifierName(J7IT_GetQuantityType(7)), "TIME");
    EXPECT_STREQ(J7I_IdentifierName(J7IT_GetQuantityType(18)), "CLOCK_TIME");
    EXPECT_EQ(J7IT_GetQuantityType(18), J7IT_ClockTime);
    EXPECT_STREQ(J7I_IdentifierName(J7IT_GetQuantityType(33)), "ECONOMY_US");
    EXPECT_EQ(J7IT_GetQuantityType(36), nullptr);
    EXPECT_EQ(J7IT_GetQuantityType(-1), nullptr);
    EXPECT_STREQ(J7I_IdentifierName(J7IT_Voltage), "VOLTAGE");
    EXPECT_STREQ(J7I_IdentifierName(J7IT_Current), "CURRENT");
    EXPECT_STREQ(J7I_IdentifierName(J7IT_Resistance), "RESISTANCE");
    EXPECT_STREQ(J7I_IdentifierName(J7IT_Frequency), "FREQUENCY");

    struct Q {
        J7I_Identifier* type;
        int expected;
    } quantities[] = {{J7IT_IntType, 0},       {J7IT_CharType, 0},  {J7IT_ShortType, 0},
                      {J7IT_QuantityType, -1}, {J7IT_Voltage, 1},   {J7IT_Time, 7},
                      {J7IT_WordType, -1},     {J7IT_BoolType, -1}, {nullptr, -1}};
    // This is the reverse mapping. INT, CHAR and SHORT give 0, while QUANTITY itself, WORD, BOOL
    // and null give -1.
    for (const Q& q : quantities)
        EXPECT_EQ(J7IT_GetQuantityIdentifier(q.type), q.expected) << J7I_IdentifierName(q.type);
}

// BOOL is an enumeration of two values: FALSE at index 0 and TRUE at index 1. A value past the end
// gives null.
TEST_F(Types, BoolAndAllocateSpace)
{
    EXPECT_EQ(J7IT_EnumRange(J7IT_BoolType), 2);
    EXPECT_EQ(J7IT_EnumGetValue(J7IT_BoolType, 0), J7IT_False);
    EXPECT_EQ(J7IT_EnumGetValue(J7IT_BoolType, 1), J7IT_True);
    EXPECT_EQ(J7IT_EnumGetValue(J7IT_BoolType, 2), nullptr);
    EXPECT_STREQ(J7I_IdentifierName(J7IT_True), "TRUE");
    EXPECT_EQ(J7I_IdentifierType(J7IT_True), J7IT_BoolType);
    EXPECT_EQ(J7I_IdentifierClass(J7IT_True), J7I_ENUM_VALUE);
    EXPECT_EQ(J7I_IdentifierDimension(J7IT_True, nullptr), -1);
    TRV_Value value = -1;
    // The constant is read through the descriptor's constantValueHook, which returns 1 on success
    // and writes the value through the pointer.
    ASSERT_EQ(J7IT_True->descriptor->constantValueHook(J7IT_True, 0, &value, nullptr), 1);
    EXPECT_EQ(value, 1);

    J7I_Identifier* space = J7I_FindIdentifier(nullptr, J7IT_LanguageDomain(), "ALLOCATE_SPACE");
    ASSERT_NE(space, nullptr);
    EXPECT_EQ(J7I_IdentifierClass(space), J7I_CONSTANT);
    EXPECT_EQ(J7I_IdentifierType(space), J7IT_IntType);
    ASSERT_EQ(space->descriptor->constantValueHook(space, 0, &value, nullptr), 1);
    EXPECT_EQ(value, 128);
}

// An enumeration takes exactly 256 values. The 257th is refused with a message and is not
// declared, and the range stays at 256.
TEST_F(Types, EnumerationsTakeTwoHundredAndFiftySixValues)
{
    J7I_Identifier* e = J7IT_EnumerationType(dataTypes, domain, statement, "E");
    ASSERT_NE(e, nullptr);
    for (int i = 0; i < 256; ++i)
        ASSERT_NE(J7IT_EnumerationValue(dataTypes, domain, statement, e, ("V" + std::to_string(i)).c_str()), nullptr)
            << i;
    EXPECT_TRUE(messages.messages().empty());
    EXPECT_EQ(J7IT_EnumerationValue(dataTypes, domain, statement, e, "V256"), nullptr);
    EXPECT_EQ(messages.texts(), (std::vector<std::string>{"ENUM types can only have 256 values"}));
    EXPECT_EQ(J7I_FindIdentifier(dataTypes, domain, "V256"), nullptr);
    EXPECT_EQ(J7IT_EnumRange(e), 256);
    EXPECT_STREQ(J7I_IdentifierName(J7IT_EnumGetValue(e, 255)), "V255");
    // A value whose name is taken is refused and does not count.
    J7I_Identifier* f = J7IT_EnumerationType(dataTypes, domain, statement, "F");
    // V1 already exists from enumeration E, so F refuses it and keeps a range of 0. A value cannot
    // be added to a non-enumeration type such as INT.
    EXPECT_EQ(J7IT_EnumerationValue(dataTypes, domain, statement, f, "V1"), nullptr);
    EXPECT_EQ(J7IT_EnumRange(f), 0);
    EXPECT_EQ(J7IT_EnumerationValue(dataTypes, domain, statement, J7IT_IntType, "W"), nullptr);
}

TEST_F(Types, ArraysPointersAndRecords)
{
    // Asking again for an array of the same element type returns the same identifier. That
    // identifier lives in the element type's scope and is flagged J7I_DIMENSIONED.
    J7I_Identifier* array = J7IT_Array(domain, statement, J7IT_Voltage);
    ASSERT_NE(array, nullptr);
    EXPECT_STREQ(J7I_IdentifierName(array), "VOLTAGE[]");
    EXPECT_EQ(J7IT_Array(domain, statement, J7IT_Voltage), array);
    EXPECT_EQ(J7IT_ArrayOf(array), reinterpret_cast<TRV_Value>(J7IT_Voltage));
    EXPECT_EQ(J7I_IdentifierScope(array), J7I_IdentifierScope(J7IT_Voltage));
    EXPECT_TRUE(J7IT_IsArrayType(array));
    EXPECT_EQ(J7I_IdentifierFlags(array) & J7I_DIMENSIONED, J7I_DIMENSIONED);
    EXPECT_EQ(J7IT_TypeSizeof(array, 0), 8);
    EXPECT_EQ(J7IT_TypeBaseType(statement, array), J7IT_ArrayType);
    // The 30-character name plus "[]" would be 32 characters, so the 31-character cut drops the
    // closing bracket.
    J7I_Identifier* longType = J7IT_EnumerationType(dataTypes, domain, statement, "ABCDEFGHIJKLMNOPQRSTUVWXYZ1234");
    EXPECT_STREQ(J7I_IdentifierName(J7IT_Array(domain, statement, longType)), "ABCDEFGHIJKLMNOPQRSTUVWXYZ1234[");

    // J7IT_Record pushes the record's field scope as the current scope. Fields are allocated into
    // it, and it must be popped afterwards.
    J7I_Identifier* record = J7IT_Record(dataTypes, domain, statement, "R");
    ASSERT_NE(record, nullptr);
    J7I_Scope* fields = J7IT_RecordScope(record);
    EXPECT_EQ(J7I_GetScope(domain, statement), fields); // fields are declared in it next
    EXPECT_EQ(J7I_GetScopeIdentifier(fields), record);
    J7I_ScopeAllocate(fields, J7IT_CharType, 1);
    J7I_ScopeAllocate(fields, J7IT_IntType, 1);
    // CHAR takes offset 0 and INT is padded to 2, giving 6. A count of 2 gives 12.
    EXPECT_EQ(J7IT_TypeSizeof(record, 0), 6); // CHAR at 0, INT at 2
    EXPECT_EQ(J7IT_TypeSizeof(record, 2), 12);
    J7I_PopScope(domain);
    EXPECT_TRUE(J7IT_IsRecordType(record));

    // Two distinct pointer types to the same record match as arguments. A pointer to INT or to
    // another pointer is refused with a message and leaves no declared name.
    J7I_Identifier* p = J7IT_Pointer(dataTypes, domain, statement, "P", record);
    J7I_Identifier* q = J7IT_Pointer(dataTypes, domain, statement, "Q", record);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(J7IT_PointerAt(p), record);
    EXPECT_TRUE(J7IT_PointerType(p));
    EXPECT_EQ(J7IT_MatchArgType(module, statement, p, q), 1);
    EXPECT_EQ(J7IT_Pointer(dataTypes, domain, statement, "BAD", J7IT_IntType), nullptr);
    EXPECT_EQ(J7IT_Pointer(dataTypes, domain, statement, "BAD", p), nullptr);
    EXPECT_EQ(messages.texts(),
              (std::vector<std::string>{"POINTERs can only point to RECORDs", "POINTERs can only point to RECORDs"}));
    EXPECT_EQ(J7I_FindIdentifier(dataTypes, domain, "BAD"), nullptr);

    // A function type keeps its prototype, has CODE as its base and counts as a pointer type, but
    // points at no record.
    J7I_Identifier* proto = J7I_NewIdentifier(dataTypes, domain, statement, "proto", J7IT_IntType, nullptr);
    J7I_Identifier* ft = J7IT_FunctionType(dataTypes, domain, statement, "FT", proto);
    EXPECT_EQ(J7IT_FunctionTypePrototype(ft), proto);
    EXPECT_EQ(J7IT_TypeBaseType(statement, ft), J7IT_CodeType);
    EXPECT_TRUE(J7IT_PointerType(ft));
    EXPECT_EQ(J7IT_VariantType(ft), 9);
    EXPECT_EQ(J7IT_PointerAt(ft), nullptr);

    // Reading a non-type.
    messages.clear();
    // Reading type properties of a non-type gives 0 or null. The test expects two "not a type"
    // messages across these four reads.
    EXPECT_EQ(J7IT_TypeSubclass(statement, proto), 0);
    EXPECT_EQ(J7IT_TypeBaseType(nullptr, proto), nullptr);
    EXPECT_EQ(J7IT_TypeBaseType(statement, proto), nullptr);
    EXPECT_EQ(J7IT_TypeSizeof(proto, 3), 0);
    EXPECT_EQ(messages.texts(), (std::vector<std::string>{"'proto' is not a type", "'proto' is not a type"}));
}

TEST_F(Types, MatchingRules)
{
    J7I_Identifier* e = J7IT_EnumerationType(dataTypes, domain, statement, "E");
    J7IT_EnumerationValue(dataTypes, domain, statement, e, "E0");
    J7I_Identifier* r = J7IT_Record(dataTypes, domain, statement, "R");
    J7I_ScopeAllocate(J7IT_RecordScope(r), J7IT_IntType, 2);
    J7I_PopScope(domain);
    J7I_Identifier* p = J7IT_Pointer(dataTypes, domain, statement, "P", r);
    J7I_Identifier* message = J7IT_FindType(dataTypes, "MESSAGE");
    // Two INT fields make the record 8 bytes, the one size in this list above 4, so WORD matches
    // everything here except the record.
    J7I_Identifier* types[] = {J7IT_IntType,
                               J7IT_CharType,
                               J7IT_ShortType,
                               J7IT_WordType,
                               J7IT_QuantityType,
                               J7IT_Voltage,
                               J7IT_Current,
                               e,
                               J7IT_StringType,
                               message,
                               p,
                               r};
    // Arguments (J7IT_MatchArgType); symmetric. Columns in the order of types[].
    const char* argument[] = {
        // I C S W Q V A E S M P R
        "100110000000", // INT
        "010100000000", // CHAR
        "001100000000", // SHORT
        "111111111110", // WORD: anything of at most 4 bytes (the record has 8)
        "100111100000", // QUANTITY: integer, quantity or enumeration types of its size
        "000111000000", // VOLTAGE
        "000110100000", // CURRENT
        "000100010000", // enumeration
        "000100001100", // STRING
        "000100001100", // MESSAGE
        "000100000010", // pointer
        "000000000001", // record
    };
    // Assignment and operators (J7IT_MatchType): the integer types also mix freely.
    const char* assignment[] = {
        "111110000000", "111110000000", "111110000000", "111111111110", "111111100000", "000111000000",
        "000110100000", "000100010000", "000100001100", "000100001100", "000100000010", "000000000001",
    };
    // Each pair is checked against both tables: '1' means a match and '0' means none.
    for (std::size_t i = 0; i < std::size(types); ++i)
        for (std::size_t j = 0; j < std::size(types); ++j) {
            EXPECT_EQ(J7IT_MatchArgType(module, statement, types[i], types[j]), argument[i][j] - '0')
                << J7I_IdentifierName(types[i]) << " / " << J7I_IdentifierName(types[j]);
            EXPECT_EQ(J7IT_MatchType(module, statement, types[i], types[j]), assignment[i][j] - '0')
                << J7I_IdentifierName(types[i]) << " = " << J7I_IdentifierName(types[j]);
        }
    // A null type matches nothing.
    EXPECT_EQ(J7IT_MatchArgType(module, statement, nullptr, nullptr), 0);
    EXPECT_EQ(J7IT_MatchType(module, statement, J7IT_IntType, nullptr), 0);

    // STRING for MESSAGE warns: once per module, or every time when strict.
    std::vector<std::string> warnings;
    // The matrix above paired STRING with MESSAGE several times, yet only one warning appears,
    // carrying the suppression note.
    for (const auto& m : messages.messages())
        if (m.severity == J7T_WARNING)
            warnings.push_back(m.text);
    EXPECT_EQ(warnings, (std::vector<std::string>{
                            "'STRING' coerced to a MESSAGE - further warnings in this category suppressed"}));
    messages.clear();
    // With J7P_STRICT, every coercion warns in either direction, using the shorter text.
    J7P_SetModuleFlags(module, J7P_STRICT);
    J7IT_MatchArgType(module, statement, J7IT_StringType, message);
    J7IT_MatchArgType(module, statement, message, J7IT_StringType);
    EXPECT_EQ(messages.texts(),
              (std::vector<std::string>{"'STRING' coerced to a MESSAGE", "'STRING' coerced to a MESSAGE"}));
}

TEST_F(Types, Predicates)
{
    J7I_Identifier* message = J7IT_FindType(dataTypes, "MESSAGE");
    // MESSAGE counts as a string type only when the data-type domain is passed.
    EXPECT_TRUE(J7IT_IsStringType(dataTypes, message));
    EXPECT_TRUE(J7IT_IsStringType(nullptr, J7IT_StringType));
    EXPECT_FALSE(J7IT_IsStringType(nullptr, message));
    EXPECT_FALSE(J7IT_IsStringType(dataTypes, nullptr));
    EXPECT_TRUE(J7IT_PointerType(message));
    EXPECT_TRUE(J7IT_PointerType(J7IT_StringType));
    EXPECT_FALSE(J7IT_PointerType(J7IT_IntType));
    // BOOL counts as a quantity type, while WORD and STRING do not.
    EXPECT_TRUE(J7IT_IsQuantityType(J7IT_BoolType));
    EXPECT_TRUE(J7IT_IsQuantityType(J7IT_Time));
    EXPECT_FALSE(J7IT_IsQuantityType(J7IT_WordType));
    EXPECT_FALSE(J7IT_IsQuantityType(J7IT_StringType));
    EXPECT_TRUE(J7IT_IsWordType(J7IT_ShortType));
    EXPECT_FALSE(J7IT_IsWordType(J7IT_Array(domain, statement, J7IT_IntType)));
    EXPECT_FALSE(J7IT_IsQuantityFloat());
}

TEST_F(Types, ListingDetails)
{
    J7I_Identifier* empty = J7IT_EnumerationType(dataTypes, domain, statement, "EMPTY");
    J7I_Identifier* r = J7IT_Record(dataTypes, domain, statement, "R");
    J7I_ScopeAllocate(J7IT_RecordScope(r), J7IT_CharType, 3);
    J7I_PopScope(domain);
    J7I_Identifier* p = J7IT_Pointer(dataTypes, domain, statement, "P", r);
    J7I_Identifier* a = J7IT_Array(domain, statement, J7IT_Voltage);
    // Each identifier is listed at indent 0, one line each, into the captured stream.
    std::string text = j7test::captureStream([&](FILE* f) {
        for (J7I_Identifier* id : {J7IT_BoolType, empty, r, p, a, J7IT_Voltage, J7IT_IntType, J7IT_True})
            J7I_PrintIdentifier(f, id, 0);
    });
    // The record's three CHARs are listed as Size=4, rounded up to even. The quantity line ends
    // with a space after its ID, and TRUE is listed as an enumeration value whose type is BOOL.
    EXPECT_EQ(text, "TYPE     ENUMERATION_TYPE   <NO TYPE>    BOOL = (FALSE,TRUE)\n"
                    "TYPE     ENUMERATION_TYPE   <NO TYPE>    EMPTY = ()\n"
                    "TYPE     RECORD_TYPE        <NO TYPE>    R Size=4\n"
                    "TYPE     POINTER_TYPE       <NO TYPE>    P At=R\n"
                    "TYPE     ARRAY              <NO TYPE>    VOLTAGE[] =>VOLTAGE\n"
                    "TYPE     QUANTITY_TYPE      <NO TYPE>    VOLTAGE ID=1 \n"
                    "TYPE     SIMPLE_TYPE        <NO TYPE>    INT\n"
                    "ENUM_VALUE ENUMERATION_VALUE  BOOL         TRUE\n");
}

TEST_F(Types, ModuleLookUpAndBuiltIns)
{
    J7I_Identifier* x = J7I_NewIdentifier(dataTypes, domain, statement, "x", J7IT_IntType, nullptr);
    // Class 0 accepts any class. The module's name is stored upper case, so the prefix is DEMO. A
    // class mismatch and an unknown name each give their own message.
    EXPECT_EQ(J7P_FindIdentifier(module, statement, "x", 0), x);
    EXPECT_EQ(J7P_FindIdentifier(module, statement, "DEMO.x", J7I_NAME), x);
    EXPECT_EQ(J7P_FindIdentifier(module, statement, "VOLTAGE", J7I_TYPE), J7IT_Voltage);
    EXPECT_EQ(J7P_FindIdentifier(module, statement, "x", J7I_VARIABLE), nullptr);
    EXPECT_EQ(J7P_FindIdentifier(module, statement, "nope", 0), nullptr);
    EXPECT_EQ(messages.texts(),
              (std::vector<std::string>{"'x' - Wrong class of identifier", "'nope' - Unknown identifier"}));
    EXPECT_STREQ(J7P_ModuleName(module), "DEMO");

    // A used module shares the main module's data types and finds the main module's names.
    J7P_Module* used = J7P_NewModule("lib", module);
    EXPECT_EQ(J7P_DataTypeDomain(used), dataTypes);
    EXPECT_EQ(J7P_FindIdentifier(used, statement, "x", 0), x);
    J7P_DelModule(used);
    EXPECT_NE(J7IT_FindType(dataTypes, "MESSAGE"), nullptr);

    static const int descriptor = 7;
    // A built-in function is found from any domain. A second registration under the same name
    // returns null, and the identifier is deleted here since no domain owns it in this test.
    J7I_Identifier* bif = J7IT_BuiltInFunction("test_builtin", &descriptor);
    ASSERT_NE(bif, nullptr);
    EXPECT_EQ(J7I_IdentifierClass(bif), J7I_BUILT_IN_FUNCTION);
    EXPECT_EQ(J7I_FindIdentifier(nullptr, domain, "test_builtin"), bif);
    EXPECT_EQ(J7IT_BuiltInFunction("test_builtin", &descriptor), nullptr);
    J7I_DelIdentifier(bif);
}

} // namespace
