// SWITCH statements and decision trees. One record serves SWITCH (cases with statement blocks) and
// the NODE, SUBTREE and LEAF statements of TREE blocks (cases are legs that lead with GOTO to
// another node); CASE, DEFAULT, BREAK and GOTO attach to the record before them. The p-code
// dispatches through a case table from the smallest value to the largest, and a tree is exported
// to the caller's callbacks: nodes in pass 0, their connections in pass 1.
#include <algorithm>
#include <cctype>
#include <set>

#include "j7it_internal.h"
#include "j7s_internal.h"
#include "j7st_internal.h"
#include "j7t_internal.h"
#include "trevane/eep.h"
#include "trevane/j7it.h"
#include "trevane/j7iv.h"
#include "trevane/j7p.h"

namespace vantor::jexa7 {
namespace {

// The callbacks that J7SS_SetCallbacks installs. tree() and treeCallbacks use them only while
// g_haveCallbacks is set.
J7SS_Callbacks g_callbacks{};
bool g_haveCallbacks = false;

// Marks that no CASE value or leg number has been recorded yet. smallest starts here and drops
// with the first number, and check and pcode build no case table while it stays here.
constexpr int32_t kNoSmallest = 0x7FFFFFFF;
// The largest span largest - smallest + 1 that a case table may cover, because the span is written
// with J7C_Code8. For example, values 3 and 257 give 255 entries and are accepted, but 3 and 258
// give 256, so check raises an error and pcode pops the value.
constexpr int32_t kMaxTable = 255;

struct SwitchRecord;

// One CASE value: its number and the source text it was written as. The connect callback receives
// that text as the leg's label.
struct CaseValue {
    int32_t value;
    std::string text;
};

// One CASE statement. A SWITCH case uses block. A tree leg uses target, which check resolves into
// targetNode.
struct Case {
    J7T_Statement* statement = nullptr;
    std::vector<CaseValue> values;
    std::string target; // a tree leg's node name
    J7I_Identifier* targetNode = nullptr;
    int32_t leg = 0;            // a leg without a value: its number
    J7S_Block* block = nullptr; // a SWITCH case's statements
};

SwitchRecord* recordOfNode(J7I_Identifier* node);

// The switch records alive: a NODE identifier's data is taken for one only when it is one of
// them (nodes of other kinds carry data of their own).
std::set<const void*>& liveRecords()
{
    // The set is a function-local static so that it exists before the first record is constructed.
    // recordOfNode accepts a node's data only when its address is in this set.
    static std::set<const void*> live;
    return live;
}

// keyword is J7T_SWITCH or one of the tree keywords NODE, SUBTREE and LEAF. isTree is true for
// every keyword other than SWITCH.
struct SwitchRecord : J7S_Record {
    // Registering the record lets recordOfNode recognise it. The destructor removes it again, so
    // the address of a destroyed record no longer matches.
    SwitchRecord(J7T_Statement* statement, int k) : J7S_Record(statement), keyword(k) { liveRecords().insert(this); }
    ~SwitchRecord() override
    {
        liveRecords().erase(this);
        J7E_DelExpression(expression);
    }

    bool isTree() const { return keyword != J7T_SWITCH; }
    // largestValue is raised only by accepted CASE values, never by numbered legs, so it stays -1
    // for a record without values.
    bool hasValues() const { return largestValue >= 0; }

    // Prints the title and expression, then each case as "CASE v1,v2" followed by its block or its
    // goto line, then the DEFAULT block.
    void print(FILE* out, int indent) override
    {
        std::string title = J7T_TokenValue(keyword);
        if (!name.empty())
            title += " " + name;
        printExpression(out, title.c_str(), expression, indent);
        for (const Case& c : cases) {
            std::string line = "CASE";
            const char* separator = " ";
            for (const CaseValue& v : c.values) {
                line += separator + std::to_string(v.value);
                separator = ",";
            }
            std::fprintf(out, "%*s%s\n", indent, "", line.c_str());
            if (c.block != nullptr)
                J7S_PrintBlock(out, "CASE BLOCK", c.block, indent);
            else
                std::fprintf(out, "%*sgoto %s\n", indent + 2, "", c.target.c_str());
        }
        if (defaultBlock != nullptr) {
            std::fprintf(out, "%*sDEFAULT\n", indent, "");
            J7S_PrintBlock(out, "DEFAULT BLOCK", defaultBlock, indent);
        }
    }

