// CONVERTER data: how a raw value becomes a quantity — flags, offset, multiplier and divisor, the
// quantity types before and after, an optional transfer library with its function number, named
// states (a message for a range of values) and map points in ascending order.
#include <vector>

#include "j7d_internal.h"
#include "j7st_internal.h"
#include "j7t_internal.h"
#include "trevane/j7p.h"

namespace vantor::jexa7 {
namespace {

// Builds a converter record from the lines of a CONVERTER section and writes it out as data.
// converterParser turns each STATE line into a message for a range of values and each MAP line
// into an x,y point, and passes every other line to converterAttribute. That function stores
// numeric attributes as slot numbers and checks the divisor and the function number. check
// requires FuncId whenever TransferLibrary is set. pcode writes a fixed header, filling unset
// slots with defaults, then the two counts, the states and the map points. java only declares and
// constructs the object.
enum ConverterSlot {
    kConverterOffset = 0,
    kConverterName = 1,
    kConverterNext = 2,
    kConverterFlagsSlot = 3,
    kConverterMultiplier = 4,
    kConverterDivisor = 5,
    kOldType = 6,
    kQuantityType = 7,
    kTransferLibrary = 8,
    kFuncId = 9
};

constexpr J7D_Attribute kConverterAttributes[] = {{kConverterOffset, "Offset", "QUANTITY"},
                                                  {kConverterName, "Name", "MESSAGE"},
                                                  {kConverterNext, "Next", "CONVERTER"},
                                                  {kConverterFlagsSlot, "Flags", nullptr},
                                                  {kConverterMultiplier, "Multiplier", "INT"},
                                                  {kConverterDivisor, "Divisor", "INT"},
                                                  {kOldType, "OldType", "QUANTITY_TYPE"},
                                                  {kQuantityType, "QuantityType", "QUANTITY_TYPE"},
                                                  {kTransferLibrary, "TransferLibrary", "BINARY_DATA"},
                                                  {kFuncId, "FuncId", "INT"}};
// GetEnumeratedValue reads the Flags attribute against these names. Their values are written as a
// single byte in pcode.
constexpr J7D_Attribute kConverterFlags[] = {
    {0, "NoInvert", nullptr}, {1, "Invert", nullptr}, {2, "Reciprocal", nullptr}, {4, "SwapLowerBytes", nullptr}};
// The count is derived from the table, so the record's slot count and the table length stay in
// step.
constexpr int kAttributeCount = int(sizeof kConverterAttributes / sizeof kConverterAttributes[0]);

struct State {
    int32_t low;
    int32_t high;
    J7E_Expression* message;
};

struct Converter : J7D_Record {
    Converter(J7T_Statement* statement, J7I_Identifier* f)
        : J7D_Record(statement, nullptr, kAttributeCount), function(f)
    {
        table = kConverterAttributes;
        count = kAttributeCount;
        flags = kConverterFlags;
        flagCount = 4;
        nameSlot = kConverterName;
    }
    ~Converter() override
    {
        for (State& s : states)
            J7E_DelExpression(s.message);
    }
    // number returns the slot's number, or the given default when the slot is unset. pcode relies
    // on this for a multiplier and divisor of 1 and a FuncId of -1.
    int32_t number(int n, int32_t otherwise) { return has(n) ? slot(n).number : otherwise; }
    void print(FILE* out, int indent) override
    {
        std::fprintf(out, "%*sCONVERTER FUNCTION\n", indent, "");
        for (int i = 0; i < count; ++i)
            J7D_PrintSlot(out, this, table[i].number, table[i].name, indent + 2);
        std::fprintf(out, "%*s%zu states, %zu map points\n", indent + 2, "", states.size(), map.size());
        std::fprintf(out, "%*sEND CONVERTER FUNCTION\n", indent, "");
    }
    void check(J7S_Block*) override
    {
        if (has(kTransferLibrary) && !has(kFuncId))
            raise(source, J7T_ERROR, "Missing 'FunctionId'");
    }
    void pcode(J7C_Stream* stream) override
    {
        J7D_DataFunctionCode(stream, function);
        psect = J7C_CurrentPSect(stream);
        // The header opens with 7, followed by the flags, the new quantity type and the old one,
        // each written as one byte.
        J7C_Code8(stream, 7);
        J7C_Code8(stream, number(kConverterFlagsSlot, 0));
        J7C_Code8(stream, number(kQuantityType, 0));
        J7C_Code8(stream, number(kOldType, 0));
        J7D_DataTerm(stream, slot(kConverterName).term);
        J7D_DataTerm(stream, slot(kConverterNext).term);
        J7C_Code32(stream, number(kConverterOffset, 0));
        J7C_Code32(stream, number(kConverterMultiplier, 1));
        J7C_Code32(stream, number(kConverterDivisor, 1));
        J7D_DataTerm(stream, slot(kTransferLibrary).term);
        // An unset FuncId is written as -1 in one byte. A set FuncId has already been limited to
        // 0-255 by converterAttribute.
        J7C_Code8(stream, number(kFuncId, -1));
        J7C_Code8(stream, 0);
        // The sizes are clamped so they fit in int32_t. J7D_Data16 also receives a label for each
        // count.
        J7D_Data16(stream, int32_t(std::min<std::size_t>(states.size(), 0x7FFFFFFF)), "STATE");
        J7D_Data16(stream, int32_t(std::min<std::size_t>(map.size(), 0x7FFFFFFF)), "MAP");
        for (const State& s : states) {
            J7C_Code32(stream, s.low);
            J7C_Code32(stream, s.high);
            J7D_DataTerm(stream, s.message);
        }
        for (const auto& point : map) {
            J7C_Code32(stream, point.first);
            J7C_Code32(stream, point.second);
        }
    }

