// P-code of identifiers, expressions and built-ins, and planted constants: expressions are parsed
// in the scope of small functions declared through the J7I/J7IT/J7IV functions, coded in mode 0
// (then POP, as a statement does) and compared with bytes worked out by hand from the opcode
// numbers. The fixture's storage offsets are themselves checked against the allocation rules.
#include <gtest/gtest.h>

#include <string>

#include "j7_test_support.h"
#include "j7c_test_support.h"
#include "trevane/eep.h"
#include "trevane/j7b.h"
#include "trevane/j7c.h"
#include "trevane/j7e.h"
#include "trevane/j7it.h"
#include "trevane/j7iv.h"
#include "trevane/j7p.h"
#include "trevane/qzm.h"

using j7test::emitModule;
using j7test::Emitted;
using j7test::ofClass;
using j7test::Symbol;

namespace {

class Code : public ::testing::Test {
protected:
    void SetUp() override
    {
        J7E_Initialise();
        J7C_Initialise();
        module = J7P_NewModule("demo", nullptr);
        dt = J7P_DataTypeDomain(module);
        d = J7P_ModuleDomain(module);
        decl = J7T_NewStatement("declarations", "demo.j7", 1, 1);
        view = J7IT_FindType(dt, "VIEW");
        converter = J7IT_FindType(dt, "CONVERTER");

        // GLOBALS (static area): g at 0, garr[10] at 4..43, gp at 44.
        record = J7IT_Record(dt, d, decl, "R");
        J7IV_RecordField(dt, d, decl, record, "n", J7IT_IntType, J7IV_SCALAR, nullptr);
        J7IV_RecordField(dt, d, decl, record, "m", J7IT_IntType, J7IV_SCALAR, nullptr);
        J7I_PopScope(d);
        pointer = J7IT_Pointer(dt, d, decl, "PR", record);
        com = J7IT_Record(dt, d, decl, "COM");
        J7IV_RecordField(dt, d, decl, com, "k", J7IT_IntType, J7IV_SCALAR, nullptr);
        J7I_PopScope(d);
        J7I_Pragma(com, "CLSID", "{ABC}");
        pcom = J7IT_Pointer(dt, d, decl, "PCOM", com);
        expectOffset(J7IV_Variable(dt, d, decl, "g", J7IT_IntType, J7IV_SCALAR, nullptr), 0);
        expectOffset(J7IV_Variable(dt, d, decl, "garr", J7IT_IntType, 10, nullptr), 4);
        expectOffset(J7IV_Variable(dt, d, decl, "gp", pcom, J7IV_SCALAR, nullptr), 44);
        // OBJ: a plain field, a run-time attribute (ATTR) and a dispatched property (DISPID).
        J7I_Identifier* obj = J7IT_Record(dt, d, decl, "OBJ");
        J7IV_RecordField(dt, d, decl, obj, "v", J7IT_IntType, J7IV_SCALAR, nullptr);
        J7I_Pragma(J7IV_RecordField(dt, d, decl, obj, "flags", J7IT_IntType, J7IV_SCALAR, nullptr), "ATTR", "5");
        J7I_Pragma(J7IV_RecordField(dt, d, decl, obj, "Count", J7IT_IntType, J7IV_SCALAR, nullptr), "DISPID", "12");
        J7I_PopScope(d);
        J7I_Identifier* pobj = J7IT_Pointer(dt, d, decl, "POBJ", obj);
        expectOffset(J7IV_Variable(dt, d, decl, "gobj", pobj, J7IV_SCALAR, nullptr), 48);
        expectOffset(J7IV_Variable(dt, d, decl, "grec", obj, J7IV_SCALAR, nullptr), 52);
        J7E_Expression* values = nullptr;
        for (int32_t n : {7, 8, 9})
            values = J7E_Append(values, J7E_ConstantTerm(J7E_CONSTANT, J7IT_IntType, n));
        J7IC_Constant(dt, d, decl, "CA", J7IT_IntType, 3, nullptr, values);

        function("Put", J7IT_VoidType, {{"v", J7IT_CharType, J7IV_BY_VALUE, J7IV_SCALAR}});
        function("Say", J7IT_VoidType, {{"t", J7IT_StringType, J7IV_BY_VALUE, J7IV_SCALAR}});
        function("Sum", J7IT_VoidType, {{"all", J7IT_IntType, J7IV_BY_VAR, 0}});
        J7I_Pragma(function("Disp", J7IT_IntType, {{"n", J7IT_IntType, J7IV_BY_VALUE, J7IV_SCALAR}}), "DISPID", "7");
        J7I_Identifier* prototype =
            J7IV_Function(dt, d, decl, "FTP", J7IV_CLASS_FUNCTION, J7IV_PROTOTYPE, J7IT_IntType);
        J7IV_Argument(dt, d, decl, "k", J7IT_IntType, J7IV_SCALAR, nullptr, prototype, J7IV_BY_VALUE);
        J7I_PopScope(d);
        functionType = J7IT_FunctionType(dt, d, decl, "FT", prototype);

        // Inc(INT a): a at 0; VAR INT x at 4.
        inc = function("Inc", J7IT_IntType, {{"a", J7IT_IntType, J7IV_BY_VALUE, J7IV_SCALAR}}, false);
        expectOffset(J7IV_Variable(dt, d, decl, "x", J7IT_IntType, J7IV_SCALAR, nullptr), 4);
        J7I_PopScope(d);

        // Work(INT a, VAR INT r, CHAR c, VAR INT all[]): every argument one 4-byte word, an array
        // argument its 8-byte descriptor; then the locals, larger types at even offsets.
        work = function("Work", J7IT_IntType,
                        {{"a", J7IT_IntType, J7IV_BY_VALUE, J7IV_SCALAR},
                         {"r", J7IT_IntType, J7IV_BY_VAR, J7IV_SCALAR},
                         {"c", J7IT_CharType, J7IV_BY_VALUE, J7IV_SCALAR},
                         {"all", J7IT_IntType, J7IV_BY_VAR, 0}},
                        false);
        struct Local {
            const char* name;
            J7I_Identifier* type;
            int dimension;
            int32_t offset;
        } locals[] = {
            {"x", J7IT_IntType, J7IV_SCALAR, 20},
            {"i", J7IT_IntType, J7IV_SCALAR, 24},
            {"chars", J7IT_CharType, 8, 28},
            {"ch", J7IT_CharType, J7IV_SCALAR, 36},
            {"av", J7IT_IntType, 0, 38},
            {"s", J7IT_StringType, J7IV_SCALAR, 46},
            {"cur", J7IT_Current, J7IV_SCALAR, 50},
            {"res", J7IT_Resistance, J7IV_SCALAR, 54},
            {"volt", J7IT_Voltage, J7IV_SCALAR, 58},
            {"t", J7IT_Time, J7IV_SCALAR, 62},
            {"ct", J7IT_ClockTime, J7IV_SCALAR, 66},
            {"fv", functionType, J7IV_SCALAR, 70},
            {"view", view, J7IV_SCALAR, 74},
            {"conv", converter, J7IV_SCALAR, 78},
            {"fl", J7IT_FloatType, J7IV_SCALAR, 82},
            {"rec", record, J7IV_SCALAR, 86},
            {"p", pointer, J7IV_SCALAR, 94},
        };
        for (const Local& l : locals)
            expectOffset(J7IV_Variable(dt, d, decl, l.name, l.type, l.dimension, nullptr), l.offset);
        J7I_PopScope(d);

        // Outer with y at 0, and Inner inside it with z at 0.
        outer = J7IV_Function(dt, d, decl, "Outer", J7IV_CLASS_FUNCTION, J7IV_DEFINITION, J7IT_VoidType);
        expectOffset(J7IV_Variable(dt, d, decl, "y", J7IT_IntType, J7IV_SCALAR, nullptr), 0);
        inner = J7IV_Function(dt, d, decl, "Inner", J7IV_CLASS_FUNCTION, J7IV_DEFINITION, J7IT_VoidType);
        expectOffset(J7IV_Variable(dt, d, decl, "z", J7IT_IntType, J7IV_SCALAR, nullptr), 0);
        J7I_PopScope(d);
        J7I_PopScope(d);
        ASSERT_LE(J7T_StatementError(decl), J7T_INFORMATION); // arguments may hide globals
        messages.clear();
        J7T_ResetCounters();
    }
    void TearDown() override
    {
        for (J7E_Expression* e : parsed)
            J7E_DelExpression(e);
        for (J7T_Statement* st : statements)
            J7T_DelStatement(st);
        J7P_DelModule(module);
        J7T_DelStatement(decl);
    }
    void expectOffset(J7I_Identifier* id, int32_t offset)
    {
        ASSERT_NE(id, nullptr);
        EXPECT_EQ(J7IV_Offset(id), offset) << J7I_IdentifierName(id);
    }
    struct Arg {
        const char* name;
        J7I_Identifier* type;
        int pass;
        int dimension;
    };
    J7I_Identifier* function(const char* name, J7I_Identifier* result, std::vector<Arg> args, bool pop = true)
    {
        J7I_Identifier* fn = J7IV_Function(dt, d, decl, name, J7IV_CLASS_FUNCTION, J7IV_DEFINITION, result);
        for (const Arg& a : args)
            J7IV_Argument(dt, d, decl, a.name, a.type, a.dimension, nullptr, fn, a.pass);
        if (pop)
            J7I_PopScope(d);
        return fn;
    }
    J7E_Expression* parse(const std::string& text, int context)
    {
        J7T_Statement* st = J7T_NewStatement(text.c_str(), "demo.j7", 3, 3);
        statements.push_back(st);
        J7E_Expression* e = J7E_ParseExpression(module, st, context, J7T_END_OF_LINE);
        EXPECT_NE(e, nullptr) << text;
        EXPECT_LE(J7T_StatementError(st), J7T_WARNING) << text;
        if (e != nullptr)
            parsed.push_back(e);
        return e;
    }
    // The expression's code in the scope of the given functions (outermost first): in mode 0 and,
    // as a statement, followed by POP.
    Emitted emitted(const std::string& text, std::vector<J7I_Identifier*> scopes, bool statement = true,
                    int32_t flags = 0)
    {
        for (J7I_Identifier* fn : scopes)
            J7IV_PushScope(d, fn);
        J7E_Expression* e = parse(text, statement ? J7E_STATEMENT : J7E_VALUE);
        Emitted result = emitModule(module, flags, [&](J7C_Stream* s) {
            J7E_ExpressionCode(s, e, J7E_CODE_VALUE);
            if (statement)
                J7C_PCode(s, EEP_POP);
        });
        for (std::size_t i = 0; i < scopes.size(); ++i)
            J7I_PopScope(d);
        EXPECT_TRUE(result.reopened) << text;
        return result;
    }
    std::string code(const std::string& text, std::vector<J7I_Identifier*> scopes, bool statement = true,
                     int32_t flags = 0)
    {
        return emitted(text, scopes, statement, flags).code;
    }