    void check(J7S_Block*) override
    {
        // The expression's type is an enumeration only when it is a J7I_TYPE identifier whose
        // subclass is J7IT_ENUMERATION. A null type counts as no enumeration.
        J7I_Identifier* type = J7E_ExpressionType(expression);
        const bool enumeration = type != nullptr && J7I_IdentifierClass(type) == J7I_TYPE &&
                                 J7IT_TypeSubclass(nullptr, type) == J7IT_ENUMERATION;
        int valueCount = 0;
        for (const Case& c : cases)
            valueCount += int(c.values.size());
        // NODE and SUBTREE accept values only with an enumeration, and then every member must be
        // listed. For example, an enumeration of range 3 needs exactly three values across all its
        // cases.
        if (keyword == J7T_NODE || keyword == J7T_SUBTREE) {
            if (valueCount > 0 && !enumeration)
                raise(source, J7T_ERROR, "CASE values only permitted with enumerations");
            else if (enumeration && !cases.empty() && valueCount != J7IT_EnumRange(type))
                raise(source, J7T_ERROR, "All CASE values must be specified");
            // Legs without a value are numbered on from the largest value (as the export numbers
            // them) and take their places in the case table.
            int32_t next = largest == 0 ? 0 : largest + 1;
            for (Case& c : cases) {
                if (!c.target.empty()) {
                    // Targets are resolved here, after the whole block has been read, so a leg may
                    // name a node that is defined further down.
                    c.targetNode = J7P_FindIdentifier(module, c.statement, c.target.c_str(), J7I_NODE);
                }
                if (c.values.empty()) {
                    c.leg = next++;
                    smallest = std::min(smallest, c.leg);
                    largest = std::max(largest, c.leg);
                }
            }
        } else if (keyword == J7T_SWITCH && cases.empty())
            raise(source, J7T_ERROR, "No CASE values for SWITCH statement");
        else if (keyword == J7T_LEAF && !cases.empty())
            raise(source, J7T_ERROR, "CASE values not permitted with LEAF");
        // The span is computed in 64 bits so that largest = 0x7FFFFFFF with smallest = 0 does not
        // overflow. It is tested after the legs are numbered, so they count toward the limit.
        if (!cases.empty() && smallest != kNoSmallest && int64_t(largest) - smallest + 1 > kMaxTable)
            raise(source, J7T_ERROR, "Too many CASE values (implementation restriction)");
        for (Case& c : cases)
            if (c.block != nullptr)
                J7S_CheckBlock(c.block);
        if (defaultBlock != nullptr)
            J7S_CheckBlock(defaultBlock);
    }

