// The generic layer of DATA blocks: attribute names matched by prefix, "=" values and flag lists,
// value slots and their checks, the NODE identifiers of data statements and the writing of terms.
#include <array>
#include <cctype>
#include <cstring>

#include "j7d_internal.h"
#include "j7st_internal.h"
#include "j7t_internal.h"
#include "trevane/j7cg.h"
#include "trevane/j7it.h"
#include "trevane/j7iv.h"
#include "trevane/j7p.h"
#include "trevane/qzm.h"
#include "trevane/st.h"

namespace vantor::jexa7 {
namespace {

constexpr std::size_t kNameLength = 31;

constexpr std::array<const char*, 9> kDataKeywords = {"MESSAGE", "PICTURE", "VIEW", "PIN",   "POINT",
                                                      "END",     "STATE",   "MAP",  "VARLOC"};

// Compares case-insensitively; the final test is true only when both strings end together, so
// "Nam" does not equal "Name".
bool equalNoCase(const char* a, const char* b)
{
    for (; *a != '\0' && *b != '\0'; ++a, ++b)
        if (std::toupper(static_cast<unsigned char>(*a)) != std::toupper(static_cast<unsigned char>(*b)))
            return false;
    return *a == *b;
}

bool prefixNoCase(const std::string& prefix, const char* name)
{
    // An empty prefix matches nothing, and a prefix longer than the name cannot match it.
    if (prefix.empty() || prefix.size() > std::strlen(name))
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(prefix[i])) != std::toupper(static_cast<unsigned char>(name[i])))
            return false;
    return true;
}

// The entry name matches: an exact name wins over abbreviations of longer names.
int matchEntry(J7T_Statement* statement, const std::string& name, const J7D_Attribute* table, int count)
{
    // found keeps the last abbreviation seen; it is only used when exactly one entry matched.
    int found = -1, matches = 0;
    for (int i = 0; i < count; ++i) {
        // An exact name returns at once wherever it sits in the table, so it wins over any
        // abbreviations counted before it.
        if (equalNoCase(name.c_str(), table[i].name))
            return i;
        if (prefixNoCase(name, table[i].name)) {
            found = i;
            ++matches;
        }
    }
    // In the point table, "L" abbreviates both "Location" and "Line" and is rejected here, while
    // "Li" picks "Line".
    if (matches > 1) {
        raise(statement, J7T_ERROR, "Name '" + name + "' is not unique");
        return -1;
    }
    if (matches == 0)
        raise(statement, J7T_ERROR, "Name '" + name + "' is not allowed here");
    // found is still -1 when nothing matched, so the caller sees -1 after the error.
    return found;
}

J7I_Identifier* dataType(J7P_Module* module, const char* type)
{
    // INT has a built-in type; every other name is looked up in the module's data type domain and
    // may come back null.
    if (std::strcmp(type, "INT") == 0)
        return J7IT_IntType;
    return J7IT_FindType(J7P_DataTypeDomain(module), type);
}

} // namespace

// Every slot starts unset with no term and number 0.
J7D_Record::J7D_Record(J7T_Statement* statement, J7D_Record* p, int slotCount)
    : J7S_Record(statement), parent(p), slots(std::size_t(slotCount))
{}

J7D_Record::~J7D_Record()
{
    // Each slot owns its term, so the record deletes them all.
    for (J7D_Slot& s : slots)
        J7E_DelExpression(s.term);
}

bool J7D_ParseData(J7S_Block* top, J7T_Statement* statement, J7D_Record* record, J7D_Handler handler)
{
    // Each pass takes one attribute name, from pending first if a flag list left one there, and
    // hands it to handler.
    for (;;) {
        std::string name;
        if (!record->pending.empty())
            name.swap(record->pending);
        else if (J7T_NextToken(statement, nullptr) == J7T_END_OF_LINE)
            return true;
        else if (!J7D_ExpectName(statement, name)) {
            // The rejected token is consumed so the error is reported at it.
            J7T_GetToken(statement, nullptr);
            raise(statement, J7T_ERROR, "Attribute name expected here");
            skipRest(statement);
            return false;
        }
        if (handler == nullptr) {
            raise(statement, J7T_ERROR, "Unexpected attribute");
            skipRest(statement);
            return false;
        }
        // The handler reads the "=" and the value itself.
        handler(top, statement, record, name);
        // After a bad attribute the rest of the list cannot be read reliably.
        if (J7T_StatementError(statement) >= J7T_ERROR) {
            // Clearing pending keeps a name from a failed list out of any later parse of this
            // record.
            record->pending.clear();
            skipRest(statement);
            return false;
        }
        // Commas between attributes are optional.
        J7T_PossibleToken(statement, J7T_COMMA, nullptr);
    }
}

