// The language domain with its primitive types, the exported type handles, and the data-type
// domain that each module gets.
#include <array>

#include "j7it_internal.h"
#include "trevane/euc.h"
#include "trevane/hs.h"
#include "trevane/j7e.h"
#include "trevane/j7iv.h"
#include "trevane/j7p.h"

extern "C" {
// Handles to the language's predefined types and values. All stay null until J7IT_Initialise runs;
// J7IT_LanguageDomain, J7IT_GetQuantityType and J7IT_SetupDataType each call it first.
J7I_Identifier* J7IT_IntType = nullptr;
J7I_Identifier* J7IT_CharType = nullptr;
J7I_Identifier* J7IT_StringType = nullptr;
J7I_Identifier* J7IT_WordType = nullptr;
J7I_Identifier* J7IT_ShortType = nullptr;
J7I_Identifier* J7IT_FloatType = nullptr;
J7I_Identifier* J7IT_VoidType = nullptr;
J7I_Identifier* J7IT_QuantityType = nullptr;
J7I_Identifier* J7IT_DataType = nullptr;
J7I_Identifier* J7IT_CodeType = nullptr;
J7I_Identifier* J7IT_PtrType = nullptr;
J7I_Identifier* J7IT_ArrayType = nullptr;
J7I_Identifier* J7IT_BoolType = nullptr;
J7I_Identifier* J7IT_False = nullptr;
J7I_Identifier* J7IT_True = nullptr;
J7I_Identifier* J7IT_Voltage = nullptr;
J7I_Identifier* J7IT_Current = nullptr;
J7I_Identifier* J7IT_Resistance = nullptr;
J7I_Identifier* J7IT_Time = nullptr;
J7I_Identifier* J7IT_Frequency = nullptr;
J7I_Identifier* J7IT_ClockTime = nullptr;
}

namespace vantor::jexa7 {
namespace {

constexpr int kBoolDebugCode = 102;
constexpr int kDataDebugCode = 103;
// The value given to the predefined constant ALLOCATE_SPACE.
constexpr int32_t kAllocateSpace = 128;

// In order of creation.
constexpr const char* kDataTypeNames[] = {"MESSAGE",     "CONNECTOR",  "VIEW",     "PIN",       "PICTURE",
                                          "PARAMETER",   "HELPSCREEN", "WAVEFORM", "COMPONENT", "POINT",
                                          "BINARY_DATA", "CONVERTER",  "VARLOC"};
// Fixes the count at 13, so adding or removing a data type name fails to compile until this check
// is changed too.
static_assert(std::size(kDataTypeNames) == 13);

// The language domain is made once and kept for the process; once it is non-null, initialisation
// has begun.
J7I_Domain* g_language = nullptr;
// Index 0 holds INT; indexes 1 to J7IT_QUANTITY_COUNT hold the quantity type with that number.
std::array<J7I_Identifier*, J7IT_QUANTITY_COUNT + 1> g_quantities{};

// A type that no scope holds, reachable only through its handle; it lives for the process.
J7I_Identifier* hiddenType(const char* name)
{
    // Built by hand, not through J7I_NewIdentifier, so it joins no scope and no lookup finds it.
    // Its fields are zero-filled, which gives debug code 0, and it uses kHiddenInfo, whose size is
    // 0.
    auto* type = new J7I_Identifier;
    type->descriptor = &kSimpleType;
    type->name = name;
    allocateFields(type);
    fieldsOf<TypeFields>(type).info = &kHiddenInfo;
    return type;
}

J7I_Identifier* primitive(const char* name, const J7I_Class* kind, TypeInfo* info, int debugCode)
{
    // Declares in the language domain's current scope, the Language Primitives scope, with no
    // data-type domain and no statement.
    return declareType(nullptr, g_language, nullptr, name, kind, info, debugCode);
}

} // namespace
} // namespace vantor::jexa7

using namespace vantor::jexa7;

