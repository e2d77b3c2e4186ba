// kvoshot's list shot: one of the catalogue's owner-drawn lists on its own, filled from one
// section of the document's catalogue and saved as a picture: the part-line list with its lines,
// the pick list with the lines as pick entries, or the note list with the section's dealer notes.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace kvo::ui {

class CKVOApp;

struct WidgetShot {
    std::string kind;        // partlist, picklist or notes
    std::string section;     // CATALOGUE/GROUP/SECTION
    int width = 900;         // the list's width in pixels
    std::vector<int> checks; // line numbers checked (the part-line list)
    std::string prices;      // a file of "PART<TAB>TEXT" lines: the price server's answers
};

// Fills the list, saves it to `output` and prints one "item LINE TOP HEIGHT" line per item (the
// line number, or the note's index, and the item's place in the picture). Returns an error text,
// or "" when the picture was saved.
std::string SaveWidget(CKVOApp& app, const WidgetShot& shot, const std::filesystem::path& output);

} // namespace kvo::ui
