// Expression nodes: creation, lists, accessors, deletion and the listing dump.
#include <vector>

#include "j7e_internal.h"
#include "j7it_internal.h"
#include "j7t_internal.h"
#include "trevane/st.h"

namespace vantor::jexa7 {

// Every field other than context and kind keeps its default from the struct's initialisers.
J7E_Expression* newNode(int context, int kind)
{
    auto* node = new J7E_Expression;
    node->context = context;
    node->kind = kind;
    return node;
}

// The node kinds named here get bracketed names; every other kind is shown as its token text.
std::string kindName(const J7E_Expression* node)
{
    switch (node->kind) {
    case J7E_GROUP: return "<EXPRESSION>";
    case J7E_CALL: return "<CALL>";
    case J7E_BUILT_IN: return "<BIF>";
    case J7E_ADDRESS: return "<ADDRESS>";
    case J7E_INDIRECT_CALL: return "<INDIRECT CALL>";
    default: return J7T_TokenValue(node->kind);
    }
}

const char* typeName(J7I_Identifier* type)
{
    return type != nullptr ? type->name.c_str() : "<UNTYPED>";
}

// Nodes are popped with their depth, and the root counts as 1. A child is always one deeper than a
// node already counted, so the walk stops and returns limit + 1 as soon as the limit is passed:
// with a limit of 2, a chain of three nodes returns 3.
int treeDepth(const J7E_Expression* root, int limit)
{
    // Iterative, so that a degenerate tree cannot exhaust the stack while it is measured.
    std::vector<std::pair<const J7E_Expression*, int>> pending;
    if (root != nullptr)
        pending.emplace_back(root, 1);
    int deepest = 0;
    while (!pending.empty()) {
        auto [node, depth] = pending.back();
        pending.pop_back();
        if (depth > deepest)
            deepest = depth;
        if (deepest > limit)
            return deepest;
        if (node->left != nullptr)
            pending.emplace_back(node->left, depth + 1);
        if (node->right != nullptr)
            pending.emplace_back(node->right, depth + 1);
    }
    return deepest;
}

namespace {

// The recursion is bounded only because J7E_WriteExpression first checks the tree's depth. The
// right subtree is printed before the left.
void dump(FILE* stream, const J7E_Expression* node, int indent)
{
    std::fprintf(stream, "%*s(%s/%d) %s ", indent, "", node->type != nullptr ? node->type->name.c_str() : "<UNTYPED>",
                 node->context, kindName(node).c_str());
    if (node->kind == J7T_NUMBER)
        std::fprintf(stream, "%d\n", int(node->number));
    else
        std::fprintf(stream, "%s\n", node->text.c_str());
    if (node->right != nullptr) {
        std::fprintf(stream, "%*s{R}\n", indent + 2, "");
        dump(stream, node->right, indent + 2);
    }
    if (node->left != nullptr) {
        std::fprintf(stream, "%*s{L}\n", indent + 2, "");
        dump(stream, node->left, indent + 2);
    }
}

} // namespace
} // namespace vantor::jexa7

using namespace vantor::jexa7;