    j7test::MessageRecorder messages;
    J7P_Module* module = nullptr;
    J7I_Domain *dt = nullptr, *d = nullptr;
    J7T_Statement* decl = nullptr;
    J7I_Identifier *view = nullptr, *converter = nullptr, *record = nullptr, *pointer = nullptr, *com = nullptr,
                   *pcom = nullptr, *functionType = nullptr;
    J7I_Identifier *inc = nullptr, *work = nullptr, *outer = nullptr, *inner = nullptr;
    std::vector<J7T_Statement*> statements;
    std::vector<J7E_Expression*> parsed;
};

TEST_F(Code, WorkedExamples)
{
    // x = a + 1: ILIT0 LLW ILIT1 ADD ILIT4 SLWP (LLA SW became SLW, then SLWP with the POP).
    EXPECT_EQ(code("x = a + 1", {inc}), "00 24 01 30 04 6D");
    // AND: ILIT0 LLW ILIT0 GTR DUP; JZ at 5 (operand at 6) to the POP at 13: 7.
    EXPECT_EQ(code("a > 0 AND a < 10", {inc}), "00 24 00 3F 4C 44 00 07 4E 00 24 0A 41 4E");
    EXPECT_EQ(code("a > 0 OR a < 10", {inc}), "00 24 00 3F 4C 45 00 07 4E 00 24 0A 41 4E");
    EXPECT_TRUE(messages.messages().empty());
}

TEST_F(Code, LoadsAndStoresByScope)
{
    struct Case {
        const char* text;
        std::vector<J7I_Identifier*> scopes;
        const char* bytes;
    } cases[] = {
        // Global: LSA with a static offset, then a word load or store by address.
        {"g = 5", {inc}, "05 26 00 00 00 00 6B"},
        {"x = g", {inc}, "26 00 00 00 00 2A 04 6D"},
        {"x = garr[3]", {inc}, "26 00 00 00 10 2A 04 6D"},
        // Non-local: FIND_SCOPE with the owner's reference, the frame access, LOCAL_SCOPE.
        {"z = y", {outer, inner}, "78 00 00 00 00 00 24 79 00 6D"},
        {"y = 1", {outer, inner}, "01 78 00 00 00 00 00 25 79 6B"},
        // A VAR argument's slot holds an address: load it, then the value through it; store the same.
        {"x = r", {work}, "04 24 2A 14 6D"},
        {"r = a", {work}, "00 24 04 24 6B"},
        // A CHAR local is a byte (LLB); CHAR arguments too, in their word's first byte.
        {"ch = c", {work}, "08 23 20 24 6C"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(code(c.text, c.scopes), c.bytes) << c.text;
    Emitted nonLocal = emitted("z = y", {outer, inner});
    EXPECT_EQ(ofClass(nonLocal.symbols, QZM_EXTERNAL), (std::vector<Symbol>{{QZM_EXTERNAL, "DEMO.Outer", "CODE", 1}}));
    Emitted global = emitted("x = garr[i]", {work});
    EXPECT_EQ(global.code, "18 24 26 00 00 00 04 60 2A 14 6D");
    EXPECT_EQ(global.staticOffsets, std::vector<uint32_t>{3});
    EXPECT_TRUE(messages.messages().empty());
}

TEST_F(Code, OpenArraysSlicesAndRangeChecks)
{
    struct Case {
        const char* text;
        int32_t flags;
        const char* bytes;
    } cases[] = {
        // Element of an open VAR array: data address at 12, count at 16.
        {"x = all[i]", 0, "18 24 0C 24 60 2A 14 6D"},
        {"x = all[i]", J7C_RANGE_CHECKS, "18 24 10 24 59 0C 24 60 2A 14 6D"},
        {"x = all[2]", 0, "02 0C 24 60 2A 14 6D"},
        {"x = all[2]", J7C_RANGE_CHECKS, "02 10 24 59 0C 24 60 2A 14 6D"},
        {"x = all[0]", J7C_RANGE_CHECKS, "0C 24 2A 14 6D"}, // no check for the constant 0
        // Fixed arrays: the count is a literal; a constant index needs no check.
        {"x = garr[i]", J7C_RANGE_CHECKS, "18 24 0A 59 26 00 00 00 04 60 2A 14 6D"},
        {"x = garr[3]", J7C_RANGE_CHECKS, "26 00 00 00 10 2A 14 6D"},
        // Mode 2 (VAR array arguments): the whole open array: descriptor, DUP LP EXCH 4 ADD LW.
        {"Sum(all)", 0, "48 0C 25 4C 58 4F 04 30 2A 49 00 00 00 00 4E"},
        // A slice from i: DUP2 LP ADW ROT3 4 ADD LW, then EXCH SUB (checked with DUP2 CHECK POP).
        {"Sum(all[i])", 0, "48 18 24 0C 25 4D 58 60 6F 04 30 2A 4F 31 49 00 00 00 00 4E"},
        {"Sum(all[i])", J7C_RANGE_CHECKS, "48 18 24 0C 25 4D 58 60 6F 04 30 2A 4D 59 4E 4F 31 49 00 00 00 00 4E"},
        // A fixed array from 2: the element's address and 10 - 2.
        {"Sum(garr[2])", 0, "48 26 00 00 00 0C 08 49 00 00 00 00 4E"},
        // The element count of an open array is read from offset + 4.
        {"x = upb(all)", 0, "10 24 01 31 14 6D"},
        {"x = upb(garr)", 0, "09 14 6D"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(code(c.text, {work}, true, c.flags), c.bytes) << c.text << " flags " << c.flags;
    EXPECT_TRUE(messages.messages().empty());
}

TEST_F(Code, ArgumentsAndCalls)
{
    struct Case {
        const char* text;
        const char* bytes;
    } cases[] = {
        // A CHAR by value is widened with ARGB.
        {"Put(ch)", "48 20 24 23 2F 49 00 00 00 00"},
        // A CHAR array to a STRING parameter passes its address.
        {"Say(chars)", "48 1C 25 49 00 00 00 00"},
        // Through a function-typed variable: ARGS, argument, the callee's value, CALLI.
        {"fv(1)", "48 01 20 46 24 67"},
        // A DISPID callee: START_VARIANT, each argument followed by VARIANTARG with its variant code.
        {"Disp(1)", "71 01 72 00 03 49 00 00 00 00"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(code(c.text, {work}, false), c.bytes) << c.text;
    Emitted put = emitted("Put(ch)", {work}, false);
    EXPECT_EQ(ofClass(put.symbols, QZM_EXTERNAL), (std::vector<Symbol>{{QZM_EXTERNAL, "DEMO.Put", "CODE", 6}}));
    EXPECT_TRUE(messages.messages().empty());
}

TEST_F(Code, OperatorsAndAssignmentForms)
{
    struct Case {
        const char* text;
        bool statement;
        const char* bytes;
    } cases[] = {
        // CURRENT x RESISTANCE: both operands, the scale 100, SMUL.
        {"volt = cur * res", true, "20 32 24 20 36 24 20 64 56 20 3A 6D"},
        // TIME to CLOCK_TIME divides by 1000, back multiplies.
        {"ct = t", true, "20 3E 24 21 03 E8 33 20 42 6D"},
        {"t = ct", true, "20 42 24 21 03 E8 32 20 3E 6D"},
        // A record's address into a pointer: stored through the pointer form, which the peephole
        // folds with the LLA into SLW (then SLWP).
        {"p = rec", true, "20 56 25 20 5E 6D"},
        // Array descriptors are copied count first: right in mode 2, count to left + 4, POP,
        // then the data address to left.
        {"av = all", true, "0C 25 4C 58 4F 04 30 2A 20 26 25 04 30 6B 20 26 6D"},
        {"-a", false, "00 24 35"},
        {"+a", false, "00 24"},
        {"NOT (a > 1)", false, "00 24 01 3F 3A"},
        {"~a", false, "00 24 36"},
        {"a MOD 3", false, "00 24 03 34"},
        {"a << 2", false, "00 24 02 3B"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(code(c.text, {work}, c.statement), c.bytes) << c.text;
    // Strings compare with STRCMP and the comparison's opcode: "A" at 0, code at 2.
    EXPECT_EQ(code("s == \"A\"", {work}, false), "41 00 20 2E 24 28 FF FF FF FA 69 3D");
    EXPECT_EQ(code("s != \"A\"", {work}, false), "41 00 20 2E 24 28 FF FF FF FA 69 3E");
    EXPECT_TRUE(messages.messages().empty());
}

TEST_F(Code, SelectorsAndConstantElements)
{
    struct Case {
        const char* text;
        int32_t flags;
        const char* bytes;
    } cases[] = {
        // rec:n at offset 0: LLA of rec; the field offset 0 and its ADD vanish, which leaves the
        // peephole no last opcode, so the LW stays apart from the LLA.
        {"x = rec:n", 0, "20 56 25 2A 14 6D"},
        {"x = rec:m", 0, "20 56 25 04 30 2A 14 6D"},
        // Through a pointer: its value, then the field's offset.
        {"x = p->m", 0, "20 5E 24 04 30 2A 14 6D"},
        {"p->m = a", 0, "00 24 20 5E 24 04 30 6B"},
        // ATTR fields: ATTR with the attribute number, then ATTR 0 for a field that is no pointer.
        {"x = grec:flags", 0, "26 00 00 00 34 87 00 05 87 00 00 14 6D"},
        // DISPID fields: GET to read, PUT to address a store.
        {"x = gobj->Count", 0, "26 00 00 00 30 2A 76 00 0C 14 6D"},
        {"gobj->Count = 1", 0, "01 26 00 00 00 30 2A 77 00 0C 6B"},
        // An element of an array constant: LCA to the constant, the index scaled and added.
        {"x = CA[i]", 0, "18 24 28 00 00 00 00 60 2A 14 6D"},
        {"x = CA[i]", J7C_RANGE_CHECKS, "18 24 03 59 28 00 00 00 00 60 2A 14 6D"},
        {"x = CA[2]", 0, "02 28 00 00 00 00 60 2A 14 6D"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(code(c.text, {work}, true, c.flags), c.bytes) << c.text;
    Emitted constant = emitted("x = CA[i]", {work});
    EXPECT_EQ(ofClass(constant.symbols, QZM_EXTERNAL), (std::vector<Symbol>{{QZM_EXTERNAL, "DEMO.CA", "INT", 3}}));
    EXPECT_TRUE(messages.messages().empty());
}

TEST_F(Code, DataLiteralsInTheirThreeForms)
{
    // A data type without RUNTIME_DEF: LCA and an EXTERNAL reference to the literal's name.
    Emitted plain = emitted("view = {C1/VIEW}", {work});
    EXPECT_EQ(plain.code, "28 00 00 00 00 20 4A 6D");
    EXPECT_EQ(ofClass(plain.symbols, QZM_EXTERNAL), (std::vector<Symbol>{{QZM_EXTERNAL, "C1", "VIEW", 1}}));
    // With RUNTIME_DEF: the type's name and the literal as strings ("VIEW" at 0, "C1" at 5), then
    // FIND_IMMEDIATE.
    J7I_Pragma(view, "RUNTIME_DEF", "1");
    EXPECT_EQ(code("view = {C1/VIEW}", {work}), "56 49 45 57 00 43 31 00 28 FF FF FF F7 28 FF FF FF F7 8E 20 4A 6D");
    // A pointer to a COM record: the CLSID and the literal, then FIND_COM.
    EXPECT_EQ(code("{X1/PCOM}", {work}, false), "7B 41 42 43 7D 00 58 31 00 28 FF FF FF F6 28 FF FF FF F7 89");
    // Any other type: LIT and a VALUEREF the module's user fills in.
    Emitted other = emitted("{K9/INT}", {work}, false);
    EXPECT_EQ(other.code, "22 00 00 00 00");
    EXPECT_EQ(ofClass(other.symbols, QZM_VALUEREF), (std::vector<Symbol>{{QZM_VALUEREF, "K9", "INT", 1}}));
}

TEST_F(Code, BuiltInFunctions)
{
    struct Case {
        const char* text;
        bool statement;
        const char* bytes;
    } cases[] = {
        // abs: a; DUP JNN to E (operand at 4, E at 7); NEG; E: the store.
        {"x = abs(a)", true, "00 24 4C 47 00 03 35 14 6D"},
        // max/min: a, x; DUP2 GTR JNZ to E (operand at 7, E at 10); EXCH; E: POP, the store.
        {"x = max(a, x)", true, "00 24 14 24 4D 3F 45 00 03 4F 4E 14 6D"},
        {"x = min(a, x)", true, "00 24 14 24 4D 41 45 00 03 4F 4E 14 6D"},
        {"x = max(CHAR)", true, "21 00 FF 14 6D"},
        // attr: index, object, attribute number, ATTR with the type index (VIEW 3, +128 indexed).
        {"x = attr(view, \"flags\", i)", true, "18 24 20 4A 24 08 66 83 14 6D"},
        {"x = attr(view, \"FLAGS\")", true, "20 4A 24 08 66 03 14 6D"},
        // cvt and cvts: x, converter, CVT with the direction (+16 for cvts).
        {"cvt(volt, conv)", false, "20 3A 24 20 4E 24 65 00"},
        {"cvts(volt, conv, BACKWARDS)", false, "20 3A 24 20 4E 24 65 11"},
        {"release(gp)", false, "26 00 00 00 2C 2A 75"},
        {"fl = to_float(a)", true, "00 24 84 20 52 6D"},
        {"x = round(fl)", true, "20 52 24 85 14 6D"},
        {"x = cast(a, INT)", true, "00 24 14 6D"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(code(c.text, {work}, c.statement), c.bytes) << c.text;
    // create: LCA with the CLSID's string ("{ABC}" at 0, code at 6), CREATE.
    EXPECT_EQ(code("create(COM)", {work}, false), "7B 41 42 43 7D 00 28 FF FF FF F9 74");
    EXPECT_TRUE(messages.messages().empty());
}

TEST_F(Code, BuiltInTextsForJava)
{
    J7IV_PushScope(d, work);
    struct Case {
        const char* text;
        const char* java;
    } cases[] = {
        {"abs(a)", "abs(a)"},
        {"max(a, x)", "max(a,x)"},
        {"to_float(a)", "(float) a"},
        {"attr(view, \"flags\", i)", "view.getFLAGS(i)"},
        {"attr(view, \"NAME\")", "view.getNAME()"},
        {"upb(all)", "(all.length - 1)"}, // a Java array's length field, grouped
    };
    for (const Case& c : cases) {
        J7E_Expression* e = parse(c.text, J7E_VALUE);
        std::string out = j7test::captureStream([&](FILE* f) {
            J7C_Stream* s = J7C_NewJavaStream(f, module, 0);
            J7E_ExpressionCode(s, e, J7E_CODE_VALUE);
            J7C_DelStream(s);
        });
        EXPECT_EQ(out, c.java) << c.text;
    }
    // upb has no C form at run time: an error comment, not counted.
    J7E_Expression* upb = parse("upb(all)", J7E_VALUE);
    std::string c = j7test::captureStream([&](FILE* f) {
        J7C_Stream* s = J7C_NewCStream(f, module, 0);
        J7E_ExpressionCode(s, upb, J7E_CODE_VALUE);
        J7C_DelStream(s);
    });
    EXPECT_EQ(c, "/*ERROR - Runtime 'upb' not possible in 'C' */\n");
    J7I_PopScope(d);
    EXPECT_TRUE(messages.messages().empty());
}

TEST_F(Code, TermsWithoutCodeAreFatalErrors)
{
    // A number has no address.
    J7E_Expression* five = J7E_ConstantTerm(J7E_VALUE, J7IT_IntType, 5);
    Emitted e = emitModule(module, 0, [&](J7C_Stream* s) {
        J7E_ExpressionCode(s, five, J7E_CODE_ADDRESS);
        J7E_ExpressionCode(s, nullptr, J7E_CODE_VALUE);
    });
    J7E_DelExpression(five);
    EXPECT_EQ(messages.texts(), (std::vector<std::string>{"No code generated for term", "Null expression"}));
    EXPECT_EQ(e.errors, 2);
    int errors = 0;
    EXPECT_EQ(J7T_GetCounters(nullptr, nullptr, &errors), 0);
}

TEST_F(Code, PlantedConstants)
{
    auto list = [](std::vector<J7E_Expression*> items) {
        J7E_Expression* l = nullptr;
        for (J7E_Expression* item : items)
            l = J7E_Append(l, item);
        return l;
    };
    auto number = [](J7I_Identifier* type, int32_t v) { return J7E_ConstantTerm(J7E_CONSTANT, type, v); };
    J7I_Identifier* chars =
        J7IC_Constant(dt, d, decl, "CH", J7IT_CharType, 3, nullptr,
                      list({number(J7IT_CharType, 'A'), number(J7IT_CharType, 'B'), number(J7IT_CharType, 'C')}));
    J7I_Identifier* nums = J7IC_Constant(dt, d, decl, "NUMS", J7IT_IntType, 2, nullptr,
                                         list({number(J7IT_IntType, 1), number(J7IT_IntType, -2)}));
    J7T_Statement* st = J7T_NewStatement("\"HI\" NULL", "demo.j7", 2, 2);
    statements.push_back(st);
    J7E_Expression* hi = J7E_ParseExpression(module, st, J7E_CONSTANT, J7T_NULL);
    J7E_Expression* null = J7E_ParseExpression(module, st, J7E_CONSTANT, J7T_END_OF_LINE);
    ASSERT_NE(hi, nullptr);
    ASSERT_NE(null, nullptr);
    J7E_CoerceTerm(null, J7IT_StringType);
    J7I_Identifier* texts = J7IC_Constant(dt, d, decl, "TEXTS", J7IT_StringType, 2, nullptr, list({hi, null}));
    // Records of three CHARs: each record starts at an even offset.
    J7I_Identifier* triple = J7IT_Record(dt, d, decl, "TRIPLE");
    for (const char* field : {"a", "b", "c"})
        J7IV_RecordField(dt, d, decl, triple, field, J7IT_CharType, J7IV_SCALAR, nullptr);
    J7I_PopScope(d);
    J7E_Expression* first = list({number(J7IT_CharType, 'D'), number(J7IT_CharType, 'E'), number(J7IT_CharType, 'F')});
    J7E_Expression* second = list({number(J7IT_CharType, 'G'), number(J7IT_CharType, 'H'), number(J7IT_CharType, 'I')});
    J7I_Identifier* records = J7IC_Constant(dt, d, decl, "T3", triple, 2, nullptr, list({first, second}));
    ASSERT_NE(records, nullptr);

    Emitted e = emitModule(module, 0, [&](J7C_Stream* s) {
        J7IC_PlantConstant(s, chars, 1); // "HI" goes to the strings: constants start at 4
        J7IC_PlantConstant(s, nums, 0);  // after CH's 3 bytes, a pad byte
        J7IC_PlantConstant(s, texts, 1);
        J7IC_PlantConstant(s, records, 0);
        J7C_NewPSect(s);
        J7C_PCode(s, EEP_LCA);
        J7C_Symbol(s, QZM_EXTERNAL, J7IT_IntType, nums); // resolved to NUMS's psect
    });
    // Strings "HI\0" + pad (0..3); CH at 4: 41 42 43 + pad; NUMS at 8; TEXTS at 16: reference to
    // 0 from 16 (-16), then 0 for NULL; T3 at 24: D E F, pad, G H I; code at 31 (odd: code psects
    // are not even): LCA, displacement to NUMS: 8 - 32 = -24.
    EXPECT_EQ(e.code, "48 49 00 00 41 42 43 00 00 00 00 01 FF FF FF FE FF FF FF F0 00 00 00 00 "
                      "44 45 46 00 47 48 49 28 FF FF FF E8");
    EXPECT_EQ(ofClass(e.symbols, QZM_GLOBAL), (std::vector<Symbol>{{QZM_GLOBAL, "DEMO.CH", "CHAR", 4},
                                                                   {QZM_GLOBAL, "DEMO.TEXTS", "STRING", 16},
                                                                   {QZM_GLOBAL, "DEMO.STRINGS", "STRINGS", 0},
                                                                   {QZM_GLOBAL, "DEMO.CONSTANTS", "CONSTANTS", 4},
                                                                   {QZM_GLOBAL, "demo.$CODE", "CODE", 31}}));
    EXPECT_TRUE(ofClass(e.symbols, QZM_EXTERNAL).empty());
    EXPECT_TRUE(messages.messages().empty());
}

TEST_F(Code, PlantedNonVolatiles)
{
    J7I_Identifier* counters = J7IC_NonVolatile(dt, d, decl, "CNT", J7IT_IntType, 3, nullptr);
    Emitted e = emitModule(module, 0, [&](J7C_Stream* s) {
        J7IC_PlantNonVolatile(s, counters, 1);
        J7C_NewPSect(s);
        J7I_PushValue(s, counters, 1); // literal 1, LCA to CNT, ADW, LW
    });
    EXPECT_EQ(e.code, "00 00 00 00 00 00 00 00 00 00 00 00 01 28 FF FF FF F2 60 2A");
    EXPECT_EQ(ofClass(e.symbols, QZM_GLOBAL),
              (std::vector<Symbol>{{QZM_GLOBAL, "DEMO.CNT", "INT", 0}, {QZM_GLOBAL, "demo.$CODE", "CODE", 12}}));
    EXPECT_EQ(ofClass(e.symbols, QZM_CODE_VAR_END),
              (std::vector<Symbol>{{QZM_CODE_VAR_END, "DEMO.$NONVOLEND", "CODE", 12}}));
}

} // namespace
