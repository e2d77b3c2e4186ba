// Compiler messages: the process-wide counters and handler, the messages kept on a statement, and
// the printed form of a message under its statement with the caret line.
#include <gtest/gtest.h>

#include "j7_test_support.h"

using j7test::Message;

namespace {

struct Seen {
    J7T_Statement* statement;
    int severity;
    std::string text;
};
std::vector<Seen> g_seen;
void remember(J7T_Statement* s, int severity, const char* text)
{
    g_seen.push_back({s, severity, text});
}

TEST(J7tMessages, CountersHandlerAndStatementList)
{
    J7T_ResetCounters();
    g_seen.clear();
    J7T_DefaultMessageHandler(remember);
    J7T_Statement* s = J7T_NewStatement("x", "m.j7", 1, 1);
    EXPECT_EQ(J7T_Information(s, "i1"), 1);
    EXPECT_EQ(J7T_Warning(s, "w1"), 1);
    EXPECT_EQ(J7T_Warning(nullptr, "w2"), 2);
    EXPECT_EQ(J7T_Error(s, "e1"), 1);
    EXPECT_EQ(J7T_StatementError(s), J7T_ERROR);
    int info = -1, warnings = -1, errors = -1;
    EXPECT_EQ(J7T_GetCounters(&info, &warnings, &errors), 1);
    EXPECT_EQ(info, 1);
    EXPECT_EQ(warnings, 2);
    EXPECT_EQ(errors, 1);
    ASSERT_EQ(g_seen.size(), 4u);
    EXPECT_EQ(g_seen[2].statement, nullptr);
    EXPECT_EQ(g_seen[2].severity, J7T_WARNING);
    EXPECT_EQ(g_seen[3].statement, s);
    EXPECT_EQ(g_seen[3].text, "e1");

    // The statement keeps its own messages, oldest first; one without a statement is kept nowhere.
    std::vector<Message> kept;
    J7T_AllMessages(
        s,
        [](void* c, J7T_Statement*, int severity, const char* text) {
            static_cast<std::vector<Message>*>(c)->push_back({severity, text});
        },
        &kept);
    EXPECT_EQ(kept, (std::vector<Message>{{1, "i1"}, {2, "w1"}, {3, "e1"}}));

    // One fatal error makes the counters report failure until they are reset.
    EXPECT_EQ(J7T_FatalError(s, "f1"), 1);
    EXPECT_EQ(J7T_StatementError(s), J7T_FATAL);
    EXPECT_EQ(J7T_GetCounters(nullptr, nullptr, nullptr), 0);
    J7T_ResetCounters();
    EXPECT_EQ(J7T_GetCounters(&info, &warnings, &errors), 1);
    EXPECT_EQ(info + warnings + errors, 0);

    // Without a handler messages are still counted.
    J7T_DefaultMessageHandler(nullptr);
    g_seen.clear();
    EXPECT_EQ(J7T_Error(nullptr, "e2"), 1);
    EXPECT_TRUE(g_seen.empty());

    // Keeping messages across a reset keeps the list but clears the highest severity.
    J7T_ResetStatement(s, 1);
    EXPECT_EQ(J7T_StatementError(s), J7T_OK);
    kept.clear();
    J7T_AllMessages(
        s,
        [](void* c, J7T_Statement*, int severity, const char* text) {
            static_cast<std::vector<Message>*>(c)->push_back({severity, text});
        },
        &kept);
    EXPECT_EQ(kept.size(), 4u);
    J7T_DelStatement(s);
    J7T_ResetCounters();
}

// Reads the statement to its end, as a parser that met its last token has.
void readToEnd(J7T_Statement* s)
{
    while (J7T_GetToken(s, nullptr) != J7T_END_OF_LINE) {
    }
}

TEST(J7tMessages, PrintedUnderTheStatementWithACaret)
{
    // Lines 3 to 5 of t.j7: "x = 1 +\", "  2 +\" and "  $". The read position at the end (17)
    // falls in the third line at column 3: the caret is right-aligned in 5 + 3 columns.
    J7T_Statement* s = J7T_NewStatement("x = 1 +\n  2 +\n  $", "t.j7", 3, 3);
    readToEnd(s);
    std::string printed =
        j7test::captureStream([&](FILE* f) { J7T_PrintMessage(f, s, J7T_ERROR, "Strange Separator : '$'"); });
    EXPECT_EQ(printed, "t.j7, Line 3    x = 1 +\n"
                       "       2 +\n"
                       "       $\n"
                       "       ^\n"
                       "** ERROR : Strange Separator : '$'\n\n");
    J7T_DelStatement(s);

    // On the first line the caret counts the header's width: name + 12.
    s = J7T_NewStatement("x = $", "m.j7", 12, 1);
    readToEnd(s);
    printed = j7test::captureStream([&](FILE* f) { J7T_PrintMessage(f, s, J7T_WARNING, "w"); });
    EXPECT_EQ(printed, "m.j7, Line 12   x = $\n"
                       "                    ^\n"
                       "?? WARNING : w\n\n");
    // An explicit column in the middle line; a column past the text prints no caret.
    printed = j7test::captureStream([&](FILE* f) { J7T_PrintStatement(f, s, 99); });
    EXPECT_EQ(printed, "m.j7, Line 12   x = $\n");
    J7T_DelStatement(s);

    s = J7T_NewStatement("ab\ncd", "", 1, 1);
    printed = j7test::captureStream([&](FILE* f) { J7T_PrintStatement(f, s, 4); });
    EXPECT_EQ(printed, ", Line 1    ab\n     cd\n     ^\n");
    J7T_DelStatement(s);

    // Without a statement only the severity line is printed.
    printed = j7test::captureStream([&](FILE* f) {
        J7T_PrintMessage(f, nullptr, J7T_FATAL, "f");
        J7T_PrintMessage(f, nullptr, J7T_INFORMATION, "i");
        J7T_PrintMessage(f, nullptr, J7T_OK, "o");
    });
    EXPECT_EQ(printed, "** FATAL ERROR ** : f\n\n-- INFORMATION : i\n\nOK : o\n\n");
    J7T_ResetCounters();
}

} // namespace