    // Lays out the value, a dispatch section, each case block, the DEFAULT block and an end
    // section. The dispatch is filled in at the end, once every target section exists.
    void pcode(J7C_Stream* stream) override
    {
        startStatement(stream, source);
        // The node's label is the section where its statement starts. Jumps from other nodes and
        // from GOTO therefore land on the computation of its value.
        if (node != nullptr)
            J7I_SetPSect(node, J7C_CurrentPSect(stream));
        if (expression != nullptr)
            J7E_ExpressionCode(stream, expression, J7E_CODE_VALUE);
        else
            J7C_Literal(stream, 0);
        if (keyword == J7T_LEAF) {
            J7C_PCode(stream, EEP_RET);
            return;
        }
        // With no usable table, the value is popped and nothing is dispatched. An oversized span
        // has already been reported by check.
        if (cases.empty() || smallest == kNoSmallest || int64_t(largest) - smallest + 1 > kMaxTable) {
            J7C_PCode(stream, EEP_POP);
            return;
        }
        // The dispatch comes right after the value and is filled last, once its targets exist.
        J7C_PSect* dispatch = J7C_NewPSect(stream);
        // starts[i] is the first section of case i's block. It stays null for tree legs, which
        // have no block.
        std::vector<J7C_PSect*> starts(cases.size(), nullptr);
        std::vector<J7C_PSect*> exits;
        for (std::size_t i = 0; i < cases.size(); ++i) {
            if (cases[i].block == nullptr)
                continue;
            starts[i] = J7C_NewPSect(stream);
            J7S_BlockCode(stream, cases[i].block);
            J7S_Record* last = lastStatement(cases[i].block);
            // A block that is empty, or whose last statement does not end the flow, gets an exit
            // section. That section is later filled with a jump to end, so control does not run
            // into the next case's code.
            if (last == nullptr || !last->endsFlow())
                exits.push_back(J7C_NewPSect(stream));
        }
        J7C_PSect* defaultStart = nullptr;
        if (defaultBlock != nullptr) {
            defaultStart = J7C_NewPSect(stream);
            J7S_BlockCode(stream, defaultBlock);
        }
        J7C_PSect* end = J7C_NewPSect(stream);
        // The exits can be filled only now that end exists.
        for (J7C_PSect* exit : exits) {
            J7C_SetPSect(stream, exit);
            J7C_PCode(stream, EEP_JUMP);
            J7C_Jump(stream, end);
        }
        // Indices that no case claims go to the DEFAULT block, or past the switch when there is
        // none.
        J7C_PSect* otherwise = defaultStart != nullptr ? defaultStart : end;
        // For example, values 3, 5 and 7 give size 5 and indices 0 to 4. The entries for 4 and 6
        // keep the otherwise target.
        const int32_t size = largest - smallest + 1;
        std::vector<J7C_PSect*> table(std::size_t(size), otherwise);
        std::vector<J7I_Identifier*> labels(std::size_t(size), nullptr);
        for (std::size_t i = 0; i < cases.size(); ++i) {
            std::vector<int32_t> numbers;
            for (const CaseValue& v : cases[i].values)
                numbers.push_back(v.value);
            // A tree leg without values uses the number that check gave it.
            if (cases[i].values.empty() && isTree())
                numbers.push_back(cases[i].leg);
            for (int32_t n : numbers) {
                // Legs are numbered by the check; a block that was never checked (a file ending
                // inside it) has errors and is not kept, but its table is still kept in bounds.
                if (n < smallest || n > largest)
                    continue;
                std::size_t at = std::size_t(n - smallest);
                // A tree records the target node of each entry, while a SWITCH records the start
                // of the case block.
                if (isTree())
                    labels[at] = cases[i].targetNode;
                else
                    table[at] = starts[i];
            }
        }
        J7C_SetPSect(stream, dispatch);
        // Subtracting smallest turns the value into a zero-based index. For example, with smallest
        // 3 the value 5 selects entry 2. The subtraction is skipped when smallest is 0.
        if (smallest != 0) {
            J7C_Literal(stream, smallest);
            J7C_PCode(stream, EEP_SUB);
        }
        // The emitted layout is the opcode, then a one-byte entry count, then (for SWITCH only)
        // the jump for values outside the table, then one entry per index.
        J7C_PCode(stream, isTree() ? EEP_NODE : EEP_SWITCH);
        J7C_Code8(stream, size);
        if (!isTree())
            J7C_Jump(stream, otherwise);
        for (int32_t i = 0; i < size; ++i) {
            // An entry becomes a label only when its target is the node of a live switch record.
            // Otherwise it is a jump to the table's entry, which is the otherwise target for tree
            // legs.
            if (isTree() && labels[std::size_t(i)] != nullptr && recordOfNode(labels[std::size_t(i)]) != nullptr)
                J7C_Label(stream, labels[std::size_t(i)]);
            else
                J7C_Jump(stream, table[std::size_t(i)]);
        }
        // Code after the switch continues in end, where the exits and unmatched values lead.
        J7C_SetPSect(stream, end);
    }

