// The expression parser: a flat list of terms and operators, reduced by operator priority into
// a tree, then checked and folded.
#include <algorithm>
#include <array>
#include <vector>

#include "j7e_internal.h"
#include "j7it_internal.h"
#include "j7t_internal.h"
#include "trevane/j7iv.h"
#include "trevane/j7p.h"

namespace vantor::jexa7 {
namespace {

struct Parser {
    J7P_Module* module;
    J7T_Statement* statement;
    int nesting = 0;
};

bool hasError(const J7T_Statement* s)
{
    return s->highest >= J7T_ERROR;
}

// The flat list; nodes are unlinked while they are in it.
using Flat = std::vector<J7E_Expression*>;

bool isOperatorNode(const J7E_Expression* node)
{
    return node->kind >= 0 && node->left == nullptr && node->right == nullptr && findOperator(node->kind) != nullptr &&
           node->kind != J7T_NUMBER;
}

// Whether a tree built from the flat list so far must be deeper than J7E_MAX_DEPTH, worked out as
// the list grows, so that a degenerate chain is refused after a few thousand nodes instead of
// after millions. Each reduced operator takes two levels (its group and itself), and these shapes
// nest for certain:
//   - binary operators of one priority with none of a lower priority between them (one spine);
//   - prefix operators in a row ("- - -x");
//   - operands side by side with no operator between them (left over, chained one below the other).
// Anything else resets the counts, so a list this refuses is one the full check would refuse too.
class DepthBound {
public:
    // Takes the nodes pushed since the last call; false once the list is certainly too deep.
    bool take(const Flat& nodes)
    {
        for (; m_seen < nodes.size(); ++m_seen) {
            const bool afterOperand = m_seen > 0 && !isOperatorNode(nodes[m_seen - 1]);
            if (!isOperatorNode(nodes[m_seen])) {
                m_prefixRun = 0;
                if (afterOperand && ++m_sideBySide >= J7E_MAX_DEPTH)
                    return false;
                continue;
            }
            const Operator* op = findOperator(nodes[m_seen]->kind);
            if (afterOperand && op->binaryPriority > 0) {
                const auto priority = std::size_t(op->binaryPriority);
                std::fill(m_chain.begin() + std::ptrdiff_t(priority) + 1, m_chain.end(), 0);
                if (nested(++m_chain[priority]))
                    return false;
            } else if (!afterOperand && op->unaryPriority > 0) {
                if (nested(++m_prefixRun))
                    return false;
            } else {
                m_chain.fill(0);
                m_prefixRun = 0;
            }
        }
        return true;
    }

private:
    static bool nested(int operators) { return 2 * operators + 1 > J7E_MAX_DEPTH; }