int J7D_FindAttribute(J7S_Block* top, J7T_Statement* statement, const std::string& name, const J7D_Attribute* table,
                      int count, J7E_Expression** out)
{
    int i = matchEntry(statement, name, table, count);
    if (i < 0)
        return -1;
    // A flag attribute has no value type: its "=" is left for J7D_GetEnumeratedValue, and *out is
    // not touched.
    if (table[i].type != nullptr) {
        if (!J7T_Expect(statement, J7T_ASSIGN, nullptr))
            return -1;
        if (!J7D_ExpectConstant(top, statement, table[i].type, out))
            return -1;
    }
    // The attribute's number is returned, not its table index.
    return table[i].number;
}

bool J7D_ExpectConstant(J7S_Block* top, J7T_Statement* statement, const char* typeName, J7E_Expression** out)
{
    *out = nullptr;
    int next = J7T_NextToken(statement, nullptr);
    // An "=" with no value gives a clear message before any expression parsing starts.
    if (next == J7T_END_OF_LINE || next == J7T_COMMA) {
        raise(statement, J7T_ERROR, "CONSTANT expected here");
        return false;
    }
    J7P_Module* module = top->module;
    J7I_Identifier* type = dataType(module, typeName);
    J7E_Expression* e = J7E_ParseExpression(module, statement, J7E_CONSTANT, J7T_END_OF_LINE);
    // Numeric types are accepted even when dataType finds no type for them.
    bool numeric = std::strcmp(typeName, "INT") == 0 || std::strcmp(typeName, "QUANTITY") == 0 ||
                   std::strcmp(typeName, "QUANTITY_TYPE") == 0;
    // good requires a parsed term, no error so far, and a known type unless the value is numeric.
    bool good = e != nullptr && J7T_StatementError(statement) < J7T_ERROR && (type != nullptr || numeric);
    int32_t number = 0;
    if (good && numeric) {
        // A number, a quantity (in its base unit) or a quantity type's number, folded.
        good = J7E_Constant(e, &number) != 0;
    } else if (good && J7E_ExpressionKind(e) == J7E_ADDRESS) {
        // A data section or a data statement named by its identifier.
        J7I_Identifier* named = J7E_TermIdentifier(e);
        // The identifier's type must be the one asked for, for example a COMPONENT section for a
        // Component attribute.
        good = named != nullptr && J7I_IdentifierType(named) == type;
    } else if (good && J7E_ExpressionKind(e) == J7T_STRING_LITERAL &&
               (type == dataType(module, "MESSAGE") || type == dataType(module, "PICTURE"))) {
        // A data statement's texts are messages as written: no coercion warning for each one.
        J7E_CoerceTerm(e, type);
    } else if (good) {
        // Any other constant must evaluate as a value of the type before it is coerced to it.
        TRV_Value value = 0;
        good = J7E_ConstantValue(module, statement, e, type, &value, 0) != 0;
        if (good)
            J7E_CoerceData(module, statement, type, e);
    }
    if (!good) {
        // A message is raised only when nothing more specific was reported already, so errors are
        // never doubled.
        if (J7T_StatementError(statement) < J7T_ERROR)
            raise(statement, J7T_ERROR, "CONSTANT expected here");
        J7E_DelExpression(e);
        return false;
    }
    *out = e;
    return true;
}

