// The view's state for one print job (reset or set as the job is prepared and begun).
#pragma once

#include "lists/list_ctrl.h"
#include "lists/note_ctrl.h"
#include "printing/item_recording.h"
#include "printing/print_dialog.h"
#include "printing/print_fonts.h"
#include "printing/print_layout_log.h"

#include "core/textline.h"

#include <QFont>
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

// The list controls that measure and draw the printed items, and the fonts they print in.
struct ItemDrawers {
    CKVONoteCtrl* notes = nullptr;   // the administration page's notes
    CKVOListCtrl* lines = nullptr;   // measures part lines and pick lists
    CKVOListCtrl* drawing = nullptr; // draws them (the search page's results draw their own)
    bool noteItems = false;
    QFont normal, fixed;
};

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
    // Entry p: the index of the first item of page p + 1 (32 bits: a list may pass 65,535 items),
    // and how much of that item's height the pages before printed (0 but for an item taller than
    // a page, which goes on from there).
    std::vector<std::uint32_t> pageStarts{0};
    std::vector<int> pageOffsets{0};
    void setPageStart(std::size_t page, std::size_t item, int offset)
    {
        if (pageStarts.size() <= page)
            pageStarts.resize(page + 1);
        pageOffsets.resize(pageStarts.size());
        pageStarts[page] = static_cast<std::uint32_t>(item);
        pageOffsets[page] = offset;
    }
    // The page after page `page` goes on with the list where page `page` began, which printed
    // nothing of it.
    void keepPageStart(std::size_t page) { setPageStart(page, pageStarts[page - 1], pageOffsets[page - 1]); }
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
    // the next page, with the column headings, unless it is taller than a page.
    bool itemsBelowOther = false;
    // What the page being laid out prints of the list: parts of items (the part [from, to) of
    // the item's height, all of it but for an item taller than a page), then perhaps the price
    // texts; whether items are left for the next page, and where it begins.
    struct ItemPart {
        std::size_t index = 0;
        int from = 0, to = 0, height = 0;
    };
    struct ItemsPlan {
        std::vector<ItemPart> parts;
        bool priceTexts = false;
        bool more = false;
        std::size_t nextItem = 0;
        int nextOffset = 0;
    } plan;
    // The item printed across pages, recorded on the page where it begins (its index in `items`),
    // so that a page goes on with it without drawing it whole again.
    std::unique_ptr<ItemRecording> recorded;
    std::size_t recordedIndex = 0;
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
