// kvoshot's section shot: a vehicle and a section chosen in the document, the illustration page
// loaded and made current, lines checked as the user checks them, hotspots touched through the
// viewer control, and one of the page's panes shown.
#pragma once

#include <string>
#include <vector>

namespace kvo::ui {

class CKVOApp;

struct SectionShot {
    std::string vehicle;              // MODEL/YEAR; MODEL is the beginning of a model's name
    std::string section;              // GROUP/SECTION
    std::string pane = "lines";       // lines, pick or notes
    std::vector<std::string> touches; // hotspot IDs, touched in order
    std::vector<int> checks;          // line numbers, checked in order
};

// Shows the section; an error text, or "" when everything was done.
std::string ShowSection(CKVOApp& app, const SectionShot& shot);

} // namespace kvo::ui
