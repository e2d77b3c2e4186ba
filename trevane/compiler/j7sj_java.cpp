// Java texts of the statements that Java has no plain form for: WHEN and RAISE as try, catch and
// throw of exception classes named after the condition constants, and a decision tree as a loop
// over its nodes, since Java has no goto.
#include <algorithm>
#include <string>
#include <vector>

#include "j7st_internal.h"
#include "trevane/j7i.h"
#include "trevane/j7it.h"
#include "trevane/j7iv.h"
#include "trevane/j7p.h"
#include "trevane/st.h"

namespace vantor::jexa7 {
namespace {

// The constants of the module being written that WHEN or RAISE name: each becomes a nested
// exception class of its module's class.
std::vector<J7I_Identifier*> g_exceptions;
// Handlers being written around the current statement: each catch takes a name of its own, as
// Java refuses a catch parameter that hides another.
int g_handlerDepth = 0;

std::string fullName(J7I_Identifier* identifier)
{
    char* full = J7I_FullName(identifier);
    std::string name = full != nullptr ? full : J7I_IdentifierName(identifier);
    ST_Free(full);
    return name;
}

// The exception a WHEN or RAISE names: a scalar constant. Constants of this module are noted for
// their classes; the classes of another module's constants are that module's.
J7I_Identifier* exceptionOf(J7C_Stream* stream, J7E_Expression* expression, const char* statement)
{
    J7I_Identifier* named = J7E_TermIdentifier(expression);
    if (named == nullptr || J7I_IdentifierClass(named) != J7I_CONSTANT ||
        J7I_IdentifierDimension(named, nullptr) != J7IV_SCALAR) {
        J7C_Error(stream, (std::string(statement) + " has a Java form only for a constant exception").c_str());
        return nullptr;
    }
    if (J7I_IdentifierDomain(named) == J7P_ModuleDomain(J7C_Module(stream)) &&
        std::find(g_exceptions.begin(), g_exceptions.end(), named) == g_exceptions.end())
        g_exceptions.push_back(named);
    return named;
}

} // namespace

void javaWhenText(J7C_Stream* stream, int indent, J7E_Expression* condition, J7S_Block* handler, J7S_Block* guarded)
{
    J7I_Identifier* exception = exceptionOf(stream, condition, "WHEN");
    if (exception == nullptr)
        return;
    indentText(stream, indent);
    textOut(stream, "try {\n");
    blockText(stream, guarded, indent + 1);
    indentText(stream, indent);
    const std::string name = "e$" + std::to_string(++g_handlerDepth);
    textOut(stream, "} catch (" + fullName(exception) + " " + name + ") {\n");
    blockText(stream, handler, indent + 1);
    --g_handlerDepth;
    indentText(stream, indent);
    textOut(stream, "}\n");
}

void javaRaiseText(J7C_Stream* stream, int indent, J7E_Expression* exception, J7E_Expression* detail)
{
    J7I_Identifier* named = exceptionOf(stream, exception, "RAISE");
    if (named == nullptr)
        return;
    indentText(stream, indent);
    textOut(stream, "throw new " + fullName(named) + "(");
    // Without a detail the text is "null" in quotes, as the run time's classes expect.
    if (detail != nullptr)
        J7E_ExpressionCode(stream, detail, J7E_CODE_VALUE);
    else
        textOut(stream, "\"null\"");
    textOut(stream, ");\n");
}

void javaExceptionsReset()
{
    g_exceptions.clear();
    g_handlerDepth = 0;
}

void javaExceptionClasses(J7C_Stream* stream)
{
    if (g_exceptions.empty())
        return;
    textOut(stream, "\n  /*\n   * Exceptions\n   */\n");
    for (J7I_Identifier* exception : g_exceptions) {
        TRV_Value number = 0;
        J7IC_ConstantValue(J7C_Module(stream), exception, 0, &number);
        const std::string name = J7I_IdentifierName(exception);
        textOut(stream, "  public static class " + name + " extends DiagnosticException {\n");
        // Java exceptions are serializable, and javac asks each class for its version.
        textOut(stream, "    private static final long serialVersionUID = 1L;\n");
        textOut(stream,
                "    public " + name + "(Object detail) { super(" + std::to_string(int32_t(number)) + ", detail); }\n");
        textOut(stream, "  }\n");
    }
}

// The nodes in order, each a case of the switch on node$: a NODE or SUBTREE dispatches on its
// value to its legs' nodes and otherwise goes on to the next node, as the case table's unused
// entries do; a LEAF returns its value; after the last node the tree has ended without a leaf,
// which stops the program (here an exception) unless the tree returns nothing.
void javaTreeText(J7C_Stream* stream, J7I_Identifier* function, J7S_Block* body, int indent)
{
    const std::vector<TreeNodeText> nodes = treeNodes(body);
    const std::string treeName = J7I_IdentifierName(function);
    const bool returnsValue = J7I_IdentifierType(function) != nullptr && J7I_IdentifierType(function) != J7IT_VoidType;
    auto go = [&](int target) {
        if (target < 0)
            J7C_Error(stream, "Leg to an unknown node");
        textOut(stream, "node$ = " + std::to_string(target) + "; continue;\n");
    };
    indentText(stream, indent);
    textOut(stream, "int node$ = 0;\n");
    indentText(stream, indent);
    textOut(stream, "for (;;) {\n");
    indentText(stream, indent + 1);
    textOut(stream, "switch (node$) {\n");
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        const TreeNodeText& node = nodes[i];
        indentText(stream, indent + 1);
        textOut(stream, "case " + std::to_string(i) + ": // NODE_" + node.name + "\n");
        if (node.leaf) {
            indentText(stream, indent + 2);
            textOut(stream, "return");
            if (node.expression != nullptr) {
                textOut(stream, " ");
                J7E_ExpressionCode(stream, node.expression, J7E_CODE_VALUE);
            }
            textOut(stream, ";\n");
            continue;
        }
        // The value is computed even when no leg reads it, as the p-code does.
        const bool boolean = J7E_ExpressionType(node.expression) == J7IT_BoolType;
        indentText(stream, indent + 2);
        textOut(stream, boolean ? "switch ((" : "switch (");
        J7E_ExpressionCode(stream, node.expression, J7E_CODE_VALUE);
        textOut(stream, boolean ? ") ? 1 : 0) {\n" : ") {\n");
        for (const auto& [value, target] : node.legs) {
            indentText(stream, indent + 2);
            textOut(stream, "case " + std::to_string(value) + ": ");
            go(target);
        }
        indentText(stream, indent + 2);
        textOut(stream, "default: break;\n");
        indentText(stream, indent + 2);
        textOut(stream, "}\n");
        indentText(stream, indent + 2);
        go(node.gotoTarget >= 0 ? node.gotoTarget : i + 1 < nodes.size() ? int(i + 1) : int(nodes.size()));
    }
    indentText(stream, indent + 1);
    textOut(stream, "default:\n");
    indentText(stream, indent + 2);
    if (returnsValue)
        textOut(stream, "throw new IllegalStateException(\"Decision tree " + treeName + " ended without a leaf\");\n");
    else
        textOut(stream, "return;\n");
    indentText(stream, indent + 1);
    textOut(stream, "}\n");
    indentText(stream, indent);
    textOut(stream, "}\n");
}

} // namespace vantor::jexa7
