// The declaration handlers: constants (with array and record initialisers), enumerations,
// variables and non-volatiles, records, pointers, used modules, pragmas and assertions.
#include "base/text.h"

#include <algorithm>

#include "j7e_internal.h"
#include "j7i_internal.h"
#include "j7p_internal.h"
#include "j7t_internal.h"
#include "trevane/j7e.h"
#include "trevane/j7it.h"
#include "trevane/j7iv.h"

namespace {

// The context is handed back unchanged to every checker call; both are set only by
// J7P_SetExternalDTypeUsesChecker.
void* g_checkerContext = nullptr;
// While this is null, parseUses runs no check after a USE.
J7P_UsesChecker g_checker = nullptr;

} // namespace

namespace vantor::jexa7 {

// An identifier token's text (uncut), or false after "'IDENTIFIER' expected here".
bool expectName(J7T_Statement* statement, std::string& name)
{
    const char* text = nullptr;
    if (!J7T_ExpectNoCopy(statement, J7T_IDENTIFIER, &text))
        return false;
    // name takes its own copy of the token's text.
    name = text;
    return true;
}

J7I_Identifier* readType(J7P_Module* module, J7T_Statement* statement)
{
    // It peeks before consuming, so that a non-identifier gets the "TYPE expected" message; the
    // bad token is still taken off the statement before the error is raised.
    if (J7T_NextToken(statement, nullptr) != J7T_IDENTIFIER) {
        J7T_GetToken(statement, nullptr);
        raise(statement, J7T_ERROR, "TYPE expected here");
        return nullptr;
    }
    std::string name;
    expectName(statement, name);
    // The lookup is restricted to class J7I_TYPE.
    return J7P_FindIdentifier(module, statement, name.c_str(), J7I_TYPE);
}

// Without "[", the result is J7IV_SCALAR; "[]" gives 0, an open array sized later by its values;
// "[E]" gives either an enumeration type's range (with indexType set to that type) or a
// non-negative integer constant, e.g. "[10]" gives 10. It returns false when the size does not
// parse, when the index type is bad, or when "]" is missing.
bool arraySuffix(J7P_Module* module, J7T_Statement* statement, int& dimension, J7I_Identifier*& indexType)
{
    dimension = J7IV_SCALAR;
    indexType = nullptr;
    if (!J7T_PossibleToken(statement, J7T_LBRACKET, nullptr))
        return true;
    if (J7T_PossibleToken(statement, J7T_RBRACKET, nullptr)) {
        dimension = 0;
        return true;
    }
    // The size is a constant expression read up to "]"; the "]" itself is consumed only at the end
    // of this function.
    J7E_Expression* size = J7E_ParseExpression(module, statement, J7E_CONSTANT, J7T_RBRACKET);
    if (size == nullptr)
        return false;
    // The expression's J7E_Type is non-null when it names a type rather than a value, which is how
    // an enumeration index is told apart from a number.
    J7I_Identifier* named = J7E_Type(size);
    int32_t value = 0;
    bool good = true;
    if (named != nullptr && J7I_IdentifierClass(named) == J7I_TYPE &&
        J7IT_TypeSubclass(nullptr, named) == J7IT_ENUMERATION) {
        dimension = J7IT_EnumRange(named);
        indexType = named;
    } else if (named == nullptr && J7E_Constant(size, &value) && J7IT_IntegerType(J7E_ExpressionType(size))) {
        if (value < 0)
            raise(statement, J7T_ERROR, "Array dimension must be >= 0");
        else
            dimension = value;
    } else {
        raise(statement, J7T_ERROR, "Bad array index type");
        good = false;
    }
    // The size expression is freed on every path after a successful parse.
    J7E_DelExpression(size);
    // When the index is bad, "]" is not expected, because of the short-circuit.
    return good && J7T_Expect(statement, J7T_RBRACKET, nullptr) != 0;
}

namespace {

// A constant's values as they are read: adding one does not walk the list, which an open array
// of many thousand values would otherwise do once per value.
struct ValueList {
    // head owns the whole chain; a caller that gives up frees it through head.
    J7E_Expression* head = nullptr;
    J7E_Expression* last = nullptr;

