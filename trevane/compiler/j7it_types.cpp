// Type identifiers: their kinds, creation, reading, predicates and the two matching rules on
// which assignment, argument passing and operators rest.
#include <climits>

#include "j7it_internal.h"
#include "j7t_internal.h"
#include "trevane/j7iv.h"
#include "trevane/j7p.h"

namespace vantor::jexa7 {
namespace {

constexpr int kArrayTypeDebugCode = 0;
// Pointer and record types share one debug code.
constexpr int kPointerDebugCode = 105;
constexpr int kRecordDebugCode = 105;
constexpr int kEnumerationDebugCode = 104;
constexpr int kFunctionTypeDebugCode = 0;

// Lists the values in ordinal order from the enumeration's linked list, comma separated: BOOL
// prints " = (FALSE,TRUE)".
void printEnumeration(FILE* stream, J7I_Identifier* type)
{
    std::fputs(" = (", stream);
    const char* separator = "";
    for (J7I_Identifier* v = fieldsOf<TypeFields>(type).first; v != nullptr; v = fieldsOf<EnumValueFields>(v).next) {
        std::fprintf(stream, "%s%s", separator, v->name.c_str());
        separator = ",";
    }
    std::fputs(")\n", stream);
}
void printRecord(FILE* stream, J7I_Identifier* type)
{
    // The size printed is the record scope's size, rounded up to even.
    std::fprintf(stream, " Size=%d\n", int(J7I_ScopeSize(J7IT_RecordScope(type))));
}
void printArray(FILE* stream, J7I_Identifier* type)
{
    // For an array the word holds the element type.
    std::fprintf(stream, " =>%s\n",
                 J7I_IdentifierName(reinterpret_cast<J7I_Identifier*>(fieldsOf<TypeFields>(type).word)));
}
void printPointer(FILE* stream, J7I_Identifier* type)
{
    std::fprintf(stream, " At=%s\n", J7I_IdentifierName(J7IT_PointerAt(type)));
}
void printQuantity(FILE* stream, J7I_Identifier* type)
{
    std::fprintf(stream, " ID=%d \n", fieldsOf<TypeFields>(type).quantity);
}
// Delete hook of record types: the record's field scope, with every field in it, is freed along
// with the record.
void deleteRecord(J7I_Identifier* type)
{
    J7I_DelScope(J7IT_RecordScope(type));
}
// Size hook of record types: a record is as big as its field scope, rounded up to even, so its
// size grows as fields are allocated.
int32_t recordSize(J7I_Identifier* type)
{
    return J7I_ScopeSize(J7IT_RecordScope(type));
}

// Constant hook of enumeration values: the value is the ordinal. out may be null, and 1 is
// returned either way.
int enumValueConstant(J7I_Identifier* value, int, TRV_Value* out, J7P_Module*)
{
    if (out != nullptr)
        *out = fieldsOf<EnumValueFields>(value).ordinal;
    return 1;
}
int scalar(J7I_Identifier*, J7I_Identifier**)
{
    return -1;
}

// Every type kind uses the same fields, so they share one size; allocateFields gives each type
// this many zero-filled bytes.
constexpr std::size_t kTypeSize = sizeof(TypeFields);

} // namespace

// Keep the class numbers in step with the class table of j7i.h.
const J7I_Class kSimpleType = {"SIMPLE_TYPE", kTypeSize, J7I_TYPE, nullptr, nullptr, nullptr,
                               nullptr,       nullptr,   nullptr,  nullptr, nullptr};
// Quantity, enumeration, record, array and pointer types print extra details; record types alone
// have a delete hook.
const J7I_Class kQuantityType = {"QUANTITY_TYPE", kTypeSize, J7I_TYPE, nullptr, printQuantity, nullptr,
                                 nullptr,         nullptr,   nullptr,  nullptr, nullptr};
const J7I_Class kEnumerationType = {"ENUMERATION_TYPE",
                                    kTypeSize,
                                    J7I_TYPE,
                                    nullptr,
                                    printEnumeration,
                                    nullptr,
                                    nullptr,
                                    nullptr,
                                    nullptr,
                                    nullptr,
                                    nullptr};
const J7I_Class kDataType = {"DATA_TYPE", kTypeSize, J7I_TYPE, nullptr, nullptr, nullptr,
                             nullptr,     nullptr,   nullptr,  nullptr, nullptr};
const J7I_Class kFunctionType = {"FUNCTION_TYPE", kTypeSize, J7I_TYPE, nullptr, nullptr, nullptr,
                                 nullptr,         nullptr,   nullptr,  nullptr, nullptr};
const J7I_Class kRecordType = {"RECORD_TYPE", kTypeSize, J7I_TYPE, deleteRecord, printRecord, nullptr,
                               nullptr,       nullptr,   nullptr,  nullptr,      nullptr};
// Arrays alone carry J7I_DIMENSIONED beside J7I_TYPE.
const J7I_Class kArrayType = {
    "ARRAY", kTypeSize, J7I_TYPE | J7I_DIMENSIONED, nullptr, printArray, nullptr, nullptr, nullptr, nullptr,
    nullptr, nullptr};
const J7I_Class kPointerType = {"POINTER_TYPE", kTypeSize, J7I_TYPE, nullptr, printPointer, nullptr,
                                nullptr,        nullptr,   nullptr,  nullptr, nullptr};
// Enumeration values are not types: they have their own class and fields, and a constant hook that
// yields the ordinal.
const J7I_Class kEnumerationValue = {"ENUMERATION_VALUE",
                                     sizeof(EnumValueFields),
                                     J7I_ENUM_VALUE,
                                     nullptr,
                                     nullptr,
                                     enumValueConstant,
                                     nullptr,
                                     nullptr,
                                     nullptr,
                                     scalar,
                                     nullptr};
const J7I_Class kBuiltIn = {
    "BIF",  sizeof(BuiltInFields), J7I_BUILT_IN_FUNCTION, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    nullptr};

// subclass, base type (filled at initialisation), size, variant type code, size hook
TypeInfo kIntInfo = {J7IT_SIMPLE, nullptr, 4, 3, nullptr};
// CHAR and enumerations share one size and variant code.
TypeInfo kCharInfo = {J7IT_SIMPLE, nullptr, 1, 17, nullptr};
TypeInfo kStringInfo = {J7IT_SIMPLE, nullptr, 4, 8, nullptr};
TypeInfo kShortInfo = {J7IT_SIMPLE, nullptr, 2, 2, nullptr};
TypeInfo kFloatInfo = {J7IT_SIMPLE, nullptr, 4, 4, nullptr};
// VOID and the hidden types have size 0, so J7I_ScopeAllocate returns -1 for them.
TypeInfo kVoidInfo = {J7IT_SIMPLE, nullptr, 0, 0, nullptr};
TypeInfo kHiddenInfo = {J7IT_SIMPLE, nullptr, 0, 0, nullptr};
TypeInfo kEnumInfo = {J7IT_ENUMERATION, nullptr, 1, 17, nullptr};
TypeInfo kDataInfo = {J7IT_DATA, nullptr, 4, 13, nullptr};
TypeInfo kFunctionInfo = {J7IT_FUNCTION_TYPE, nullptr, 4, 9, nullptr};
// The size of 0 is never read for records, because the size hook takes its place.
TypeInfo kRecordInfo = {J7IT_RECORD, nullptr, 0, 13, recordSize};
TypeInfo kArrayInfo = {J7IT_ARRAY, nullptr, 8, 0x2000, nullptr};
TypeInfo kPointerInfo = {J7IT_POINTER, nullptr, 4, 0x4000, nullptr};

// Returns null for null or for any identifier whose class is not J7I_TYPE, so enumeration values
// and built-ins never have their fields read as type fields.
TypeFields* typeFields(J7I_Identifier* identifier)
{
    if (identifier == nullptr || J7I_IdentifierClass(identifier) != J7I_TYPE)
        return nullptr;
    return &fieldsOf<TypeFields>(identifier);
}

J7I_Identifier* declareType(J7I_Domain* dataTypes, J7I_Domain* domain, J7T_Statement* statement, const char* name,
                            const J7I_Class* kind, TypeInfo* info, int debugCode)
{
    // Whatever J7I_NewIdentifier returns is passed on, null included; info and debug code are set
    // only when it is a type. All other fields stay zero, so an enumeration starts with no values
    // and a count of 0.
    J7I_Identifier* type = J7I_NewIdentifier(dataTypes, domain, statement, name, nullptr, kind);
    if (TypeFields* f = typeFields(type)) {
        f->info = info;
        f->debugCode = debugCode;
    }
    return type;
}

} // namespace vantor::jexa7

