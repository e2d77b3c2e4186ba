// CONNECTOR data: the connector with its views, pins (and their points) and variable locations.
// A nested statement is named by a NODE identifier qualified by its owner's name ("C1.FRONT",
// "C1.P1.X1"); lines indented deeper than a statement carry more of its attributes (and, under a
// pin, its points).
#include <cstdlib>
#include <cstring>
#include <type_traits>

#include "j7d_internal.h"
#include "j7st_internal.h"
#include "j7t_internal.h"
#include "trevane/j7cg.h"
#include "trevane/j7it.h"
#include "trevane/j7iv.h"
#include "trevane/j7p.h"
#include "trevane/qzm.h"

namespace vantor::jexa7 {
namespace {

// Each enum value is both the attribute's number in its table and the slot index. Part sizes the
// slots by the table length, so each enum must run 0 to count-1 in table order.
enum ConnectorSlot { kConnName = 0, kConnLocation = 1, kConnMnemonic = 2, kConnCable = 3, kConnHelpscreen = 4 };
enum ViewSlot { kViewName = 0, kViewShell = 1, kViewFlags = 2, kViewComponent = 3, kViewHelpscreen = 4 };
enum PinSlot { kPinName = 0, kPinSignal = 1, kPinLine = 2 };
enum PointSlot { kPointName = 0, kPointLocation = 1, kPointView = 2, kPointSex = 3, kPointSignal = 4, kPointLine = 5 };
enum VarlocSlot { kVarName = 0, kVarLocation = 1, kVarAttributes = 2 };

constexpr J7D_Attribute kConnectorAttributes[] = {{kConnName, "Name", "MESSAGE"},
                                                  {kConnLocation, "Location", "PARAMETER"},
                                                  {kConnMnemonic, "Mnemonic", "MESSAGE"},
                                                  {kConnCable, "Cable", "INT"},
                                                  {kConnHelpscreen, "Helpscreen", "HELPSCREEN"}};
constexpr J7D_Attribute kViewAttributes[] = {{kViewName, "Name", "MESSAGE"},
                                             {kViewShell, "Shell", "PICTURE"},
                                             {kViewFlags, "Flags", nullptr},
                                             {kViewComponent, "Component", "COMPONENT"},
                                             {kViewHelpscreen, "Helpscreen", "HELPSCREEN"}};
// Fixed and Front add no bits, so only Removable (1) and Back (2) change the flags byte.
constexpr J7D_Attribute kViewFlagNames[] = {
    {0, "Fixed", nullptr}, {1, "Removable", nullptr}, {0, "Front", nullptr}, {2, "Back", nullptr}};
// STRING attributes take a MESSAGE constant.
constexpr J7D_Attribute kPinAttributes[] = {
    {kPinName, "Name", "MESSAGE"}, {kPinSignal, "SignalName", "MESSAGE"}, {kPinLine, "Line", "MESSAGE"}};
constexpr J7D_Attribute kPointAttributes[] = {
    {kPointName, "Name", "MESSAGE"}, {kPointLocation, "Location", "PARAMETER"}, {kPointView, "View", "VIEW"},
    {kPointSex, "Sex", nullptr},     {kPointSignal, "SignalName", "MESSAGE"},   {kPointLine, "Line", "MESSAGE"}};
// The sex value is 0 for MALE and 1 for FEMALE.
constexpr J7D_Attribute kSexFlagNames[] = {{0, "MALE", nullptr}, {1, "FEMALE", nullptr}};
constexpr J7D_Attribute kVarlocAttributes[] = {
    {kVarName, "Name", "MESSAGE"}, {kVarLocation, "Location", "PARAMETER"}, {kVarAttributes, "Attributes", "INT"}};

template <std::size_t N>
constexpr int countOf(const J7D_Attribute (&)[N])
{
    return int(N);
}

// A record of this file with its attribute and flag tables.
struct Part : J7D_Record {
    // The record gets one slot per table entry.
    Part(J7T_Statement* statement, J7D_Record* owner, const J7D_Attribute* t, int n, const J7D_Attribute* f = nullptr,
         int fn = 0)
        : J7D_Record(statement, owner, n)
    {
        table = t;
        count = n;
        flags = f;
        flagCount = fn;
    }
};

struct Connector;

// A decimal line number from 0 to 128, with H adding 128; -1 for anything else.
int lineNumber(const char* text)
{
    std::size_t digits = 0;
    while (text[digits] >= '0' && text[digits] <= '9')
        ++digits;
    // "7" gives 7, "12h" gives 140 and "128H" gives 256. "1000" fails here on its four digits, and
    // "12X" fails on its suffix.
    if (digits == 0 || digits > 3)
        return -1;
    const char* rest = text + digits;
    if (*rest != '\0' && !((*rest == 'H' || *rest == 'h') && rest[1] == '\0'))
        return -1;
    int value = std::atoi(std::string(text, digits).c_str());
    // "129" fails here, and so does "129H".
    if (value > 128)
        return -1;
    return *rest != '\0' ? value + 128 : value;
}

void readAttribute(J7S_Block* top, J7T_Statement* statement, J7D_Record* record, const std::string& name)
{
    J7E_Expression* term = nullptr;
    // The returned attribute number is used as an index into the same table, which holds because
    // each table's numbers equal their positions.
    int n = J7D_FindAttribute(top, statement, name, record->table, record->count, &term);
    if (n < 0)
        return;
    const J7D_Attribute& entry = record->table[n];
    // Flag attributes keep the OR-ed bits as the slot's number, with no term.
    if (entry.type == nullptr) {
        int32_t value = J7D_GetEnumeratedValue(statement, record, record->flags, record->flagCount);
        J7D_SetValue(statement, record, n, nullptr, value);
    } else if (std::strcmp(entry.type, "INT") == 0 || std::strcmp(entry.type, "QUANTITY") == 0 ||
               std::strcmp(entry.type, "QUANTITY_TYPE") == 0) {
        int32_t value = 0;
        // J7D_ExpectConstant has already checked that the term folds. Only the number is kept and
        // the term is deleted.
        J7E_Constant(term, &value);
        J7E_DelExpression(term);
        J7D_SetValue(statement, record, n, nullptr, value);
    } else if (std::strcmp(entry.name, "Line") == 0) {
        // Line is declared as a MESSAGE but kept as a line number. Only a string literal that
        // lineNumber accepts is stored; anything else is reported.
        int line = J7E_ExpressionKind(term) == J7T_STRING_LITERAL ? lineNumber(J7E_TermValue(term)) : -1;
        J7E_DelExpression(term);
        if (line < 0) {
            raise(statement, J7T_ERROR, "Bad LINE number");
            return;
        }
        J7D_SetValue(statement, record, n, nullptr, line);
    } else
        J7D_SetValue(statement, record, n, term);
}

void printChildren(FILE* out, J7D_Record* record, int indent)
{
    for (auto& child : record->children)
        child->print(out, indent);
}

void printSlots(FILE* out, Part* part, int indent)
{
    for (int i = 0; i < part->count; ++i)
        J7D_PrintSlot(out, part, part->table[i].number, part->table[i].name, indent);
}

// The record a jump names: the statement of a VIEW identifier.
J7D_Record* namedRecord(J7E_Expression* term)
{
    J7I_Identifier* id = J7E_TermIdentifier(term);
    // The NODE's data is the record that J7D_ExpectIdentifier declared it with.
    if (id == nullptr || J7I_IdentifierClass(id) != J7I_NODE)
        return nullptr;
    return reinterpret_cast<J7D_Record*>(J7IC_NodeData(id));
}

void jumpTo(J7C_Stream* stream, J7D_Record* record)
{
    // psect is set only when a record's pcode runs. A record not yet laid down, such as a VIEW
    // written after the pin whose point names it, is reported and gets a 16-bit 0, which keeps the
    // layout.
    if (record != nullptr && record->psect != nullptr)
        J7C_Jump(stream, record->psect);
    else {
        J7C_Error(stream, "Data record not found");
        J7C_Code16(stream, 0);
    }
}

// Java: a term followed by a separator.
void javaTerm(J7C_Stream* stream, J7E_Expression* term, const char* after = ", ")
{
    // The separator defaults to ", ".
    J7CJ_DataTerm(stream, term);
    textOut(stream, after);
}

// Java: "    NAME = new CLASS(" for a construction.
void javaNew(J7C_Stream* stream, J7I_Identifier* identifier, const char* className)
{
    textOut(stream, "    " + J7D_JavaName(identifier) + " = new " + className + "(");
}

// Java: the children's declarations or constructions.
void javaChildren(J7C_Stream* stream, J7D_Record* record, int pass)
{
    for (auto& child : record->children)
        child->java(stream, pass);
}

// Java: "    CHILD.setParent(PARENT);" for a nested record.
void javaSetParent(J7C_Stream* stream, J7D_Record* child, J7I_Identifier* parent)
{
    textOut(stream, "    " + J7D_JavaName(child->node) + ".setParent(" + J7D_JavaName(parent) + ");\n");
}

// Declared here because the Pin, Point and Varloc Java text needs it before its definition.
J7I_Identifier* objectOf(J7D_Record* record);

struct Connector : Part {
    Connector(J7T_Statement* statement, J7I_Identifier* f)
        : Part(statement, nullptr, kConnectorAttributes, countOf(kConnectorAttributes)), function(f)
    {}
    void print(FILE* out, int indent) override
    {
        std::fprintf(out, "%*sCONNECTOR FUNCTION\n", indent, "");
        printSlots(out, this, indent + 2);
        printChildren(out, this, indent + 2);
        std::fprintf(out, "%*sEND CONNECTOR FUNCTION\n", indent, "");
    }
    void check(J7S_Block*) override
    {
        // Location, Cable and Helpscreen are optional.
        J7D_CheckValue(this, kConnName, "NAME");
        J7D_CheckValue(this, kConnMnemonic, "MNEMONIC");
        // Children are checked with no block, and none of their checks use it.
        for (auto& child : children)
            child->check(nullptr);
    }
    void pcode(J7C_Stream* stream) override
    {
        // The symbol class is kept so the views' symbols take the same one.
        symbolClass = J7D_DataFunctionCode(stream, function);
        psect = J7C_CurrentPSect(stream);
        // The connector's record starts here; its children's records follow in child order.
        J7C_Code8(stream, 1);
        J7C_Code8(stream, 1);
        J7D_DataTerm(stream, slot(kConnName).term);
        J7D_DataTerm(stream, slot(kConnMnemonic).term);
        J7D_DataTerm(stream, slot(kConnLocation).term);
        // An unset Cable writes 0.
        J7D_Data16(stream, slot(kConnCable).number, "Cable");
        J7D_DataTerm(stream, slot(kConnHelpscreen).term);
        for (auto& child : children)
            child->pcode(stream);
        // The two closing bytes are written in a data section after every child record.
        J7C_DataPSect(stream);
        J7C_Code8(stream, 2);
        J7C_Code8(stream, 0);
    }
    // new Connector(Name, Mnemonic, Location, Cable, Helpscreen), in the order of its record.
    void java(J7C_Stream* stream, int pass) override
    {
        // Children follow the connector's own line in both passes, so the connector is constructed
        // before anything links to it.
        if (pass == 1)
            J7D_JavaDeclare(stream, "Connector", function);
        else {
            javaNew(stream, function, "Connector");
            javaTerm(stream, slot(kConnName).term);
            javaTerm(stream, slot(kConnMnemonic).term);
            javaTerm(stream, slot(kConnLocation).term, ", ");
            textOut(stream, std::to_string(slot(kConnCable).number) + ", ");
            javaTerm(stream, slot(kConnHelpscreen).term, ");\n");
        }
        javaChildren(stream, this, pass);
    }

