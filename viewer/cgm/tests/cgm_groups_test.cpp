#include <gtest/gtest.h>

#include <map>

#include "viewer/cgm/cgm_groups.h"

namespace vantor::viewer::cgm {
namespace {

// A recording control: answers name values and boxes from a table, records every command.
struct FakeControl {
    // A group missing from this map gets an empty name answer, the same as a group that does not
    // exist.
    std::map<std::string, std::string> names; // group -> name value
    std::vector<std::string> commands;
    CommandFunction send()
    {
        // The lambda captures this, so the FakeControl must outlive every function send() returns.
        // Commands are recorded before they are matched, so even unanswered ones are counted.
        return [this](const std::string& c) -> std::string {
            commands.push_back(c);
            const std::string prefix = "querygroup -s \"S\"-g ";
            if (c.rfind(prefix, 0) != 0)
                return {};
            const std::string rest = c.substr(prefix.size());
            // The group is the text up to the first space, so "IsoO0 -e name -v" gives "IsoO0".
            const std::string group = rest.substr(0, rest.find(' '));
            // Every group's box query gets this same box, whatever its name.
            if (rest.ends_with(" -surro"))
                return "10 20 110 220";
            auto it = names.find(group);
            return it == names.end() ? std::string() : it->second;
        };
    }
};

TEST(CgmGroups, BoxParse)
{
    struct Case {
        const char* answer;
        int left, top, right, bottom;
    };
    // Fields run left, top, right, bottom: "10 20 110 220" gives top 220 and bottom 20, so the
    // second number lands in bottom and the fourth in top. Fractions are truncated (68.489243
    // gives 68), any whitespace separates numbers, and numbers left out stay 0.
    const Case cases[] = {
        {"10 20 110 220", 10, 220, 110, 20},
        {"-10 -20 30 40", -9, 40, 30, 20}, // the minus sign of every number after the first is lost
        {"20.330582 68.489243 22.021715 72.144035", 20, 72, 22, 68},
        {"1\t2\n3\r4", 1, 4, 3, 2},
        {"", 0, 0, 0, 0},
        {"7", 7, 0, 0, 0},
    };
    for (const Case& c : cases) {
        const GroupBoxValues b = parseGroupBox(c.answer);
        EXPECT_EQ(b.left, c.left) << c.answer;
        EXPECT_EQ(b.top, c.top) << c.answer;
        EXPECT_EQ(b.right, c.right) << c.answer;
        EXPECT_EQ(b.bottom, c.bottom) << c.answer;
    }
}

TEST(CgmGroups, TablesFillAndStop)
{
    struct Case {
        const char* what;
        const char* suffix; // "" table 1, "x" table 2, "mixed" alternating
        std::size_t table1, table2, commands;
    };
    const Case cases[] = {
        {"all table 1", "", 150, 0, 300},        // stops after IsoO149
        {"all table 2", "x", 0, 150, 300},       // stops before IsoO150
        {"alternating", "mixed", 100, 100, 400}, // stops at N = 200
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeControl control;
        // Names the 200 groups IsoO0 to IsoO199 with their own number; in the "mixed" case odd n
        // get an upper-case "X".
        for (int n = 0; n < 200; ++n) {
            const std::string suffix = std::string(c.suffix) == "mixed" ? (n % 2 ? "X" : "") : c.suffix;
            control.names["IsoO" + std::to_string(n)] = std::to_string(n) + suffix + "\n";
        }
        CgmGroups groups;
        groups.read(control.send(), "S");
        EXPECT_EQ(groups.table1().size(), c.table1);
        EXPECT_EQ(groups.table2().size(), c.table2);
        // Two commands per group read: 300 commands means 150 groups were queried.
        EXPECT_EQ(control.commands.size(), c.commands);
    }
}

TEST(CgmGroups, EntriesAndCommandTexts)
{
    FakeControl control;
    // IsoO2's bare newline gives no entry and IsoO3 has no answer at all, so only IsoO0, IsoO1 and
    // IsoO4 make entries. IsoO0's "12x" goes to table 2 under id "12".
    control.names = {{"IsoO0", "12x\n"}, {"IsoO1", "12\n"}, {"IsoO2", "\n"}, {"IsoO4", "7\n"}};
    CgmGroups groups;
    groups.read(control.send(), "S");
    ASSERT_GE(control.commands.size(), 2u);
    // No space between the closing quote and -g; the fake matches this exact text.
    EXPECT_EQ(control.commands[0], "querygroup -s \"S\"-g IsoO0 -e name -v");
    EXPECT_EQ(control.commands[1], "querygroup -s \"S\"-g IsoO0 -surro");
    EXPECT_EQ(control.commands.size(), 400u); // no table fills: up to IsoO199
    ASSERT_EQ(groups.table1().size(), 2u);
    ASSERT_EQ(groups.table2().size(), 1u);
    EXPECT_EQ(groups.table2()[0].group, "IsoO0");
    EXPECT_EQ(groups.table2()[0].id, "12");
    EXPECT_EQ(groups.table1()[0].group, "IsoO1");
    EXPECT_EQ(groups.table1()[0].id, "12");
    EXPECT_EQ(groups.table1()[1].group, "IsoO4");
    // A freshly read entry has state 1, and its box comes from the fixed answer parsed as in
    // BoxParse.
    EXPECT_EQ(groups.table1()[0].state, 1);
    EXPECT_EQ(groups.table1()[0].box.left, 10);
    EXPECT_EQ(groups.table1()[0].box.top, 220);

    control.commands.clear();
    // One id can name entries in both tables: the table 1 entry gets white and the table 2 entry
    // blue, with table 1 sent first.
    groups.changeGroupColour(control.send(), "12", true);
    EXPECT_EQ(control.commands, (std::vector<std::string>{"changegroup -s \"S\" -g IsoO1 -co white",
                                                          "changegroup -s \"S\" -g IsoO0 -co blue"}));
    control.commands.clear();
    // IsoO1 is already white from the previous call, so a command goes only to entries whose state
    // differs.
    groups.setAllGroupStates(control.send(), true); // only IsoO4 differs
    EXPECT_EQ(control.commands, (std::vector<std::string>{"changegroup -s \"S\" -g IsoO4 -co white"}));
    control.commands.clear();
    // Clearing sends native to table 1 entries and white to table 2 entries, in table order.
    groups.setAllGroupStates(control.send(), false);
    EXPECT_EQ(control.commands, (std::vector<std::string>{"changegroup -s \"S\" -g IsoO1 -co native",
                                                          "changegroup -s \"S\" -g IsoO4 -co native",
                                                          "changegroup -s \"S\" -g IsoO0 -co white"}));

    // Takes the sheet and group as newline-ended lines; an unknown group gives 0.
    EXPECT_EQ(groups.groupState("S\nIsoO4\n"), 1);
    EXPECT_EQ(groups.groupState("S\nhot007\n"), 0);
    // Sends a fresh name query rather than reading the stored id.
    EXPECT_EQ(groups.groupId(control.send(), "S\nIsoO0\n"), "12");
    EXPECT_EQ(control.commands.back(), "querygroup -s \"S\"-g IsoO0 -e name -v");
    ASSERT_TRUE(groups.groupBox("12"));
    EXPECT_FALSE(groups.groupBox("99"));
}

} // namespace
} // namespace vantor::viewer::cgm
