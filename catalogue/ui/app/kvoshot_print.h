// kvoshot's printouts: the page set up by the other shots (a section, a pick list, search results,
// notes, or a vehicle for a range of sections) printed with File Print into a PDF file, the print
// dialog answered as a script says: the kind to print and the first and last section of a range.
#pragma once

#include <string>

namespace kvo::ui {

class CKVOApp;

struct PrintShot {
    std::string what;   // section, picklist, search, notes or sections
    std::string from;   // GROUP/SECTION: the range's first section (sections); empty: as the dialog opens
    std::string to;     // GROUP/SECTION: its last section
    int kind = -1;      // the print dialog's kind (0 to 3); -1: as the dialog opens
    std::string output; // the PDF file
};

// Prints the current page as the shot says; an error text, or "" when the printout was written.
std::string PrintCurrentPage(CKVOApp& app, const PrintShot& shot);

} // namespace kvo::ui