using namespace vantor::jexa7;

namespace {

int subclassOf(J7I_Identifier* type)
{
    TypeFields* f = typeFields(type);
    // Gives -1 for anything that is not a type.
    return f != nullptr ? f->info->subclass : -1;
}

TRV_Value wordOf(J7I_Identifier* type, int subclass)
{
    // The word means something different for each kind, so it is read only when the subclass
    // matches. Otherwise 0 is returned, which the readers below turn into a null or a count of 0.
    return subclassOf(type) == subclass ? typeFields(type)->word : 0;
}

bool isStringOrMessage(J7I_Identifier* type, J7I_Identifier* message)
{
    // message is the module's MESSAGE data type, or null when none is known, in which case only
    // STRING counts.
    return type != nullptr && (type == J7IT_StringType || type == message);
}

} // namespace

extern "C" {

J7I_Identifier* J7IT_EnumerationType(J7I_Domain* data_types, J7I_Domain* domain, J7T_Statement* statement,
                                     const char* name) noexcept
{
    // The enumeration's word counts its values, starting from the zero-filled 0.
    return declareType(data_types, domain, statement, name, &kEnumerationType, &kEnumInfo, kEnumerationDebugCode);
}

J7I_Identifier* J7IT_EnumerationValue(J7I_Domain* data_types, J7I_Domain* domain, J7T_Statement* statement,
                                      J7I_Identifier* enumeration, const char* name) noexcept
{
    // Gives null when enumeration is not an enumeration type.
    if (subclassOf(enumeration) != J7IT_ENUMERATION)
        return nullptr;
    TypeFields* e = typeFields(enumeration);
    // Once the count reaches J7IT_MAX_ENUM_VALUES, an error is raised and no value is made.
    if (e->word >= J7IT_MAX_ENUM_VALUES) {
        raise(statement, J7T_ERROR, "ENUM types can only have " + std::to_string(J7IT_MAX_ENUM_VALUES) + " values");
        return nullptr;
    }
    // The value's type is the enumeration itself.
    J7I_Identifier* value = J7I_NewIdentifier(data_types, domain, statement, name, enumeration, &kEnumerationValue);
    if (value == nullptr)
        return nullptr;
    auto& v = fieldsOf<EnumValueFields>(value);
    // The ordinal is the count before it is raised: the third value gets ordinal 2 and leaves the
    // count at 3. If J7I_NewIdentifier fails, the count is left unchanged.
    v.ordinal = int(e->word++);
    v.enumeration = enumeration;
    // Appending keeps the list in ordinal order, which printEnumeration and J7IT_EnumGetValue
    // walk.
    appendLinked<EnumValueFields>(e->first, e->last, value);
    return value;
}

J7I_Identifier* J7IT_FunctionType(J7I_Domain* data_types, J7I_Domain* domain, J7T_Statement* statement,
                                  const char* name, J7I_Identifier* prototype) noexcept
{
    J7I_Identifier* type =
        declareType(data_types, domain, statement, name, &kFunctionType, &kFunctionInfo, kFunctionTypeDebugCode);
    if (type != nullptr)
        fieldsOf<TypeFields>(type).word = reinterpret_cast<TRV_Value>(prototype);
    return type;
}

J7I_Identifier* J7IT_Record(J7I_Domain* data_types, J7I_Domain* domain, J7T_Statement* statement,
                            const char* name) noexcept
{
    J7I_Identifier* record =
        declareType(data_types, domain, statement, name, &kRecordType, &kRecordInfo, kRecordDebugCode);
    if (record == nullptr)
        return nullptr;
    // The field scope takes the record's name and is made in the same domain, with its owner set
    // to the record.
    J7I_Scope* scope = J7I_NewScope(domain, name, J7I_LOCAL);
    J7I_SetScopeIdentifier(scope, record);
    // Pushed so that it becomes the domain's current scope; it is left pushed here, for the caller
    // to pop.
    J7I_PushScope(domain, scope);
    // deleteRecord, recordSize and J7IT_RecordScope read the scope back from here.
    fieldsOf<TypeFields>(record).word = reinterpret_cast<TRV_Value>(scope);
    return record;
}

J7I_Identifier* J7IT_Array(J7I_Domain* domain, J7T_Statement* statement, J7I_Identifier* element) noexcept
{
    if (element == nullptr)
        return nullptr;
    // Named after the element type with "[]" added and cut to 31 characters: INT gives "INT[]".
    std::string name = cutName((element->name + "[]").c_str());
    // The element's own scope, so that each element type has one array type; a type in no
    // scope (the hidden ones) has its array type in the current scope.
    J7I_Scope* scope = element->scope != nullptr ? element->scope : J7I_GetScope(domain, statement);
    if (scope == nullptr)
        return nullptr;
    // An existing array type is returned, so asking twice for arrays of one element type yields
    // the same identifier.
    if (J7I_Identifier* existing = J7I_FindScopeIdentifier(scope, name.c_str()))
        return existing;
    // Made directly in the chosen scope, not through the domain's current scope.
    J7I_Identifier* array = J7I_NewScopeIdentifier(scope, statement, name.c_str(), nullptr, &kArrayType);
    if (TypeFields* f = typeFields(array)) {
        f->info = &kArrayInfo;
        f->debugCode = kArrayTypeDebugCode;
        f->word = reinterpret_cast<TRV_Value>(element);
    }
    return array;
}

J7I_Identifier* J7IT_Pointer(J7I_Domain* data_types, J7I_Domain* domain, J7T_Statement* statement, const char* name,
                             J7I_Identifier* target) noexcept
{
    // Any target that is not a record type raises an error and makes no pointer type.
    if (!J7IT_IsRecordType(target)) {
        raise(statement, J7T_ERROR, "POINTERs can only point to RECORDs");
        return nullptr;
    }
    J7I_Identifier* pointer =
        declareType(data_types, domain, statement, name, &kPointerType, &kPointerInfo, kPointerDebugCode);
    if (pointer != nullptr)
        fieldsOf<TypeFields>(pointer).word = reinterpret_cast<TRV_Value>(target);
    return pointer;
}

J7I_Identifier* J7IT_BuiltInFunction(const char* name, const void* descriptor) noexcept
{
    // Built-ins go into the language domain's current scope, with no statement to raise against.
    J7I_Identifier* builtIn =
        J7I_NewScopeIdentifier(J7I_GetScope(J7IT_LanguageDomain(), nullptr), nullptr, name, nullptr, &kBuiltIn);
    if (builtIn != nullptr)
        fieldsOf<BuiltInFields>(builtIn).descriptor = descriptor;
    return builtIn;
}

// For a non-type, raises an error naming it and returns 0.
int J7IT_TypeSubclass(J7T_Statement* statement, J7I_Identifier* type) noexcept
{
    if (TypeFields* f = typeFields(type))
        return f->info->subclass;
    raise(statement, J7T_ERROR, std::string("'") + J7I_IdentifierName(type) + "' is not a type");
    return 0;
}

// Stays silent when statement is null, so helpers such as baseOf can probe identifiers that are
// not types without raising errors.
J7I_Identifier* J7IT_TypeBaseType(J7T_Statement* statement, J7I_Identifier* type) noexcept
{
    if (TypeFields* f = typeFields(type))
        return f->info->base;
    if (statement != nullptr)
        raise(statement, J7T_ERROR, std::string("'") + J7I_IdentifierName(type) + "' is not a type");
    return nullptr;
}

// The hook's size, or else the fixed size, times count when count is positive; a count of 0 or
// less gives one element. The result is capped at INT32_MAX and is 0 for a non-type. Example: INT
// with count 3 gives 12.
int32_t J7IT_TypeSizeof(J7I_Identifier* type, int32_t count) noexcept
{
    TypeFields* f = typeFields(type);
    if (f == nullptr)
        return 0;
    int64_t size = f->info->sizeHook != nullptr ? f->info->sizeHook(type) : f->info->size;
    if (count > 0)
        size *= count;
    return size > INT32_MAX ? INT32_MAX : int32_t(size);
}

int J7IT_TypeDebugType(J7I_Identifier* type) noexcept
{
    TypeFields* f = typeFields(type);
    return f != nullptr ? f->debugCode : 0;
}

int J7IT_VariantType(J7I_Identifier* type) noexcept
{
    TypeFields* f = typeFields(type);
    return f != nullptr ? f->info->variant : 0;
}

// Returns the word whatever the kind; for an array it is the element type.
TRV_Value J7IT_ArrayOf(J7I_Identifier* type) noexcept
{
    TypeFields* f = typeFields(type);
    return f != nullptr ? f->word : 0;
}
// Fields count from 0, so n of 2 gives the third one. Returns null for a non-record, a negative n,
// or a record with too few fields; dimension is written only when a field is found.
J7I_Identifier* J7IT_RecordNthField(J7I_Identifier* record, int n, int* dimension) noexcept
{
    if (subclassOf(record) != J7IT_RECORD || n < 0)
        return nullptr;
    J7I_Identifier* field = typeFields(record)->first;
    for (; field != nullptr && n > 0; --n)
        field = J7IV_GetNextField(field);
    if (field != nullptr && dimension != nullptr)
        *dimension = J7I_IdentifierDimension(field, nullptr);
    return field;
}

int J7IT_EnumRange(J7I_Identifier* type) noexcept
{
    // The number of values declared so far; 0 for a non-enumeration.
    return int(wordOf(type, J7IT_ENUMERATION));
}
J7I_Identifier* J7IT_FunctionTypePrototype(J7I_Identifier* type) noexcept
{
    return reinterpret_cast<J7I_Identifier*>(wordOf(type, J7IT_FUNCTION_TYPE));
}
J7I_Identifier* J7IT_PointerAt(J7I_Identifier* type) noexcept
{
    return reinterpret_cast<J7I_Identifier*>(wordOf(type, J7IT_POINTER));
}
J7I_Scope* J7IT_RecordScope(J7I_Identifier* type) noexcept
{
    return reinterpret_cast<J7I_Scope*>(wordOf(type, J7IT_RECORD));
}

// A linear walk of the value list; null when no value has that ordinal.
J7I_Identifier* J7IT_EnumGetValue(J7I_Identifier* enumeration, int ordinal) noexcept
{
    if (subclassOf(enumeration) != J7IT_ENUMERATION)
        return nullptr;
    for (J7I_Identifier* v = fieldsOf<TypeFields>(enumeration).first; v != nullptr;
         v = fieldsOf<EnumValueFields>(v).next)
        if (fieldsOf<EnumValueFields>(v).ordinal == ordinal)
            return v;
    return nullptr;
}

// INT, CHAR and SHORT give 0, and a quantity type gives its number. Everything else gives -1, WORD
// and QUANTITY included, because QUANTITY is a simple type.
int J7IT_GetQuantityIdentifier(J7I_Identifier* type) noexcept
{
    if (type != nullptr && (type == J7IT_IntType || type == J7IT_CharType || type == J7IT_ShortType))
        return 0;
    if (type != nullptr && type->descriptor == &kQuantityType)
        return fieldsOf<TypeFields>(type).quantity;
    return -1;
}

J7I_Identifier* J7IT_FindType(J7I_Domain* data_types, const char* name) noexcept
{
    // The name is cut before the search, so a name longer than 31 characters finds the type stored
    // under its cut form.
    std::string key = cutName(name);
    if (J7I_Identifier* found = findInStack(data_types, key))
        return found;
    // The module's data types are searched first, so a data type hides a language primitive of the
    // same name.
    return findInStack(J7IT_LanguageDomain(), key);
}

// Only these four handles count; WORD and the numbered quantity types do not.
int J7IT_IntegerType(J7I_Identifier* type) noexcept
{
    return type != nullptr &&
           (type == J7IT_IntType || type == J7IT_CharType || type == J7IT_QuantityType || type == J7IT_ShortType);
}

// Decided by base type: STRING, every data type, every function type and every pointer type.
// Arrays and records are not included.
int J7IT_PointerType(J7I_Identifier* type) noexcept
{
    J7I_Identifier* base = J7IT_TypeBaseType(nullptr, type);
    return base != nullptr &&
           (base == J7IT_StringType || base == J7IT_DataType || base == J7IT_CodeType || base == J7IT_PtrType);
}

int J7IT_IsArrayType(J7I_Identifier* type) noexcept
{
    return subclassOf(type) == J7IT_ARRAY;
}

int J7IT_IsRecordType(J7I_Identifier* type) noexcept
{
    return subclassOf(type) == J7IT_RECORD;
}

int J7IT_IsStringType(J7I_Domain* data_types, J7I_Identifier* type) noexcept
{
    return isStringOrMessage(type, data_types != nullptr ? findInStack(data_types, "MESSAGE") : nullptr);
}

int J7IT_IsQuantityType(J7I_Identifier* type) noexcept
{
    // Integer types, numbered quantity types and any enumeration.
    return J7IT_IntegerType(type) || (type != nullptr && type->descriptor == &kQuantityType) ||
           subclassOf(type) == J7IT_ENUMERATION;
}

int J7IT_IsWordType(J7I_Identifier* type) noexcept
{
    // Any type of at most 4 bytes, VOID and enumerations included.
    return typeFields(type) != nullptr && J7IT_TypeSizeof(type, 0) <= 4;
}

int J7IT_IsQuantityFloat(void) noexcept
{
    return 0;
}

void J7IT_EnglishStringWarning(J7P_Module* module, J7T_Statement* statement) noexcept
{
    J7P_StrictWarning(module, statement, "'STRING' coerced to a MESSAGE");
}

// Rules tried in order: same identifier; STRING against MESSAGE, which also gives a strict
// warning; WORD against any small type; QUANTITY against a quantity-like type of the same size;
// pointers to one record. Any null gives 0.
int J7IT_MatchArgType(J7P_Module* module, J7T_Statement* statement, J7I_Identifier* a, J7I_Identifier* b) noexcept
{
    if (a == nullptr || b == nullptr)
        return 0;
    if (a == b)
        return 1;
    J7I_Domain* dataTypes = J7P_DataTypeDomain(module);
    J7I_Identifier* message = dataTypes != nullptr ? findInStack(dataTypes, "MESSAGE") : nullptr;
    if (isStringOrMessage(a, message) && isStringOrMessage(b, message)) {
        J7IT_EnglishStringWarning(module, statement);
        return 1;
    }
    if (typeFields(a) == nullptr || typeFields(b) == nullptr)
        return 0;
    // WORD matches any type of at most 4 bytes, from either side: WORD against BOOL (1 byte)
    // matches, WORD against an array (8 bytes) does not.
    if ((a == J7IT_WordType && J7IT_TypeSizeof(b, 0) <= 4) || (b == J7IT_WordType && J7IT_TypeSizeof(a, 0) <= 4))
        return 1;
    // QUANTITY against VOLTAGE matches, since both take 4 bytes from kIntInfo; QUANTITY against
    // CHAR fails on size, 4 against 1.
    if (((a == J7IT_QuantityType && J7IT_IsQuantityType(b)) || (b == J7IT_QuantityType && J7IT_IsQuantityType(a))) &&
        J7IT_TypeSizeof(a, 0) == J7IT_TypeSizeof(b, 0))
        return 1;
    // Two pointer types match only when they point at the same record.
    return J7IT_TypeBaseType(nullptr, a) == J7IT_PtrType && J7IT_TypeBaseType(nullptr, b) == J7IT_PtrType &&
           J7IT_PointerAt(a) == J7IT_PointerAt(b);
}

int J7IT_MatchType(J7P_Module* module, J7T_Statement* statement, J7I_Identifier* a, J7I_Identifier* b) noexcept
{
    // Broader than argument matching: any two integer types match, such as INT and CHAR, which
    // J7IT_MatchArgType refuses.
    if (J7IT_MatchArgType(module, statement, a, b) || (J7IT_IntegerType(a) && J7IT_IntegerType(b)))
        return 1;
    // A function type and a function whose signature agrees with its prototype (not strictly).
    J7I_Identifier* prototype = J7IT_FunctionTypePrototype(a);
    return prototype != nullptr && J7I_IdentifierClass(b) == J7I_FUNCTION &&
           J7IV_CompareFunctions(statement, b, prototype, 0);
}

} // extern "C"