    // A tree node in C: its label, then a switch whose legs go to the labels of their nodes (a leg
    // without a value takes the number the case table gives it); a LEAF returns its value.
    void treeCText(J7C_Stream* stream, int indent)
    {
        // Indentation is two blanks per level, and a negative indent counts as zero.
        const std::string margin(std::size_t(std::max(indent, 0)) * 2, ' ');
        // Every node starts with the label NODE_name, which the gotos of other legs and of GOTO
        // statements use.
        if (keyword != J7T_LEAF)
            textOut(stream, "\nNODE_" + name + " :\n");
        else {
            textOut(stream, "\nNODE_" + name + " :\n" + margin + "return");
            if (expression != nullptr) {
                textOut(stream, " ");
                J7E_ExpressionCode(stream, expression, J7E_CODE_VALUE);
            }
            textOut(stream, ";\n");
            return;
        }
        textOut(stream, margin + "switch (");
        if (expression != nullptr)
            J7E_ExpressionCode(stream, expression, J7E_CODE_VALUE);
        else
            textOut(stream, "0");
        textOut(stream, ")\n" + margin + "{\n");
        // Each value of a leg becomes its own case label. A leg without values uses its leg
        // number, as the case table does.
        for (const Case& c : cases) {
            std::vector<int32_t> values;
            for (const CaseValue& v : c.values)
                values.push_back(v.value);
            if (c.values.empty())
                values.push_back(c.leg);
            for (int32_t value : values)
                textOut(stream, margin + "  case " + std::to_string(value) + " :\n");
            textOut(stream, margin + "    goto NODE_" + c.target + ";\n" + margin + "    break;\n\n");
        }
        textOut(stream, margin + "}\n");
    }

    void text(J7C_Stream* stream, int indent) override
    {
        // This record writes trees only for C. For any other target it reports an error instead.
        if (isTree() && J7C_Target(stream) == J7C_C) {
            treeCText(stream, indent);
            return;
        }
        if (isTree()) {
            J7C_Error(stream, "Decision trees have no C or Java form");
            return;
        }
        // A SWITCH is passed to switchText as its values and blocks, together with the DEFAULT
        // block.
        std::vector<SwitchCaseText> texts;
        for (const Case& c : cases) {
            SwitchCaseText t;
            for (const CaseValue& v : c.values)
                t.values.push_back(v.value);
            t.block = c.block;
            texts.push_back(std::move(t));
        }
        switchText(stream, indent, expression, texts, defaultBlock);
    }

    // Pass 0 creates the exported handle of each node and pass 1 connects the nodes. Pass 0 must
    // reach every record first, so that target->exported is already set for nodes further down.
    void tree(void* context, int pass) override
    {
        if (!g_haveCallbacks || !isTree())
            return;
        const int32_t line = J7T_StatementSourceLineNumber(source);
        if (pass == 0) {
            if (keyword == J7T_LEAF)
                exported = g_callbacks.newLeaf != nullptr ? g_callbacks.newLeaf(context, name.c_str(), line) : nullptr;
            else if (g_callbacks.newNode != nullptr)
                exported = g_callbacks.newNode(context, keyword, name.c_str(), line);
            return;
        }
        if (pass != 1)
            return;
        for (const Case& c : cases) {
            SwitchRecord* target = recordOfNode(c.targetNode);
            if (target == nullptr || g_callbacks.connect == nullptr)
                continue;
            // A leg without values is connected once, with its leg number and an empty label. A
            // leg with values is connected once per value, labelled with that value's source text.
            if (c.values.empty())
                g_callbacks.connect(context, exported, c.leg, target->exported, "");
            for (const CaseValue& v : c.values)
                g_callbacks.connect(context, exported, v.value, target->exported, v.text.c_str());
        }
        // A SUBTREE is named after the identifier its expression consists of, when the expression
        // is a plain term. Otherwise it takes the node's own name.
        if (keyword == J7T_SUBTREE && g_callbacks.nameSubtree != nullptr) {
            J7I_Identifier* called = J7E_TermIdentifier(expression);
            g_callbacks.nameSubtree(context, exported, called != nullptr ? J7I_IdentifierName(called) : name.c_str());
        }
    }