int32_t J7D_GetEnumeratedValue(J7T_Statement* statement, J7D_Record* record, const J7D_Attribute* table, int count)
{
    // With no "=" the result is 0 and an error comes from J7T_Expect.
    if (!J7T_Expect(statement, J7T_ASSIGN, nullptr))
        return 0;
    int32_t value = 0;
    // Flag bits are OR-ed: "Flags = Removable, Back" gives 1 | 2 = 3.
    for (bool first = true;; first = false) {
        std::string name;
        if (!J7D_ExpectName(statement, name)) {
            raise(statement, J7T_ERROR, "Missing Value");
            return value;
        }
        // "Flags = Removable, Name = ..." : the list has ended and Name begins the next attribute.
        if (!first && J7T_NextToken(statement, nullptr) == J7T_ASSIGN) {
            record->pending = name;
            return value;
        }
        int i = matchEntry(statement, name, table, count);
        if (i < 0)
            return value;
        value |= table[i].number;
        // A missing comma ends the list, and so does a trailing comma at the end of the line.
        if (!J7T_PossibleToken(statement, J7T_COMMA, nullptr))
            return value;
        if (J7T_NextToken(statement, nullptr) == J7T_END_OF_LINE)
            return value;
    }
}

void J7D_SetValue(J7T_Statement* statement, J7D_Record* record, int n, J7E_Expression* term, int32_t number)
{
    J7D_Slot& s = record->slot(n);
    // A repeated attribute is reported, but the later value still replaces the earlier one and its
    // term is deleted.
    if (s.set)
        raise(statement, J7T_ERROR, "Value already specified");
    J7E_DelExpression(s.term);
    s.set = true;
    s.term = term;
    s.number = number;
}

bool J7D_CheckValue(J7D_Record* record, int n, const char* name)
{
    // Errors are raised at the record's source statement, since this check runs once its block is
    // complete.
    if (record->has(n))
        return true;
    raise(record->source, J7T_ERROR, std::string("Value for '") + name + "' not specified");
    return false;
}

bool J7D_ExpectName(J7T_Statement* statement, std::string& name)
{
    char text[J7T_TEXT_SIZE] = {};
    int next = J7T_NextToken(statement, text);
    // Strings count as names. A name longer than 31 characters is refused without being consumed.
    if ((next != J7T_IDENTIFIER && next != J7T_STRING_LITERAL) || std::strlen(text) > kNameLength)
        return false;
    J7T_GetToken(statement, nullptr);
    name = text;
    return true;
}

J7I_Identifier* J7D_ExpectIdentifier(J7S_Block* top, J7T_Statement* statement, const char* type,
                                     const std::string& prefix, J7D_Record* record)
{
    std::string name;
    if (!J7D_ExpectName(statement, name)) {
        raise(statement, J7T_ERROR, "Identifier expected here");
        return nullptr;
    }
    // The plain name is stored before any checks, so printing shows it even when declaration
    // fails.
    record->name = name;
    // A prefix "C1" and a name "FRONT" give "C1.FRONT".
    std::string full = prefix.empty() ? name : prefix + "." + name;
    if (full.size() > kNameLength) {
        raise(statement, J7T_ERROR, "Identifier too long");
        return nullptr;
    }
    J7I_Domain* types = J7P_DataTypeDomain(top->module);
    // The record is passed as the node's data, which namedRecord in the connector code reads back.
    record->node =
        J7IC_Node(types, J7P_ModuleDomain(top->module), statement, full.c_str(), J7IT_FindType(types, type), record);
    return record->node;
}

int J7D_DataToken(J7T_Statement* statement)
{
    char text[J7T_TEXT_SIZE] = {};
    // Only peeks, so the caller still consumes the keyword.
    int next = J7T_NextToken(statement, text);
    // Both the END token and an END identifier map to kDataEnd, because "END" sits at index 5 of
    // the keyword list.
    if (next == J7T_END)
        return kDataEnd;
    if (next != J7T_IDENTIFIER)
        return kDataOther;
    // The index into kDataKeywords is the DataKeyword value, so the two orders must agree.
    for (std::size_t i = 0; i < kDataKeywords.size(); ++i)
        if (equalNoCase(text, kDataKeywords[i]))
            return int(i);
    return kDataOther;
}

void J7D_DataTerm(J7C_Stream* stream, J7E_Expression* term)
{
    // Absent optional terms still take 32 bits, which keeps every record of a kind the same
    // layout.
    if (term != nullptr)
        J7E_DataTerm(stream, term);
    else
        J7C_Code32(stream, 0);
}

