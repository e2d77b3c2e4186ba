#pragma once
// The CGM viewer's two tables of hotspot groups, read from a drawing through the CGM control's
// commands: groups "IsoO<N>" whose name value (the hotspot ID) ends in "x" or "X" go to table 2
// without that letter, the others to table 1; at most 150 entries each, N below 200. Colours per
// table and state: table 1 selected "white", deselected "native"; table 2 selected "blue",
// deselected "white".
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantor::viewer::cgm {

// Sends one command to the control and returns its answer.
using CommandFunction = std::function<std::string(const std::string&)>;

struct GroupBoxValues {
    int left = 0, top = 0, right = 0, bottom = 0;
};

struct GroupEntry {
    std::string group; // "IsoO<N>"
    std::string id;    // hotspot ID
    int state = 1;     // 1 deselected, 2 selected
    GroupBoxValues box;
};

// The box parse of the "-surro" answer "x1 y1 x2 y2": the first number runs from the start to the
// first blank, line feed, carriage return or tab; each further one starts at the next decimal digit
// (a minus sign before it is lost) and runs to the next separator. Each is its integer value plus
// one half, truncated toward zero. left = first, top = fourth, right = third, bottom = second.
GroupBoxValues parseGroupBox(std::string_view answer);

class CgmGroups {
public:
    static constexpr std::size_t kTableSize = 150;
    static constexpr int kGroupLimit = 200;

    void read(const CommandFunction& send, const std::string& sheet);
    void clear();
    void changeGroupColour(const CommandFunction& send, const std::string& id, bool selected);
    // Entries whose state differs take the requested one with its colour; with `every`, all entries
    // are sent their colour (a drawing just opened shows each group in its deselected look).
    void setAllGroupStates(const CommandFunction& send, bool selected, bool every = false);
    // The box of the first entry with the ID, table 1 before table 2.
    std::optional<GroupBoxValues> groupBox(const std::string& id) const;
    // For the event text "SHEET\nGROUP\n": the group's ID by a name query, cut at the first x, X,
    // line feed, carriage return or tab; and the state of the first entry of that group, 0 if none.
    std::string groupId(const CommandFunction& send, std::string_view eventText) const;
    int groupState(std::string_view eventText) const;

    const std::vector<GroupEntry>& table1() const { return table1_; }
    const std::vector<GroupEntry>& table2() const { return table2_; }
    const std::string& sheet() const { return sheet_; }

private:
    void colour(const CommandFunction& send, const GroupEntry& entry, bool secondTable, int state) const;
    std::string sheet_;
    std::vector<GroupEntry> table1_, table2_;
};

} // namespace vantor::viewer::cgm