    int keyword;
    // Empty for SWITCH. For the tree keywords it is the node's name.
    std::string name;
    // The node identifier that switchStatement creates with this record as its data. It is null
    // for SWITCH.
    J7I_Identifier* node = nullptr;
    J7P_Module* module = nullptr;
    J7E_Expression* expression = nullptr;
    std::vector<Case> cases;
    // Set by a BREAK that follows a record without cases.
    bool breakSeen = false;
    J7S_Block* defaultBlock = nullptr;
    // The highest value or leg number. Because it starts at 0, legs are numbered from 0 when there
    // are no values.
    int32_t largest = 0;
    int32_t largestValue = -1;
    int32_t smallest = kNoSmallest;
    // The handle that the newNode or newLeaf callback returned in pass 0, which is passed to
    // connect in pass 1.
    void* exported = nullptr;
};

// Returns null for a null identifier, for an identifier that is not a node, and for a node whose
// data is not a live SwitchRecord.
SwitchRecord* recordOfNode(J7I_Identifier* node)
{
    if (node == nullptr || J7I_IdentifierClass(node) != J7I_NODE)
        return nullptr;
    auto* record = reinterpret_cast<SwitchRecord*>(J7IC_NodeData(node));
    return liveRecords().count(record) != 0 ? record : nullptr;
}

// A GOTO statement that follows a NODE without cases. from is that node's record.
struct GotoRecord : J7S_Record {
    GotoRecord(J7T_Statement* statement, std::string t, SwitchRecord* s, J7P_Module* m)
        : J7S_Record(statement), target(std::move(t)), from(s), module(m)
    {}
    void print(FILE* out, int indent) override { std::fprintf(out, "%*sGOTO %s\n", indent, "", target.c_str()); }
    // Resolved at check time, after parsing, so that a node defined later can be found.
    void check(J7S_Block*) override { node = J7P_FindIdentifier(module, source, target.c_str(), J7I_NODE); }
    void pcode(J7C_Stream* stream) override
    {
        // When the target is not a switch record's node, no code is emitted at all.
        if (recordOfNode(node) == nullptr)
            return;
        startStatement(stream, source);
        J7C_PCode(stream, EEP_JUMP);
        J7C_Label(stream, node);
    }
    void text(J7C_Stream* stream, int indent) override
    {
        // Only C gets text for a GOTO. Other targets get nothing from this record.
        if (J7C_Target(stream) == J7C_C)
            textOut(stream, std::string(std::size_t(std::max(indent, 0)) * 2, ' ') + "goto NODE_" + target + ";\n");
    }
    void tree(void* context, int pass) override
    {
        SwitchRecord* to = recordOfNode(node);
        // A GOTO is exported as a connection with leg 0 and the label "GOTO".
        if (pass == 1 && g_haveCallbacks && g_callbacks.connect != nullptr && to != nullptr && from != nullptr)
            g_callbacks.connect(context, from->exported, 0, to->exported, "GOTO");
    }