    // Its object; its values belong to the outside run time's class.
    void java(J7C_Stream* stream, int pass) override
    {
        if (pass == 1)
            J7D_JavaDeclare(stream, "Converter", function);
        else
            textOut(stream, "    " + J7D_JavaName(function) + " = new Converter();\n");
    }

    J7I_Identifier* function;
    std::vector<State> states;
    std::vector<std::pair<int32_t, int32_t>> map;
};

J7S_Block* beginConverter(J7P_Module* module, J7I_Identifier* function, J7T_Statement* statement, int kind)
{
    return J7D_BeginBlock(module, function, std::make_unique<Converter>(statement, function), kind);
}

// A number constant and the comma after it when more follows.
bool numberValue(J7S_Block* top, J7T_Statement* statement, int32_t& value, bool last)
{
    J7E_Expression* term = nullptr;
    if (!J7D_ExpectConstant(top, statement, "QUANTITY", &term))
        return false;
    J7E_Constant(term, &value);
    J7E_DelExpression(term);
    // For the last number no comma is expected. For any other number, a missing comma makes the
    // call fail.
    return last || J7T_Expect(statement, J7T_COMMA, nullptr) != 0;
}

void converterAttribute(J7S_Block* top, J7T_Statement* statement, J7D_Record* record, const std::string& name)
{
    // Only Name, Next and TransferLibrary are refused a second time; numbers are replaced.
    J7E_Expression* term = nullptr;
    // A negative n means the name matched no attribute, and the line has no effect on the record.
    int n = J7D_FindAttribute(top, statement, name, record->table, record->count, &term);
    if (n < 0)
        return;
    if (n == kConverterName || n == kConverterNext || n == kTransferLibrary) {
        // These three keep their expression through J7D_SetValue rather than being reduced to a
        // number.
        J7D_SetValue(statement, record, n, term);
        return;
    }
    int32_t value = 0;
    if (n == kConverterFlagsSlot)
        value = J7D_GetEnumeratedValue(statement, record, record->flags, record->flagCount);
    else {
        // The constant is evaluated and its expression freed, so the slot keeps only the number.
        J7E_Constant(term, &value);
        J7E_DelExpression(term);
    }
    // A zero divisor is reported and leaves the slot as it was, so pcode still writes an earlier
    // value or the default of 1.
    if (n == kConverterDivisor && value == 0) {
        raise(statement, J7T_ERROR, "Cannot divide by zero");
        return;
    }
    if (n == kFuncId && (value < 0 || value > 255)) {
        raise(statement, J7T_ERROR, "'FunctionID' must be 0-255");
        return;
    }
    // A later line replaces an earlier value. For example, Multiplier 2 followed by Multiplier 3
    // leaves 3.
    J7D_Slot& s = record->slot(n);
    s.set = true;
    s.number = value;
}

void converterParser(J7S_Block* top, J7T_Statement* statement, void*)
{
    auto* converter = static_cast<Converter*>(J7D_Owner(top));
    if (converter == nullptr)
        return;
    switch (J7D_DataToken(statement)) {
    case kDataEnd: J7T_GetToken(statement, nullptr); return;
    case kDataState: {
        J7T_GetToken(statement, nullptr);
        State state{0, 0, nullptr};
        // The order is message, low, high. For example, STATE "Off", 0, 9 gives low 0 and high 9.
        if (!J7D_ExpectConstant(top, statement, "MESSAGE", &state.message) ||
            !J7T_Expect(statement, J7T_COMMA, nullptr) || !numberValue(top, statement, state.low, false) ||
            !numberValue(top, statement, state.high, true)) {
            // The state is not kept on failure, so its message expression is freed here.
            J7E_DelExpression(state.message);
            skipRest(statement);
            return;
        }
        converter->states.push_back(state);
        J7T_ExpectEmpty(statement);
        return;
    }
    case kDataMap: {
        J7T_GetToken(statement, nullptr);
        int32_t x = 0, y = 0;
        if (!numberValue(top, statement, x, false) || !numberValue(top, statement, y, true)) {
            skipRest(statement);
            return;
        }
        // Equal x values are allowed. A smaller x is reported but still appended; for example, 10
        // followed by 5 raises the error, while 10 followed by 10 does not.
        if (!converter->map.empty() && x < converter->map.back().first)
            raise(statement, J7T_ERROR, "MAP point not in ascending order");
        converter->map.emplace_back(x, y);
        J7T_ExpectEmpty(statement);
        return;
    }
    default: J7D_ParseData(top, statement, converter, converterAttribute); return;
    }
}

} // namespace

void J7DV_Initialise()
{
    static const J7S_BlockClass converter{beginConverter, converterParser, nullptr};
    J7S_DeclareBlockClass(J7P_SECTION_CONVERTER, &converter);
}

} // namespace vantor::jexa7
