// The printout's layout log: with KVO_PRINT_LAYOUT=FILE set, every element a page measures or
// draws is appended to FILE as one line of tab-separated fields: the pass ("dry" for the run that
// counts the pages, "print" for the real one), the page number, the element's name ("page",
// "dealer", "kindtitle", "title", "note", "heading:<string id>", "rule", "pagenum", "picture",
// "logo", "price:<1-3>", "item:<index>", once for each page that holds a part of an item taller
// than a page) and its left, top, right and bottom in device pixels.
// Without the setting nothing is written and nothing costs.
#pragma once

#include "gdi/gdi_types.h"

#include <cstdio>
#include <string>

namespace kvo::ui {

class PrintLayoutLog {
public:
    // Opens the file the environment names, for appending; inactive without one.
    PrintLayoutLog();
    ~PrintLayoutLog();
    PrintLayoutLog(const PrintLayoutLog&) = delete;
    PrintLayoutLog& operator=(const PrintLayoutLog&) = delete;

    bool active() const { return m_file != nullptr; }
    // Ends the log: what was written is in the file, nothing more is written.
    void close();
    void write(bool counting, unsigned page, const std::string& element, int left, int top, int right, int bottom);
    void write(bool counting, unsigned page, const std::string& element, const vantor::gdi::Rect& rect)
    {
        write(counting, page, element, rect.left, rect.top, rect.right, rect.bottom);
    }

private:
    std::FILE* m_file = nullptr;
};

} // namespace kvo::ui
