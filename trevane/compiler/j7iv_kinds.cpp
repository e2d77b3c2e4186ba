// The identifier kinds that name values and code: constants, non-volatiles, nodes, variables,
// record fields, arguments and functions; their storage, reading and signature comparison.
#include "j7e_internal.h"
#include "j7it_internal.h"
#include "j7t_internal.h"
#include "trevane/j7iv.h"
#include "trevane/sm.h"
#include "j7iv_internal.h"

namespace vantor::jexa7 {
namespace {

// printArgument indexes this with passType, so the order must follow the pass-type codes.
constexpr const char* kPassNames[] = {"VALUE", "VAR", "CONST"};
// printFunction indexes this with functionClass. Values outside the table print a placeholder
// instead.
constexpr const char* kSectionNames[] = {"HEADER",  "FUNCTION", "TREE",     "CONNECTOR", "HELPSCREEN",
                                         "PICTURE", "SYSCALL",  "WAVEFORM", "COMPONENT", "CONVERTER"};

// Anything that is not J7IV_SCALAR counts as dimensioned, including open arrays with dimension 0.
int dimensionedFlags(int base, int dimension)
{
    return base | (dimension != J7IV_SCALAR ? J7I_DIMENSIONED : 0);
}

int valueFlags(J7I_Identifier* id)
{
    return dimensionedFlags(id->descriptor->flags, fieldsOf<ValueFields>(id).dimension);
}
int valueDimension(J7I_Identifier* id, J7I_Identifier** indexType)
{
    if (indexType != nullptr)
        *indexType = fieldsOf<ValueFields>(id).indexType;
    return fieldsOf<ValueFields>(id).dimension;
}
int variableFlags(J7I_Identifier* id)
{
    int flags = dimensionedFlags(id->descriptor->flags, fieldsOf<VarFields>(id).dimension);
    // A variable is also dimensioned when its type is an array type, even if it was declared with
    // no dimension.
    return J7IT_IsArrayType(id->type) ? flags | J7I_DIMENSIONED : flags;
}
int argumentFlags(J7I_Identifier* id)
{
    int flags = variableFlags(id);
    // CONST arguments lose J7I_ASSIGNABLE, even though their class flags include it. VAR and VALUE
    // arguments keep it.
    return fieldsOf<VarFields>(id).passType == J7IV_BY_CONST ? flags & ~J7I_ASSIGNABLE : flags;
}
int variableDimension(J7I_Identifier* id, J7I_Identifier** indexType)
{
    // The index type goes out only when the caller passes a slot for it; the dimension is always
    // returned.
    if (indexType != nullptr)
        *indexType = fieldsOf<VarFields>(id).indexType;
    return fieldsOf<VarFields>(id).dimension;
}

int constantValue(J7I_Identifier* id, int index, TRV_Value* out, J7P_Module* module)
{
    // This returns 0 both when the index is past the end of the value list and when the element
    // has no constant value.
    J7E_Expression* element = J7E_NthExpression(fieldsOf<ValueFields>(id).value, index);
    return element != nullptr && J7E_GetConstantValue(module, element, out) ? 1 : 0;
}
void deleteConstant(J7I_Identifier* id)
{
    // Frees the value list that the constant took over in J7IC_Constant.
    J7E_DelExpression(fieldsOf<ValueFields>(id).value);
}

void printValue(FILE* stream, J7E_Expression* element)
{
    J7I_Identifier* base = J7IT_TypeBaseType(nullptr, element->type);
    // Numbers print as int. String and data literals, and any data-typed element, are quoted;
    // everything else prints its text.
    if (element->kind == J7T_NUMBER)
        std::fprintf(stream, "%d", int(element->number));
    else if (element->kind == J7T_STRING_LITERAL || element->kind == J7T_DATA_LITERAL || base == J7IT_DataType)
        std::fprintf(stream, "\"%s\"", element->text.c_str());
    else
        std::fprintf(stream, "%s", element->text.c_str());
}
void printConstant(FILE* stream, J7I_Identifier* id)
{
    const ValueFields& f = fieldsOf<ValueFields>(id);
    if (f.dimension != J7IV_SCALAR)
        std::fprintf(stream, "[%d]", f.dimension);
    std::fputs(" Value=", stream);
    // Each list item prints its left expression. Dimensioned constants print a comma after every
    // item, including the last.
    for (J7E_Expression* item = f.value; item != nullptr; item = item->right) {
        if (item->left != nullptr)
            printValue(stream, item->left);
        if (f.dimension != J7IV_SCALAR)
            std::fputs(",", stream);
    }
    std::fputs("\n", stream);
}
void printVariable(FILE* stream, J7I_Identifier* id)
{
    const VarFields& f = fieldsOf<VarFields>(id);
    if (f.dimension != J7IV_SCALAR)
        std::fprintf(stream, "[%d]", f.dimension);
    std::fprintf(stream, " Offset=%d\n", int(f.offset));
}
void printArgument(FILE* stream, J7I_Identifier* id)
{
    const VarFields& f = fieldsOf<VarFields>(id);
    if (f.dimension != J7IV_SCALAR)
        std::fprintf(stream, "[%d]", f.dimension);
    std::fprintf(stream, " Offset=%d, %s\n", int(f.offset), kPassNames[f.passType]);
}
void printFunction(FILE* stream, J7I_Identifier* id)
{
    const FunctionFields& f = fieldsOf<FunctionFields>(id);
    std::fputs("(", stream);
    // Argument names follow the next chain in declaration order, comma-separated. The stack figure
    // is the size of the function's own scope.
    for (J7I_Identifier* a = f.first; a != nullptr; a = fieldsOf<VarFields>(a).next)
        std::fprintf(stream, "%s%s", a == f.first ? "" : ",", a->name.c_str());
    const char* section = f.functionClass >= 0 && f.functionClass < int(std::size(kSectionNames))
                              ? kSectionNames[f.functionClass]
                              : "<Unknown section type>";
    std::fprintf(stream, ") Class=%s,Stack=%d\n", section, int(J7I_ScopeSize(f.scope)));
}
void deleteFunction(J7I_Identifier* id)
{
    // Frees the scope that J7IV_Function created.
    J7I_DelScope(fieldsOf<FunctionFields>(id).scope);
}

// J7I_Class entries are positional: name, record size, class flags, then the hooks. The sixth
// entry is the constant-value hook that J7IC_ConstantValue calls, and only constants have one.
const J7I_Class kConstantClass = {"CONSTANT_CLASS",      sizeof(ValueFields), J7I_CONSTANT,      deleteConstant,
                                  printConstant,         constantValue,       pushConstantValue, pushConstantAddress,
                                  pushConstantDimension, valueDimension,      valueFlags};
// Non-volatiles share the address and dimension hooks of constants but have their own value
// loader. They are assignable and have no delete, print or constant-value hook.
const J7I_Class kNonVolatileClass = {"NONVOL_CLASS",
                                     sizeof(ValueFields),
                                     J7I_NON_VOLATILE | J7I_ASSIGNABLE,
                                     nullptr,
                                     nullptr,
                                     nullptr,
                                     pushNonVolatileValue,
                                     pushConstantAddress,
                                     pushConstantDimension,
                                     valueDimension,
                                     valueFlags};
// A node has only its data word and no hooks.
const J7I_Class kNodeClass = {
    "NODE", sizeof(NodeFields), J7I_NODE, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
const J7I_Class kVariableClass = {"VARIABLE_CLASS",  sizeof(VarFields),   J7I_VARIABLE | J7I_ASSIGNABLE,
                                  nullptr,           printVariable,       nullptr,
                                  pushVariableValue, pushVariableAddress, pushElementCount,
                                  variableDimension, variableFlags};
// Field hooks work on a record address already on the stack. Unlike variables and arguments,
// fields carry no J7I_ASSIGNABLE flag in their class.
const J7I_Class kFieldClass = {"FIELD_CLASS",    sizeof(VarFields), J7I_FIELD,      nullptr,
                               printVariable,    nullptr,           pushFieldValue, pushFieldAddress,
                               pushElementCount, variableDimension, variableFlags};
// Arguments share pushElementCount with variables but use argumentFlags, so CONST arguments are
// not assignable.
const J7I_Class kArgumentClass = {"ARGUMENT_CLASS",  sizeof(VarFields),   J7I_ARGUMENT | J7I_ASSIGNABLE,
                                  nullptr,           printArgument,       nullptr,
                                  pushArgumentValue, pushArgumentAddress, pushElementCount,
                                  variableDimension, argumentFlags};
// A function has no value, address or dimension hook; it is only deleted and printed.
const J7I_Class kFunctionClass = {"FUNCTION_CLASS", sizeof(FunctionFields),
                                  J7I_FUNCTION,     deleteFunction,
                                  printFunction,    nullptr,
                                  nullptr,          nullptr,
                                  nullptr,          nullptr,
                                  nullptr};

bool is(J7I_Identifier* id, const J7I_Class& kind)
{
    // Kind is decided by the identity of the descriptor pointer. A null identifier is never of any
    // kind.
    return id != nullptr && id->descriptor == &kind;
}

// A value-naming identifier after its type was checked for storage.
J7I_Identifier* declareValue(J7I_Domain* dataTypes, J7I_Domain* domain, J7T_Statement* statement, const char* name,
                             J7I_Identifier* type, const J7I_Class& kind, const char* refusal)
{
    // A type with no positive size is refused with the given message, and no identifier is
    // created.
    if (J7IT_TypeSizeof(type, 0) <= 0) {
        raise(statement, J7T_ERROR, refusal);
        return nullptr;
    }
    return J7I_NewIdentifier(dataTypes, domain, statement, name, type, &kind);
}

// A variable or field with its storage in the current scope; an open array (dimension 0) is
// typed by its element type's array type.
J7I_Identifier* declareStored(J7I_Domain* dataTypes, J7I_Domain* domain, J7T_Statement* statement, const char* name,
                              J7I_Identifier* type, int dimension, J7I_Identifier* indexType, const J7I_Class& kind,
                              const char* refusal)
{
    // The scope allocates the array type with dimension 0 for an open array, and otherwise the
    // given type with its dimension. The returned offset is stored as the identifier's position.
    if (dimension == 0)
        type = J7IT_Array(domain, statement, type);
    J7I_Identifier* id = declareValue(dataTypes, domain, statement, name, type, kind, refusal);
    if (id == nullptr)
        return nullptr;
    auto& f = fieldsOf<VarFields>(id);
    f.offset = J7I_ScopeAllocate(id->scope, type, dimension);
    f.dimension = dimension;
    f.indexType = indexType;
    return id;
}

// The function itself, or the prototype of a function-typed identifier's type.
J7I_Identifier* functionOf(J7I_Identifier* id)
{
    // A function-typed identifier is resolved through its type's prototype. This lets argument and
    // extra-argument queries work on both functions and function-typed identifiers.
    if (is(id, kFunctionClass))
        return id;
    if (id != nullptr && J7IT_FunctionTypePrototype(id->type) != nullptr)
        return J7IT_FunctionTypePrototype(id->type);
    return nullptr;
}

bool typesAgree(J7I_Identifier* a, J7I_Identifier* b, bool strict)
{
    if (a == b)
        return true;
    // Otherwise types must be the same identifier. Only in non-strict mode does the generic
    // J7IT_QuantityType match any quantity type, in either order.
    return !strict &&
           ((a == J7IT_QuantityType && J7IT_IsQuantityType(b)) || (b == J7IT_QuantityType && J7IT_IsQuantityType(a)));
}

} // namespace

J7I_Identifier* J7IV_GetNextField(J7I_Identifier* field)
{
    // Fields are chained through next in the order J7IV_RecordField appended them; non-fields
    // yield null.
    return is(field, kFieldClass) ? fieldsOf<VarFields>(field).next : nullptr;
}

} // namespace vantor::jexa7

using namespace vantor::jexa7;

extern "C" {

J7I_Identifier* J7IC_Constant(J7I_Domain* data_types, J7I_Domain* domain, J7T_Statement* statement, const char* name,
                              J7I_Identifier* type, int dimension, J7I_Identifier* index_type,
                              J7E_Expression* value) noexcept
{
    J7I_Identifier* c =
        declareValue(data_types, domain, statement, name, type, kConstantClass, "Illegal type for constant");
    // On refusal the value list is deleted here, since no constant exists to own it.
    if (c == nullptr) {
        J7E_DelExpression(value);
        return nullptr;
    }
    auto& f = fieldsOf<ValueFields>(c);
    f.dimension = dimension;
    // For example, dimension 5 gives count 5, while a scalar or open constant gives count 1.
    f.count = dimension > 0 ? dimension : 1;
    f.indexType = index_type;
    f.value = value;
    return c;
}

J7I_Identifier* J7IC_NonVolatile(J7I_Domain* data_types, J7I_Domain* domain, J7T_Statement* statement, const char* name,
                                 J7I_Identifier* type, int dimension, J7I_Identifier* index_type) noexcept
{
    J7I_Identifier* n =
        declareValue(data_types, domain, statement, name, type, kNonVolatileClass, "Illegal type for non-volatile");
    if (n != nullptr) {
        auto& f = fieldsOf<ValueFields>(n);
        f.dimension = dimension;
        // The same count rule as for constants. J7IC_PlantNonVolatile sizes the zero-filled
        // storage from it.
        f.count = dimension > 0 ? dimension : 1;
        f.indexType = index_type;
    }
    return n;
}

J7I_Identifier* J7IC_Node(J7I_Domain* data_types, J7I_Domain* domain, J7T_Statement* statement, const char* name,
                          J7I_Identifier* type, void* node_data) noexcept
{
    J7I_Identifier* n = J7I_NewIdentifier(data_types, domain, statement, name, type, &kNodeClass);
    if (n != nullptr)
        fieldsOf<NodeFields>(n).data = reinterpret_cast<TRV_Value>(node_data);
    return n;
}

TRV_Value J7IC_NodeData(J7I_Identifier* identifier) noexcept
{
    int c = J7I_IdentifierClass(identifier);
    // The first word is read for nodes, fields and built-in functions. For a field, VarFields puts
    // its offset there, so a field at offset 12 returns 12.
    if (identifier == nullptr || (c != J7I_NODE && c != J7I_FIELD && c != J7I_BUILT_IN_FUNCTION))
        return 0;
    return fieldsOf<NodeFields>(identifier).data;
}

J7I_Identifier* J7IV_Variable(J7I_Domain* data_types, J7I_Domain* domain, J7T_Statement* statement, const char* name,
                              J7I_Identifier* type, int dimension, J7I_Identifier* index_type) noexcept
{
    return declareStored(data_types, domain, statement, name, type, dimension, index_type, kVariableClass,
                         "Illegal type for variable");
}

J7I_Identifier* J7IV_RecordField(J7I_Domain* data_types, J7I_Domain* domain, J7T_Statement* statement,
                                 J7I_Identifier* record, const char* name, J7I_Identifier* type, int dimension,
                                 J7I_Identifier* index_type) noexcept
{
    // The field is allocated in the current scope of the domain, which is the record's scope while
    // its fields are declared.
    J7I_Identifier* field = declareStored(data_types, domain, statement, name, type, dimension, index_type, kFieldClass,
                                          "Illegal type for record field");
    if (field == nullptr)
        return nullptr;
    fieldsOf<VarFields>(field).record = record;
    // The field is chained into the record's field list only when record is a record type; the
    // back link in record is set either way.
    if (TypeFields* r = J7IT_IsRecordType(record) ? typeFields(record) : nullptr)
        appendLinked<VarFields>(r->first, r->last, field);
    return field;
}

J7I_Identifier* J7IV_Argument(J7I_Domain* data_types, J7I_Domain* domain, J7T_Statement* statement, const char* name,
                              J7I_Identifier* type, int dimension, J7I_Identifier* index_type, J7I_Identifier* function,
                              int pass_type) noexcept
{
    // Only an enumeration index type lets an argument declare a positive dimension. Any other
    // bound is refused.
    bool enumIndexed = index_type != nullptr && J7IT_TypeSubclass(nullptr, index_type) == J7IT_ENUMERATION;
    if (dimension > 0 && !enumIndexed) {
        raise(statement, J7T_ERROR, "Array arguments cannot have bounds");
        return nullptr;
    }
    // Open and enumeration-indexed arguments become array types and must be VAR or CONST.
    bool array = dimension == 0 || enumIndexed;
    if (array) {
        if (pass_type == J7IV_BY_VALUE) {
            raise(statement, J7T_ERROR, "Arrays cannot be passed by value");
            return nullptr;
        }
        type = J7IT_Array(domain, statement, type);
    } else if (pass_type == J7IV_BY_VALUE && J7IT_IsRecordType(type))
        raise(statement, J7T_ERROR, "RECORDs cannot be passed by value");
    if (J7IT_TypeSizeof(type, 0) <= 0) {
        raise(statement, J7T_ERROR, "Illegal type for argument");
        return nullptr;
    }
    J7I_Identifier* a = J7I_NewIdentifier(data_types, domain, statement, name, type, &kArgumentClass);
    if (a == nullptr)
        return nullptr;
    auto& f = fieldsOf<VarFields>(a);
    // An array takes its descriptor (address and count); anything else one stack word.
    f.offset = J7I_ScopeAllocate(a->scope, array ? type : J7IT_IntType, 1);
    f.dimension = dimension;
    f.indexType = index_type;
    f.passType = pass_type;
    // Arguments are appended in declaration order. J7IV_GetFunctionArgument counts along this
    // order and J7IV_CompareFunctions walks it.
    if (is(function, kFunctionClass))
        appendLinked<VarFields>(fieldsOf<FunctionFields>(function).first, fieldsOf<FunctionFields>(function).last, a);
    return a;
}

J7I_Identifier* J7IV_Function(J7I_Domain* data_types, J7I_Domain* domain, J7T_Statement* statement, const char* name,
                              int function_class, int qualifiers, J7I_Identifier* return_type) noexcept
{
    J7I_Identifier* fn = J7I_NewIdentifier(data_types, domain, statement, name, return_type, &kFunctionClass);
    if (fn == nullptr)
        return nullptr;
    auto& f = fieldsOf<FunctionFields>(fn);
    f.functionClass = function_class;
    f.qualifiers = qualifiers;
    f.line = J7T_StatementSourceLineNumber(statement);
    // Each function gets its own local scope, which stays pushed on the domain. The arguments and
    // locals declared next are allocated in it until J7IV_PopScope.
    f.scope = J7I_NewScope(domain, name, J7I_LOCAL);
    J7I_SetScopeIdentifier(f.scope, fn);
    J7I_PushScope(domain, f.scope);
    return fn;
}

void J7IV_AllowExtraArguments(J7T_Statement* statement, J7I_Identifier* function) noexcept
{
    if (!is(function, kFunctionClass))
        return;
    // Only SYSCALL-class functions may take extra arguments. A non-function is ignored without an
    // error.
    if (fieldsOf<FunctionFields>(function).functionClass != J7IV_CLASS_SYSCALL) {
        raise(statement, J7T_ERROR, "Extra arguments only permitted on SYSCALLs");
        return;
    }
    fieldsOf<FunctionFields>(function).extraArguments = 1;
}

int J7IV_ExtraArgumentsAllowed(J7I_Identifier* function) noexcept
{
    J7I_Identifier* fn = functionOf(function);
    // Function-typed identifiers answer through their prototype; anything else gives 0.
    return fn != nullptr ? fieldsOf<FunctionFields>(fn).extraArguments : 0;
}

int J7IC_ConstantValue(J7P_Module* module, J7I_Identifier* identifier, int index, TRV_Value* value) noexcept
{
    // Only kinds with a constant-value hook answer; for every other kind, and for null, the result
    // is 0.
    if (identifier == nullptr || identifier->descriptor->constantValueHook == nullptr)
        return 0;
    return identifier->descriptor->constantValueHook(identifier, index, value, module);
}

J7E_Expression* J7IC_ConstantList(J7I_Identifier* identifier) noexcept
{
    return is(identifier, kConstantClass) ? fieldsOf<ValueFields>(identifier).value : nullptr;
}

int J7IV_ArgumentPassType(J7I_Identifier* identifier) noexcept
{
    // Non-arguments report by-value.
    return is(identifier, kArgumentClass) ? fieldsOf<VarFields>(identifier).passType : J7IV_BY_VALUE;
}

int32_t J7IV_Offset(J7I_Identifier* identifier) noexcept
{
    // Only variables, arguments and fields carry an offset; any other kind raises SM_Exception.
    if (!is(identifier, kVariableClass) && !is(identifier, kArgumentClass) && !is(identifier, kFieldClass))
        SM_Exception("J7I_Offset - not passed a variable");
    return int32_t(fieldsOf<VarFields>(identifier).offset);
}

int32_t J7IV_FieldOffset(J7I_Identifier* identifier) noexcept
{
    // Non-fields give 0, which is the same as a field at offset 0.
    return is(identifier, kFieldClass) ? int32_t(fieldsOf<VarFields>(identifier).offset) : 0;
}

// Zero-based lookup: n = 2 gives the third argument. Past the end, a negative n, or a non-function
// gives null.
J7I_Identifier* J7IV_GetFunctionArgument(J7I_Identifier* function, int n) noexcept
{
    J7I_Identifier* fn = functionOf(function);
    if (fn == nullptr || n < 0)
        return nullptr;
    J7I_Identifier* a = fieldsOf<FunctionFields>(fn).first;
    for (; a != nullptr && n > 0; --n)
        a = fieldsOf<VarFields>(a).next;
    return a;
}

int J7IV_FunctionClass(J7I_Identifier* function) noexcept
{
    // Getters give 0 or null for non-functions, and setters ignore them.
    return is(function, kFunctionClass) ? fieldsOf<FunctionFields>(function).functionClass : 0;
}
void J7IV_SetFunctionClass(J7I_Identifier* function, int function_class) noexcept
{
    if (is(function, kFunctionClass))
        fieldsOf<FunctionFields>(function).functionClass = function_class;
}
int J7IV_FunctionQualifiers(J7I_Identifier* function) noexcept
{
    return is(function, kFunctionClass) ? fieldsOf<FunctionFields>(function).qualifiers : 0;
}
void* J7IV_GetFunctionBlock(J7I_Identifier* function) noexcept
{
    return is(function, kFunctionClass) ? fieldsOf<FunctionFields>(function).block : nullptr;
}
void J7IV_SetFunctionBlock(J7I_Identifier* function, void* block) noexcept
{
    if (is(function, kFunctionClass))
        fieldsOf<FunctionFields>(function).block = block;
}
int32_t J7IV_GetFunctionLineNumber(J7I_Identifier* function) noexcept
{
    return is(function, kFunctionClass) ? fieldsOf<FunctionFields>(function).line : 0;
}
void J7IV_SetFunctionLineNumber(J7I_Identifier* function, int32_t line) noexcept
{
    if (is(function, kFunctionClass))
        fieldsOf<FunctionFields>(function).line = line;
}
J7I_Scope* J7IV_FunctionScope(J7I_Identifier* function) noexcept
{
    return is(function, kFunctionClass) ? fieldsOf<FunctionFields>(function).scope : nullptr;
}
void J7IV_PushScope(J7I_Domain* domain, J7I_Identifier* function) noexcept
{
    if (is(function, kFunctionClass))
        J7I_PushScope(domain, fieldsOf<FunctionFields>(function).scope);
}
void J7IV_PopScope(J7I_Domain* domain, J7I_Identifier* function) noexcept
{
    // This pops the domain's innermost scope without checking that it is this function's scope.
    // Only the kind of the identifier is checked.
    if (is(function, kFunctionClass))
        J7I_PopScope(domain);
}

int J7IV_CompareFunctions(J7T_Statement* statement, J7I_Identifier* f1, J7I_Identifier* f2, int strict) noexcept
{
    // Both must be functions with agreeing return types. The arguments are then compared pairwise
    // on pass type, type, dimension, index type and name.
    bool same = is(f1, kFunctionClass) && is(f2, kFunctionClass) && typesAgree(f1->type, f2->type, strict != 0);
    for (J7I_Identifier *a = same ? fieldsOf<FunctionFields>(f1).first : nullptr,
                        *b = same ? fieldsOf<FunctionFields>(f2).first : nullptr;
         same && (a != nullptr || b != nullptr); a = fieldsOf<VarFields>(a).next, b = fieldsOf<VarFields>(b).next) {
        // Differing argument counts fail. For example, (a, b) against (a) fails when b meets the
        // end of the other list.
        if (a == nullptr || b == nullptr) {
            same = false;
            break;
        }
        const VarFields &fa = fieldsOf<VarFields>(a), &fb = fieldsOf<VarFields>(b);
        same = fa.passType == fb.passType && typesAgree(a->type, b->type, strict != 0) &&
               fa.dimension == fb.dimension && fa.indexType == fb.indexType && a->name == b->name;
        if (!same)
            break;
    }
    // Any mismatch, including a non-function on either side, raises the error here as well as
    // returning 0.
    if (!same)
        raise(statement, J7T_ERROR, "Function declaration does not match prototype");
    return same ? 1 : 0;
}

int J7IV_CheckPrototype(J7T_Statement* statement, J7I_Identifier* declaration, J7I_Identifier* prototype) noexcept
{
    // Strict comparison, so the generic quantity type does not stand in for a specific one.
    return J7IV_CompareFunctions(statement, declaration, prototype, 1);
}

} // extern "C"