extern "C" {

// Every node reachable through left and right is freed, including any siblings chained through
// right. Deleting the head of a list therefore frees the whole list, so the caller must not free
// the children again.
void J7E_DelExpression(J7E_Expression* expression) noexcept
{
    std::vector<J7E_Expression*> pending;
    if (expression != nullptr)
        pending.push_back(expression);
    while (!pending.empty()) {
        J7E_Expression* node = pending.back();
        pending.pop_back();
        if (node->left != nullptr)
            pending.push_back(node->left);
        if (node->right != nullptr)
            pending.push_back(node->right);
        delete node;
    }
}

// The expression is wrapped in a new list element that copies its type. Appending walks to the end
// of the list, so it costs time in proportion to its length. A null list makes the element the new
// list. A null expression gives an element with a null left and the value context.
J7E_Expression* J7E_Append(J7E_Expression* list, J7E_Expression* expression) noexcept
{
    J7E_Expression* element = newNode(expression != nullptr ? expression->context : J7E_VALUE, J7E_LIST);
    element->left = expression;
    element->type = expression != nullptr ? expression->type : nullptr;
    if (list == nullptr)
        return element;
    J7E_Expression* last = list;
    while (last->right != nullptr)
        last = last->right;
    last->right = element;
    return list;
}

// n is zero-based: n = 2 follows right twice. A negative n skips the loop and yields null, as does
// a position that is not a list element.
J7E_Expression* J7E_NthExpression(J7E_Expression* list, int n) noexcept
{
    for (; list != nullptr && n > 0; --n)
        list = list->right;
    return list != nullptr && n == 0 && list->kind == J7E_LIST ? list->left : nullptr;
}

J7E_Expression* J7E_CallArgument(J7E_Expression* call, int n) noexcept
{
    if (call == nullptr || (call->kind != J7E_CALL && call->kind != J7E_BUILT_IN && call->kind != J7E_INDIRECT_CALL))
        return nullptr;
    return J7E_NthExpression(call->left, n);
}

// The text is set from the value, so dumps and J7E_TermValue show it: -5 becomes "-5".
J7E_Expression* J7E_ConstantTerm(int context, J7I_Identifier* type, int32_t value) noexcept
{
    J7E_Expression* node = newNode(context, J7T_NUMBER);
    node->type = type;
    node->number = value;
    node->text = std::to_string(value);
    return node;
}

// A number chained to later nodes through right is not treated as a constant, which matches
// isNumber.
int J7E_Constant(const J7E_Expression* expression, int32_t* value) noexcept
{
    if (expression == nullptr || expression->kind != J7T_NUMBER || expression->right != nullptr)
        return 0;
    if (value != nullptr)
        *value = expression->number;
    return 1;
}

J7I_Identifier* J7E_ExpressionType(const J7E_Expression* expression) noexcept
{
    return expression != nullptr ? expression->type : nullptr;
}

J7I_Identifier* J7E_Type(const J7E_Expression* expression) noexcept
{
    if (expression == nullptr || expression->identifier == nullptr)
        return nullptr;
    return J7I_IdentifierClass(expression->identifier) == J7I_TYPE ? expression->identifier : nullptr;
}

J7I_Identifier* J7E_TermIdentifier(const J7E_Expression* expression) noexcept
{
    // Follows the right operand of ":" and "->" selectors down to the selected field's term.
    while (expression != nullptr && (expression->kind == J7T_COLON || expression->kind == J7T_ARROW))
        expression = expression->right;
    return expression != nullptr ? expression->identifier : nullptr;
}

const char* J7E_TermValue(const J7E_Expression* expression) noexcept
{
    return expression != nullptr ? expression->text.c_str() : "";
}

void J7E_CoerceTerm(J7E_Expression* expression, J7I_Identifier* type) noexcept
{
    if (expression != nullptr)
        expression->type = type;
}

int J7E_ExpressionKind(const J7E_Expression* expression) noexcept
{
    return expression != nullptr ? expression->kind : J7T_NO_TOKEN;
}

int32_t J7E_CodeOption(const J7E_Expression* expression) noexcept
{
    return expression != nullptr ? expression->codeOption : 0;
}

int J7E_CheckLHS(const J7E_Expression* expression) noexcept
{
    // Follows left operands down to the base identifier of a selector chain; only its assignable
    // flag decides the result.
    while (expression != nullptr && (expression->kind == J7T_COLON || expression->kind == J7T_ARROW))
        expression = expression->left;
    if (expression == nullptr || expression->kind != J7T_IDENTIFIER || expression->identifier == nullptr)
        return 0;
    return (J7I_IdentifierFlags(expression->identifier) & J7I_ASSIGNABLE) != 0 ? 1 : 0;
}

int J7E_CheckSimpleCall(const J7E_Expression* expression) noexcept
{
    return expression != nullptr && expression->kind == J7E_CALL && expression->right == nullptr ? 1 : 0;
}

char* J7E_ExpressionChars(const J7E_Expression* expression, J7T_Statement* statement) noexcept
{
    if (expression == nullptr || statement == nullptr)
        return ST_Allocate("");
    const std::string& text = statement->text;
    // start and end are clamped to the statement text, and end is kept at least start, so
    // positions that are out of range give an empty string instead of a failed substr.
    std::size_t start = std::min<std::size_t>(std::size_t(expression->start), text.size());
    std::size_t end = std::min<std::size_t>(std::max(std::size_t(expression->end), start), text.size());
    std::string part = text.substr(start, end - start);
    while (!part.empty() && part.back() == ' ')
        part.pop_back();
    return ST_Allocate(part.c_str());
}

void J7E_WriteExpression(FILE* stream, const char* title, const J7E_Expression* expression, int indent) noexcept
{
    if (stream == nullptr)
        return;
    std::fprintf(stream, "%*s%s\n", indent, "", title != nullptr ? title : "");
    std::fprintf(stream, "%*s{HEAD}\n", indent + 2, "");
    // A tree deeper than J7E_MAX_DEPTH is not dumped, but the title and {HEAD} lines are still
    // written.
    if (expression != nullptr && treeDepth(expression, J7E_MAX_DEPTH) <= J7E_MAX_DEPTH)
        dump(stream, expression, indent + 2);
}

void J7E_PrintExpression(const char* title, const J7E_Expression* expression, int indent) noexcept
{
    J7E_WriteExpression(stdout, title, expression, indent);
}

} // extern "C"