    std::string target;
    SwitchRecord* from;
    J7P_Module* module;
    J7I_Identifier* node = nullptr;
};

SwitchRecord* lastSwitch(J7S_Block* top)
{
    // Takes the last statement of top->current when it is a switch record. CASE, DEFAULT, BREAK
    // and GOTO attach to that record.
    return dynamic_cast<SwitchRecord*>(lastStatement(top->current));
}

bool plainInteger(J7I_Identifier* type)
{
    // Accepts an integer type that has no quantity identifier.
    return type != nullptr && J7IT_IntegerType(type) && J7IT_GetQuantityIdentifier(type) == 0;
}

// Reads one CASE value of the switch; false when the statement's reading stops.
// The source text of a CASE value: from where its reading began to where the parser stopped,
// without the comma or GOTO it looked at last.
std::string valueText(J7T_Statement* statement, int start)
{
    // For example, if reading began after "CASE" in "CASE 1 + 2, 4 GOTO N" and stopped past the
    // comma, the text is "1 + 2".
    const std::string text = J7T_StatementChars(statement);
    // The read position is clamped to the text's length so that substr stays within the string.
    const int end = std::min<int>(J7T_StatementReadPosition(statement), int(text.size()));
    std::string part = start < end ? text.substr(std::size_t(start), std::size_t(end - start)) : std::string();
    auto trim = [&part] {
        while (!part.empty() && std::isspace(static_cast<unsigned char>(part.back())))
            part.pop_back();
    };
    trim();
    if (!part.empty() && part.back() == ',')
        part.pop_back();
    else if (part.size() >= 4) {
        // The last four characters are upper-cased before comparing, so "goto" and "Goto" are
        // removed as well.
        std::string last = part.substr(part.size() - 4);
        for (char& ch : last)
            ch = char(std::toupper(static_cast<unsigned char>(ch)));
        if (last == "GOTO")
            part.erase(part.size() - 4);
    }
    trim();
    return part;
}

// Returns false only when no expression could be parsed. A value that is rejected for its type,
// constancy, range or as a duplicate still returns true, so the caller goes on to the next comma.
bool caseValue(J7S_Block* top, J7T_Statement* statement, SwitchRecord& record, Case& c)
{
    const int start = J7T_StatementReadPosition(statement);
    J7E_Expression* value = parseExpression(top, statement, J7E_CONSTANT, J7T_GOTO);
    const std::string text = valueText(statement, start);
    if (value == nullptr)
        return false;
    J7I_Identifier* type = J7E_ExpressionType(record.expression);
    TRV_Value number = 0;
    bool good = true;
    // When the switch has a type, the value must match it. Without a type, only constancy is
    // checked.
    if (type != nullptr && !checkType(top, statement, value, type))
        good = false;
    else if (!J7E_ConstantValue(top->module, statement, value, type, &number, 0)) {
        raise(statement, J7T_ERROR, "CASE value must be a constant");
        good = false;
    }
    // The range is checked before the narrowing to int32_t, and negative values are refused, so
    // every stored value can become a table index once smallest is subtracted.
    if (good && (number < 0 || number > 0x7FFFFFFF)) {
        raise(statement, J7T_ERROR, "CASE values must be in range 0 and 0x7FFFFFFF");
        good = false;
    }
    if (good) {
        // Duplicates are searched in the earlier cases and in this case's values so far, because c
        // is not yet in record.cases.
        bool used = false;
        for (const Case& other : record.cases)
            for (const CaseValue& v : other.values)
                used = used || v.value == int32_t(number);
        for (const CaseValue& v : c.values)
            used = used || v.value == int32_t(number);
        if (used)
            raise(statement, J7T_ERROR, "Multiple CASE value");
        else {
            // When the text is empty, the label falls back to the number in decimal.
            c.values.push_back({int32_t(number), text.empty() ? std::to_string(int32_t(number)) : text});
            // The bounds change only for accepted values, so rejected ones do not widen the case
            // table.
            record.largest = std::max(record.largest, int32_t(number));
            record.largestValue = std::max(record.largestValue, int32_t(number));
            record.smallest = std::min(record.smallest, int32_t(number));
        }
    }
    J7E_DelExpression(value);
    return true;
}

} // namespace

void switchStatement(J7S_Block* top, J7T_Statement* statement)
{
    // Every keyword other than SWITCH must be followed by a node name. That name is registered as
    // a node identifier whose data is this record, which recordOfNode relies on.
    const int keyword = J7T_GetToken(statement, nullptr);
    auto owned = std::make_unique<SwitchRecord>(statement, keyword);
    SwitchRecord* record = owned.get();
    record->module = top->module;
    if (keyword != J7T_SWITCH) {
        char name[J7T_TEXT_SIZE];
        if (!J7T_Expect(statement, J7T_IDENTIFIER, name)) {
            // When the name is missing, the record is never appended. owned destroys it, which
            // also removes it from the live set.
            skipRest(statement);
            return;
        }
        record->name = name;
        record->node = J7IC_Node(J7P_DataTypeDomain(top->module), J7P_ModuleDomain(top->module), statement, name,
                                 returnType(top), record);
    }
    J7I_Identifier* type = nullptr;
    // Only a LEAF may omit the expression, and only when the function's return type is void.
    if (J7T_NextToken(statement, nullptr) != J7T_END_OF_LINE) {
        record->expression = parseExpression(top, statement, J7E_VALUE, J7T_END_OF_LINE);
        if (record->expression == nullptr)
            skipRest(statement);
        else
            type = J7E_ExpressionType(record->expression);
    } else if (keyword != J7T_LEAF)
        raise(statement, J7T_ERROR, "No expression for SWITCH or NODE");
    // A SWITCH condition must be a plain integer or an enumeration other than BOOL.
    if (keyword == J7T_SWITCH && type != nullptr &&
        !(plainInteger(type) || (isEnumeration(type) && type != J7IT_BoolType)))
        raise(statement, J7T_ERROR, "SWITCH condition must be INT or ENUM");
    if (keyword == J7T_LEAF) {
        if (record->expression != nullptr)
            checkType(top, statement, record->expression, returnType(top));
        else if (returnType(top) != J7IT_VoidType)
            raise(statement, J7T_ERROR, "No value supplied with LEAF statement");
    } else if (record->expression != nullptr && type == nullptr)
        raise(statement, J7T_ERROR, "Illegal type for SWITCH");
    // append takes ownership of the record, including after the type errors raised above.
    append(top, std::move(owned));
}

void caseStatement(J7S_Block* top, J7T_Statement* statement)
{
    J7T_GetToken(statement, nullptr);
    SwitchRecord* record = lastSwitch(top);
    // An orphan CASE is reported and its rest skipped. In a function section it still opens a
    // sub-block.
    if (record == nullptr) {
        raise(statement, J7T_ERROR, "CASE not part of a SWITCH statement");
        skipRest(statement);
        if (top->kind == J7P_SECTION_FUNCTION)
            J7S_SubBlock(top);
        return;
    }
    Case c;
    c.statement = statement;
    // Reads comma-separated values until GOTO or the end of the line. For example, "CASE 1, 2 GOTO
    // N" adds 1 and 2 and stops at GOTO, while a leg without values ends the loop immediately.
    for (;;) {
        int next = J7T_NextToken(statement, nullptr);
        if (next == J7T_GOTO || next == J7T_END_OF_LINE)
            break;
        if (!caseValue(top, statement, *record, c)) {
            skipRest(statement);
            break;
        }
        if (!J7T_PossibleToken(statement, J7T_COMMA, nullptr))
            break;
    }
    // A tree leg needs "GOTO name". A leg is appended even when that is missing, with an empty
    // target.
    if (record->isTree()) {
        char name[J7T_TEXT_SIZE];
        if (J7T_PossibleToken(statement, J7T_GOTO, nullptr) && J7T_PossibleToken(statement, J7T_IDENTIFIER, name))
            c.target = name;
        else {
            raise(statement, J7T_ERROR, "Unconnected Leg");
            skipRest(statement);
        }
        record->cases.push_back(std::move(c));
        return;
    }
    record->cases.push_back(std::move(c));
    // The case is appended first, and its block is then opened as a sub-block for the statements
    // that follow.
    record->cases.back().block = J7S_SubBlock(top);
}

void defaultStatement(J7S_Block* top, J7T_Statement* statement)
{
    J7T_GetToken(statement, nullptr);
    SwitchRecord* record = lastSwitch(top);
    // An orphan or second DEFAULT is reported, but it still opens a sub-block.
    if (record == nullptr || record->defaultBlock != nullptr) {
        raise(statement, J7T_ERROR,
              record == nullptr ? "DEFAULT not part of a SWITCH statement" : "SWITCH statement already has a DEFAULT");
        J7S_SubBlock(top);
        return;
    }
    record->defaultBlock = J7S_SubBlock(top);
}

void breakStatement(J7S_Block* top, J7T_Statement* statement)
{
    J7T_GetToken(statement, nullptr);
    raise(statement, J7T_ERROR, "Unconnected Leg");
    SwitchRecord* record = lastSwitch(top);
    if (record == nullptr)
        raise(statement, J7T_ERROR, "BREAK not part of a NODE statement");
    else if (!record->cases.empty())
        raise(statement, J7T_ERROR, "BREAK not permitted with CASE's");
    else
        record->breakSeen = true;
}

void gotoStatement(J7S_Block* top, J7T_Statement* statement)
{
    J7T_GetToken(statement, nullptr);
    SwitchRecord* record = lastSwitch(top);
    // A GOTO is accepted only directly after a tree record without cases. It becomes a statement
    // of its own, appended after that record.
    if (record == nullptr || !record->cases.empty()) {
        raise(statement, J7T_ERROR, "GOTO only permitted after a NODE");
        skipRest(statement);
        return;
    }
    char name[J7T_TEXT_SIZE];
    if (!J7T_Expect(statement, J7T_IDENTIFIER, name)) {
        skipRest(statement);
        return;
    }
    append(top, std::make_unique<GotoRecord>(statement, name, record, top->module));
}

std::vector<TreeNodeText> treeNodes(J7S_Block* body)
{
    // The first pass collects the tree records in order, so that indexOf can map a node to its
    // position in the list.
    std::vector<const SwitchRecord*> order;
    for (auto& statement : body->statements)
        if (auto* record = dynamic_cast<const SwitchRecord*>(statement.get()); record != nullptr && record->isTree())
            order.push_back(record);
    auto indexOf = [&order](J7I_Identifier* node) {
        // An unresolved node, or one that is not a live switch record, makes recordOfNode return
        // null. Null is never in order, so indexOf gives -1.
        auto at = std::find(order.begin(), order.end(), recordOfNode(node));
        return at != order.end() ? int(at - order.begin()) : -1;
    };
    std::vector<TreeNodeText> nodes;
    for (auto& statement : body->statements) {
        // A GOTO sets the target of the most recent node. A GOTO before any tree node is ignored.
        if (auto* go = dynamic_cast<const GotoRecord*>(statement.get()); go != nullptr && !nodes.empty()) {
            nodes.back().gotoTarget = indexOf(go->node);
            continue;
        }
        auto* record = dynamic_cast<const SwitchRecord*>(statement.get());
        if (record == nullptr || !record->isTree())
            continue;
        TreeNodeText node;
        node.name = record->name;
        node.leaf = record->keyword == J7T_LEAF;
        node.expression = record->expression;
        for (const Case& c : record->cases) {
            const int target = indexOf(c.targetNode);
            if (c.values.empty())
                node.legs.emplace_back(c.leg, target);
            for (const CaseValue& v : c.values)
                node.legs.emplace_back(v.value, target);
        }
        nodes.push_back(std::move(node));
    }
    return nodes;
}

const J7SS_Callbacks* treeCallbacks()
{
    // Returns null when no callbacks are installed.
    return g_haveCallbacks ? &g_callbacks : nullptr;
}

} // namespace vantor::jexa7

extern "C" {

void J7SS_SetCallbacks(const J7SS_Callbacks* callbacks) noexcept
{
    // Passing null clears the callbacks. Otherwise the structure is copied, so the caller's copy
    // does not need to outlive the call.
    vantor::jexa7::g_haveCallbacks = callbacks != nullptr;
    vantor::jexa7::g_callbacks = callbacks != nullptr ? *callbacks : J7SS_Callbacks{};
}

} // extern "C"
