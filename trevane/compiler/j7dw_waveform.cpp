// WAVEFORM data: up to 2048 values of one byte, written after their number.
#include <vector>

#include "j7d_internal.h"
#include "j7st_internal.h"
#include "j7t_internal.h"
#include "trevane/j7it.h"
#include "trevane/j7p.h"

namespace vantor::jexa7 {
namespace {

// Collects the byte values of a WAVEFORM section and writes them out as data. waveformParser reads
// constant expressions separated by commas on each line. It appends values in the range 0-255
// while fewer than kMaxPoints are held, and reports out-of-range values without storing them. The
// tooMany field makes the overflow warning appear only once for the whole waveform. pcode writes
// the count as 16 bits and then each value as one byte, while java only declares and constructs
// the object.
constexpr std::size_t kMaxPoints = 2048;

struct Waveform : J7D_Record {
    Waveform(J7T_Statement* statement, J7I_Identifier* f) : J7D_Record(statement, nullptr, 0), function(f) {}
    void print(FILE* out, int indent) override
    {
        std::fprintf(out, "%*sWAVEFORM FUNCTION\n", indent, "");
        std::fprintf(out, "%*s%zu values\n", indent + 2, "", values.size());
        std::fprintf(out, "%*sEND WAVEFORM FUNCTION\n", indent, "");
    }
    void pcode(J7C_Stream* stream) override
    {
        J7D_DataFunctionCode(stream, function);
        psect = J7C_CurrentPSect(stream);
        J7C_Code16(stream, int32_t(values.size()));
        for (uint8_t v : values)
            J7C_Code8(stream, v);
    }

    // Its object; its values belong to the outside run time's class.
    void java(J7C_Stream* stream, int pass) override
    {
        if (pass == 1)
            J7D_JavaDeclare(stream, "Waveform", function);
        else
            textOut(stream, "    " + J7D_JavaName(function) + " = new Waveform();\n");
    }

    J7I_Identifier* function;
    std::vector<uint8_t> values;
    bool tooMany = false;
};

J7S_Block* beginWaveform(J7P_Module* module, J7I_Identifier* function, J7T_Statement* statement, int kind)
{
    return J7D_BeginBlock(module, function, std::make_unique<Waveform>(statement, function), kind);
}

void waveformParser(J7S_Block* top, J7T_Statement* statement, void*)
{
    auto* waveform = static_cast<Waveform*>(J7D_Owner(top));
    if (waveform == nullptr)
        return;
    if (J7D_DataToken(statement) == kDataEnd) {
        J7T_GetToken(statement, nullptr);
        return;
    }
    while (J7T_NextToken(statement, nullptr) != J7T_END_OF_LINE) {
        J7E_Expression* value = J7E_ParseExpression(top->module, statement, J7E_CONSTANT, J7T_END_OF_LINE);
        int32_t number = 0;
        // A value is accepted only when it parsed, the statement has no error yet, it evaluates to
        // a constant and its type is an integer type.
        bool constant = value != nullptr && J7T_StatementError(statement) < J7T_ERROR && J7E_Constant(value, &number) &&
                        J7IT_IntegerType(J7E_ExpressionType(value));
        J7E_DelExpression(value);
        if (!constant) {
            // The message is raised only when the statement has no error yet, so a parse error
            // already reported is not followed by a second one.
            if (J7T_StatementError(statement) < J7T_ERROR)
                raise(statement, J7T_ERROR, "CONSTANT expected here");
            while (J7T_GetToken(statement, nullptr) != J7T_END_OF_LINE) {
            }
            return;
        }
        // An out-of-range value such as 300 is reported and skipped, and parsing goes on with the
        // next value on the line.
        if (number < 0 || number > 255)
            raise(statement, J7T_ERROR, "Waveform value out of range (0-255)");
        else if (waveform->values.size() < kMaxPoints)
            waveform->values.push_back(uint8_t(number));
        else if (!waveform->tooMany) {
            // The excess is dropped: the first 2048 values are kept.
            waveform->tooMany = true;
            raise(statement, J7T_WARNING, "Too many waveform points (max 2048)");
        }
        // After a value, a comma lets the loop continue and the end of the line ends it. Anything
        // else is an error, and the rest of the line is discarded.
        if (!J7T_PossibleToken(statement, J7T_COMMA, nullptr) && J7T_NextToken(statement, nullptr) != J7T_END_OF_LINE) {
            raise(statement, J7T_ERROR, "Unexpected characters or keyword");
            while (J7T_GetToken(statement, nullptr) != J7T_END_OF_LINE) {
            }
            return;
        }
    }
}

} // namespace

void J7DW_Initialise()
{
    static const J7S_BlockClass waveform{beginWaveform, waveformParser, nullptr};
    J7S_DeclareBlockClass(J7P_SECTION_WAVEFORM, &waveform);
}

} // namespace vantor::jexa7