    // J7E_Append(nullptr, value) makes a one-element list; it is linked through the previous
    // element's right, or becomes head when the list is empty, so each add costs the same whatever
    // the length.
    void add(J7E_Expression* value)
    {
        J7E_Expression* element = J7E_Append(nullptr, value);
        (last != nullptr ? last->right : head) = element;
        last = element;
    }
};

// This is declared ahead because element and initialiser call each other for record fields that
// are arrays or records.
bool initialiser(J7P_Module* module, J7T_Statement* statement, J7I_Identifier* type, int& dimension, ValueList& list);

// One value of type: a constant expression, or a record's "(" field values ")" as a nested list.
bool element(J7P_Module* module, J7T_Statement* statement, J7I_Identifier* type, ValueList& list)
{
    // For a record, each field in order is read by initialiser with the field's own dimension, so
    // an array field takes comma-separated values; the loop ends when J7IT_RecordNthField returns
    // null.
    if (J7IT_IsRecordType(type)) {
        if (!J7T_Expect(statement, J7T_LPAREN, nullptr))
            return false;
        ValueList fields;
        int fieldDimension = 0;
        for (int n = 0; J7I_Identifier* field = J7IT_RecordNthField(type, n, &fieldDimension); ++n) {
            // A comma is required before every field but the first.
            if ((n > 0 && !J7T_Expect(statement, J7T_COMMA, nullptr)) ||
                !initialiser(module, statement, J7I_IdentifierType(field), fieldDimension, fields)) {
                // Only the nested list is freed here; the values the outer list already holds are
                // left to its owner.
                J7E_DelExpression(fields.head);
                return false;
            }
        }
        // The whole nested list goes into the outer list as one element.
        list.add(fields.head);
        return J7T_Expect(statement, J7T_RPAREN, nullptr) != 0;
    }
    // The parser stops at a comma; ")" ends the last value of a record.
    J7E_Expression* value = J7E_ParseExpression(module, statement, J7E_CONSTANT, J7T_RPAREN);
    if (value == nullptr)
        return false;
    TRV_Value ignored = 0;
    // A value is rejected if the statement already holds an error or if it cannot be taken as a
    // constant of type; the converted value itself is not kept.
    if (J7T_StatementError(statement) >= J7T_ERROR || !J7E_ConstantValue(module, statement, value, type, &ignored, 0)) {
        J7E_DelExpression(value);
        return false;
    }
    list.add(value);
    return true;
}

// The values of a constant of dimension (an open array takes every value that follows and gets
// their number).
bool initialiser(J7P_Module* module, J7T_Statement* statement, J7I_Identifier* type, int& dimension, ValueList& list)
{
    // A scalar, or a type that is itself an array, takes exactly one value.
    if (dimension == J7IV_SCALAR || J7IT_IsArrayType(type))
        return element(module, statement, type, list);
    // An open array reads values for as long as each one is followed by a comma, then writes back
    // their number, e.g. "= 4, 5, 6" gives dimension 3.
    if (dimension == 0) {
        int count = 0;
        do {
            if (!element(module, statement, type, list))
                return false;
            ++count;
        } while (J7T_PossibleToken(statement, J7T_COMMA, nullptr));
        dimension = count;
        return true;
    }
    // A fixed dimension needs exactly that many values, e.g. dimension 3 with "1, 2" fails at i =
    // 2. A comma after the last value is left for the caller, which reads it as the start of the
    // next name.
    for (int i = 0; i < dimension; ++i) {
        if (i > 0 && !J7T_PossibleToken(statement, J7T_COMMA, nullptr)) {
            raise(statement, J7T_ERROR, "Wrong number of constant initialisers");
            return false;
        }
        if (!element(module, statement, type, list))
            return false;
    }
    return true;
}

// One type serves the whole comma list, as in "INT a, b[4]"; the first bad name or suffix ends the
// statement without declaring the rest.
void declareVariables(J7P_Module* module, J7T_Statement* statement, bool nonVolatile)
{
    J7I_Identifier* type = readType(module, statement);
    if (type == nullptr)
        return;
    do {
        std::string name;
        int dimension = 0;
        J7I_Identifier* indexType = nullptr;
        if (!expectName(statement, name) || !arraySuffix(module, statement, dimension, indexType))
            return;
        // The flag only picks whether J7IC_NonVolatile or J7IV_Variable declares the name.
        if (nonVolatile)
            J7IC_NonVolatile(module->dataTypes, module->domain, statement, name.c_str(), type, dimension, indexType);
        else
            J7IV_Variable(module->dataTypes, module->domain, statement, name.c_str(), type, dimension, indexType);
    } while (J7T_PossibleToken(statement, J7T_COMMA, nullptr));
}

} // namespace

void parseConstants(J7P_Module* module, J7T_Statement* statement)
{
    J7I_Identifier* type = readType(module, statement);
    if (type == nullptr)
        return;
    if (type == J7IT_WordType) {
        raise(statement, J7T_ERROR, "WORD not a valid constant type");
        return;
    }
    do {
        std::string name;
        int dimension = 0;
        J7I_Identifier* indexType = nullptr;
        if (!expectName(statement, name) || !arraySuffix(module, statement, dimension, indexType) ||
            !J7T_Expect(statement, J7T_ASSIGN, nullptr))
            return;
        // This is recorded before initialiser, because initialiser overwrites an open dimension
        // with the count of values.
        bool open = dimension == 0;
        ValueList values;
        if (!initialiser(module, statement, type, dimension, values)) {
            // On failure, the values read so far are freed and nothing is declared.
            J7E_DelExpression(values.head);
            return;
        }
        J7IC_Constant(module->dataTypes, module->domain, statement, name.c_str(), type, dimension, indexType,
                      values.head);
        if (open)
            return; // its values took the rest of the statement
    } while (J7T_PossibleToken(statement, J7T_COMMA, nullptr));
}

// The values follow "=" as bare identifiers with no commas, as in "Name = A B C"; reading stops at
// the first token that is not an identifier, or when a value cannot be declared.
void parseEnumeration(J7P_Module* module, J7T_Statement* statement)
{
    std::string name;
    if (!expectName(statement, name) || !J7T_Expect(statement, J7T_ASSIGN, nullptr))
        return;
    J7I_Identifier* enumeration = J7IT_EnumerationType(module->dataTypes, module->domain, statement, name.c_str());
    if (enumeration == nullptr)
        return;
    while (J7T_NextToken(statement, nullptr) == J7T_IDENTIFIER) {
        expectName(statement, name);
        if (J7IT_EnumerationValue(module->dataTypes, module->domain, statement, enumeration, name.c_str()) == nullptr)
            return;
    }
}

void parseVariables(J7P_Module* module, J7T_Statement* statement)
{
    declareVariables(module, statement, false);
}

void parseNonVolatiles(J7P_Module* module, J7T_Statement* statement)
{
    declareVariables(module, statement, true);
}

// openRecord is cleared before anything else, so a second call does nothing.
void closeRecord(J7P_Module* module)
{
    J7I_Identifier* record = module->openRecord;
    if (record == nullptr)
        return;
    module->openRecord = nullptr;
    J7I_Scope* scope = J7IT_RecordScope(record);
    if ((module->flags & J7P_PRINT_SCOPES) != 0 && module->out != nullptr)
        J7I_PrintScope(module->out, scope, 0);
    // The pop happens only when the record's scope is the current one, so an unrelated scope on
    // top is left in place.
    if (module->domain != nullptr && module->domain->current == scope)
        J7I_PopScope(module->domain);
}

// Any record still open is closed first. An existing RECORD type, such as one made empty by a
// pointer's forward reference, is reopened by pushing its scope; any other existing name is an
// error; a new name makes a new record.
void parseRecord(J7P_Module* module, J7T_Statement* statement)
{
    closeRecord(module);
    std::string name;
    if (!expectName(statement, name))
        return;
    J7I_Identifier* record = findQuietly(module, name);
    if (record != nullptr && J7I_IdentifierClass(record) == J7I_TYPE && J7IT_IsRecordType(record))
        J7I_PushScope(module->domain, J7IT_RecordScope(record));
    else if (record != nullptr) {
        raise(statement, J7T_ERROR, "Name is not a RECORD type");
        return;
    } else if ((record = J7IT_Record(module->dataTypes, module->domain, statement, name.c_str())) == nullptr)
        return;
    // openRecord is set before "(" is checked, so the next closeRecord pops the record's scope
    // even when the field list fails.
    module->openRecord = record;
    if (!J7T_Expect(statement, J7T_LPAREN, nullptr))
        return;
    // Fields are "Type name[dim]" separated by commas; the first bad field ends the statement
    // without checking ")".
    do {
        J7I_Identifier* type = readType(module, statement);
        std::string field;
        int dimension = 0;
        J7I_Identifier* indexType = nullptr;
        if (type == nullptr || !expectName(statement, field) || !arraySuffix(module, statement, dimension, indexType))
            return;
        J7IV_RecordField(module->dataTypes, module->domain, statement, record, field.c_str(), type, dimension,
                         indexType);
    } while (J7T_PossibleToken(statement, J7T_COMMA, nullptr));
    J7T_Expect(statement, J7T_RPAREN, nullptr);
}

void parsePointer(J7P_Module* module, J7T_Statement* statement)
{
    std::string recordName, name;
    // The record's name comes first, then the pointer type's name.
    if (!expectName(statement, recordName) || !expectName(statement, name))
        return;
    J7I_Identifier* record = findQuietly(module, recordName);
    if (record == nullptr) {
        // A forward reference: the record is declared empty and filled in later.
        record = J7IT_Record(module->dataTypes, module->domain, statement, recordName.c_str());
        if (record == nullptr)
            return;
        // If making the record left its scope current, that scope is popped so that the pointer
        // and later declarations go to the enclosing scope.
        if (module->domain->current == J7IT_RecordScope(record))
            J7I_PopScope(module->domain);
    }
    J7IT_Pointer(module->dataTypes, module->domain, statement, name.c_str(), record);
}

void parseUses(J7P_Module* module, J7T_Statement* statement)
{
    // The main module holds the state that all nested reads share: the domain, the list of used
    // modules and the stack of modules being read.
    J7P_Module* main = module->main;
    while (J7T_NextToken(statement, nullptr) == J7T_IDENTIFIER) {
        std::string name;
        expectName(statement, name);
        // The name is compared and entered in upper case, while the module is read under its
        // lower-case form, e.g. "Foo" is entered as "FOO" and read as "foo".
        name = vantor::toUpperAscii(cutName(name.c_str()));
        // A module that is already used is not read again, but this module still gets its entry in
        // usedByName.
        if (J7I_IsUsedDomain(main->domain, name.c_str())) {
            if ((module->flags & J7P_VERBOSE) != 0 && module->out != nullptr)
                std::fprintf(module->out, "-- USE %s ignored - already used\n", name.c_str());
            for (J7P_Module* used : main->usedModules)
                if (used->name == name)
                    module->usedByName[name] = used;
            continue;
        }
        // reading holds the chain of modules being read, so a name already on it means a cycle, as
        // when A uses B and B uses A.
        if (std::find(main->reading.begin(), main->reading.end(), name) != main->reading.end()) {
            raise(statement, J7T_FATAL, "Circular USES of module '" + name + "'");
            return;
        }
        if (main->reading.size() >= J7P_MAX_USES_DEPTH) {
            raise(statement, J7T_FATAL, "USES nested too deeply");
            return;
        }
        J7P_Module* used = nullptr;
        // The name is pushed before the nested read and popped after it, whether or not the read
        // succeeds, so the stack holds only the current chain.
        main->reading.push_back(name);
        int result = J7P_ReadModule2(statement, vantor::toLowerAscii(name).c_str(), &used, module->out, module->flags,
                                     J7P_MODE_USED, main, module->conditionalText.c_str());
        main->reading.pop_back();
        if (result >= J7P_ERRORS) {
            J7P_DelModule(used);
            // A fatal error is added only if the nested read did not already raise one on this
            // statement.
            if (J7T_StatementError(statement) < J7T_FATAL)
                raise(statement, J7T_FATAL, "Failed to USE module '" + name + "' : " + J7P_Message(result));
            return;
        }
        // Only a module that was read without errors is kept, entered in the domain and named for
        // this module.
        main->usedModules.push_back(used);
        J7I_UseDomain(main->domain, name.c_str(), used->domain);
        module->usedByName[name] = used;
        if (g_checker != nullptr) {
            // The checker runs after each new module; a non-zero result is kept in main->mismatch
            // and ends the statement, so the names after it are not read.
            main->mismatch = g_checker(name.c_str(), g_checkerContext, main->privatePart);
            if (main->mismatch != 0)
                return;
        }
    }
}

void parsePragma(J7P_Module* module, J7T_Statement* statement)
{
    if (!J7T_Expect(statement, J7T_LPAREN, nullptr))
        return;
    if (J7T_NextToken(statement, nullptr) != J7T_IDENTIFIER) {
        J7T_GetToken(statement, nullptr);
        raise(statement, J7T_ERROR, "IDENTIFIER expected here");
        return;
    }
    std::string name, pragma;
    expectName(statement, name);
    J7I_Identifier* identifier = J7P_FindIdentifier(module, statement, name.c_str(), 0);
    if (!J7T_Expect(statement, J7T_COMMA, nullptr) || !expectName(statement, pragma) ||
        !J7T_Expect(statement, J7T_RPAREN, nullptr))
        return;
    if (!J7T_PossibleToken(statement, J7T_ASSIGN, nullptr))
        return; // a pragma without a value attaches nothing
    const char* value = nullptr;
    if (J7T_ExpectNoCopy(statement, J7T_STRING_LITERAL, &value) && identifier != nullptr)
        J7I_Pragma(identifier, pragma.c_str(), value);
}

void parseAssert(J7P_Module* module, J7T_Statement* statement)
{
    // The condition runs to the end of the line.
    J7E_Expression* condition = J7E_ParseExpression(module, statement, J7E_CONSTANT, J7T_END_OF_LINE);
    if (condition == nullptr)
        return;
    int32_t value = 0;
    // Checks run only if the statement has no error yet. The type must be BOOL or based on BOOL,
    // the condition must fold to a constant, and a value of zero fails the assertion.
    if (J7T_StatementError(statement) < J7T_ERROR) {
        if (J7IT_TypeBaseType(nullptr, J7E_ExpressionType(condition)) != J7IT_BoolType &&
            J7E_ExpressionType(condition) != J7IT_BoolType)
            raise(statement, J7T_ERROR, "ASSERT expression must be a BOOL constant");
        else if (!J7E_Constant(condition, &value))
            raise(statement, J7T_ERROR, "ASSERT expression must be a BOOL constant");
        else if (value == 0)
            raise(statement, J7T_ERROR, "ASSERT statement failed");
    }
    // The condition is freed on every path after a successful parse.
    J7E_DelExpression(condition);
}

} // namespace vantor::jexa7

extern "C" {

void J7P_SetExternalDTypeUsesChecker(void* context, J7P_UsesChecker checker) noexcept
{
    // Passing a null checker stops the checks made after each USE.
    g_checkerContext = context;
    g_checker = checker;
}

} // extern "C"