    std::size_t m_seen = 0;
    std::array<int, 16> m_chain{}; // by binary priority, since the last operator of a lower one
    int m_prefixRun = 0;
    int m_sideBySide = 0;
};

J7E_Expression* parseReduced(Parser& p, int context, int terminator, bool* empty);
//   term       ::= "NULL" | number | string-literal | data-literal | identifier
// A data literal ending in "/" and a type name has that type. Any other token is a node of its own
// kind: the operators, which reduce() places.
void parseTerm(Parser& p, int context, Flat& out);

void deleteAll(Flat& nodes)
{
    for (J7E_Expression* n : nodes)
        J7E_DelExpression(n);
    nodes.clear();
}

// Turns a constant that has a compile-time value into the literal it stands for.
void inlineConstant(Parser& p, J7E_Expression* node)
{
    J7I_Identifier* id = node->identifier;
    if (J7I_IdentifierClass(id) != J7I_CONSTANT || node->left != nullptr ||
        J7I_IdentifierDimension(id, nullptr) != J7IV_SCALAR)
        return;
    J7E_Expression* value = J7E_NthExpression(J7IC_ConstantList(id), 0);
    if (value == nullptr)
        return;
    J7I_Identifier* base = J7IT_TypeBaseType(nullptr, value->type);
    if (value->kind == J7T_NUMBER &&
        (J7IT_MatchType(p.module, nullptr, base, J7IT_IntType) || base == J7IT_ShortType)) {
        node->kind = J7T_NUMBER;
        node->number = value->number;
    } else if (base == J7IT_StringType || value->kind == J7T_NULL) {
        if (value->kind == J7T_STRING_LITERAL) {
            node->kind = J7T_STRING_LITERAL;
            node->text = value->text;
        } else
            node->kind = J7T_NULL;
    } else if (base == J7IT_DataType || base == J7IT_CodeType) {
        node->kind = value->kind;
        node->text = value->text;
        node->type = value->type;
        node->identifier = value->identifier;
    } else if (value->kind == J7T_NUMBER || value->kind == J7T_DATA_LITERAL) {
        raise(p.statement, J7T_FATAL, "Unknown constant type");
    }
}

// "[" index "]" and ":" or "->" selectors after a value-naming term:
//   suffixes   ::= [ "[" expression "]" ] [ ( ":" | "->" ) term ]
// where ":" follows a record and "->" a pointer to one, and the term names one of its fields.
void subscriptAndSelectors(Parser& p, J7E_Expression* node, Flat& out)
{
    J7T_Statement* s = p.statement;
    if (J7T_NextToken(s, nullptr) == J7T_LBRACKET) {
        J7T_GetToken(s, nullptr);
        if ((J7I_IdentifierFlags(node->identifier) & J7I_DIMENSIONED) == 0)
            raise(s, J7T_ERROR, "Identifier '" + node->text + "' cannot be subscripted");
        J7E_Expression* index = J7E_ParseExpression(p.module, s, J7E_VALUE, J7T_RBRACKET);
        J7T_Expect(s, J7T_RBRACKET, nullptr);
        if (index != nullptr) {
            J7I_Identifier* indexType = nullptr;
            int dimension = J7I_IdentifierDimension(node->identifier, &indexType);
            if (indexType != nullptr && index->type != indexType)
                raise(s, J7T_ERROR, std::string("Array must be indexed by '") + typeName(indexType) + "' values");
            int32_t at = 0;
            if (J7E_Constant(index, &at) && (at < 0 || (dimension > 0 && at >= dimension)))
                raise(s, J7T_ERROR, "Index out of bounds");
            node->left = index;
            if (J7IT_IsArrayType(node->type))
                node->type = reinterpret_cast<J7I_Identifier*>(J7IT_ArrayOf(node->type));
        }
    }
    int selector = J7T_NextToken(s, nullptr);
    J7I_Scope* scope = nullptr;
    if (selector == J7T_COLON && J7IT_IsRecordType(node->type))
        scope = J7IT_RecordScope(node->type);
    else if (selector == J7T_ARROW && J7IT_PointerAt(node->type) != nullptr)
        scope = J7IT_RecordScope(J7IT_PointerAt(node->type));
    if (scope == nullptr)
        return;
    J7T_GetToken(s, nullptr);
    J7E_Expression* op = newNode(node->context, selector);
    op->text = J7T_TokenValue(selector);
    out.push_back(op);
    if (++p.nesting > J7E_MAX_NESTING) {
        raise(s, J7T_ERROR, "Expression nested too deeply");
        return;
    }
    J7I_Domain* domain = J7P_ModuleDomain(p.module);
    J7I_PushScope(domain, scope);
    std::size_t fieldAt = out.size();
    parseTerm(p, J7E_VALUE, out);
    J7I_PopScope(domain);
    --p.nesting;
    if (fieldAt >= out.size() || J7I_IdentifierClass(out[fieldAt]->identifier) != J7I_FIELD ||
        out[fieldAt]->identifier == nullptr)
        raise(s, J7T_ERROR, "Field selector expected");
}

// "(" arguments ")" after a callable term:
//   arguments  ::= "(" [ expression { "," expression } ] ")"
// An argument that fails is skipped up to the next "," so that the others are still checked.
void callArguments(Parser& p, J7E_Expression* node)
{
    J7T_Statement* s = p.statement;
    J7T_Expect(s, J7T_LPAREN, nullptr);
    // The list hangs below the call, one level per argument: a longer one is refused as it comes,
    // and the last element is kept so that adding one does not walk the list.
    int count = 0;
    J7E_Expression* last = nullptr;
    for (;;) {
        int next = J7T_NextToken(s, nullptr);
        if (next == J7T_RPAREN) {
            J7T_GetToken(s, nullptr);
            return;
        }
        if (next == J7T_END_OF_LINE) {
            raise(s, J7T_ERROR, "Unmatched function call brackets");
            return;
        }
        std::size_t before = s->readPos;
        J7E_Expression* argument = J7E_ParseExpression(p.module, s, J7E_ARGUMENT, J7T_RPAREN);
        if (argument != nullptr) {
            if (++count >= J7E_MAX_DEPTH) {
                J7E_DelExpression(argument);
                raise(s, J7T_ERROR, "Expression nested too deeply");
                return;
            }
            J7E_Expression* element = J7E_Append(nullptr, argument);
            (last != nullptr ? last->right : node->left) = element;
            last = element;
        } else if (s->readPos == before || J7T_NextToken(s, nullptr) != J7T_COMMA)
            J7T_GetToken(s, nullptr); // skip the token that failed
        J7T_PossibleToken(s, J7T_COMMA, nullptr);
    }
}

//   identifier ::= name suffixes [ arguments ]
// What may follow depends on what the name is: a constant, variable, field or argument takes
// suffixes; a function, a built-in or a value of a function type takes arguments, a subscripted
// one none.
void parseIdentifier(Parser& p, J7E_Expression* node, Flat& out)
{
    J7T_Statement* s = p.statement;
    J7I_Identifier* id = J7P_FindIdentifier(p.module, s, node->text.c_str(), 0);
    out.push_back(node);
    if (id == nullptr)
        return;
    node->identifier = id;
    node->type = id->type;
    switch (J7I_IdentifierClass(id)) {
    case J7I_CONSTANT:
    case J7I_NON_VOLATILE:
        subscriptAndSelectors(p, node, out);
        inlineConstant(p, node);
        break;
    case J7I_TYPE:
        if (int quantity = J7IT_GetQuantityIdentifier(id); quantity >= 0) {
            node->kind = J7T_NUMBER;
            node->number = quantity;
            node->type = J7IT_FindType(nullptr, "QUANTITY_TYPE");
        } else
            node->type = nullptr;
        break;
    case J7I_VARIABLE:
    case J7I_FIELD:
    case J7I_ARGUMENT: subscriptAndSelectors(p, node, out); break;
    case J7I_FUNCTION:
    case J7I_NODE: node->kind = J7E_ADDRESS; break;
    case J7I_ENUM_VALUE: {
        TRV_Value ordinal = 0;
        J7IC_ConstantValue(p.module, id, 0, &ordinal);
        node->kind = J7T_NUMBER;
        node->number = int32_t(ordinal);
        break;
    }
    case J7I_BUILT_IN_FUNCTION: node->kind = J7E_BUILT_IN; break;
    default: raise(s, J7T_ERROR, "Strange identifier in expression"); return;
    }
    if (J7T_NextToken(s, nullptr) != J7T_LPAREN)
        return;
    if (node->left != nullptr) {
        raise(s, J7T_ERROR, "Subscripted identifier cannot be called");
        return;
    }
    if (node->kind == J7E_ADDRESS && J7I_IdentifierClass(id) == J7I_FUNCTION) {
        node->kind = J7E_CALL;
        node->type = id->type;
    } else if (node->kind != J7E_BUILT_IN) {
        J7I_Identifier* prototype = J7IT_FunctionTypePrototype(node->type);
        if (node->kind != J7T_IDENTIFIER || prototype == nullptr) {
            raise(s, J7T_ERROR, "Identifier cannot be called");
            return;
        }
        node->kind = J7E_INDIRECT_CALL;
        node->type = prototype->type;
    }
    callArguments(p, node);
}

void parseTerm(Parser& p, int context, Flat& out)
{
    J7T_Statement* s = p.statement;
    int token = J7T_GetToken(s, nullptr);
    J7E_Expression* node = newNode(context, token);
    node->text = s->tokenText;
    node->start = int(s->afterToken);
    node->line = s->sourceLine;
    switch (token) {
    case J7T_NULL: node->type = J7IT_VoidType; break;
    case J7T_NUMBER: {
        int quantity = 0;
        node->number = J7T_GetNumber(s, &quantity);
        node->type = J7IT_GetQuantityType(quantity);
        break;
    }
    case J7T_STRING_LITERAL: node->type = J7IT_StringType; break;
    case J7T_DATA_LITERAL: {
        std::size_t slash = node->text.find('/');
        if (slash == std::string::npos)
            node->type = J7IT_DataType;
        else {
            std::string typeText = node->text.substr(slash + 1);
            node->type = J7IT_FindType(J7P_DataTypeDomain(p.module), typeText.c_str());
            if (node->type == nullptr)
                node->type = J7I_FindIdentifier(nullptr, J7P_ModuleDomain(p.module), typeText.c_str());
            if (node->type == nullptr)
                raise(s, J7T_ERROR, "Unknown type");
        }
        break;
    }
    case J7T_IDENTIFIER: parseIdentifier(p, node, out); return;
    default: break;
    }
    out.push_back(node);
}

// Reduces the flat list by priority; null (list freed) after "Bad operator". Leftover nodes are
// chained through right.
J7E_Expression* reduce(Parser& p, Flat& nodes)
{
    const int count = int(nodes.size());
    std::vector<int> prev(nodes.size()), next(nodes.size());
    std::vector<char> isOp(nodes.size());
    for (int i = 0; i < count; ++i) {
        prev[i] = i - 1;
        next[i] = i + 1 < count ? i + 1 : -1;
        isOp[i] = isOperatorNode(nodes[i]);
    }
    int head = count > 0 ? 0 : -1;
    auto unlink = [&](int i) {
        if (prev[i] >= 0)
            next[prev[i]] = next[i];
        else
            head = next[i];
        if (next[i] >= 0)
            prev[next[i]] = prev[i];
    };
    auto fail = [&]() -> J7E_Expression* {
        raise(p.statement, J7T_ERROR, "Bad operator");
        for (int i = head; i >= 0; i = next[i])
            J7E_DelExpression(nodes[i]);
        return nullptr;
    };
    for (int priority = 13; priority >= 1; --priority) {
        std::vector<int> rights; // right-associative matches before the resume point, in order
        int resume = head;
        for (;;) {
            int found = -1;
            bool unary = false;
            for (int i = resume; i >= 0; i = next[i]) {
                if (!isOp[i])
                    continue;
                const Operator* op = findOperator(nodes[i]->kind);
                bool asUnary = prev[i] < 0 || isOp[prev[i]];
                if ((asUnary ? op->unaryPriority : op->binaryPriority) != priority)
                    continue;
                if (asUnary && next[i] >= 0 && isOp[next[i]])
                    continue; // prefix operators apply innermost first: "- -x" is -(-x)
                if (!op->rightAssociative) {
                    found = i;
                    unary = asUnary;
                    break;
                }
                if (rights.empty() || rights.back() < i) // list order is index order
                    rights.push_back(i);
            }
            resume = -1;
            if (found < 0) {
                if (rights.empty())
                    break;
                found = rights.back();
                rights.pop_back();
            }
            J7E_Expression* op = nodes[found];
            int after = next[found];
            if (after < 0)
                return fail();
            op->operands = true;
            if (unary) {
                op->right = nodes[after];
                unlink(after);
            } else {
                int before = prev[found];
                if (before < 0)
                    return fail();
                op->left = nodes[before];
                op->right = nodes[after];
                if (!rights.empty() && rights.back() == before)
                    rights.pop_back();
                unlink(before);
                unlink(after);
            }
            J7E_Expression* group = newNode(op->context, J7E_GROUP);
            group->left = op;
            nodes[found] = group;
            isOp[found] = 0;
            // A prefix operator skipped before this one may now apply.
            resume = prev[found] >= 0 ? prev[found] : found;
        }
    }
    J7E_Expression* root = head >= 0 ? nodes[head] : nullptr;
    J7E_Expression* last = root;
    for (int i = head >= 0 ? next[head] : -1; i >= 0; i = next[i]) {
        last->right = nodes[i];
        last = last->right;
    }
    return root;
}

// Reads terms up to the end of the expression and reduces them; *empty when there were none.
//   expression ::= { term | operator | "(" expression ")" }
// ending before "FROM", "TO", "BY", ",", the end of the line or the terminator; operator
// priorities (reduce) decide the tree.
J7E_Expression* parseReduced(Parser& p, int context, int terminator, bool* empty)
{
    J7T_Statement* s = p.statement;
    Flat nodes;
    DepthBound bound;
    auto tooDeep = [&]() -> J7E_Expression* {
        raise(s, J7T_ERROR, "Expression nested too deeply");
        deleteAll(nodes);
        return nullptr;
    };
    for (;;) {
        if (!bound.take(nodes))
            return tooDeep();
        int token = J7T_NextToken(s, nullptr);
        if (token == J7T_FROM || token == J7T_TO || token == J7T_BY || token == J7T_COMMA || token == J7T_END_OF_LINE)
            break;
        if (token == J7T_LPAREN) {
            J7T_GetToken(s, nullptr);
            if (p.nesting >= J7E_MAX_NESTING)
                return tooDeep();
            ++p.nesting;
            bool inner = false;
            J7E_Expression* content = parseReduced(p, context, J7T_RPAREN, &inner);
            --p.nesting;
            if (content == nullptr && !inner) {
                deleteAll(nodes);
                return nullptr;
            }
            J7T_Expect(s, J7T_RPAREN, nullptr);
            J7E_Expression* group = newNode(context, J7E_GROUP);
            group->left = content;
            nodes.push_back(group);
            continue;
        }
        if ((token == J7T_RPAREN || token == J7T_RBRACKET) && token != terminator) {
            J7T_GetToken(s, nullptr);
            raise(s, J7T_ERROR, "Unmatched brackets");
            break;
        }
        if (token == J7T_LBRACKET) {
            J7T_GetToken(s, nullptr);
            raise(s, J7T_ERROR, "Array index in strange place");
            break;
        }
        if (token == terminator)
            break;
        parseTerm(p, context, nodes);
    }
    if (!bound.take(nodes))
        return tooDeep();
    *empty = nodes.empty();
    if (nodes.empty())
        return nullptr;
    return reduce(p, nodes);
}

// Replaces each group by its content; false after "Bad expression" (an empty group, or one with
// nodes left over inside). A reduced operator chained to left-over nodes keeps its group, since
// its right field holds an operand.
bool removeGroups(J7E_Expression** slot)
{
    std::vector<J7E_Expression**> pending{slot};
    while (!pending.empty()) {
        J7E_Expression** at = pending.back();
        pending.pop_back();
        J7E_Expression* node = *at;
        if (node == nullptr)
            continue;
        while (node->kind == J7E_GROUP) {
            J7E_Expression* content = node->left;
            if (content == nullptr || (!content->operands && content->right != nullptr))
                return false;
            if (content->operands && node->right != nullptr)
                break;
            content->right = content->operands ? content->right : node->right;
            node->left = node->right = nullptr;
            delete node;
            *at = content;
            node = content;
        }
        pending.push_back(&node->left);
        pending.push_back(&node->right);
    }
    return true;
}

} // namespace
} // namespace vantor::jexa7

