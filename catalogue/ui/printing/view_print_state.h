// The view's state for one print job (reset or set as the job is prepared and begun).
#pragma once

#include "lists/list_ctrl.h"
#include "lists/note_ctrl.h"
#include "printing/print_dialog.h"
#include "printing/print_fonts.h"
#include "printing/print_layout_log.h"

#include "core/textline.h"

#include <QString>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace kvo {
class CCatalogueDatabase;
class CObject;
} // namespace kvo

namespace kvo::ui {

class CKVOPage;

struct ViewPrintState {
    // What is printed: 0 picture and list, 1 picture only, 2 list only, 3 notes, 4 the second
    // edition's sheet.
    int itemKind = 0;
    bool priceTexts = false;
    bool pickList = false;
    bool sectionsMode = false;
    CKVOPage* printedPage = nullptr;
    // The printed list: the page's items (borrowed), or in sections mode the current section's lines.
    std::vector<const CObject*> items;
    std::vector<std::unique_ptr<CKVOTextline>> sectionLines;
    // Entry p: the index of the first item of page p + 1 (32 bits: a list may pass 65,535 items).
    std::vector<std::uint32_t> pageStarts{0};
    bool counting = false;
    int from = -1, to = -1;
    int currentEntry = 0;
    // 1 on the first page of the current section (or of the job), more after that.
    int firstPage = 1;
    // The section whose lines `sectionLines` holds (-1: none read).
    int linesEntry = -1;
    // The section note as printed: its lines (laid out on the page that begins it) and how many of
    // them the job's earlier pages held.
    std::vector<QString> noteLines;
    std::size_t noteLinesDone = 0;
    // The page being printed holds nothing below its header but note lines: the next page goes on
    // with the note or begins what follows it, and still counts as the first page.
    bool notePage = false;
    // The page's items start below the note or the picture: an item that does not fit there starts
    // the next page rather than being cut.
    bool itemsBelowOther = false;
    CCatalogueDatabase* database = nullptr;
    std::unique_ptr<CKVOPrintDialog> dialog;
    std::optional<PrintFonts> fonts;
    // The part lines' column offsets of the current page (FitPartPrintColumns) and the widest
    // printed part number of the list they were measured for (its first item and size).
    std::array<int, 5> columns{};
    const CObject* measuredFirst = nullptr;
    std::size_t measuredCount = 0;
    int widestPartNumber = 0;
    std::unique_ptr<PrintLayoutLog> log = std::make_unique<PrintLayoutLog>();
    // Stand-ins for list controls a page has not made yet.
    std::unique_ptr<CKVOListCtrl> spareList;
    std::unique_ptr<CKVONoteCtrl> spareNotes;
};

// The three total price texts of the second edition's sheet (program-wide; empty until the first
// job that asks for them).
std::array<std::string, 3>& PriceTexts();

} // namespace kvo::ui