extern "C" {

void J7IT_Initialise(void) noexcept
{
    // g_language is set before any primitive is made, so a call that reaches here during
    // initialisation also returns early rather than starting over.
    if (g_language != nullptr)
        return;
    J7T_Initialise();
    HS_Initialise();
    g_language = J7I_NewDomain("");
    J7I_PushScope(g_language, J7I_NewScope(g_language, "Language Primitives", J7I_GLOBAL));

    J7IT_IntType = primitive("INT", &kSimpleType, &kIntInfo, 0);
    J7IT_CharType = primitive("CHAR", &kSimpleType, &kCharInfo, 100);
    J7IT_StringType = primitive("STRING", &kSimpleType, &kStringInfo, 101);
    // WORD shares INT's info, so it has INT's size and base. The two differ only as handles, which
    // the matching rules in j7it_types.cpp compare directly.
    J7IT_WordType = primitive("WORD", &kSimpleType, &kIntInfo, 0);
    J7IT_ShortType = primitive("SHORT", &kSimpleType, &kShortInfo, 106);
    J7IT_FloatType = primitive("FLOAT", &kSimpleType, &kFloatInfo, 0);
    J7IT_VoidType = primitive("VOID", &kSimpleType, &kVoidInfo, 0);
    // DATA, CODE, POINTER and ARRAY cannot be found by name; they serve only as the base types of
    // the data, function, pointer and array kinds.
    J7IT_DataType = hiddenType("DATA");
    J7IT_CodeType = hiddenType("CODE");
    J7IT_PtrType = hiddenType("POINTER");
    J7IT_ArrayType = hiddenType("ARRAY");
    J7IT_QuantityType = primitive("QUANTITY", &kSimpleType, &kIntInfo, 0);
    // Declared in the language scope so it can be found by name; no handle to it is kept.
    J7IT_EnumerationType(nullptr, g_language, nullptr, "QUANTITY_TYPE");

    // Quantity number 0 stands for plain INT, so J7IT_GetQuantityType(0) returns J7IT_IntType.
    g_quantities[0] = J7IT_IntType;
    for (int number = 1; number <= J7IT_QUANTITY_COUNT; ++number) {
        // Each quantity type shares INT's info and uses its number both as debug code and as
        // quantity: number 3 gets debug code 3 and quantity 3.
        J7I_Identifier* type = primitive(EUC_QuantityName(number), &kQuantityType, &kIntInfo, number);
        if (TypeFields* f = typeFields(type))
            f->quantity = number;
        g_quantities[std::size_t(number)] = type;
    }
    // Looked up by name among the quantity types just made; a handle stays null if
    // EUC_QuantityName gave no type that name.
    J7IT_Voltage = J7I_FindDomainIdentifier(g_language, "VOLTAGE");
    J7IT_Current = J7I_FindDomainIdentifier(g_language, "CURRENT");
    J7IT_Resistance = J7I_FindDomainIdentifier(g_language, "RESISTANCE");
    J7IT_Time = J7I_FindDomainIdentifier(g_language, "TIME");
    J7IT_Frequency = J7I_FindDomainIdentifier(g_language, "FREQUENCY");
    J7IT_ClockTime = J7I_FindDomainIdentifier(g_language, "CLOCK_TIME");

    J7IT_BoolType = primitive("BOOL", &kEnumerationType, &kEnumInfo, kBoolDebugCode);
    // Values take ordinals in order of declaration, so FALSE is 0 and TRUE is 1.
    J7IT_False = J7IT_EnumerationValue(nullptr, g_language, nullptr, J7IT_BoolType, "FALSE");
    J7IT_True = J7IT_EnumerationValue(nullptr, g_language, nullptr, J7IT_BoolType, "TRUE");

    J7IC_Constant(nullptr, g_language, nullptr, "ALLOCATE_SPACE", J7IT_IntType, J7IV_SCALAR, nullptr,
                  J7E_Append(nullptr, J7E_ConstantTerm(J7E_CONSTANT, J7IT_IntType, kAllocateSpace)));

    // Base types are filled in only after every primitive exists; until then J7IT_TypeBaseType
    // returns null for these kinds. Enumerations take CHAR as base, in line with their 1-byte
    // size. WORD, QUANTITY and every quantity type get INT through kIntInfo.
    kIntInfo.base = J7IT_IntType;
    kCharInfo.base = J7IT_CharType;
    kStringInfo.base = J7IT_StringType;
    kShortInfo.base = J7IT_ShortType;
    kFloatInfo.base = J7IT_FloatType;
    kEnumInfo.base = J7IT_CharType;
    kDataInfo.base = J7IT_DataType;
    kFunctionInfo.base = J7IT_CodeType;
    kPointerInfo.base = J7IT_PtrType;
    kArrayInfo.base = J7IT_ArrayType;
}

J7I_Domain* J7IT_LanguageDomain(void) noexcept
{
    J7IT_Initialise();
    return g_language;
}

J7I_Identifier* J7IT_GetQuantityType(int number) noexcept
{
    J7IT_Initialise();
    // A number outside 0 to J7IT_QUANTITY_COUNT gives null.
    return number >= 0 && number <= J7IT_QUANTITY_COUNT ? g_quantities[std::size_t(number)] : nullptr;
}

// Gives each module a domain of its own, holding the 13 data types in a global scope that is
// pushed on it. All 13 share kDataInfo, so each is 4 bytes with DATA as its base type. A null
// module does nothing.
void J7IT_SetupDataType(J7P_Module* module) noexcept
{
    if (module == nullptr)
        return;
    J7IT_Initialise();
    J7I_Domain* domain = J7I_NewDomain("");
    J7I_PushScope(domain, J7I_NewScope(domain, "DataType Primitives", J7I_GLOBAL));
    for (const char* name : kDataTypeNames)
        declareType(nullptr, domain, nullptr, name, &kDataType, &kDataInfo, kDataDebugCode);
    J7P_SetDataTypeDomain(module, domain);
}

} // extern "C"
