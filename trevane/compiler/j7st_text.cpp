// C and Java texts of statements and function definitions. The expression texts come from
// J7E_ExpressionCode on a text stream; this file writes what surrounds them.
#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "j7e_internal.h"
#include "j7s_internal.h"
#include "j7st_internal.h"
#include "trevane/j7cg.h"
#include "trevane/j7i.h"
#include "trevane/j7it.h"
#include "trevane/j7iv.h"
#include "trevane/st.h"

namespace vantor::jexa7 {
namespace {

// Set while an ELSEIF's statement continues the "else " already written on its line.
bool g_continuesLine = false;

bool isJava(J7C_Stream* stream)
{
    return J7C_Target(stream) == J7C_JAVA;
}

void expression(J7C_Stream* stream, J7E_Expression* e)
{
    if (e != nullptr)
        J7E_ExpressionCode(stream, e, J7E_CODE_VALUE);
    else
        J7C_Error(stream, "Missing expression");
}

// "{", the block one level in, "}" at indent (no line end).
void braced(J7C_Stream* stream, J7S_Block* block, int indent)
{
    textOut(stream, "{\n");
    blockText(stream, block, indent + 1);
    indentText(stream, indent);
    textOut(stream, "}");
}

std::vector<J7I_Identifier*> locals(J7I_Identifier* function)
{
    std::vector<J7I_Identifier*> all;
    J7I_AllIdentifiers(
        J7IV_FunctionScope(function),
        [](void* context, J7I_Identifier* identifier) {
            if (J7I_IdentifierClass(identifier) == J7I_VARIABLE)
                static_cast<std::vector<J7I_Identifier*>*>(context)->push_back(identifier);
            return 1;
        },
        &all);
    return all;
}

// Names that the generated text cannot declare: a variable called "int" or "TRUE" would not
// compile or would mean something else.
bool reserved(J7C_Stream* stream, const std::string& name)
{
    static const std::set<std::string> c{
        "auto", "break", "case", "char", "const", "continue", "default", "do", "double", "else", "enum", "extern",
        "float", "for", "goto", "if", "inline", "int", "long", "register", "restrict", "return", "short", "signed",
        "sizeof", "static", "struct", "switch", "typedef", "union", "unsigned", "void", "volatile", "while", "_Bool",
        "_Complex", "_Imaginary",
        // Names of "jexa7.h".
        "INT", "SHORT", "CHAR", "BOOL", "VOID", "TRUE", "FALSE", "QUANTITY", "VOLTAGE", "CURRENT", "RESISTANCE", "TIME",
        "CLOCK_TIME", "FREQUENCY", "abs", "min", "max", "J7_SMUL", "J7_SDIV", "J7_SHL", "J7_SHR", "J7_STRCMP", "NULL"};
    static const std::set<std::string> java{
        "abstract",  "assert",       "boolean",  "break",     "byte",   "case",      "catch",    "char",
        "class",     "const",        "continue", "default",   "do",     "double",    "else",     "enum",
        "extends",   "final",        "finally",  "float",     "for",    "goto",      "if",       "implements",
        "import",    "instanceof",   "int",      "interface", "long",   "native",    "new",      "package",
        "private",   "protected",    "public",   "return",    "short",  "static",    "strictfp", "super",
        "switch",    "synchronized", "this",     "throw",     "throws", "transient", "try",      "void",
        "volatile",  "while",        "true",     "false",     "null",   "var",       "record",   "yield",
        "Diagnostic"};
    return (isJava(stream) ? java : c).count(name) != 0;
}

// The name, after an error comment when the language reserves it.
std::string declared(J7C_Stream* stream, const std::string& name)
{
    if (reserved(stream, name))
        J7C_Error(stream, ("'" + name + "' is a reserved word in " + (isJava(stream) ? "Java" : "C")).c_str());
    return name;
}

} // namespace

void textOut(J7C_Stream* stream, const std::string& text)
{
    if (FILE* file = J7C_CFile(stream))
        std::fputs(text.c_str(), file);
}

void blockText(J7C_Stream* stream, J7S_Block* block, int indent)
{
    if (block == nullptr)
        return;
    for (auto& record : block->statements)
        record->text(stream, indent);
}

void expressionText(J7C_Stream* stream, int indent, const char* keyword, J7E_Expression* e)
{
    indentText(stream, indent);
    textOut(stream, keyword);
    if (e != nullptr) {
        if (*keyword != '\0')
            textOut(stream, " ");
        J7E_ExpressionCode(stream, e, J7E_CODE_VALUE);
    }
    textOut(stream, ";\n");
}

void conditionalText(J7C_Stream* stream, int indent, bool when, J7E_Expression* condition, J7S_Block* thenBlock,
                     J7S_Block* elseBlock, bool elseIsChain)
{
    if (when && isJava(stream))
        return javaWhenText(stream, indent, condition, thenBlock, elseBlock);
    if (when) {
        J7C_Error(stream, "WHEN statement cannot map onto 'C' code");
        return;
    }
    if (!g_continuesLine)
        indentText(stream, indent);
    g_continuesLine = false;
    for (;;) {
        textOut(stream, "if (");
        expression(stream, condition);
        textOut(stream, ") ");
        braced(stream, thenBlock, indent);
        if (elseBlock == nullptr)
            break;
        textOut(stream, " else ");
        if (!elseIsChain) {
            braced(stream, elseBlock, indent);
            break;
        }
        // The ELSEIF's own statement is the first of the ELSE block; its text continues the chain.
        J7S_Record* next = elseBlock->statements.empty() ? nullptr : elseBlock->statements.front().get();
        if (next == nullptr)
            break;
        g_continuesLine = true;
        next->text(stream, indent);
        g_continuesLine = false;
        return;
    }
    textOut(stream, "\n");
}

void whileText(J7C_Stream* stream, int indent, J7E_Expression* condition, J7S_Block* block)
{
    indentText(stream, indent);
    textOut(stream, "while (");
    expression(stream, condition);
    textOut(stream, ") ");
    braced(stream, block, indent);
    textOut(stream, "\n");
}

// The loop runs while the variable is not above TO, whatever the sign of BY, as the p-code does.
void forText(J7C_Stream* stream, int indent, J7E_Expression* variable, J7E_Expression* from, J7E_Expression* to,
             J7E_Expression* by, J7S_Block* block)
{
    if (variable == nullptr || from == nullptr || to == nullptr)
        return;
    indentText(stream, indent);
    textOut(stream, "for (");
    expression(stream, variable);
    textOut(stream, " = ");
    expression(stream, from);
    textOut(stream, "; ");
    expression(stream, variable);
    textOut(stream, " <= ");
    expression(stream, to);
    textOut(stream, "; ");
    expression(stream, variable);
    textOut(stream, " += ");
    if (by != nullptr)
        expression(stream, by);
    else
        textOut(stream, "1");
    textOut(stream, ") ");
    braced(stream, block, indent);
    textOut(stream, "\n");
}

std::string typeText(J7C_Stream* stream, J7I_Identifier* type)
{
    if (type == nullptr)
        return isJava(stream) ? "void" : "VOID";
    return isJava(stream) ? J7CJ_TypeName(nullptr, type) : J7I_IdentifierName(type);
}

std::string functionName(J7C_Stream* stream, J7I_Identifier* function)
{
    if (isJava(stream)) {
        char* java = J7CJ_IdentifierName(J7I_IdentifierName(function));
        std::string name = java != nullptr ? java : "";
        ST_Free(java);
        return name;
    }
    if (J7IV_FunctionQualifiers(function) == J7IV_DEFINITION)
        return J7I_IdentifierName(function);
    char* full = J7I_FullName(function);
    std::string name = full != nullptr ? full : J7I_IdentifierName(function);
    ST_Free(full);
    for (char& c : name)
        if (c == '.')
            c = '_';
    return name;
}

void variableText(J7C_Stream* stream, J7I_Identifier* variable, int indent, const std::string& prefix)
{
    const bool java = isJava(stream);
    const std::string type = typeText(stream, J7I_IdentifierType(variable));
    const std::string name = declared(stream, J7I_IdentifierName(variable));
    const int dimension = J7I_IdentifierDimension(variable, nullptr);
    indentText(stream, indent);
    // Java refuses a read of a variable it cannot prove was set; the p-code's frames start at zero.
    const bool number = type == "int" || type == "short" || type == "char";
    J7I_Identifier* declaredType = J7I_IdentifierType(variable);
    if (dimension == J7IV_SCALAR && java && (number || type == "boolean"))
        textOut(stream, prefix + type + " " + name + (number ? " = 0;\n" : " = false;\n"));
    else if (dimension == J7IV_SCALAR && java && declaredType != nullptr && J7IT_IsRecordType(declaredType) &&
             J7IT_TypeSubclass(nullptr, declaredType) == J7IT_RECORD)
        // A record variable holds its fields, as the p-code's frame does: a new object.
        textOut(stream, prefix + type + " " + name + " = new " + type + "();\n");
    else if (dimension == J7IV_SCALAR)
        textOut(stream, prefix + type + " " + name + ";\n");
    else if (java)
        textOut(stream, prefix + type + "[] " + name + " = new " + type + "[" + std::to_string(dimension) + "];\n");
    else
        textOut(stream, prefix + type + " " + name + "[" + std::to_string(dimension) + "];\n");
}

namespace {

// "typedef struct R { fields } R;" in C; "static class R { fields }" in Java, whose record
// fields start as new objects as variables of record types do. C needs a record's field records
// complete before it: those of the same scope (in pending) are written first.
void recordText(J7C_Stream* stream, J7I_Identifier* record, int indent, std::vector<J7I_Identifier*>& pending)
{
    auto at = std::find(pending.begin(), pending.end(), record);
    if (at == pending.end())
        return;
    pending.erase(at);
    int dimension = J7IV_SCALAR;
    for (int n = 0; J7I_Identifier* field = J7IT_RecordNthField(record, n, &dimension); ++n)
        if (J7I_Identifier* type = J7I_IdentifierType(field);
            type != nullptr && J7I_IdentifierClass(type) == J7I_TYPE && J7IT_TypeSubclass(nullptr, type) == J7IT_RECORD)
            recordText(stream, type, indent, pending);
    const bool java = isJava(stream);
    const std::string name = declared(stream, J7I_IdentifierName(record));
    indentText(stream, indent);
    textOut(stream, java ? "static class " + name + " {\n" : "typedef struct " + name + " {\n");
    for (int n = 0; J7I_Identifier* field = J7IT_RecordNthField(record, n, &dimension); ++n)
        variableText(stream, field, indent + 1, "");
    indentText(stream, indent);
    textOut(stream, java ? "}\n" : "} " + name + ";\n");
}

// Java declares a scalar constant as a final field with its value, so that other classes can name
// it (uses in this module are written as the value): INT-based constants (BOOL as true or false)
// and STRING constants given by a literal. Others (DATA, records) have no Java field.
void javaScalarConstant(J7C_Stream* stream, J7I_Identifier* constant, int indent, const std::string& prefix)
{
    J7I_Identifier* type = J7I_IdentifierType(constant);
    if (type == nullptr || J7IT_IsRecordType(type))
        return;
    const std::string javaType = typeText(stream, type);
    const std::string head =
        prefix + "final " + javaType + " " + declared(stream, J7I_IdentifierName(constant)) + " = ";
    if (J7IT_TypeBaseType(nullptr, type) == J7IT_IntType) {
        TRV_Value value = 0;
        if (J7IC_ConstantValue(J7C_Module(stream), constant, 0, &value) == 0)
            return;
        indentText(stream, indent);
        textOut(stream, head +
                            (javaType == "boolean" ? (value != 0 ? "true" : "false") : std::to_string(int32_t(value))) +
                            ";\n");
        return;
    }
    J7E_Expression* literal = J7IC_ConstantList(constant);
    if (literal != nullptr && literal->kind == J7E_LIST)
        literal = literal->left;
    if (javaType != "String" || literal == nullptr || literal->kind != J7T_STRING_LITERAL)
        return;
    indentText(stream, indent);
    textOut(stream, head);
    J7E_DataTerm(stream, literal);
    textOut(stream, ";\n");
}

} // namespace

void declarationsText(J7C_Stream* stream, J7I_Scope* scope, int indent, const std::string& prefix)
{
    const bool java = isJava(stream);
    std::vector<J7I_Identifier*> all;
    J7I_AllIdentifiers(
        scope,
        [](void* context, J7I_Identifier* identifier) {
            static_cast<std::vector<J7I_Identifier*>*>(context)->push_back(identifier);
            return 1;
        },
        &all);
    // Enumeration types first: a record's field may be of one, and C needs the name declared.
    std::stable_partition(all.begin(), all.end(), [](J7I_Identifier* identifier) {
        return J7I_IdentifierClass(identifier) == J7I_TYPE &&
               J7IT_TypeSubclass(nullptr, identifier) == J7IT_ENUMERATION;
    });
    std::vector<J7I_Identifier*> records;
    for (J7I_Identifier* identifier : all)
        if (J7I_IdentifierClass(identifier) == J7I_TYPE && J7IT_TypeSubclass(nullptr, identifier) == J7IT_RECORD)
            records.push_back(identifier);
    for (J7I_Identifier* identifier : all) {
        const int c = J7I_IdentifierClass(identifier);
        const std::string name = J7I_IdentifierName(identifier);
        // An enumeration is a C enum, so that C clients have its values by name; uses in the
        // generated code are the values' numbers, which are the enumerators' ordinals.
        if (c == J7I_TYPE && !java && J7IT_TypeSubclass(nullptr, identifier) == J7IT_ENUMERATION &&
            identifier != J7IT_BoolType) {
            std::string values;
            for (int ordinal = 0; ordinal < J7IT_EnumRange(identifier); ++ordinal)
                if (J7I_Identifier* value = J7IT_EnumGetValue(identifier, ordinal))
                    values += (values.empty() ? "{" : ",") + std::string("\n    ") +
                              declared(stream, J7I_IdentifierName(value));
            indentText(stream, indent);
            textOut(stream, values.empty() ? "typedef INT " + declared(stream, name) + ";\n"
                                           : "typedef enum " + values + " } " + declared(stream, name) + ";\n");
            continue;
        }
        // Java has an enumeration's values as int constants (uses are their numbers).
        if (c == J7I_TYPE && java && J7IT_TypeSubclass(nullptr, identifier) == J7IT_ENUMERATION &&
            identifier != J7IT_BoolType) {
            for (int ordinal = 0; ordinal < J7IT_EnumRange(identifier); ++ordinal)
                if (J7I_Identifier* value = J7IT_EnumGetValue(identifier, ordinal)) {
                    indentText(stream, indent);
                    textOut(stream, prefix + "final int " + declared(stream, J7I_IdentifierName(value)) + " = " +
                                        std::to_string(ordinal) + ";\n");
                }
            continue;
        }
        // A record is a struct in C and a nested class in Java, its fields in their order; a
        // pointer (always to a record) is the struct's pointer type in C and the class in Java.
        if (c == J7I_TYPE && J7IT_TypeSubclass(nullptr, identifier) == J7IT_RECORD) {
            recordText(stream, identifier, indent, records);
            continue;
        }
        if (c == J7I_TYPE && !java && J7IT_TypeSubclass(nullptr, identifier) == J7IT_POINTER) {
            if (J7I_Identifier* record = J7IT_PointerAt(identifier)) {
                indentText(stream, indent);
                textOut(stream, "typedef struct " + std::string(J7I_IdentifierName(record)) + "* " +
                                    declared(stream, name) + ";\n");
            }
            continue;
        }
        // Scalar constants are written as their values where they are used; arrays are declared.
        if (c != J7I_CONSTANT)
            continue;
        const int dimension = J7I_IdentifierDimension(identifier, nullptr);
        if (dimension == J7IV_SCALAR) {
            if (java)
                javaScalarConstant(stream, identifier, indent, prefix);
            continue;
        }
        J7I_Identifier* type = J7I_IdentifierType(identifier);
        const std::string element = typeText(stream, type);
        if (J7IT_TypeBaseType(nullptr, type) != J7IT_IntType || J7IT_IsRecordType(type) || element == "char" ||
            element == "CHAR") {
            J7C_Error(stream, ("Constant '" + name + "' has no C or Java form").c_str());
            continue;
        }
        std::string values;
        for (int i = 0; i < dimension; ++i) {
            TRV_Value value = 0;
            J7IC_ConstantValue(J7C_Module(stream), identifier, i, &value);
            values += (i > 0 ? ", " : "") + std::to_string(int32_t(value));
        }
        indentText(stream, indent);
        if (java)
            textOut(stream, prefix + "final " + element + "[] " + declared(stream, name) + " = { " + values + " };\n");
        else
            textOut(stream, prefix + "const " + element + " " + declared(stream, name) + "[" +
                                std::to_string(dimension) + "] = { " + values + " };\n");
    }
}

void switchText(J7C_Stream* stream, int indent, J7E_Expression* value, const std::vector<SwitchCaseText>& cases,
                J7S_Block* otherwise)
{
    indentText(stream, indent);
    textOut(stream, "switch (");
    expression(stream, value);
    textOut(stream, ") {\n");
    // Each case ends the statement (there is no falling through), unless its block already left.
    auto caseBlock = [&](J7S_Block* block) {
        textOut(stream, "{\n");
        blockText(stream, block, indent + 2);
        J7S_Record* last = lastStatement(block);
        if (last == nullptr || !last->endsFlow()) {
            indentText(stream, indent + 2);
            textOut(stream, "break;\n");
        }
        indentText(stream, indent + 1);
        textOut(stream, "}\n");
    };
    for (const SwitchCaseText& c : cases) {
        for (std::size_t i = 0; i < c.values.size(); ++i) {
            indentText(stream, indent + 1);
            textOut(stream, "case " + std::to_string(c.values[i]) + (i + 1 < c.values.size() ? ":\n" : ": "));
        }
        caseBlock(c.block);
    }
    if (otherwise != nullptr) {
        indentText(stream, indent + 1);
        textOut(stream, "default: ");
        caseBlock(otherwise);
    }
    indentText(stream, indent);
    textOut(stream, "}\n");
}

void functionText(J7C_Stream* stream, J7I_Identifier* function, J7S_Block* body, int indent)
{
    const bool java = isJava(stream);
    textOut(stream, "\n");
    declared(stream, functionName(stream, function));
    for (int i = 0; J7IV_GetFunctionArgument(function, i) != nullptr; ++i)
        declared(stream, J7I_IdentifierName(J7IV_GetFunctionArgument(function, i)));
    if (java)
        textOut(stream, J7IV_FunctionQualifiers(function) == J7IV_DEFINITION ? "private static " : "public static ");
    else if (J7IV_FunctionQualifiers(function) == J7IV_DEFINITION)
        textOut(stream, "static ");
    textOut(stream, typeText(stream, J7I_IdentifierType(function)) + " " + functionName(stream, function) + "(");
    for (int i = 0;; ++i) {
        J7I_Identifier* argument = J7IV_GetFunctionArgument(function, i);
        if (argument == nullptr)
            break;
        textOut(stream, i == 0 ? "\n  " : ",\n  ");
        const bool byReference = J7IV_ArgumentPassType(argument) != J7IV_BY_VALUE;
        const std::string name = J7I_IdentifierName(argument);
        J7I_Identifier* type = J7I_IdentifierType(argument);
        if (J7IT_IsArrayType(type)) {
            // An open array: a pointer to its elements and their count in C, an array in Java.
            const std::string element = typeText(stream, reinterpret_cast<J7I_Identifier*>(J7IT_ArrayOf(type)));
            const bool constant = J7IV_ArgumentPassType(argument) == J7IV_BY_CONST;
            if (java)
                textOut(stream, element + "[] " + name);
            else
                textOut(stream, (constant ? "const " : "") + element + " *" + name + ",\n  INT " +
                                    declared(stream, name + "__count"));
            continue;
        }
        textOut(stream, typeText(stream, type) + (byReference && !java ? " *" : " ") + name);
    }
    textOut(stream, J7IV_GetFunctionArgument(function, 0) != nullptr ? "\n)\n{\n" : ")\n{\n");
    for (J7I_Identifier* local : locals(function))
        variableText(stream, local, indent + 1, "");
    // An open array's count is there for the slices that pass it on; a body may not use it.
    for (int i = 0; J7I_Identifier* argument = J7IV_GetFunctionArgument(function, i); ++i)
        if (!java && J7IT_IsArrayType(J7I_IdentifierType(argument))) {
            indentText(stream, indent + 1);
            textOut(stream, "(void)" + std::string(J7I_IdentifierName(argument)) + "__count;\n");
        }
    if (java && J7IV_FunctionClass(function) == J7P_SECTION_TREE)
        javaTreeText(stream, function, body, indent + 1);
    else
        blockText(stream, body, indent + 1);
    textOut(stream, "}\n");
}

} // namespace vantor::jexa7
