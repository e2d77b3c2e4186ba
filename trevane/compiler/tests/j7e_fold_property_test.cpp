// Constant folding against a small reference evaluator: random integer expressions (fully
// parenthesised, so that the reference needs no priority table) of the arithmetic, bit and shift
// operators and unary minus, each folded by the parser and computed here with 32-bit wrapping,
// division truncated towards zero and shift counts taken modulo 32.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <random>
#include <string>

#include "j7_test_support.h"
#include "trevane/j7e.h"
#include "trevane/j7p.h"

namespace {

struct Generated {
    std::string text;
    std::optional<int32_t> value; // none when a division by zero makes the expression unfoldable
};

// Keeps only the low 32 bits of the 64-bit intermediate and reads them as signed. For example,
// 2147483647 + 1 is computed in int64 as 2147483648, and its low 32 bits read back as -2147483648.
int32_t wrap(int64_t v)
{
    return int32_t(uint32_t(uint64_t(v)));
}

// Builds the expression recursively, and depth limits the nesting. At depth 0, or with a 25%
// chance, it makes a leaf. Otherwise it makes a negation (10%) or a binary operator. Text and
// reference value are built together, so every node's value is derived from its children's values.
Generated generate(std::mt19937& random, int depth)
{
    std::uniform_int_distribution<int> pick(0, 99);
    if (depth == 0 || pick(random) < 25) {
        // About 30% of leaves come from these boundary values and the rest are uniform in 0..5000.
        // Leaves are therefore never negative, and negative values only arise from unary minus or
        // from wrapping.
        static const int32_t edges[] = {0, 1, 2, 7, 31, 32, 1000, 65535, 2147483647};
        int32_t n = pick(random) < 30 ? edges[std::uniform_int_distribution<int>(0, 8)(random)]
                                      : std::uniform_int_distribution<int32_t>(0, 5000)(random);
        return {std::to_string(n), n};
    }
    // Negation also wraps. For example, -(-2147483648) is 2147483648 in int64 and wraps back to
    // -2147483648.
    if (pick(random) < 10) {
        Generated inner = generate(random, depth - 1);
        return {"(-" + inner.text + ")",
                inner.value ? std::optional<int32_t>(wrap(-int64_t(*inner.value))) : std::nullopt};
    }
    static const char* const operators[] = {"+", "-", "*", "/", "MOD", "&", "|", "^", "<<", ">>"};
    std::string op = operators[std::uniform_int_distribution<int>(0, 9)(random)];
    Generated left = generate(random, depth - 1);
    // A shift's right operand is always a fresh literal from 0 to 40, never a subexpression.
    // Counts of 32..40 exercise the modulo-32 rule, and a shift count can never carry a division
    // by zero. The empty text marks this case for the step below.
    Generated right = (op == "<<" || op == ">>") ? Generated{"", std::uniform_int_distribution<int32_t>(0, 40)(random)}
                                                 : generate(random, depth - 1);
    if (right.text.empty())
        right.text = std::to_string(*right.value);
    // The text is built even when the value is unknown, so the parser still sees, and must report,
    // the inner division by zero.
    Generated out{"(" + left.text + " " + op + " " + right.text + ")", std::nullopt};
    if (!left.value || !right.value)
        return out;
    // Widening to int64 keeps +, - and * exact before wrap; the largest product, 2^31 * 2^31 =
    // 2^62, still fits.
    const int64_t a = *left.value, b = *right.value;
    const int32_t minimum = std::numeric_limits<int32_t>::min();
    if (op == "+")
        out.value = wrap(a + b);
    else if (op == "-")
        out.value = wrap(a - b);
    else if (op == "*")
        out.value = wrap(a * b);
    else if (op == "/" || op == "MOD") {
        // A zero divisor leaves the value empty, and that emptiness spreads to every enclosing
        // node through the check above.
        if (b == 0)
            return out;
        // The reference defines -2147483648 / -1 as -2147483648 and its remainder as 0. Every
        // other quotient fits in 32 bits. C++ division truncates towards zero, and % takes the
        // sign of the dividend: -7 / 2 gives -3 and -7 MOD 2 gives -1.
        if (a == minimum && b == -1)
            out.value = op == "/" ? minimum : 0;
        else
            out.value = int32_t(op == "/" ? a / b : a % b);
    } else if (op == "&")
        out.value = int32_t(a & b);
    else if (op == "|")
        out.value = int32_t(a | b);
    else if (op == "^")
        out.value = int32_t(a ^ b);
    else if (op == "<<")
        out.value = int32_t(uint32_t(a) << (b & 31));
    else
        out.value = int32_t(a) >> (b & 31);
    return out;
}

TEST(FoldingProperty, RandomExpressionsFoldAsTheReferenceComputes)
{
    j7test::MessageRecorder recorder;
    J7P_Module* module = J7P_NewModule("T", nullptr);
    // A fixed seed makes every run generate the same 3000 expressions, so a failure can be
    // reproduced.
    std::mt19937 random(20261213);
    int folded = 0, refused = 0;
    for (int i = 0; i < 3000; ++i) {
        // Depth cycles through 1..6, so shallow and deep expressions are spread evenly over the
        // run.
        Generated g = generate(random, 1 + i % 6);
        J7T_Statement* statement = J7T_NewStatement(g.text.c_str(), "p.j7", 1, 1);
        // Cleared before each parse, so the message checks below see only this expression's
        // messages.
        recorder.clear();
        J7E_Expression* e = J7E_ParseExpression(module, statement, J7E_VALUE, J7T_END_OF_LINE);
        int32_t value = 0;
        if (g.value) {
            ASSERT_NE(e, nullptr) << g.text;
            ASSERT_TRUE(J7E_Constant(e, &value)) << g.text;
            EXPECT_EQ(value, *g.value) << g.text;
            EXPECT_TRUE(recorder.texts().empty()) << g.text;
            ++folded;
        } else {
            // Somewhere a division by zero: reported, and the whole is not a constant.
            EXPECT_FALSE(e != nullptr && J7E_Constant(e, &value)) << g.text;
            bool reported = false;
            // Other messages may be present as well; only an exact match of this text is required.
            for (const std::string& text : recorder.texts())
                reported = reported || text == "Division by zero in constant expression";
            EXPECT_TRUE(reported) << g.text;
            ++refused;
        }
        J7E_DelExpression(e);
        J7T_DelStatement(statement);
    }
    // These thresholds check the generator itself: most expressions must fold, and at least one
    // division by zero must arise, so both branches were exercised.
    EXPECT_GT(folded, 2000);
    EXPECT_GT(refused, 0);
    J7P_DelModule(module);
}

} // namespace
