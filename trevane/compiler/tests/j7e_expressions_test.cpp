// Expressions: priority and associativity (golden dumps), the type rules with the unit algebra,
// assignment forms, folding (values worked out by hand), parse errors, calls and their argument
// checks, coercion and compile-time values. Names are declared through the J7I, J7IT and J7IV
// functions by one fixture.
#include <gtest/gtest.h>

#include <algorithm>

#include "j7_test_support.h"
#include "j7e_internal.h"
#include "trevane/j7e.h"
#include "trevane/j7it.h"
#include "trevane/j7iv.h"
#include "trevane/j7p.h"

namespace {

// Each test gets a fresh module whose declarations are all made in SetUp: INT, CHAR, SHORT, BOOL
// and quantity scalars, three arrays, the enumeration E, the records IN and OUT with the pointer
// POUT, the constants K and CA, and the functions f, g, h, q, sys and slices. Tests parse text
// against these names and check the tree, the type, the folded value or the exact messages that
// the recorder caught.
class Expressions : public ::testing::Test {
protected:
    void SetUp() override
    {
        // J7E_Initialise runs before the module is made. Every declaration then goes through the
        // data type domain dt and the module domain d, and hangs off the single statement decl, so
        // one J7T_StatementError call at the end covers them all.
        J7E_Initialise();
        module = J7P_NewModule("demo", nullptr);
        dt = J7P_DataTypeDomain(module);
        d = J7P_ModuleDomain(module);
        decl = J7T_NewStatement("declarations", "t.j7", 1, 1);
        // Five plain INT scalars that serve as operands throughout; x and v are also reused as
        // argument names below.
        for (const char* name : {"a", "b", "c", "k", "x"})
            var(name, J7IT_IntType);
        var("ch", J7IT_CharType);
        var("sh", J7IT_ShortType);
        var("bo", J7IT_BoolType);
        var("v", J7IT_Voltage);
        var("i", J7IT_Current);
        var("r", J7IT_Resistance);
        var("t", J7IT_Time);
        var("ct", J7IT_ClockTime);
        var("fr", J7IT_Frequency);
        var("s", J7IT_StringType);
        // MESSAGE is looked up by name in dt, so the message scalar m is typed by whatever that
        // domain holds under that name.
        var("m", J7IT_FindType(dt, "MESSAGE"));
        // arr has 10 elements, so ParseErrors accepts arr[9] and refuses arr[10] and arr[-1].
        // chars (8 CHARs) is passed to h's STRING argument. open has size 0, and open[100] draws
        // no message.
        J7IV_Variable(dt, d, decl, "arr", J7IT_IntType, 10, nullptr);
        J7IV_Variable(dt, d, decl, "chars", J7IT_CharType, 8, nullptr);
        J7IV_Variable(dt, d, decl, "open", J7IT_IntType, 0, nullptr);
        // The values of E fold to 0, 1 and 2 in declaration order, as E2, min(E) and max(E) show
        // in later tests.
        e = J7IT_EnumerationType(dt, d, decl, "E");
        for (const char* value : {"E0", "E1", "E2"})
            J7IT_EnumerationValue(dt, d, decl, e, value);
        // Because e is passed as the last argument, ea's index type is E: ea[E2] is accepted and
        // ea[1] is refused.
        J7IV_Variable(dt, d, decl, "ea", J7IT_IntType, 3, e);
        in = J7IT_Record(dt, d, decl, "IN");
        // Each record's fields are followed by J7I_PopScope, so the names declared after it return
        // to the module domain.
        J7IV_RecordField(dt, d, decl, in, "c", J7IT_IntType, J7IV_SCALAR, nullptr);
        J7I_PopScope(d);
        out = J7IT_Record(dt, d, decl, "OUT");
        // OUT's field b is itself an IN record, so o1:b:c and p->b:c reach an INT through two
        // selectors.
        J7IV_RecordField(dt, d, decl, out, "b", in, J7IV_SCALAR, nullptr);
        J7IV_RecordField(dt, d, decl, out, "n", J7IT_IntType, J7IV_SCALAR, nullptr);
        J7I_PopScope(d);
        // POUT points to OUT; it types p, which feeds the "->" cases and q's argument.
        pout = J7IT_Pointer(dt, d, decl, "POUT", out);
        var("o1", out);
        var("o2", out);
        var("p", pout);
        // K is a scalar constant whose value is a one-term list; folding inlines it (K * 2 gives
        // 10), and it is refused as an assignment target.
        J7IC_Constant(dt, d, decl, "K", J7IT_IntType, J7IV_SCALAR, nullptr,
                      J7E_Append(nullptr, J7E_ConstantTerm(J7E_CONSTANT, J7IT_IntType, 5)));
        // J7E_Append on a null list starts a new one, so values ends up holding 7, 8 and 9 for the
        // three-element constant array CA.
        J7E_Expression* values = nullptr;
        for (int32_t n : {7, 8, 9})
            values = J7E_Append(values, J7E_ConstantTerm(J7E_CONSTANT, J7IT_IntType, n));
        J7IC_Constant(dt, d, decl, "CA", J7IT_IntType, 3, nullptr, values);
        // plain is declared with both trailing arguments null; using it in an expression gives
        // "Strange identifier in expression".
        J7I_NewIdentifier(dt, d, decl, "plain", nullptr, nullptr);
        // f takes one INT by value and returns INT. g takes a VAR and a CONST INT, h takes a
        // STRING by value, and q takes a POUT by value.
        function("f", J7IV_CLASS_FUNCTION, J7IT_IntType, {{"x", J7IT_IntType, J7IV_BY_VALUE}});
        function("g", J7IV_CLASS_FUNCTION, J7IT_VoidType,
                 {{"v", J7IT_IntType, J7IV_BY_VAR}, {"w", J7IT_IntType, J7IV_BY_CONST}});
        function("h", J7IV_CLASS_FUNCTION, J7IT_VoidType, {{"text", J7IT_StringType, J7IV_BY_VALUE}});
        function("q", J7IV_CLASS_FUNCTION, J7IT_VoidType, {{"ptr", pout, J7IV_BY_VALUE}});
        // sys is a syscall, and AllowExtraArguments lets it take more arguments than declared, as
        // long as none of the extras is a record.
        J7I_Identifier* sys = function("sys", J7IV_CLASS_SYSCALL, J7IT_VoidType, {{"n", J7IT_IntType, J7IV_BY_VALUE}});
        J7IV_AllowExtraArguments(decl, sys);
        // slices is declared by hand because Arg has no size or index type. all is an open INT
        // array (size 0), and byE has 3 elements indexed by E; both are passed by VAR.
        J7I_Identifier* slices =
            J7IV_Function(dt, d, decl, "slices", J7IV_CLASS_FUNCTION, J7IV_DEFINITION, J7IT_VoidType);
        J7IV_Argument(dt, d, decl, "all", J7IT_IntType, 0, nullptr, slices, J7IV_BY_VAR);
        J7IV_Argument(dt, d, decl, "byE", J7IT_IntType, 3, e, slices, J7IV_BY_VAR);
        J7I_PopScope(d);
        // A message of warning severity or above aborts the fixture before any test body runs.
        // This is checked before the recorder is cleared, so declaration messages still count
        // here.
        ASSERT_LE(J7T_StatementError(decl), J7T_INFORMATION); // arguments may hide globals
        // Clearing here keeps declaration messages out of every test's expected message lists.
        messages.clear();
        J7T_ResetCounters();
    }
    // Statements made by parse are freed first, then the module, and decl last.
    void TearDown() override
    {
        for (J7T_Statement* st : statements)
            J7T_DelStatement(st);
        J7P_DelModule(module);
        J7T_DelStatement(decl);
    }
    // An ASSERT inside a helper returns only from the helper; the streamed name tells which
    // declaration failed.
    void var(const char* name, J7I_Identifier* type)
    {
        ASSERT_NE(J7IV_Variable(dt, d, decl, name, type, J7IV_SCALAR, nullptr), nullptr) << name;
    }
    // pass holds one of J7IV_BY_VALUE, J7IV_BY_VAR or J7IV_BY_CONST and goes straight to
    // J7IV_Argument.
    struct Arg {
        const char* name;
        J7I_Identifier* type;
        int pass;
    };
    // Declares the function and then each argument in list order, all of them scalar. It closes
    // the scope the function opened, so the next declaration is global again. The identifier is
    // returned so that callers such as sys can set it up further.
    J7I_Identifier* function(const char* name, int functionClass, J7I_Identifier* result, std::vector<Arg> args)
    {
        J7I_Identifier* fn = J7IV_Function(dt, d, decl, name, functionClass, J7IV_DEFINITION, result);
        for (const Arg& a : args)
            J7IV_Argument(dt, d, decl, a.name, a.type, J7IV_SCALAR, nullptr, fn, a.pass);
        J7I_PopScope(d);
        return fn;
    }
    // Parses text; the statement lives until the test ends.
    J7E_Expression* parse(const std::string& text, int context = J7E_VALUE)
    {
        J7T_Statement* st = J7T_NewStatement(text.c_str(), "t.j7", 1, 1);
        statements.push_back(st);
        J7E_Expression* expression = J7E_ParseExpression(module, st, context, J7T_END_OF_LINE);
        if (expression != nullptr)
            parsed.emplace_back(expression);
        return expression;
    }
    // In the golden output each node is written as "(TYPE/n) operator", with its {R} subtree
    // before its {L} subtree and two more spaces of indent per level.
    std::string dump(J7E_Expression* expression)
    {
        return j7test::captureStream([&](FILE* f) { J7E_WriteExpression(f, "TREE", expression, 0); });
    }

