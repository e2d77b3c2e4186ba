// "Read the controls" and "show the members": a window binds its members to its controls by id
// once, then copies in either direction at the points its code names (UpdateData TRUE / FALSE).
// Showing writes texts before indexes, so that a list bound by text and by index ends on the
// index; a text written unchanged raises no change notification, a changed one does.
#pragma once

#include "framework/template_builder.h"

#include <functional>
#include <string>
#include <vector>

namespace kvo::ui {

class DataExchange {
public:
    explicit DataExchange(const ControlMap& controls) : m_controls(controls) {}

    // An edit's (or static's) text; maxChars > 0 limits what the user can type.
    DataExchange& text(int id, std::string& value, int maxChars = 0);
    // A check box: 0 clear, 1 set, 2 indeterminate.
    DataExchange& check(int id, int& value);
    // The radio group whose first button is `firstId`: the position of the checked button, -1 none.
    DataExchange& radio(int firstId, int& value);
    // A list box's or combo box's selected index (-1 none).
    DataExchange& index(int id, int& value);
    // A list box's or combo box's selected text; shown by selecting the first entry that begins
    // with it (an editable combo box takes the text when none does).
    DataExchange& selectedText(int id, std::string& value);

    void readControls();
    void showMembers();

private:
    struct Binding {
        bool indexLast;
        std::function<void()> read, show;
    };
    void add(bool indexLast, std::function<void()> read, std::function<void()> show);

    const ControlMap& m_controls;
    std::vector<Binding> m_bindings;
};

} // namespace kvo::ui
