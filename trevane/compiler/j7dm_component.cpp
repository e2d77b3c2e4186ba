// COMPONENT data: a component with its parent, location, help screen and variable locations
// (VARLOC statements as in a connector, named "COMPONENT.VARLOC").
#include "j7d_internal.h"
#include "j7st_internal.h"
#include "j7t_internal.h"
#include "trevane/j7cg.h"
#include "trevane/j7iv.h"
#include "trevane/j7p.h"

namespace vantor::jexa7 {
namespace {

// Builds a component record from the lines of a COMPONENT section and emits it both as data and as
// Java. componentParser adds a VARLOC child for each VARLOC line, naming it under the component's
// function. Any other attribute line goes to the last VARLOC when it is indented deeper than that
// child's column, and to the component otherwise. check requires a Name and checks every child.
// pcode writes an opening header, the four slot terms, the children and a closing pair of bytes in
// the data psect. java declares in pass 1 and constructs in pass 2.
enum ComponentSlot { kParent = 0, kLocation = 1, kName = 2, kHelpscreen = 3 };

constexpr J7D_Attribute kComponentAttributes[] = {{kParent, "Parent", "COMPONENT"},
                                                  {kLocation, "Location", "PARAMETER"},
                                                  {kName, "Name", "MESSAGE"},
                                                  {kHelpscreen, "Helpscreen", "HELPSCREEN"}};

struct Component : J7D_Record {
    Component(J7T_Statement* statement, J7I_Identifier* f) : J7D_Record(statement, nullptr, 4), function(f)
    {
        table = kComponentAttributes;
        count = 4;
        nameSlot = kName;
    }
    void print(FILE* out, int indent) override
    {
        std::fprintf(out, "%*sCOMPONENT FUNCTION\n", indent, "");
        for (int i = 0; i < count; ++i)
            J7D_PrintSlot(out, this, table[i].number, table[i].name, indent + 2);
        for (auto& child : children)
            child->print(out, indent + 2);
        std::fprintf(out, "%*sEND COMPONENT FUNCTION\n", indent, "");
    }
    void check(J7S_Block*) override
    {
        J7D_CheckValue(this, kName, "NAME");
        for (auto& child : children)
            child->check(nullptr);
    }
    void pcode(J7C_Stream* stream) override
    {
        J7D_DataFunctionCode(stream, function);
        psect = J7C_CurrentPSect(stream);
        // The bytes 6 and 0 open the component record. The bytes 2 and 0 at the end close it, and
        // go to the data psect.
        J7C_Code8(stream, 6);
        J7C_Code8(stream, 0);
        // The terms are written as Name, Parent, Location, Helpscreen, which is not the order of
        // the attribute table.
        J7D_DataTerm(stream, slot(kName).term);
        J7D_DataTerm(stream, slot(kParent).term);
        J7D_DataTerm(stream, slot(kLocation).term);
        J7D_DataTerm(stream, slot(kHelpscreen).term);
        for (auto& child : children)
            child->pcode(stream);
        J7C_DataPSect(stream);
        J7C_Code8(stream, 2);
        J7C_Code8(stream, 0);
    }
    // new Component(Name, Location, Helpscreen), its variable locations, then its Parent.
    void java(J7C_Stream* stream, int pass) override
    {
        // Pass 1 emits the declarations of the component and its children. In pass 2 the
        // constructor comes first, then the children's code, and setParent comes last.
        if (pass == 1) {
            J7D_JavaDeclare(stream, "Component", function);
        } else {
            textOut(stream, "    " + J7D_JavaName(function) + " = new Component(");
            J7CJ_DataTerm(stream, slot(kName).term);
            textOut(stream, ", ");
            J7CJ_DataTerm(stream, slot(kLocation).term);
            textOut(stream, ", ");
            J7CJ_DataTerm(stream, slot(kHelpscreen).term);
            textOut(stream, ");\n");
        }
        for (auto& child : children)
            child->java(stream, pass);
        if (pass == 2) {
            textOut(stream, "    " + J7D_JavaName(function) + ".setParent(");
            J7CJ_DataTerm(stream, slot(kParent).term);
            textOut(stream, ");\n\n");
        }
    }

    J7I_Identifier* function;
};

J7S_Block* beginComponent(J7P_Module* module, J7I_Identifier* function, J7T_Statement* statement, int kind)
{
    return J7D_BeginBlock(module, function, std::make_unique<Component>(statement, function), kind);
}

void componentParser(J7S_Block* top, J7T_Statement* statement, void*)
{
    auto* component = static_cast<Component*>(J7D_Owner(top));
    if (component == nullptr)
        return;
    const int indent = J7T_StatementIndent(statement);
    switch (J7D_DataToken(statement)) {
    case kDataEnd: J7T_GetToken(statement, nullptr); return;
    case kDataVarloc: {
        J7T_GetToken(statement, nullptr);
        component->children.push_back(J7DC_NewVarloc(statement, component));
        J7D_Record* varloc = component->children.back().get();
        // The VARLOC's column is the indent of its own line, and the default case compares later
        // lines against it.
        varloc->column = indent;
        // When the identifier is missing, the rest of the line is consumed and no attributes are
        // read for this child.
        if (J7D_ExpectIdentifier(top, statement, "VARLOC", J7I_IdentifierName(component->function), varloc) ==
            nullptr) {
            while (J7T_GetToken(statement, nullptr) != J7T_END_OF_LINE) {
            }
            return;
        }
        J7D_ParseData(top, statement, varloc, J7DC_ReadAttribute);
        return;
    }
    default: {
        // Lines indented under the last VARLOC carry more of its attributes.
        J7D_Record* into = component;
        // For example, with the last VARLOC at column 4, a line at column 8 goes to that VARLOC,
        // while a line at column 4 goes to the component.
        if (!component->children.empty() && indent > component->children.back()->column)
            into = component->children.back().get();
        J7D_ParseData(top, statement, into, J7DC_ReadAttribute);
        return;
    }
    }
}

} // namespace

void J7DM_Initialise()
{
    // The block class is static, so the registered pointer stays valid after this function
    // returns.
    static const J7S_BlockClass component{beginComponent, componentParser, nullptr};
    J7S_DeclareBlockClass(J7P_SECTION_COMPONENT, &component);
}

} // namespace vantor::jexa7