    // Lets unique_ptr free a tree through J7E_DelExpression rather than delete.
    struct Deleter {
        void operator()(J7E_Expression* e) const { J7E_DelExpression(e); }
    };
    // Holds every message raised while the fixture lives. texts() gives only the texts, and
    // messages() gives severity and text pairs.
    j7test::MessageRecorder messages;
    J7P_Module* module = nullptr;
    J7I_Domain *dt = nullptr, *d = nullptr;
    J7I_Identifier *e = nullptr, *in = nullptr, *out = nullptr, *pout = nullptr;
    J7T_Statement* decl = nullptr;
    std::vector<J7T_Statement*> statements;
    std::vector<std::unique_ptr<J7E_Expression, Deleter>> parsed;
};

// In the first dump the root "=" has a on its left and b = c on its right, so assignment groups
// from the right. The o1:b:c dump likewise puts b:c under the root's right, and each ":" node
// takes the type of its right-hand field.
TEST_F(Expressions, PriorityAndAssociativityDumps)
{
    EXPECT_EQ(dump(parse("a = b = c", J7E_STATEMENT)), "TREE\n"
                                                       "  {HEAD}\n"
                                                       "  (INT/2) = =\n"
                                                       "    {R}\n"
                                                       "    (INT/2) = =\n"
                                                       "      {R}\n"
                                                       "      (INT/2) <IDENTIFIER> c\n"
                                                       "      {L}\n"
                                                       "      (INT/2) <IDENTIFIER> b\n"
                                                       "    {L}\n"
                                                       "    (INT/2) <IDENTIFIER> a\n");
    EXPECT_EQ(dump(parse("o1:b:c")), "TREE\n"
                                     "  {HEAD}\n"
                                     "  (INT/0) : :\n"
                                     "    {R}\n"
                                     "    (INT/0) : :\n"
                                     "      {R}\n"
                                     "      (INT/0) <IDENTIFIER> c\n"
                                     "      {L}\n"
                                     "      (IN/0) <IDENTIFIER> b\n"
                                     "    {L}\n"
                                     "    (OUT/0) <IDENTIFIER> o1\n");
    // A unary minus has only an {R} subtree, and two of them nest directly.
    EXPECT_EQ(dump(parse("- -x")), "TREE\n"
                                   "  {HEAD}\n"
                                   "  (INT/0) - -\n"
                                   "    {R}\n"
                                   "    (INT/0) - -\n"
                                   "      {R}\n"
                                   "      (INT/0) <IDENTIFIER> x\n");
    // None of the three parses above raised a message.
    EXPECT_TRUE(messages.messages().empty());
    // A "*" that begins an expression is never reduced.
    EXPECT_EQ(dump(parse("* x", J7E_STATEMENT)), "TREE\n"
                                                 "  {HEAD}\n"
                                                 "  (<UNTYPED>/2) * *\n"
                                                 "    {R}\n"
                                                 "    (INT/2) <IDENTIFIER> x\n");
    EXPECT_EQ(messages.texts(), (std::vector<std::string>{"Redundant expression"}));
    // "->" binds like "*", from the left: a * p->n is (a * p)->n.
    messages.clear();
    // The message names POUT as the right operand of "*", which shows that p, and not p->n, was
    // taken as that operand; the whole parse then fails.
    EXPECT_EQ(parse("a * p->n"), nullptr);
    ASSERT_FALSE(messages.texts().empty());
    EXPECT_EQ(messages.texts()[0], "'*' not supported between INT and POUT");
    // a - -b reads the second minus as unary.
    messages.clear();
    // The root MINUS has b's unary MINUS as its right child, and that child has no left.
    // J7E_CheckLHS gives 0 for a subtraction.
    J7E_Expression* ab = parse("a - -b");
    ASSERT_NE(ab, nullptr);
    EXPECT_EQ(ab->kind, J7T_MINUS);
    EXPECT_EQ(ab->right->kind, J7T_MINUS);
    EXPECT_EQ(ab->right->left, nullptr);
    EXPECT_EQ(J7E_CheckLHS(ab), 0);
}

// message is the single message expected for the case, or null when none is expected.
struct TypeCase {
    const char* text;
    const char* type; // expected type name, or null when the expression fails
    int32_t option;   // expected code option (-1: not checked)
    const char* message;
};

// i * r and r * i expect the same option, so the order of operands does not change the code
// chosen. Some cases succeed yet still report: NOT 3 and 1 AND bo keep the type BOOL, and o1 == o2
// keeps BOOL while saying record comparison is not supported.
TEST_F(Expressions, TypeRulesAndUnitAlgebra)
{
    const TypeCase cases[] = {
        {"i * r", "VOLTAGE", 86 | (2 << 8), nullptr},
        {"r * i", "VOLTAGE", 86 | (2 << 8), nullptr},
        {"v / r", "CURRENT", 87 | (2 << 8), nullptr},
        {"v / i", "RESISTANCE", 87 | (2 << 8), nullptr},
        {"k / t", "FREQUENCY", 87 | (9 << 8), nullptr},
        {"k / fr", "TIME", 87 | (9 << 8), nullptr},
        {"v / v", "INT", 51, nullptr},
        {"v / k", "VOLTAGE", 51, nullptr},
        {"k * v", "VOLTAGE", 50, nullptr},
        {"v + v", "VOLTAGE", -1, nullptr},
        {"-v", "VOLTAGE", -1, nullptr},
        {"ch + sh", "INT", -1, nullptr},
        {"ch << 2", "INT", 59, nullptr},
        {"v + i", nullptr, -1, "'+' not supported between VOLTAGE and CURRENT"},
        {"ch * v", nullptr, -1, "'*' not supported between CHAR and VOLTAGE"},
        {"v * i", nullptr, -1, "'*' not supported between VOLTAGE and CURRENT"},
        {"k + s", nullptr, -1, "'+' not supported between INT and STRING"},
        {"NOT 3", "BOOL", -1, "Operand of NOT must be of type BOOL"},
        {"~ bo", "INT", -1, "Operand of '~' must be of type INT"},
        {"1 AND bo", "BOOL", -1, "Operands must be of type BOOL"},
        {"bo AND bo OR NOT bo", "BOOL", -1, nullptr},
        {"o1 == o2", "BOOL", -1, "Record comparison not supported"},
        {"s == s", "BOOL", 1, nullptr},
        {"v > i", nullptr, -1, "'>' not supported between VOLTAGE and CURRENT"},
        {"o1:n", "INT", -1, nullptr},
        {"p->b:c", "INT", -1, nullptr},
        {"VOLTAGE", "QUANTITY_TYPE", -1, nullptr},
        {"E1", "E", -1, nullptr},
        {"f(2)", "INT", -1, nullptr},
        {"arr[3]", "INT", -1, nullptr},
    };
    for (const TypeCase& c : cases) {
        messages.clear();
        J7E_Expression* ex = parse(c.text);
        // Three outcomes: an expected failure must give null, an unexpected failure is reported
        // with its first message, and a success is checked by type name and, when option is 0 or
        // more, by code option.
        if (c.type == nullptr)
            EXPECT_EQ(ex, nullptr) << c.text;
        else if (ex == nullptr)
            ADD_FAILURE() << c.text << " failed: " << (messages.texts().empty() ? "" : messages.texts()[0]);
        else {
            EXPECT_STREQ(J7I_IdentifierName(J7E_ExpressionType(ex)), c.type) << c.text;
            if (c.option >= 0) {
                EXPECT_EQ(J7E_CodeOption(ex), c.option) << c.text;
            }
        }
        // The recorder must hold exactly the listed message, or nothing when none is listed.
        std::vector<std::string> expected;
        if (c.message != nullptr)
            expected.push_back(c.message);
        EXPECT_EQ(messages.texts(), expected) << c.text;
    }
}

// The code option of the "=" node names the store form. Clock and plain time convert in both
// directions, a record assigned to a pointer stores its address, and record copying keeps its form
// but draws a message. The two targets that are not variables are checked by message only (form
// -1). The second MESSAGE assignment shows the STRING coercion warning appears once per module.
TEST_F(Expressions, AssignmentForms)
{
    struct Case {
        const char* text;
        int form;
        const char* message;
    } cases[] = {
        {"k = 5", J7E_STORE, nullptr},
        {"v = 5V", J7E_STORE, nullptr},
        {"ct = t", J7E_TO_CLOCK_TIME, nullptr},
        {"t = ct", J7E_TO_TIME, nullptr},
        {"p = o1", J7E_RECORD_ADDRESS, nullptr},
        {"p = NULL", J7E_STORE, nullptr},
        {"o1 = o2", J7E_RECORD_COPY, "Record copying not supported"},
        {"5 = k", -1, "Target of assignment is not a variable"},
        {"K = 1", -1, "Target of assignment is not a variable"},
        {"m = \"text\"", J7E_STORE, "'STRING' coerced to a MESSAGE - further warnings in this category suppressed"},
        {"m = \"again\"", J7E_STORE, nullptr}, // the same strict warning once per module
    };
    for (const auto& c : cases) {
        messages.clear();
        J7E_Expression* ex = parse(c.text, J7E_STATEMENT);
        ASSERT_NE(ex, nullptr) << c.text;
        if (c.form >= 0) {
            EXPECT_EQ(J7E_CodeOption(ex), c.form) << c.text;
        }
        std::vector<std::string> expected;
        if (c.message != nullptr)
            expected.push_back(c.message);
        EXPECT_EQ(messages.texts(), expected) << c.text;
    }
    messages.clear();
    // Assigning a CURRENT to a VOLTAGE fails outright rather than coercing.
    EXPECT_EQ(parse("v = i", J7E_STATEMENT), nullptr);
    EXPECT_EQ(messages.texts(), (std::vector<std::string>{"'=' not supported between VOLTAGE and CURRENT"}));

    // "=" in a condition is reported only when the module asks; in a constant it is an error.
    messages.clear();
    parse("k = 1", J7E_CONDITION);
    EXPECT_TRUE(messages.messages().empty());
    // Only after this flag is set does the same condition draw a message, and it has INFORMATION
    // severity.
    J7P_SetModuleFlags(module, J7P_POSSIBLE_ASSIGNMENTS);
    parse("k = 1", J7E_CONDITION);
    EXPECT_EQ(messages.messages(), (std::vector<j7test::Message>{{J7T_INFORMATION, "Possible unintended assignment"}}));
    messages.clear();
    // In constant context "=" is reported as not permitted.
    parse("k = 1", J7E_CONSTANT);
    EXPECT_EQ(messages.texts(), (std::vector<std::string>{"'=' not permitted in constant expression"}));
}

struct FoldCase {
    const char* text;
    int32_t value;
    const char* type;
};

TEST_F(Expressions, FoldingWorkedOutByHand)
{
    // Worked values: 7 / -2 truncates toward zero to -3. In MOD the sign follows the dividend (7
    // MOD -2 is 1, -7 MOD 2 is -1). 1 << 33 gives 2, as 1 << (33 mod 32). -8 >> 1 keeps the sign,
    // giving -4. INT32_MIN / -1 and 0x7FFFFFFF + 1 both wrap to INT32_MIN. 3 * 2A gives 6000,
    // since 2A is held as 2000.
    const FoldCase cases[] = {
        {"7 / -2", -3, "INT"},
        {"7 MOD -2", 1, "INT"},
        {"-7 MOD 2", -1, "INT"},
        {"1 << 33", 2, "INT"},
        {"-8 >> 1", -4, "INT"},
        {"0x80000000 / -1", INT32_MIN, "INT"},
        {"0x80000000 MOD -1", 0, "INT"},
        {"0x7FFFFFFF + 1", INT32_MIN, "INT"},
        {"2A * 150R", 300000, "VOLTAGE"},    // (15000 x 2000) / 100
        {"300V / 2A", 15000, "RESISTANCE"},  // (300000 / 2000) x 100
        {"10 / 1000ms", 10000, "FREQUENCY"}, // (10 / 1000000) x 10^9
        {"3 * 2A", 6000, "CURRENT"},
        {"1 + 2 * 3", 7, "INT"},
        {"(1 + 2) * 3", 9, "INT"},
        {"12 & 10 | 1 ^ 3", 10, "INT"}, // 8 | (1 ^ 3): "&" 7, "^" 6, "|" 5
        {"~0", -1, "INT"},
        {"3 > 2", 1, "BOOL"},
        {"2 >= 3", 0, "BOOL"},
        {"1 == 1 AND 2 != 2", 0, "BOOL"},
        {"NOT (1 < 0)", 1, "BOOL"},
        {"K * 2", 10, "INT"}, // constants are inlined
        {"E2", 2, "E"},
        {"VOLTAGE", 1, "QUANTITY_TYPE"},
        {"TIME", 7, "QUANTITY_TYPE"},
        {"- 5", -5, "INT"},
    };
    // gtest evaluates the streamed text only when an expectation fails, so texts()[0] is read only
    // when a message exists.
    for (const FoldCase& c : cases) {
        messages.clear();
        J7E_Expression* ex = parse(c.text);
        ASSERT_NE(ex, nullptr) << c.text;
        int32_t value = 0;
        EXPECT_EQ(J7E_Constant(ex, &value), 1) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
        EXPECT_STREQ(J7I_IdentifierName(J7E_ExpressionType(ex)), c.type) << c.text;
        EXPECT_TRUE(messages.messages().empty()) << c.text << ": " << messages.texts()[0];
    }
    // Each division by zero still parses. J7E_Constant returns 0 without writing (the out pointer
    // is null here) and reports exactly one message; the quantity division 300V / 0A is caught the
    // same way.
    for (const char* text : {"1 / 0", "5 MOD 0", "300V / 0A"}) {
        messages.clear();
        J7E_Expression* ex = parse(text);
        ASSERT_NE(ex, nullptr) << text;
        EXPECT_EQ(J7E_Constant(ex, nullptr), 0) << text;
        EXPECT_EQ(messages.texts(), (std::vector<std::string>{"Division by zero in constant expression"})) << text;
    }
    messages.clear();
    // In the scaled units used above, 2000000A is 2,000,000,000 and 2000000R is 200,000,000. Their
    // product over 100 is 4×10^15, far beyond 32 bits.
    parse("2000000A * 2000000R");
    EXPECT_EQ(messages.texts(), (std::vector<std::string>{"Constant out of range"}));
}

// Only the first message of each case is compared. Most cases are value parses; o1 alone is
// refused in statement context, the empty text gives "Missing expression", and a braced data
// literal with an unknown type gives "Unknown type".
TEST_F(Expressions, ParseErrors)
{
    struct Case {
        const char* text;
        int context;
        const char* message;
    } cases[] = {
        {"a)", J7E_VALUE, "Unmatched brackets"},
        {"a]", J7E_VALUE, "Unmatched brackets"},
        {"[1]", J7E_VALUE, "Array index in strange place"},
        {"o1", J7E_STATEMENT, "Identifier cannot be loaded"},
        {"arr[10]", J7E_VALUE, "Index out of bounds"},
        {"arr[-1]", J7E_VALUE, "Index out of bounds"},
        {"", J7E_VALUE, "Missing expression"},
        {"()", J7E_VALUE, "Bad expression"},
        {"(a b)", J7E_VALUE, "Bad expression"},
        {"k[1]", J7E_VALUE, "Identifier 'k' cannot be subscripted"},
        {"ea[1]", J7E_VALUE, "Array must be indexed by 'E' values"},
        {"arr[1](2)", J7E_VALUE, "Subscripted identifier cannot be called"},
        {"k(1)", J7E_VALUE, "Identifier cannot be called"},
        {"f(1", J7E_VALUE, "Unmatched function call brackets"},
        {"o1:5", J7E_VALUE, "Field selector expected"},
        {"plain", J7E_VALUE, "Strange identifier in expression"},
        {"nowhere", J7E_VALUE, "'nowhere' - Unknown identifier"},
        {"1 +", J7E_VALUE, "Bad operator"},
        {"a b", J7E_VALUE, "Redundant expression"},
        {"{X/NOTYPE}", J7E_VALUE, "Unknown type"},
    };
    for (const auto& c : cases) {
        messages.clear();
        parse(c.text, c.context);
        ASSERT_FALSE(messages.texts().empty()) << c.text;
        EXPECT_EQ(messages.texts()[0], c.message) << c.text;
    }
    // In range and of the right index type, nothing is said.
    messages.clear();
    // Every index here is in range (arr) or of the right type (ea), and open takes any index, so
    // the sum is silent.
    parse("arr[9] + ea[E2] + open[100]");
    EXPECT_TRUE(messages.messages().empty());
}

// Each call must produce exactly the listed message, or none when the message is null. For g, the
// first argument is VAR and the second CONST, so g(k, 1) fails on the literal and g(CA[1], k) on
// the constant element. An element written where slices expects an array is read as a slice: ea's
// E index forbids slicing, and arr[2], indexed by INT, clashes with byE's index type E.
TEST_F(Expressions, ArgumentChecks)
{
    struct Case {
        const char* text;
        const char* message; // null: accepted
    } cases[] = {
        {"f(k)", nullptr},
        {"f()", "Not enough arguments"},
        {"f(1, 2)", "Too many arguments"},
        {"sys(1, 2, 3)", nullptr},
        {"sys(1, o1)", "Record passed as extra argument"},
        {"g(k, k)", nullptr},
        {"g(o1:n, k)", nullptr},                                        // a field is assignable when its record is
        {"g(k, 1)", "Argument mismatch : 'INT' passed to 'CONST INT'"}, // a reference needs a name
        {"g(CA[1], k)", "Only variables can be passed to a VAR argument"},
        {"g(5, k)", "Argument mismatch : 'INT' passed to 'VAR INT'"},
        {"g(v, k)", "Argument mismatch : 'VOLTAGE' passed to 'VAR INT'"},
        {"h(chars)", nullptr},
        {"h(\"literal\")", nullptr},
        {"h(k)", "Argument mismatch : 'INT' passed to 'STRING'"},
        {"q(o1)", nullptr},
        {"q(p)", nullptr},
        {"q(NULL)", nullptr},
        {"slices(arr, ea)", nullptr},
        {"slices(ea[E1], ea)", "Arrays indexed by ENUM cannot be sliced"},
        {"slices(arr, arr[2])", "Clash of array dimension type"},
    };
    for (const auto& c : cases) {
        messages.clear();
        parse(c.text, J7E_STATEMENT);
        std::vector<std::string> expected;
        if (c.message != nullptr)
            expected.push_back(c.message);
        EXPECT_EQ(messages.texts(), expected) << c.text;
    }
}

// The last argument of J7E_ConstantValue is 0 in these cases; when it is 1 (at 477), the strict
// STRING warning does not appear.
TEST_F(Expressions, CoercionAndConstantValues)
{
    // 5minutes as a TIME constant is 300000 ms x 1000; 2500ms as a CLOCK_TIME 2500; 1999us 1.
    struct Case {
        const char* text;
        J7I_Identifier* target;
        TRV_Value value;
    } cases[] = {
        {"5minutes", J7IT_Time, 300000000}, {"2500ms", J7IT_ClockTime, 2500}, {"1999us", J7IT_ClockTime, 1},
        {"42", J7IT_WordType, 42},          {"7V", J7IT_Voltage, 7000},       {"NULL", J7IT_StringType, 0},
    };
    for (const auto& c : cases) {
        J7E_Expression* ex = parse(c.text, J7E_CONSTANT);
        ASSERT_NE(ex, nullptr) << c.text;
        TRV_Value value = -1;
        // statements.back() is the statement parse just made for this text, so any message
        // attaches to it.
        EXPECT_EQ(J7E_ConstantValue(module, statements.back(), ex, c.target, &value, 0), 1) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
    }
    J7T_Statement* st = statements.back();
    messages.clear();
    TRV_Value value = 0;
    // Three refusals, each returning 0 and adding one message in call order: a VOLTAGE for a
    // CURRENT target, a variable where a compile-time value is required, and a string for a WORD.
    EXPECT_EQ(J7E_ConstantValue(module, st, parse("7V", J7E_CONSTANT), J7IT_Current, &value, 0), 0);
    EXPECT_EQ(J7E_ConstantValue(module, st, parse("k", J7E_CONSTANT), J7IT_IntType, &value, 0), 0);
    EXPECT_EQ(J7E_ConstantValue(module, st, parse("\"x\"", J7E_CONSTANT), J7IT_WordType, &value, 0), 0);
    EXPECT_EQ(messages.texts(),
              (std::vector<std::string>{"Type mismatch in constant expression", "Not a compile-time constant",
                                        "WORD values can only be initialised with numbers"}));

    // An INT-based target takes DATA only; NULL and data literals take pointer-like targets.
    J7I_Identifier* message = J7IT_FindType(dt, "MESSAGE");
    // Against an INT target, {ENG/PARAMETER} is refused and {ENG} accepted. NULL is accepted for
    // MESSAGE but refused for INT, and {ENG} is accepted for the pointer POUT.
    J7E_Expression* data = parse("{ENG/PARAMETER}");
    EXPECT_EQ(J7E_CoerceData(module, nullptr, J7IT_IntType, data), 0);
    J7E_Expression* plainData = parse("{ENG}");
    EXPECT_EQ(J7E_CoerceData(module, nullptr, J7IT_IntType, plainData), 1);
    EXPECT_EQ(J7E_CoerceData(module, nullptr, message, parse("NULL")), 1);
    EXPECT_EQ(J7E_CoerceData(module, nullptr, pout, parse("{ENG}")), 1);
    EXPECT_EQ(J7E_CoerceData(module, nullptr, J7IT_IntType, parse("NULL")), 0);

    // STRING to MESSAGE: once with the suffix; strict: every time; SPECIFICATION: never here;
    // quiet strings: silent in compile-time values.
    messages.clear();
    // Two coercions produce one warning, which carries the suffix.
    J7E_CoerceData(module, st, message, parse("\"a\""));
    J7E_CoerceData(module, st, message, parse("\"b\""));
    EXPECT_EQ(messages.texts(), (std::vector<std::string>{
                                    "'STRING' coerced to a MESSAGE - further warnings in this category suppressed"}));
    messages.clear();
    // In strict mode CoerceData warns on every coercion and drops the suffix, while the
    // ConstantValue call with last argument 1 stays silent.
    J7P_SetModuleFlags(module, J7P_STRICT);
    J7E_CoerceData(module, st, message, parse("\"c\""));
    J7E_ConstantValue(module, st, parse("\"d\"", J7E_CONSTANT), message, &value, 1);
    EXPECT_EQ(messages.texts(), (std::vector<std::string>{"'STRING' coerced to a MESSAGE"}));
}

// Argument offsets: c1 (CHAR) is at 0 but takes a 4-byte slot, so list is at 4; list is an open
// array taking 8, so c2 is at 12; c2's 4 bytes make the printed Stack=16. The CONST argument is
// not assignable and the VAR one is. J7IV_GetFunctionArgument counts from 0, so index 2 is c2.
TEST_F(Expressions, ArgumentDeclarations)
{
    J7I_Identifier* fn = J7IV_Function(dt, d, decl, "store", J7IV_CLASS_FUNCTION, J7IV_DEFINITION, J7IT_VoidType);
    J7I_Identifier* c1 = J7IV_Argument(dt, d, decl, "c1", J7IT_CharType, J7IV_SCALAR, nullptr, fn, J7IV_BY_VALUE);
    J7I_Identifier* list = J7IV_Argument(dt, d, decl, "list", J7IT_IntType, 0, nullptr, fn, J7IV_BY_CONST);
    J7I_Identifier* c2 = J7IV_Argument(dt, d, decl, "c2", J7IT_CharType, J7IV_SCALAR, nullptr, fn, J7IV_BY_VAR);
    EXPECT_EQ(J7IV_Offset(c1), 0);
    EXPECT_EQ(J7IV_Offset(list), 4); // a CHAR argument still takes a 4-byte slot
    EXPECT_EQ(J7IV_Offset(c2), 12);  // an open array takes 8
    EXPECT_EQ(J7I_IdentifierFlags(list) & J7I_ASSIGNABLE, 0);
    EXPECT_EQ(J7I_IdentifierFlags(c2) & J7I_ASSIGNABLE, J7I_ASSIGNABLE);
    EXPECT_EQ(J7IV_GetFunctionArgument(fn, 2), c2);
    // Both refused declarations return null and add their messages in order.
    EXPECT_EQ(J7IV_Argument(dt, d, decl, "byValue", J7IT_IntType, 0, nullptr, fn, J7IV_BY_VALUE), nullptr);
    EXPECT_EQ(J7IV_Argument(dt, d, decl, "bounded", J7IT_IntType, 4, nullptr, fn, J7IV_BY_VAR), nullptr);
    EXPECT_EQ(messages.texts(),
              (std::vector<std::string>{"Arrays cannot be passed by value", "Array arguments cannot have bounds"}));
    // Both identifiers print into one capture, one line each, so the expected text has two lines.
    std::string line = j7test::captureStream([&](FILE* f) {
        J7I_PrintIdentifier(f, fn, 0);
        J7I_PrintIdentifier(f, list, 0);
    });
    EXPECT_EQ(line, "FUNCTION FUNCTION_CLASS     VOID         store(c1,list,c2) Class=FUNCTION,Stack=16\n"
                    "ARGUMENT ARGUMENT_CLASS     INT[]        list[0] Offset=4, CONST\n");
    // Closing store's scope makes one and two module variables, which sit one byte apart.
    J7I_PopScope(d);
    // A CHAR variable takes one byte.
    J7I_Identifier* one = J7IV_Variable(dt, d, decl, "one", J7IT_CharType, J7IV_SCALAR, nullptr);
    J7I_Identifier* two = J7IV_Variable(dt, d, decl, "two", J7IT_CharType, J7IV_SCALAR, nullptr);
    EXPECT_EQ(J7IV_Offset(two), J7IV_Offset(one) + 1);

    // Prototypes: strict comparison refuses QUANTITY for VOLTAGE, the other accepts it.
    J7I_Identifier* f1 = function("pv", J7IV_CLASS_FUNCTION, J7IT_VoidType, {{"q", J7IT_Voltage, J7IV_BY_VALUE}});
    J7I_Identifier* f2 = function("pq", J7IV_CLASS_FUNCTION, J7IT_VoidType, {{"q", J7IT_QuantityType, J7IV_BY_VALUE}});
    messages.clear();
    // CompareFunctions with 0 as its last argument accepts QUANTITY for VOLTAGE, while
    // CheckPrototype refuses the pair with one message. A function type built from pq still
    // matches pv.
    EXPECT_EQ(J7IV_CompareFunctions(decl, f1, f2, 0), 1);
    EXPECT_EQ(J7IV_CheckPrototype(decl, f1, f2), 0);
    EXPECT_EQ(messages.texts(), (std::vector<std::string>{"Function declaration does not match prototype"}));
    J7I_Identifier* ft = J7IT_FunctionType(dt, d, decl, "ON_Q", f2);
    EXPECT_EQ(J7IT_MatchType(module, decl, ft, f1), 1);
}

TEST_F(Expressions, BadInputGivesMessagesNotCrashes)
{
    // Each degenerate shape is refused after its first few thousand terms, whatever its length:
    // the whole suite ran for seconds and held gigabytes when the refusal waited for the tree.
    auto repeated = [](std::string first, const std::string& more, std::size_t bytes) {
        while (first.size() < bytes)
            first += more;
        return first;
    };
    struct Case {
        std::string text;
        const char* message;
    } cases[] = {
        {std::string(100000, '(') + "1" + std::string(100000, ')'), "Expression nested too deeply"},
        {std::string(300, '(') + "1" + std::string(300, ')'), "Expression nested too deeply"},
        {[] {
             std::string s = "1";
             while (s.size() < 10u * 1024 * 1024)
                 s += "+1";
             return s;
         }(),
         "Expression nested too deeply"},
        {[] {
             // 200,001 chained assignments of k.
             std::string s = "k";
             for (int n = 0; n < 200000; ++n)
                 s += "=k";
             return s;
         }(),
         "Expression nested too deeply"},
        {std::string(100000, '-') + "1", "Expression nested too deeply"},
        {repeated("1", " 1", 4u << 20), "Expression nested too deeply"},         // operands side by side
        {repeated("1", "*1", 4u << 20), "Expression nested too deeply"},         // one priority
        {repeated("1", "*-1", 4u << 20), "Expression nested too deeply"},        // prefixes between
        {repeated("f(1", ",1", 4u << 20) + ")", "Expression nested too deeply"}, // arguments
    };
    for (const auto& c : cases) {
        messages.clear();
        EXPECT_EQ(parse(c.text), nullptr);
        ASSERT_FALSE(messages.texts().empty());
        EXPECT_EQ(messages.texts()[0], c.message);
    }
    // Every operator with its operands missing.
    for (const char* op : {"+", "-",  "*",  "/",  "MOD", "~", "&",  "|",  "^",   "<<", ">>", "=",
                           ":", "->", "==", "!=", ">",   "<", ">=", "<=", "AND", "OR", "NOT"}) {
        for (const std::string& text : {std::string(op), "1 " + std::string(op), std::string(op) + " " + op}) {
            messages.clear();
            parse(text);
            EXPECT_FALSE(messages.messages().empty()) << text;
        }
    }
    // 4,000 additions, split in two by an operator of a lower priority, nest 2,000 deep: within
    // the limit, so they are not refused for their number.
    const std::string half = repeated("1", "+1", 4001);
    messages.clear();
    int32_t halves = 0;
    EXPECT_EQ(J7E_Constant(parse(half + " | " + half), &halves), 1);
    EXPECT_EQ(halves, 2001);
    EXPECT_TRUE(messages.texts().empty());
    // 300 terms in a row fold as they should.
    std::string sum = "0";
    for (int n = 1; n <= 300; ++n)
        sum += " + " + std::to_string(n);
    messages.clear();
    int32_t value = 0;
    EXPECT_EQ(J7E_Constant(parse(sum), &value), 1);
    EXPECT_EQ(value, 45150);
}

TEST_F(Expressions, BuiltInFunctions)
{
    // VIEW, POINT and CONVERTER are looked up by name for attr and cvt.
    var("view", J7IT_FindType(dt, "VIEW"));
    var("pt", J7IT_FindType(dt, "POINT"));
    var("conv", J7IT_FindType(dt, "CONVERTER"));
    J7I_Identifier* com = J7IT_Record(dt, d, decl, "COM");
    J7IV_RecordField(dt, d, decl, com, "handle", J7IT_IntType, J7IV_SCALAR, nullptr);
    J7I_PopScope(d);
    J7I_Pragma(com, "CLSID", "{0001}");
    J7I_Identifier* pcom = J7IT_Pointer(dt, d, decl, "PCOM", com);
    var("pc", pcom);
    messages.clear();

    // Folded to a number of the given type.
    const FoldCase folded[] = {
        {"upb(arr)", 9, "INT"},
        {"max(CHAR)", 255, "INT"},
        {"min(CHAR)", 0, "INT"},
        {"min(INT)", INT32_MIN, "INT"},
        {"max(INT)", INT32_MAX, "INT"},
        {"max(E)", 2, "E"},
        {"min(E)", 0, "E"},
        {"qty(TIME)", 7, "QUANTITY_TYPE"},
        {"qty(VOLTAGE)", 1, "QUANTITY_TYPE"},
        {"qty(INT)", 0, "QUANTITY_TYPE"},
        {"max(3, 9)", 9, "INT"},
        {"min(-3, 2)", -3, "INT"},
        {"abs(-5)", 5, "INT"},
        {"abs(E2)", 2, "INT"},
        {"cast(5, TIME)", 5, "TIME"},
        {"upb(arr) + 1", 10, "INT"},
    };
    for (const FoldCase& c : folded) {
        messages.clear();
        J7E_Expression* ex = parse(c.text);
        ASSERT_NE(ex, nullptr) << c.text << ": " << (messages.texts().empty() ? "" : messages.texts()[0]);
        int32_t value = 0;
        EXPECT_EQ(J7E_Constant(ex, &value), 1) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
        EXPECT_STREQ(J7I_IdentifierName(J7E_ExpressionType(ex)), c.type) << c.text;
        EXPECT_TRUE(messages.messages().empty()) << c.text;
    }

    // Typed calls that stay calls, with the built-in's own value.
    struct Typed {
        const char* text;
        const char* type;
        int32_t value;
    } typed[] = {
        {"abs(v)", "VOLTAGE", 1},
        {"cvt(v, conv)", "QUANTITY", 0},
        {"cvts(v, conv)", "STRING", 16},
        {"cvt(v, conv, BACKWARDS)", "QUANTITY", 1},
        {"cvts(v, conv, BACKWARDS)", "STRING", 17},
        {"cast(s, MESSAGE)", "MESSAGE", -1},
        {"create(COM)", "PCOM", -1},
        {"release(pc)", "PCOM", -1},
        {"to_float(k)", "FLOAT", -1},
        {"round(to_float(k))", "INT", -1},
        {"attr(pt, \"line\")", "INT", -1},
    };
    for (const Typed& c : typed) {
        messages.clear();
        J7E_Expression* ex = parse(c.text);
        ASSERT_NE(ex, nullptr) << c.text << ": " << (messages.texts().empty() ? "" : messages.texts()[0]);
        EXPECT_EQ(J7E_ExpressionKind(ex), J7E_BUILT_IN) << c.text;
        EXPECT_STREQ(J7I_IdentifierName(J7E_ExpressionType(ex)), c.type) << c.text;
        if (c.value >= 0) {
            EXPECT_EQ(J7E_CodeOption(ex), c.value) << c.text;
        }
        EXPECT_TRUE(messages.messages().empty()) << c.text;
    }

    // attr: names without regard to case select one row.
    J7E_Expression* lower = parse("attr(view, \"name\")");
    J7E_Expression* upper = parse("attr(view, \"NAME\")");
    ASSERT_NE(lower, nullptr);
    ASSERT_NE(upper, nullptr);
    EXPECT_STREQ(J7I_IdentifierName(J7E_ExpressionType(lower)), "MESSAGE");
    EXPECT_EQ(J7E_CodeOption(lower), J7E_CodeOption(upper));

    // Each refusal yields null and exactly these messages, in this order, ending with the generic
    // "Incorrect arguments" line.
    struct Refused {
        const char* text;
        std::vector<std::string> messages;
    } refused[] = {
        {"abs(1, 2)", {"Incorrect arguments to built-in function 'abs'"}},
        {"abs(s)", {"Incorrect arguments to built-in function 'abs'"}},
        {"qty(k)", {"Argument must be a quantity type", "Incorrect arguments to built-in function 'qty'"}},
        {"cast(v, STRING)",
         {"Second argument must be a INT-based TYPE", "Incorrect arguments to built-in function 'cast'"}},
        {"attr(view, 5)", {"Bad arguments for 'attr'", "Incorrect arguments to built-in function 'attr'"}},
        {"attr(view, \"bogus\")",
         {"\"bogus\" attribute not supported for 'VIEW'", "Incorrect arguments to built-in function 'attr'"}},
        {"attr(view, \"name\", s)",
         {"Optional argument should be 'INT'-based", "\"name\" attribute not supported for 'VIEW'",
          "Incorrect arguments to built-in function 'attr'"}},
        {"create(OUT)", {"Incorrect arguments to built-in function 'create'"}},
        {"round(k)", {"Incorrect arguments to built-in function 'round'"}},
        {"upb(k)", {"Incorrect arguments to built-in function 'upb'"}},
        {"min(v, i)", {"Incorrect arguments to built-in function 'min'"}},
    };
    for (const Refused& c : refused) {
        messages.clear();
        EXPECT_EQ(parse(c.text), nullptr) << c.text;
        EXPECT_EQ(messages.texts(), c.messages) << c.text;
    }
    messages.clear();
    // Only the presence of this message is checked, whatever else is reported.
    EXPECT_EQ(parse("cvt(v, conv, 5)"), nullptr);
    const std::vector<std::string> texts = messages.texts();
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Bad argument to 'cvt'"), texts.end());
    // CVT_TYPE's values.
    EXPECT_EQ(J7E_Constant(parse("FORWARDS"), nullptr), 1);
    EXPECT_STREQ(J7I_IdentifierName(J7E_ExpressionType(parse("BACKWARDS"))), "CVT_TYPE");
}

} // namespace