void J7D_Data16(J7C_Stream* stream, int32_t value, const char* attribute)
{
    // Both signed and unsigned 16-bit values pass: 40000 is accepted and 70000 is reported. The
    // value is written either way, so the layout stays intact.
    if (value < -32768 || value > 65535)
        J7C_Error(stream, (std::string("Value out of range for ") + attribute).c_str());
    J7C_Code16(stream, value);
}

int J7D_DataFunctionCode(J7C_Stream* stream, J7I_Identifier* function)
{
    // Data is laid down among the constants, so that nothing reads it as code.
    J7I_SetPSect(function, J7C_ConstantPSect(stream));
    // Declared functions get a GLOBAL symbol, any others a LOCAL one. The caller keeps the class
    // for the symbols of nested records.
    int symbolClass = J7IV_FunctionQualifiers(function) == J7IV_DECLARATION ? QZM_GLOBAL : QZM_LOCAL;
    J7C_Symbol(stream, symbolClass, J7IT_CodeType, function);
    return symbolClass;
}

std::string J7D_FullName(J7I_Identifier* function)
{
    // The returned text is allocated and released with ST_Free. A null result gives an empty name.
    char* text = J7I_FullName(function);
    std::string name = text != nullptr ? text : "";
    ST_Free(text);
    return name;
}

std::string J7D_JavaName(J7I_Identifier* identifier)
{
    // A null identifier is mapped from an empty name.
    char* text = J7CJ_IdentifierName(identifier != nullptr ? J7I_IdentifierName(identifier) : "");
    std::string name = text != nullptr ? text : "";
    ST_Free(text);
    return name;
}

void J7D_JavaDeclare(J7C_Stream* stream, const char* className, J7I_Identifier* identifier)
{
    textOut(stream, std::string("  public static ") + className + " " + J7D_JavaName(identifier) + ";\n");
}

void J7D_PrintSlot(FILE* out, J7D_Record* record, int n, const char* name, int indent)
{
    const J7D_Slot& s = record->slot(n);
    // Unset slots print nothing. Slots holding only a number (flags, INT, Line) print that number.
    if (!s.set)
        return;
    if (s.term == nullptr) {
        std::fprintf(out, "%*s%s = %d\n", indent, "", name, int(s.number));
        return;
    }
    std::string text;
    int32_t number = 0;
    switch (J7E_ExpressionKind(s.term)) {
    case J7T_STRING_LITERAL: text = std::string("\"") + J7E_TermValue(s.term) + "\""; break;
    case J7T_DATA_LITERAL: text = std::string("{") + J7E_TermValue(s.term) + "}"; break;
    case J7E_ADDRESS: text = J7I_IdentifierName(J7E_TermIdentifier(s.term)); break;
    default:
        // A term that is no literal or address and does not fold prints as an empty value.
        if (J7E_Constant(s.term, &number))
            text = std::to_string(number);
        break;
    }
    std::fprintf(out, "%*s%s = %s\n", indent, "", name, text.c_str());
}

J7S_Block* J7D_BeginBlock(J7P_Module* module, J7I_Identifier* function, std::unique_ptr<J7D_Record> owner, int kind)
{
    J7S_Block* top = J7S_NewBlock(module, nullptr, kind);
    // On failure the owner record is destroyed when its unique_ptr leaves scope.
    if (top == nullptr)
        return nullptr;
    top->function = function;
    owner->section = function;
    // The raw pointer is taken before the move, because after it owner is empty. The block's
    // statements list then owns the record.
    top->owner = owner.get();
    top->statements.push_back(std::move(owner));
    return top;
}

void J7D_Initialise()
{
    J7DC_Initialise();
    J7DM_Initialise();
    J7DW_Initialise();
    J7DV_Initialise();
    J7DH_Initialise();
}

J7D_Record* J7D_Owner(J7S_Block* top)
{
    // Null for a missing block or an owner that is not a data record.
    return top != nullptr ? dynamic_cast<J7D_Record*>(top->owner) : nullptr;
}

} // namespace vantor::jexa7
