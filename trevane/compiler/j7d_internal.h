// DATA blocks: the generic layer shared by the data kinds (j7d_data.cpp) and the records of
// CONNECTOR data (j7dc_connector.cpp). A data statement reads its attributes from name lists
// ("Name = "x", Flags = Removable, Back"), keeps one slot per attribute, checks the required ones
// once its block is complete and lays itself down as a byte record in the p-code sections.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "j7s_internal.h"

namespace vantor::jexa7 {

// Data keywords (J7D_DataToken): a token that is no keyword counts as kDataOther.
enum DataKeyword {
    kDataMessage = 0,
    kDataPicture = 1,
    kDataView = 2,
    kDataPin = 3,
    kDataPoint = 4,
    kDataEnd = 5,
    kDataState = 6,
    kDataMap = 7,
    kDataVarloc = 8,
    kDataOther = 9
};

// One entry of an attribute or flag table: the attribute's number (a flag's bits), its name and
// the name of its value type (null for an attribute whose value is a set of flags).
struct J7D_Attribute {
    int number;
    const char* name;
    const char* type;
};

// One attribute slot of a data statement: a constant term, or a number (flags, INT, lines).
struct J7D_Slot {
    bool set = false;
    J7E_Expression* term = nullptr;
    int32_t number = 0;
};

// A data statement. Records nested in it (a connector's views, pins and variable locations, a
// pin's points) are owned by its children list.
struct J7D_Record : J7S_Record {
    J7D_Record(J7T_Statement* statement, J7D_Record* parent, int slots);
    ~J7D_Record() override;

    // Its Java text: pass 1 declares its objects, pass 2 (inside the class's static block)
    // constructs them and links each to its parent.
    virtual void java(J7C_Stream*, int) {}

    J7D_Slot& slot(int n) { return slots[std::size_t(n)]; }
    bool has(int n) const { return slots[std::size_t(n)].set; }

    J7D_Record* parent;
    J7I_Identifier* node = nullptr;    // the statement's NODE identifier, when it has a name
    J7I_Identifier* section = nullptr; // the owner record of a block: the section's function
    std::string name;                  // the name as written
    int column = 0;                    // the indentation of the statement that opened it
    J7C_PSect* psect = nullptr;        // where its record starts
    std::vector<J7D_Slot> slots;
    std::vector<std::unique_ptr<J7D_Record>> children;
    std::string pending; // a name a flag list read that begins the next attribute
    int nameSlot = 0;    // the slot of its Name, which a VARLOC without one takes
    // Its attribute table and the flag table of its flags attribute.
    const J7D_Attribute* table = nullptr;
    int count = 0;
    const J7D_Attribute* flags = nullptr;
    int flagCount = 0;
};

// An attribute name's handler: reads the attribute (its "=" and value) into record.
using J7D_Handler = void (*)(J7S_Block* top, J7T_Statement* statement, J7D_Record* record, const std::string& name);

// Reads attribute names one after the other (each optionally followed by a comma) and hands each
// to handler; false when the statement holds something else.
bool J7D_ParseData(J7S_Block* top, J7T_Statement* statement, J7D_Record* record, J7D_Handler handler);
// The number of the attribute name matches (case-insensitive prefix), or -1 with "Name '%s' is not
// unique" or "Name '%s' is not allowed here". For an attribute with a value type, "=" and a
// constant of that type must follow: it goes to *out (-1 when it is missing).
int J7D_FindAttribute(J7S_Block* top, J7T_Statement* statement, const std::string& name, const J7D_Attribute* table,
                      int count, J7E_Expression** out);
// A constant of the named type, kept as a term: true and *out, or "CONSTANT expected here".
bool J7D_ExpectConstant(J7S_Block* top, J7T_Statement* statement, const char* type, J7E_Expression** out);
// "=" and flag names separated by commas, OR-ed. A name followed by "=" ends the list and is left
// in record->pending as the next attribute. A missing name gives "Missing Value".
int32_t J7D_GetEnumeratedValue(J7T_Statement* statement, J7D_Record* record, const J7D_Attribute* table, int count);
// Sets a slot ("Value already specified" when it was set; the new value is kept).
void J7D_SetValue(J7T_Statement* statement, J7D_Record* record, int n, J7E_Expression* term, int32_t number = 0);
// false and "Value for '%s' not specified" when slot n of record is empty.
bool J7D_CheckValue(J7D_Record* record, int n, const char* name);
// An identifier or string of at most 31 characters, consumed: true and name.
bool J7D_ExpectName(J7T_Statement* statement, std::string& name);
// The statement's name declared as a NODE identifier of the data type, prefixed with prefix and
// "." when one is given; null with "Identifier expected here" or "Identifier too long".
J7I_Identifier* J7D_ExpectIdentifier(J7S_Block* top, J7T_Statement* statement, const char* type,
                                     const std::string& prefix, J7D_Record* record);
// The data keyword of the next token.
int J7D_DataToken(J7T_Statement* statement);
// The term's data, or a 32-bit 0 for none.
void J7D_DataTerm(J7C_Stream* stream, J7E_Expression* term);
// A 16-bit value, or "Value out of range for %s" (the module is then not kept).
void J7D_Data16(J7C_Stream* stream, int32_t value, const char* attribute);
// The DATA section's function gets an even section of its own among the constants and a symbol: its class (GLOBAL
// for a public section, LOCAL for a private one).
int J7D_DataFunctionCode(J7C_Stream* stream, J7I_Identifier* function);
// The full name of the section's function ("MODULE.NAME").
std::string J7D_FullName(J7I_Identifier* function);
// The Java name of a data object: its NODE identifier's or section's name through
// J7CJ_IdentifierName ("C1.FRONT" gives "C1_FRONT").
std::string J7D_JavaName(J7I_Identifier* identifier);
// "  public static CLASS NAME;" for pass 1 of the Java text.
void J7D_JavaDeclare(J7C_Stream* stream, const char* className, J7I_Identifier* identifier);
// Prints slot n as "name = value" (nothing when empty).
void J7D_PrintSlot(FILE* out, J7D_Record* record, int n, const char* name, int indent);

// A data top block for function with owner as its first statement; the owner's body statements
// come through the kind's parser.
J7S_Block* J7D_BeginBlock(J7P_Module* module, J7I_Identifier* function, std::unique_ptr<J7D_Record> owner, int kind);
// The owner record of a data top block.
J7D_Record* J7D_Owner(J7S_Block* top);

// A VARLOC statement of parent (a connector or a component), and the attribute reader of the
// connector's statements.
std::unique_ptr<J7D_Record> J7DC_NewVarloc(J7T_Statement* statement, J7D_Record* parent);
void J7DC_ReadAttribute(J7S_Block* top, J7T_Statement* statement, J7D_Record* record, const std::string& name);

// The block classes of the data kinds (once, from J7S_Initialise).
void J7D_Initialise();
void J7DC_Initialise();
void J7DM_Initialise();
void J7DW_Initialise();
void J7DV_Initialise();
void J7DH_Initialise();

} // namespace vantor::jexa7