    // The section's function: its symbol, its Java name and the prefix of nested names.
    J7I_Identifier* function;
    // LOCAL until pcode sets the real class.
    int symbolClass = QZM_LOCAL;
    // connectorParser walks up from here to find which statement an indented attribute line
    // belongs to.
    J7D_Record* current = nullptr; // the nested statement read last
    // A POINT attaches to this pin and must be indented deeper than it.
    J7D_Record* lastPin = nullptr;
};

Connector* connectorOf(J7D_Record* record)
{
    // Climbs to the record that has no parent, and that record is taken to be the Connector.
    while (record->parent != nullptr)
        record = record->parent;
    return static_cast<Connector*>(record);
}

struct View : Part {
    View(J7T_Statement* statement, J7D_Record* owner)
        : Part(statement, owner, kViewAttributes, countOf(kViewAttributes), kViewFlagNames, countOf(kViewFlagNames))
    {}
    void print(FILE* out, int indent) override
    {
        std::fprintf(out, "%*sVIEW %s\n", indent, "", name.c_str());
        printSlots(out, this, indent + 2);
    }
    void check(J7S_Block*) override
    {
        J7D_CheckValue(this, kViewName, "NAME");
        J7D_CheckValue(this, kViewShell, "SHELL");
        J7D_CheckValue(this, kViewComponent, "COMPONENT");
    }
    void pcode(J7C_Stream* stream) override
    {
        Connector* connector = connectorOf(this);
        psect = J7C_DataPSect(stream);
        // A function "M.C1" and a view FRONT give the symbol "M.C1.FRONT".
        std::string symbol = J7D_FullName(connector->function) + "." + name;
        J7C_NameSymbol(stream, connector->symbolClass, J7IT_CodeType, symbol.c_str());
        // The leading byte is 10 with a Helpscreen and 3 without. The Helpscreen term is written
        // only when set, so the record length varies with it.
        J7C_Code8(stream, has(kViewHelpscreen) ? 10 : 3);
        // The OR-ed flag bits go into one byte, 0 when Flags is unset.
        J7C_Code8(stream, slot(kViewFlags).number);
        J7D_DataTerm(stream, slot(kViewName).term);
        // The view links back to its connector, which is always laid down first.
        jumpTo(stream, connector);
        J7D_DataTerm(stream, slot(kViewShell).term);
        J7D_DataTerm(stream, slot(kViewComponent).term);
        if (has(kViewHelpscreen))
            J7D_DataTerm(stream, slot(kViewHelpscreen).term);
    }
    // new View(Name, Shell, Component, Helpscreen, flags in hexadecimal), its parent, and the
    // view added to its connector.
    void java(J7C_Stream* stream, int pass) override
    {
        if (pass == 1)
            return J7D_JavaDeclare(stream, "View", node);
        Connector* connector = connectorOf(this);
        javaNew(stream, node, "View");
        javaTerm(stream, slot(kViewName).term);
        javaTerm(stream, slot(kViewShell).term);
        javaTerm(stream, slot(kViewComponent).term);
        // An unset Helpscreen gives whatever J7CJ_DataTerm writes for no term; the flags then
        // follow in hexadecimal.
        javaTerm(stream, slot(kViewHelpscreen).term, "");
        char flagText[16];
        std::snprintf(flagText, sizeof flagText, ", %x);\n\n", unsigned(slot(kViewFlags).number));
        textOut(stream, flagText);
        javaSetParent(stream, this, connector->function);
        textOut(stream, "    " + J7D_JavaName(connector->function) + ".addView(" + J7D_JavaName(node) + ");\n\n");
    }
};

struct Pin : Part {
    Pin(J7T_Statement* statement, J7D_Record* owner) : Part(statement, owner, kPinAttributes, countOf(kPinAttributes))
    {}
    void print(FILE* out, int indent) override
    {
        std::fprintf(out, "%*sPIN %s\n", indent, "", name.c_str());
        printSlots(out, this, indent + 2);
        printChildren(out, this, indent + 2);
    }
    void check(J7S_Block*) override
    {
        // A pin has no required attributes of its own, only its points' checks.
        for (auto& child : children)
            child->check(nullptr);
    }
    void pcode(J7C_Stream* stream) override
    {
        psect = J7C_DataPSect(stream);
        // Only the pin's Name goes into its record. SignalName and Line are carried by the points
        // that fall back on them.
        J7C_Code8(stream, 4);
        J7C_Code8(stream, 0);
        J7D_DataTerm(stream, slot(kPinName).term);
        // parent is the connector here, the only owner connectorParser gives a pin.
        jumpTo(stream, parent);
        // Points follow their pin's record directly.
        for (auto& child : children)
            child->pcode(stream);
    }
    // new Pin(Name, SignalName, Line), its parent, then its points.
    void java(J7C_Stream* stream, int pass) override
    {
        if (pass == 1)
            J7D_JavaDeclare(stream, "Pin", node);
        else {
            javaNew(stream, node, "Pin");
            javaTerm(stream, slot(kPinName).term);
            javaTerm(stream, slot(kPinSignal).term);
            textOut(stream, std::to_string(slot(kPinLine).number) + ");\n");
            // objectOf gives the connector's function, because the connector has no NODE
            // identifier.
            javaSetParent(stream, this, objectOf(parent));
        }
        javaChildren(stream, this, pass);
    }
};

struct Point : Part {
    Point(J7T_Statement* statement, J7D_Record* owner)
        : Part(statement, owner, kPointAttributes, countOf(kPointAttributes), kSexFlagNames, countOf(kSexFlagNames))
    {}
    void print(FILE* out, int indent) override
    {
        std::fprintf(out, "%*sPOINT %s\n", indent, "", name.c_str());
        printSlots(out, this, indent + 2);
    }
    void check(J7S_Block*) override
    {
        J7D_CheckValue(this, kPointLocation, "LOCATION");
        J7D_CheckValue(this, kPointView, "VIEW");
        // Sex is a flag attribute, so J7D_CheckValue's message does not apply.
        if (!has(kPointSex))
            raise(source, J7T_ERROR, "No SEX specified for POINT");
        // A Line is required only when the connector has a Cable, and the point's own or its pin's
        // Line is enough.
        if (connectorOf(this)->has(kConnCable) && !has(kPointLine) && !parent->has(kPinLine))
            raise(source, J7T_ERROR, "No LINE value specified");
    }
    void pcode(J7C_Stream* stream) override
    {
        psect = J7C_DataPSect(stream);
        J7C_Code8(stream, 5);
        // An unset Sex is reported by check and would write 0.
        J7C_Code8(stream, slot(kPointSex).number);
        // An unset Name falls back to the pin's Name term; the same is done for SignalName and
        // Line.
        J7D_DataTerm(stream, has(kPointName) ? slot(kPointName).term : parent->slot(kPinName).term);
        jumpTo(stream, parent);
        // The View term's NODE data gives the view record to jump to.
        jumpTo(stream, namedRecord(slot(kPointView).term));
        J7D_DataTerm(stream, slot(kPointLocation).term);
        J7D_DataTerm(stream, has(kPointSignal) ? slot(kPointSignal).term : parent->slot(kPinSignal).term);
        // When neither the point nor the pin sets Line, the number is 0.
        int32_t line = has(kPointLine) ? slot(kPointLine).number : parent->slot(kPinLine).number;
        J7D_Data16(stream, line, "Line");
    }
    // new Point(Name, Location, View, SignalName, Line, Sex in hexadecimal), with the pin's Name,
    // SignalName and Line where the point gives none, as its record takes them; then its parent.
    void java(J7C_Stream* stream, int pass) override
    {
        if (pass == 1)
            return J7D_JavaDeclare(stream, "Point", node);
        javaNew(stream, node, "Point");
        javaTerm(stream, has(kPointName) ? slot(kPointName).term : parent->slot(kPinName).term);
        javaTerm(stream, slot(kPointLocation).term);
        javaTerm(stream, slot(kPointView).term);
        javaTerm(stream, has(kPointSignal) ? slot(kPointSignal).term : parent->slot(kPinSignal).term);
        const int32_t line = has(kPointLine) ? slot(kPointLine).number : parent->slot(kPinLine).number;
        char tail[32];
        // A Line of 140 and a FEMALE point give "140, 1);".
        std::snprintf(tail, sizeof tail, "%d, %x);\n\n", int(line), unsigned(slot(kPointSex).number));
        textOut(stream, tail);
        javaSetParent(stream, this, objectOf(parent));
    }
};

struct Varloc : Part {
    Varloc(J7T_Statement* statement, J7D_Record* owner)
        : Part(statement, owner, kVarlocAttributes, countOf(kVarlocAttributes))
    {}
    void print(FILE* out, int indent) override
    {
        std::fprintf(out, "%*sVARLOC %s\n", indent, "", name.c_str());
        printSlots(out, this, indent + 2);
    }
    void check(J7S_Block*) override { J7D_CheckValue(this, kVarLocation, "LOCATION"); }
    void pcode(J7C_Stream* stream) override
    {
        psect = J7C_DataPSect(stream);
        // The record is written as bytes 11 and 0, then Name, Location and Attributes.
        J7C_Code8(stream, 11);
        J7C_Code8(stream, 0);
        // Without a Name the varloc takes its parent's Name slot, which is slot 0 for a connector
        // since nameSlot stays at its default there.
        J7D_DataTerm(stream, has(kVarName) ? slot(kVarName).term : parent->slot(parent->nameSlot).term);
        J7D_DataTerm(stream, slot(kVarLocation).term);
        // An unset Attributes writes 0.
        J7D_Data16(stream, slot(kVarAttributes).number, "Attributes");
    }
    // new Varloc(Name, Location, Attributes) with its owner's Name where it gives none; then its
    // parent (a connector or a component).
    void java(J7C_Stream* stream, int pass) override
    {
        if (pass == 1)
            return J7D_JavaDeclare(stream, "Varloc", node);
        javaNew(stream, node, "Varloc");
        javaTerm(stream, has(kVarName) ? slot(kVarName).term : parent->slot(parent->nameSlot).term);
        javaTerm(stream, slot(kVarLocation).term);
        textOut(stream, std::to_string(slot(kVarAttributes).number) + ");\n");
        javaSetParent(stream, this, objectOf(parent));
    }
};

// The identifier that names a record's Java object: a nested statement's NODE identifier, or
// the section's function for the connector or component that owns the block.
J7I_Identifier* objectOf(J7D_Record* record)
{
    // A connector never gets a NODE identifier, so its section, set by J7D_BeginBlock, names it.
    return record->node != nullptr ? record->node : record->section;
}

J7S_Block* beginConnector(J7P_Module* module, J7I_Identifier* function, J7T_Statement* statement, int kind)
{
    // The connector is both the block's owner and the holder of the section's function.
    return J7D_BeginBlock(module, function, std::make_unique<Connector>(statement, function), kind);
}

// A nested statement: its keyword, its name and its first attributes.
template <typename T>
void nested(J7S_Block* top, J7T_Statement* statement, J7D_Record* owner, const char* type, const std::string& prefix,
            int indent)
{
    // J7D_DataToken only peeked, so the keyword is consumed here.
    J7T_GetToken(statement, nullptr);
    auto record = std::make_unique<T>(statement, owner);
    T* made = record.get();
    made->column = indent;
    // The record is added before its name is read, so one whose name fails stays in the tree and
    // becomes current.
    owner->children.push_back(std::move(record));
    Connector* connector = connectorOf(owner);
    connector->current = made;
    // Only pins become the place where following POINT lines attach.
    if constexpr (std::is_same_v<T, Pin>)
        connector->lastPin = made;
    if (J7D_ExpectIdentifier(top, statement, type, prefix, made) == nullptr) {
        // A bad name leaves the rest of the line unreadable, so it is skipped.
        while (J7T_GetToken(statement, nullptr) != J7T_END_OF_LINE) {
        }
        return;
    }
    // Attributes on the same line as the keyword go to the new record.
    J7D_ParseData(top, statement, made, readAttribute);
}

void connectorParser(J7S_Block* top, J7T_Statement* statement, void*)
{
    auto* connector = static_cast<Connector*>(J7D_Owner(top));
    if (connector == nullptr)
        return;
    // The connector's plain name prefixes every VIEW, PIN and VARLOC, so "C1" and "FRONT" give
    // "C1.FRONT".
    const std::string name = J7I_IdentifierName(connector->function);
    const int indent = J7T_StatementIndent(statement);
    switch (J7D_DataToken(statement)) {
    // END is consumed and ends nothing else here.
    case kDataEnd: J7T_GetToken(statement, nullptr); return;
    case kDataView: return nested<View>(top, statement, connector, "VIEW", name, indent);
    case kDataPin: return nested<Pin>(top, statement, connector, "PIN", name, indent);
    case kDataVarloc: return nested<Varloc>(top, statement, connector, "VARLOC", name, indent);
    case kDataPoint: {
        Pin* pin = static_cast<Pin*>(connector->lastPin);
        // A POINT belongs to the last PIN only when indented deeper than it. A pin at column 2
        // takes a point at column 4 but not one at column 2.
        if (pin == nullptr || indent <= pin->column) {
            raise(statement, J7T_ERROR, "POINT must be inside a PIN");
            while (J7T_GetToken(statement, nullptr) != J7T_END_OF_LINE) {
            }
            return;
        }
        // The pin's NODE name is already qualified ("C1.P1"), so a point X1 becomes "C1.P1.X1".
        // Without a NODE identifier the prefix is rebuilt from the connector and pin names.
        std::string prefix = pin->node != nullptr ? J7I_IdentifierName(pin->node) : name + "." + pin->name;
        return nested<Point>(top, statement, pin, "POINT", prefix, indent);
    }
    default: {
        // Attributes of the statement that the line is indented under, else of the connector.
        J7D_Record* into = connector;
        // With a pin at column 2 and its point at column 4 current, a line at column 5 feeds the
        // point and one at column 3 feeds the pin. Lines reaching the connector go to it.
        for (J7D_Record* r = connector->current; r != nullptr && r != connector; r = r->parent)
            if (indent > r->column) {
                into = r;
                break;
            }
        J7D_ParseData(top, statement, into, readAttribute);
        return;
    }
    }
}

} // namespace

std::unique_ptr<J7D_Record> J7DC_NewVarloc(J7T_Statement* statement, J7D_Record* parent)
{
    // Other data kinds create varlocs under their own records this way, and the parent's nameSlot
    // gives the fallback name.
    return std::make_unique<Varloc>(statement, parent);
}

void J7DC_ReadAttribute(J7S_Block* top, J7T_Statement* statement, J7D_Record* record, const std::string& name)
{
    // Gives other data kinds the attribute reader used for the connector's records.
    readAttribute(top, statement, record, name);
}

void J7DC_Initialise()
{
    // The block class is static because only its address is registered. Its third entry is null.
    static const J7S_BlockClass connector{beginConnector, connectorParser, nullptr};
    J7S_DeclareBlockClass(J7P_SECTION_CONNECTOR, &connector);
}

} // namespace vantor::jexa7