using namespace vantor::jexa7;

extern "C" {

J7E_Expression* J7E_ParseExpression(J7P_Module* module, J7T_Statement* statement, int context, int terminator) noexcept
{
    if (statement == nullptr)
        return nullptr;
    J7E_Initialise();
    Parser p{module, statement};
    J7T_NextToken(statement, nullptr);
    int start = int(statement->readPos - std::min(statement->readPos, statement->tokenText.size()));
    bool empty = false;
    J7E_Expression* root = parseReduced(p, context, terminator, &empty);
    if (empty && !hasError(statement)) {
        raise(statement, J7T_ERROR, "Missing expression");
        return nullptr;
    }
    if (root == nullptr)
        return nullptr;
    if (treeDepth(root, J7E_MAX_DEPTH) > J7E_MAX_DEPTH) {
        raise(statement, J7T_ERROR, "Expression nested too deeply");
        J7E_DelExpression(root);
        return nullptr;
    }
    if (hasError(statement))
        return root; // unchecked: nothing further is reported for this statement
    if (!removeGroups(&root)) {
        raise(statement, J7T_ERROR, "Bad expression");
        J7E_PrintExpression("BAD", root, 0);
        J7E_DelExpression(root);
        return nullptr;
    }
    Checker checker{module, statement};
    if (!typeCheck(checker, root)) {
        J7E_DelExpression(root);
        return nullptr;
    }
    if (!hasError(statement))
        root = foldTree(checker, root);
    if ((context == J7E_VALUE || context == J7E_STATEMENT) && root->kind == J7T_IDENTIFIER && root->right == nullptr &&
        J7IT_TypeSizeof(root->type, 0) > 4)
        raise(statement, J7T_ERROR, "Identifier cannot be loaded");
    root->start = start;
    root->end = int(statement->readPos);
    root->line = statement->sourceLine;
    return root;
}

} // extern "C"
