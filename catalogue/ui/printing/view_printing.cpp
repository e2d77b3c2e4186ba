// The view's printing: the print commands, the print loop's steps, the dry run that finds the page
// starts, and the page routine that draws header, picture, column headings, items and page number
// in device pixels. A whole range of sections (from the vehicle or content page) prints one
// section after the other, each with its picture.
#include "frame/parts_view.h"

#include "framework/command_router.h"
#include "frame/kvo_app.h"
#include "framework/resource_ids.h"
#include "lists/list_text.h"
#include "lists/part_tree_ctrl.h"
#include "lists/pick_ctrl.h"
#include "framework/bitmap_to_dib.h"
#include "dialogs/price_text_dialog.h"
#include "printing/print_text.h"
#include "printing/view_print_state.h"

#include "base/format.h"
#include "core/catalogue_database.h"
#include "core/language_texts.h"
#include "core/notes.h"
#include "core/parts_doc.h"
#include "core/settings.h"
#include "gdi/dc.h"
#include "gdi/handles.h"
#include "messages/messages.h"
#include "qtui/printer_service.h"

#include <QPainter>

#include <algorithm>
#include <vector>

namespace kvo::ui {

using vantor::gdi::Dc;
using vantor::gdi::LogFont;
using vantor::gdi::Rect;

namespace {

enum : int { ID_FILE_PRINT = 0xE107, ID_FILE_PRINT_DIRECT = 0xE108, ID_FILE_PRINT_PREVIEW = 0xE109 };

constexpr std::uint32_t kNoDefaultPrinterMessage = 1126;
// The framework's own message when a job could not be printed to its end.
constexpr const char* kPrintFailedText = "The printout could not be completed.";
// A job never has as many pages as the count that means "not yet counted".
constexpr std::size_t kMaxJobPages = CPrintInfo::kUnknownMaxPage - 1;

constexpr unsigned kOneLine = vantor::gdi::DT_SINGLELINE | vantor::gdi::DT_NOPREFIX;

std::string withoutLeadingZero(std::string code)
{
    if (!code.empty() && code.front() == '0')
        code.erase(0, 1);
    return code;
}

// The extent of `text` laid out in `rect` with `format` (DT_CALCRECT), in the selected font.
Rect measured(Dc& dc, const QString& text, Rect rect, unsigned format)
{
    if (text.isEmpty()) {
        rect.right = rect.left;
        rect.bottom = rect.top;
        return rect;
    }
    dc.drawText(text, rect, format | vantor::gdi::DT_CALCRECT);
    return rect;
}

// The height of one printed line in the selected font.
int LineHeight(Dc& dc)
{
    return measured(dc, QStringLiteral("X"), Rect{}, kOneLine).height();
}

// Lines [from, to) of `lines` one below the other from the top of `rect`, at its left, drawn unless
// only counting. Returns the rectangle they take.
Rect DrawLines(Dc& dc, const std::vector<QString>& lines, std::size_t from, std::size_t to, Rect rect, int lineHeight,
               bool counting)
{
    rect.bottom = rect.top + static_cast<int>(to - from) * lineHeight;
    for (std::size_t i = from; !counting && i < to; ++i) {
        const int top = rect.top + static_cast<int>(i - from) * lineHeight;
        Rect line{rect.left, top, rect.right, top + lineHeight};
        if (!lines[i].isEmpty())
            dc.drawText(lines[i], line, kOneLine);
    }
    return rect;
}

// The lines of a word-wrapped block of text printed on every page (a title, the dealer block),
// `width` wide, its first line `firstWidth`. A block never takes more than `maxHeight` (but always
// one line), so that a page always has room for its items and a long text cannot make every page
// a page more: the lines beyond it are left out, and the last line kept ends in an ellipsis to say
// so.
std::vector<QString> BlockLines(Dc& dc, const QString& text, int width, int firstWidth, int maxHeight, int lineHeight)
{
    const auto most = static_cast<std::size_t>(std::max(1, maxHeight / lineHeight));
    std::vector<QString> lines = PrintLines(dc, text, width, firstWidth, most);
    CutLines(dc, lines, most, width, firstWidth);
    return lines;
}

// Such a block from the top of `rect`, its first line up to `firstWidth` wide: measured, then,
// unless only counting, drawn. Returns the block's rectangle.
Rect TextBlock(Dc& dc, const QString& text, Rect rect, int firstWidth, int maxHeight, bool counting)
{
    const int lineHeight = std::max(1, LineHeight(dc));
    const std::vector<QString> lines = BlockLines(dc, text, rect.width(), firstWidth, maxHeight, lineHeight);
    return DrawLines(dc, lines, 0, lines.size(), rect, lineHeight, counting);
}

// The first edition's title, word-wrapped at the top left of the page up to a third of its width
// from the right edge, and a blank's width short of the dealer block (`dealerRect`, empty without
// one) where that reaches into this place. Its first line shares the top line with the kind title
// (`kindRect`, empty when there is none to keep clear of): where the kind title stands in the
// title's place, that line ends a blank's width before it and its other words go on the next
// lines, so that no header text runs into another. Returns the title's place, as high as it was
// printed.
Rect PrintTitle(Dc& dc, const QString& title, const Rect& pageRect, const Rect& kindRect, const Rect& dealerRect,
                bool counting)
{
    const int blank = dc.getTextExtent(QStringLiteral(" ")).cx;
    Rect place{pageRect.left, pageRect.top, pageRect.right - pageRect.width() / 3, pageRect.top};
    if (!dealerRect.isEmpty())
        place.right = std::max(place.left, std::min(place.right, dealerRect.left - blank));
    int firstWidth = place.width();
    if (!kindRect.isEmpty() && kindRect.left < place.right)
        firstWidth = std::max(0, kindRect.left - blank - place.left);
    return TextBlock(dc, title, place, firstWidth, pageRect.height() / 4, counting);
}

// The dealer block of the first edition's settings: name, address, telephone and fax, the
// non-empty ones on lines of their own.
std::string DealerBlock()
{
    auto setting = [](const char* name) {
        return GetRegistryString(vantor::HKEY_LOCAL_MACHINE, kFirstEditionSettingsKey, name);
    };
    const std::string name = setting("Dealer Name"), address = setting("Dealer Address"), phone = setting("Dealer Tel"),
                      fax = setting("Dealer Fax");
    std::string block;
    auto add = [&block](const std::string& text) {
        if (!block.empty())
            block += "\n";
        block += text;
    };
    if (!name.empty())
        add(name);
    if (!address.empty())
        add(address);
    if (!phone.empty())
        add(phone + " (" + LoadString(ids::kTelLabel) + ")");
    if (!fax.empty())
        add(fax + " (" + LoadString(ids::kFaxLabel) + ")");
    return block;
}

// Starts a page of either edition: the printed area is the page less a 30-pixel margin all round
// and a thirteenth of its width more at the left, and as much at the right, so that the last
// column ends inside a margin as wide as the first one's (a printer whose page has no unprintable
// edge would otherwise print up to 30 pixels from the paper's edge); text is drawn transparent
// from its top left. Returns the printed area.
Rect BeginPage(Dc& dc, const CPrintInfo& info, ViewPrintState& s)
{
    Rect pageRect{info.drawRect.left + 30, info.drawRect.top + 30, info.drawRect.right - 30, info.drawRect.bottom - 30};
    const int sideMargin = pageRect.width() / 13;
    pageRect.left += sideMargin;
    pageRect.right -= sideMargin;
    s.log->write(s.counting, info.curPage, "page", pageRect);
    dc.setBkMode(vantor::gdi::TRANSPARENT);
    dc.setTextAlign(vantor::gdi::TA_LEFT | vantor::gdi::TA_TOP);
    return pageRect;
}

// The usage text of a printed line: the first "<1" as "Ø1", and a blank after its commas.
void PrintedUsage(std::string& usage)
{
    if (const auto at = usage.find("<1"); at != std::string::npos)
        usage.replace(at, 1, "\xC3\x98");
    SpaceAfterCommas(usage);
}

// The page number's text.
QString PageNumberText(const CPrintInfo& info)
{
    return ListText(vantor::formatText(LoadString(ids::kPageNumber), {int(info.curPage)}));
}

// How far down a page may print above its number: the number takes the bottom line, and a line's
// gap is kept above it, when the job has more than one page (during the dry run it may have).
int AboveThePageNumber(Dc& dc, const CPrintInfo& info, const Rect& pageRect)
{
    if (info.maxPage <= 1)
        return pageRect.bottom;
    return pageRect.bottom - 2 * measured(dc, PageNumberText(info), pageRect, kOneLine).height();
}

// The page number centred on the page's bottom line when the job has more than one page. Returns
// how far down the page may print above it.
int PrintPageNumber(Dc& dc, const CPrintInfo& info, ViewPrintState& s, const Rect& pageRect)
{
    const int bottom = AboveThePageNumber(dc, info, pageRect);
    if (bottom == pageRect.bottom)
        return bottom;
    const QString number = PageNumberText(info);
    const Rect extent = measured(dc, number, pageRect, kOneLine);
    if (!s.counting) {
        Rect line = pageRect;
        dc.drawText(number, line, kOneLine | vantor::gdi::DT_CENTER | vantor::gdi::DT_BOTTOM);
    }
    const int width = pageRect.width();
    s.log->write(s.counting, info.curPage, "pagenum", pageRect.left + (width - extent.width()) / 2,
                 pageRect.bottom - extent.height(), pageRect.left + (width + extent.width()) / 2, bottom);
    return bottom;
}

// What a page held of the section note.
struct NotePart {
    bool printed = false;   // some of its lines
    int bottom = 0;         // the bottom of the last of them
    bool fillsPage = false; // no room is left for what follows the note: it starts on the next page
};

// The part of the section note that this page holds, from `top`: all that is left of it when that
// leaves `follow` pixels above `bottom` for what follows the note on the page, else as many lines
// as reach `bottom` (one at least, so that every page moves the job on); the rest goes on the next
// page. The note is read and laid out once, on the page that begins it: a note of many pages is
// not read again for each of them.
NotePart PrintNotePart(Dc& dc, const CPrintInfo& info, ViewPrintState& s, const std::string& note, const Rect& pageRect,
                       int top, int bottom, int follow)
{
    if (s.noteLinesDone == 0)
        s.noteLines = PrintLines(dc, ListText(note), pageRect.width(), pageRect.width());
    const std::size_t left = s.noteLines.size() - s.noteLinesDone;
    if (left == 0)
        return {};
    const int lineHeight = std::max(1, LineHeight(dc));
    NotePart part;
    part.printed = true;
    std::size_t count = left;
    if (std::int64_t(top) + std::int64_t(left) * lineHeight + follow > bottom) {
        part.fillsPage = true;
        count = std::clamp<std::size_t>(static_cast<std::size_t>(std::max(0, bottom - top) / lineHeight), 1, left);
    }
    const Rect rect = DrawLines(dc, s.noteLines, s.noteLinesDone, s.noteLinesDone + count,
                                Rect{pageRect.left, top, pageRect.right, top}, lineHeight, s.counting);
    s.log->write(s.counting, info.curPage, "note", rect);
    s.noteLinesDone += count;
    part.bottom = rect.bottom;
    return part;
}

// Ends a page that holds nothing below its header but lines of the section note: its number, and
// the job goes on with the next page, which goes on with the note or begins what follows it.
void FinishNotePage(Dc& dc, CPrintInfo& info, ViewPrintState& s, const Rect& pageRect)
{
    PrintPageNumber(dc, info, s, pageRect);
    s.keepPageStart(info.curPage);
    s.notePage = true;
    info.continuePrinting = true;
}

} // namespace

// --- Print commands and fonts ---

std::array<std::string, 3>& PriceTexts()
{
    static std::array<std::string, 3> texts;
    return texts;
}

// --- Commands ---

void CPartsView::BuildPrintCommands()
{
    m_commands->on(ID_FILE_PRINT, [this] { OnFilePrint(PrintMode::Dialog); });
    m_commands->on(ID_FILE_PRINT_DIRECT, [this] { OnFilePrint(PrintMode::Direct); });
    m_commands->on(ID_FILE_PRINT_PREVIEW, [this] { OnFilePrint(PrintMode::Preview); });
    const auto canPrint = [this](CommandUi& ui) {
        const CKVOPage* current = page(m_sheet->activeIndex());
        ui.Enable(current && current->CanPrint());
    };
    m_commands->onUpdate(ID_FILE_PRINT, canPrint);
    m_commands->onUpdate(ID_FILE_PRINT_PREVIEW, canPrint);
}

void CPartsView::OnFilePrint(PrintMode mode)
{
    const auto printers = vantor::qtui::printerService();
    if (!printers || !printers->hasDefaultPrinter()) {
        vantor::messages::messageBoxId(kNoDefaultPrinterMessage);
        return;
    }
    if (!m_print)
        m_print = std::make_unique<ViewPrintState>();
    if (mode == PrintMode::Preview)
        m_print->priceTexts = false;
    CPrintInfo info;
    info.direct = mode == PrintMode::Direct;
    info.preview = mode == PrintMode::Preview;
    const vantor::qtui::PrintOutcome outcome = RunPrintJob(*this, info);
    m_print->dialog.reset();
    if (outcome == vantor::qtui::PrintOutcome::Failed) {
        vantor::messages::MessageBoxRequest box;
        box.text = kPrintFailedText;
        box.icon = vantor::messages::Icon::Warning;
        vantor::messages::messageBox(box);
    }
}

const std::vector<std::uint32_t>& CPartsView::PageStarts() const
{
    static const std::vector<std::uint32_t> none;
    return m_print ? m_print->pageStarts : none;
}

// --- Fonts ---

void CPartsView::CreatePrintFonts(Dc& dc)
{
    if (!m_print)
        m_print = std::make_unique<ViewPrintState>();
    const CPartsDoc* doc = m_app ? m_app->GetDocument() : nullptr;
    const std::string code = doc ? doc->GetLanguageCode() : std::string();
    const int dpi = dc.getDeviceCaps(vantor::gdi::LOGPIXELSY);
    m_print->fonts = MakePrintFonts(code, LoadString(ids::kWindowFontFace), dpi);
    PriceFonts(code, dpi);
}

void CPartsView::DeletePrintFonts()
{
    if (m_print)
        m_print->fonts.reset();
}

const LogFont* CPartsView::GetBoldFont() const
{
    if (!m_print || !m_print->fonts) {
        // An internal check, for the log rather than the user.
        vantor::messages::writeLogLine({"assert", "", "PartsView: m_pBoldFont is NULL!", "", "", "", std::nullopt});
        return nullptr;
    }
    return &m_print->fonts->bold;
}

int CPartsView::GetLanguageCharset() const
{
    const CPartsDoc* doc = m_app ? m_app->GetDocument() : nullptr;
    return kvo::ui::GetLanguageCharset(doc ? doc->GetLanguageCode() : std::string());
}

bool CPartsView::IsSpecialScriptLanguage() const
{
    const CPartsDoc* doc = m_app ? m_app->GetDocument() : nullptr;
    return kvo::ui::IsSpecialScriptLanguage(doc ? doc->GetLanguageCode() : std::string());
}

// --- The print loop's steps ---

bool CPartsView::OnPreparePrinting(CPrintInfo& info)
{
    if (!m_print)
        m_print = std::make_unique<ViewPrintState>();
    ViewPrintState& s = *m_print;
    s.dialog = std::make_unique<CKVOPrintDialog>(this);
    info.dialog = s.dialog.get();
    info.minPage = 1;
    info.maxPage = CPrintInfo::kUnknownMaxPage;
    s.priceTexts = false;

    CKVOPage* current = page(m_sheet->activeIndex());
    if (!current)
        return false;
    s.itemKind = current->GetItemType();

    CPartsDoc* doc = m_app ? m_app->GetDocument() : nullptr;
    const bool secondEdition = doc && doc->IsSecondEdition();
    short model = -1, group = 0, section = 0;
    if (current == m_vehicle || current == m_content || current == m_illustration) {
        // The vehicle page prints the model chosen on it. The content and illustration pages show
        // the groups and sections of the document's model, which a search hit or a hand-over sets
        // without the vehicle page (that never lists the second edition's accessories): they print
        // those, not another model's sections under their group's number.
        if (current == m_vehicle)
            model = m_vehicle->GetSelectedModelNumber();
        else
            model = doc ? doc->GetModel() : short(-1);
        if (current != m_vehicle)
            group = std::max<short>(0, m_content->GetGroupNumber());
        if (current == m_illustration)
            section = std::max<short>(0, m_content->GetSelectedSection());
        if (secondEdition)
            s.itemKind = 4;
    }
    s.database = doc ? doc->GetCatalogueDatabase() : nullptr;
    std::vector<std::string> texts;
    if (s.database && s.database->IsOpen()) {
        s.database->BuildSectionIndex(model, group, section);
        for (int i = 0; i < s.database->GetIndexSize(); ++i) {
            std::string text;
            s.database->GetIndexEntry(i, nullptr, &text);
            texts.push_back(std::move(text));
        }
    }
    s.dialog->SetItemKind(s.itemKind);
    CKVOPrintDialog::SetSectionIndex(std::move(texts));

    const bool prepared = info.direct || info.preview || s.dialog->DoModal() == IDOK;
    info.printer = s.dialog->PrinterName();
    info.copies = s.dialog->Copies();
    if (secondEdition)
        s.priceTexts = s.dialog->PriceTexts();
    else
        s.itemKind = s.dialog->ItemKind();
    CKVOPrintDialog::GetSectionRange(s.from, s.to);
    // The job is named after the page it prints.
    if (doc)
        m_documentTitle = LoadString(current->IsPickListView() ? ids::kPickListKind : ids::kPartsCatalogueKind);
    info.jobName = m_documentTitle;
    return prepared;
}

void CPartsView::OnBeginPrinting(Dc& dc, CPrintInfo& info)
{
    ViewPrintState& s = *m_print;
    s.printedPage = page(m_sheet->activeIndex());
    if (!s.printedPage)
        return;
    s.log = std::make_unique<PrintLayoutLog>();
    CreatePrintFonts(dc);
    if (s.priceTexts)
        RunPriceTextDialog(dc);
    if (s.to < s.from)
        std::swap(s.from, s.to);
    s.items.clear();
    s.sectionLines.clear();
    s.linesEntry = -1;
    s.sectionsMode =
        s.from >= 0 && s.to >= 0 && s.database && (s.printedPage == m_vehicle || s.printedPage == m_content);
    if (s.sectionsMode) {
        s.pickList = false;
        s.printedPage = m_illustration;
        s.currentEntry = s.from;
    } else {
        s.printedPage->GetItems(s.items);
        s.pickList = s.printedPage->IsPickListView();
        s.printedPage->GetPrintTitle();
    }
    Paginate(dc, info);
    s.firstPage = 1;
    s.noteLinesDone = 0;
    if (s.sectionsMode) {
        s.currentEntry = s.from;
        s.linesEntry = -1;
    }
}

void CPartsView::Paginate(Dc& dc, CPrintInfo& info)
{
    ViewPrintState& s = *m_print;
    s.pageStarts.assign(1, 0);
    s.pageOffsets.assign(1, 0);
    s.recorded.reset();
    s.counting = true;
    s.firstPage = 1;
    s.noteLinesDone = 0;
    do {
        OnPrepareDC(dc, info);
        s.setPageStart(info.curPage, 0, 0);
        OnPrint(dc, info);
        ++info.curPage;
    } while (info.continuePrinting && s.pageStarts.size() <= kMaxJobPages);
    s.counting = false;
    s.recorded.reset();
    info.curPage = 1;
    info.maxPage = static_cast<unsigned>(s.pageStarts.size() - 1);
}

void CPartsView::OnPrepareDC(Dc& dc, CPrintInfo& info)
{
    FrameworkPrepareDC(info);
    if ((m_print && m_print->counting) || dc.isPrinter()) {
        info.drawRect = Rect{0, 0, dc.getDeviceCaps(vantor::gdi::HORZRES), dc.getDeviceCaps(vantor::gdi::VERTRES)};
        dc.setMapMode(vantor::gdi::MM_TEXT);
    }
}

void CPartsView::OnPrint(Dc& dc, CPrintInfo& info)
{
    ViewPrintState& s = *m_print;
    const CPartsDoc* doc = m_app ? m_app->GetDocument() : nullptr;
    const bool secondEdition = doc && doc->IsSecondEdition();
    if (!s.sectionsMode) {
        const std::string title = NormalModeTitle();
        s.notePage = false;
        s.itemsBelowOther = false;
        if (secondEdition)
            PrintPageYrn(dc, info, title);
        else
            PrintPage(dc, info, title);
        // Pages of nothing but the section note lead the first page; they are not counted as pages
        // of the job's list.
        if (info.continuePrinting && !s.notePage)
            ++s.firstPage;
        return;
    }

    // A section without part lines prints nothing: the range moves on to the next one.
    SkipEmptySections();
    info.continuePrinting = s.currentEntry <= s.to;
    if (!info.continuePrinting)
        return;
    ReadSectionLines(s.currentEntry);
    std::string image, title;
    s.database->GetIndexEntry(s.currentEntry, &image, &title);
    // The viewer holds the section's picture for its page (the dry run draws no picture).
    if (!s.counting && s.firstPage == 1 && (secondEdition || s.itemKind == 0 || s.itemKind == 1))
        m_illustration->ShowPicture(image);
    s.itemsBelowOther = false;
    if (secondEdition)
        PrintPageYrn(dc, info, title);
    else
        PrintPage(dc, info, title);
    ++s.firstPage;
    if (!info.continuePrinting) {
        ++s.currentEntry;
        s.firstPage = 1;
        SkipEmptySections();
        info.continuePrinting = s.currentEntry <= s.to;
    }
}

void CPartsView::OnEndPrinting(Dc&, CPrintInfo&)
{
    if (m_print) {
        m_print->counting = false;
        m_print->log->close();
        m_print->recorded.reset();
    }
    if (const CPartsDoc* doc = m_app ? m_app->GetDocument() : nullptr; doc && m_print && m_print->sectionsMode)
        m_illustration->ShowPicture(doc->GetSectionText1());
}

// --- Sections mode ---

bool CPartsView::SectionHasLines(int entry)
{
    CKVOTextline probe;
    return m_print->database->GetFirstIndexedLine(entry, &probe);
}

void CPartsView::SkipEmptySections()
{
    ViewPrintState& s = *m_print;
    while (s.currentEntry <= s.to && s.currentEntry != s.linesEntry && !SectionHasLines(s.currentEntry))
        ++s.currentEntry;
}

void CPartsView::ReadSectionLines(int entry)
{
    ViewPrintState& s = *m_print;
    // The pages of one section share its lines: they are read once per section.
    if (s.linesEntry == entry)
        return;
    s.items.clear();
    s.sectionLines.clear();
    s.recorded.reset();
    s.linesEntry = entry;
    CCatalogueDatabase& db = *s.database;
    auto line = std::make_unique<CKVOTextline>();
    for (bool more = db.GetFirstIndexedLine(entry, line.get()); more; more = db.GetNextIndexedLine(entry, line.get())) {
        if (line->m_groupRef > 0 && line->m_sectionRef > 0) {
            CGroupRecord group;
            group.m_catalogue = line->m_catalogue;
            group.m_group = line->m_groupRef;
            db.GetGroupNames(&group);
            line->m_referenceText = vantor::formatText(
                LoadString(ids::kSeeSection), {withoutLeadingZero(group.m_groupName), int(line->m_sectionRef)});
        }
        PrintedUsage(line->m_usage);
        s.items.push_back(line.get());
        s.sectionLines.push_back(std::move(line));
        line = std::make_unique<CKVOTextline>();
    }
}

// --- Titles, pictures and headings ---

std::string CPartsView::NormalModeTitle() const
{
    const CPartsDoc* doc = m_app ? m_app->GetDocument() : nullptr;
    const CKVOPage* printed = m_print->printedPage;
    if (!doc)
        return {};
    if (printed == m_illustration)
        return vantor::formatText("%s / %s\r\n%04d %s",
                                  {doc->GetVehicleText(),
                                   withoutLeadingZero(doc->GetGroupCode()) + " " + doc->GetGroupName(),
                                   int(doc->GetSection()), doc->GetPageText()});
    if (printed == m_pickList)
        return LoadString(ids::kPickListTitle);
    if (printed == m_search)
        return LoadString(ids::kSearchResultsTitle);
    if (printed == m_admin)
        return LoadString(ids::kNotesTitle);
    return {};
}

// --- The page ---

bool CPartsView::PicturePage(const CPrintInfo&) const
{
    const ViewPrintState& s = *m_print;
    return (s.itemKind == 0 || s.itemKind == 1) && s.firstPage == 1 && s.printedPage == m_illustration;
}

void CPartsView::PrintPictureInto(Dc& dc, CPrintInfo& info, int left, int top, int width, int height)
{
    ViewPrintState& s = *m_print;
    s.log->write(s.counting, info.curPage, "picture", left, top, left + width, top + height);
    if (s.counting)
        return;
    const int saved = dc.saveDC();
    // The picture stays inside its area, whatever the control draws.
    dc.intersectClipRect(left, top, left + width, top + height);
    {
        vantor::gdi::ScopedDcHandle handle(dc);
        m_illustration->Viewer().PrintPicture(static_cast<std::int32_t>(handle.handle()), left, top, width, height);
    }
    dc.restoreDC(saved);
}

void CPartsView::PrintHeadings(Dc& dc, CPrintInfo& info, int left, int width, int y)
{
    ViewPrintState& s = *m_print;
    const CPartsDoc* doc = m_app ? m_app->GetDocument() : nullptr;
    auto text = [](std::uint32_t id) { return ListText(LoadString(id)); };
    auto textWidth = [&](const QString& heading) { return dc.getTextExtent(heading).cx; };
    auto at = [&](int percent) { return left + width * percent / 100; };
    // A blank's width keeps one heading off the next.
    const int gap = textWidth(QStringLiteral(" "));
    struct Heading {
        std::uint32_t id;
        int x;
    };
    std::vector<Heading> headings;
    if (s.printedPage == m_admin) {
        headings = {{ids::kLocationHeading, at(0)},
                    {ids::kPartNumberHeading, at(30)},
                    {ids::kChangedHeading, at(41)},
                    {ids::kNoteHeading, at(56)}};
    } else {
        headings = {
            {doc && doc->IsExchangeCatalogue() ? ids::kExchangeNumberHeading : ids::kPositionHeading,
             left + s.columns[0]},
            {ids::kPartNumberHeading, left + s.columns[1]},
            {ids::kDescriptionHeading, left + s.columns[2]},
            {ids::kUsageHeading, left + s.columns[3]},
        };
        if (s.pickList) {
            // The order quantity's heading ends where the quantity's would begin, at 95 %; on a page
            // too narrow for it and the usage heading it starts after the usage heading and may
            // reach the right edge.
            const int usageEnd = headings.back().x + textWidth(text(ids::kUsageHeading)) + gap;
            const int start = at(95) - textWidth(text(ids::kOrderQuantityHeading));
            headings.push_back({ids::kOrderQuantityHeading, std::max(start, std::min(usageEnd, at(95)))});
        } else {
            headings.push_back({ids::kQuantityHeading, at(95)});
        }
    }
    // Each heading has the room up to the next one's start (the last up to the right edge), less
    // the gap; a heading wider than that is shortened with an ellipsis rather than run into the
    // next.
    for (std::size_t i = 0; i < headings.size(); ++i) {
        const int x = headings[i].x;
        const int end = i + 1 < headings.size() ? headings[i + 1].x - gap : left + width;
        QString shown = text(headings[i].id);
        if (textWidth(shown) > end - x) {
            // Not a character that fits: no heading rather than a lone ellipsis.
            const QString cut = ShortenedToWidth(dc, shown, end - x).chopped(1);
            shown = cut.isEmpty() ? QString() : cut.trimmed() + PrintEllipsis();
        }
        const vantor::gdi::Size size = dc.getTextExtent(shown);
        if (!shown.isEmpty())
            dc.textOut(x, y, shown);
        s.log->write(false, info.curPage, "heading:" + std::to_string(headings[i].id), x, y, x + size.cx, y + size.cy);
    }
}

std::array<int, 5> CPartsView::PrintColumns(Dc& dc, int width)
{
    ViewPrintState& s = *m_print;
    const CPartsDoc* doc = m_app ? m_app->GetDocument() : nullptr;
    auto textWidth = [&](const QString& text) { return dc.getTextExtent(text).cx; };
    auto headingWidth = [&](std::uint32_t id) { return textWidth(ListText(LoadString(id))); };
    // The part numbers of a list are measured once, not on each of its pages; bold is the wider
    // of the two weights a part number is printed in.
    const CObject* first = s.items.empty() ? nullptr : s.items.front();
    // In sections mode each page holds lines read for it.
    if (s.sectionsMode || first != s.measuredFirst || s.items.size() != s.measuredCount) {
        s.measuredFirst = first;
        s.measuredCount = s.items.size();
        s.widestPartNumber = 0;
        for (const CObject* item : s.items)
            if (const auto* line = dynamic_cast<const CKVOTextline*>(item); line && !line->m_partNo.empty()) {
                // A new article's dot stands before its number in place of the "X".
                const QString number = FormattedPartNumber(line->m_partNo);
                const int numberWidth = number.startsWith(QLatin1Char('X'))
                                            ? XMarkerWidth(kPrintedMarkerSize) + textWidth(number.mid(1))
                                            : textWidth(number);
                s.widestPartNumber = std::max(s.widestPartNumber, numberWidth);
            }
    }
    // A blank's width keeps one text off the next.
    const int gap = textWidth(QStringLiteral(" "));
    const std::array<int, 4> needed{
        headingWidth(doc && doc->IsExchangeCatalogue() ? ids::kExchangeNumberHeading : ids::kPositionHeading) + gap,
        std::max(headingWidth(ids::kPartNumberHeading), 3 + s.widestPartNumber) + gap,
        headingWidth(ids::kDescriptionHeading) + gap,
        headingWidth(ids::kUsageHeading) + gap,
    };
    return FitPartPrintColumns(PartPrintColumns(width), needed);
}

// --- Pages ---

void CPartsView::PrintPage(Dc& dc, CPrintInfo& info, const std::string& title)
{
    ViewPrintState& s = *m_print;
    if (info.drawRect.isEmpty())
        return;
    const Rect pageRect = BeginPage(dc, info, s);
    const int width = pageRect.width();

    const LogFont previousFont = dc.selectFont(s.fonts->bold);
    const QString kindTitle = s.printedPage == m_illustration
                                  ? ListText(LoadString(s.pickList ? ids::kPickListKind : ids::kPartsCatalogueKind))
                                  : QStringLiteral("  ");
    const QString dealer = ListText(DealerBlock());

    const Rect kindExtent = measured(dc, kindTitle, pageRect, kOneLine);
    const int kindHeight = kindExtent.height();
    Rect dealerRect{pageRect.right - width * 2 / 7, pageRect.top, pageRect.right, pageRect.top};
    dealerRect = measured(dc, dealer, dealerRect, vantor::gdi::DT_NOPREFIX);
    // A line wider than the block's place would run off the paper: the block moves left until it
    // ends at the right edge, but not into the title's two thirds of the width; what is still too
    // wide there is word-wrapped within the last third, so that an address prints whole, and a
    // single word wider than that third is shortened with an ellipsis.
    int dealerWrap = std::numeric_limits<int>::max() / 2; // wider than any line
    if (dealerRect.right > pageRect.right) {
        const int left = std::max(pageRect.right - dealerRect.width(), pageRect.right - width / 3);
        if (pageRect.right - left < dealerRect.width())
            dealerWrap = pageRect.right - left;
        dealerRect.left = left;
        dealerRect.right = pageRect.right;
    }
    const int lineHeight = std::max(1, LineHeight(dc));
    const std::vector<QString> dealerLines =
        BlockLines(dc, dealer, dealerWrap, dealerWrap, pageRect.height() / 4, lineHeight);
    dealerRect.bottom = dealerRect.top + static_cast<int>(dealerLines.size()) * lineHeight;
    int header = std::max(kindHeight, dealerRect.height());

    const int kindWidth = kindExtent.width();
    Rect kindRect{pageRect.right - kindWidth, pageRect.top, pageRect.right, pageRect.top + kindHeight};
    if (!dealer.isEmpty()) {
        kindRect.left = pageRect.left + (width - kindWidth) / 2;
        kindRect.right = kindRect.left + kindWidth;
        s.log->write(s.counting, info.curPage, "dealer", dealerRect);
    }
    s.log->write(s.counting, info.curPage, "kindtitle", kindRect);
    if (!s.counting) {
        Rect top{pageRect.left, pageRect.top, pageRect.right, pageRect.top + kindHeight};
        if (dealer.isEmpty()) {
            dc.drawText(kindTitle, top, kOneLine | vantor::gdi::DT_RIGHT);
        } else {
            DrawLines(dc, dealerLines, 0, dealerLines.size(), dealerRect, lineHeight, false);
            dc.drawText(kindTitle, top, kOneLine | vantor::gdi::DT_CENTER);
        }
    }

    const Rect titleRect = PrintTitle(dc, ListText(title), pageRect, kindTitle.trimmed().isEmpty() ? Rect() : kindRect,
                                      dealer.isEmpty() ? Rect() : dealerRect, s.counting);
    s.log->write(s.counting, info.curPage, "title", titleRect);
    header = std::max(header, titleRect.height());
    int y = pageRect.top + header;
    const int headerBottom = y;

    // The section note prints whole between the header and what the first page holds below it,
    // which follows it on the page where it ends, given a quarter of the page.
    if (s.printedPage == m_illustration && !s.sectionsMode && s.firstPage == 1) {
        const int gap = header / 2;
        // Below the note: the gap, the column headings (not above the picture) and the rule.
        const int ruled = PicturePage(info) ? kindHeight + kindHeight / 2 : 2 * kindHeight;
        const NotePart note =
            PrintNotePart(dc, info, s, m_illustration->SectionNoteText(), pageRect, y + gap,
                          AboveThePageNumber(dc, info, pageRect), gap + ruled + pageRect.height() / 4);
        if (note.printed) {
            y = note.bottom + gap;
            s.itemsBelowOther = true;
        }
        if (note.fillsPage) {
            FinishNotePage(dc, info, s, pageRect);
            dc.selectFont(previousFont);
            return;
        }
    }

    FinishPage(dc, info, pageRect, y, headerBottom, kindHeight, PicturePage(info));
    dc.selectFont(previousFont);
}

void CPartsView::FinishPage(Dc& dc, CPrintInfo& info, Rect pageRect, int y, int freshY, int kindHeight,
                            bool picturePage)
{
    ViewPrintState& s = *m_print;
    const int width = pageRect.width();
    s.columns = PrintColumns(dc, width);
    // Half a heading line between the title (or the note) above and the column headings, which
    // would otherwise touch its last line.
    const int headingsTop = picturePage ? y : y + kindHeight / 2;
    const int rule = headingsTop + kindHeight;
    const int itemsTop = rule + kindHeight / 2;
    pageRect.bottom = PrintPageNumber(dc, info, s, pageRect);

    const bool listPage = !picturePage && !(s.itemKind == 1 && s.printedPage == m_illustration);
    if (listPage) {
        // A page without the note and the picture would give the list their height as well.
        PlanItems(dc, info, pageRect.left, pageRect.right, itemsTop, pageRect.bottom,
                  pageRect.bottom - itemsTop + (y - freshY));
        if (s.plan.parts.empty() && !s.plan.priceTexts && s.plan.more) {
            // Not a line of the next item fits below the note or the picture: the column headings
            // go with it to the next page rather than stand here over nothing.
            s.keepPageStart(info.curPage);
            info.continuePrinting = true;
            return;
        }
    }
    if (!picturePage && !s.counting)
        PrintHeadings(dc, info, pageRect.left, width, headingsTop);
    if (!s.counting) {
        dc.moveTo(pageRect.left, rule);
        dc.lineTo(pageRect.right, rule);
    }
    s.log->write(s.counting, info.curPage, "rule", pageRect.left, rule, pageRect.right, rule);

    dc.selectFont(s.fonts->normal);
    if (picturePage) {
        PrintPictureInto(dc, info, pageRect.left, itemsTop, width, pageRect.bottom - itemsTop);
        info.continuePrinting = s.itemKind == 0;
        s.setPageStart(info.curPage, 0, 0);
    } else if (!listPage) {
        info.continuePrinting = false;
    } else {
        PrintItems(dc, info, pageRect.left, pageRect.right, itemsTop);
    }
}

// --- Lines and price texts ---

void CPartsView::PrintPriceTexts(Dc& dc, CPrintInfo& info, int left, int right, int y)
{
    ViewPrintState& s = *m_print;
    QPainter* painter = dc.painter();
    if (painter)
        painter->save();
    const LogFont previous = dc.font();
    const auto& fonts = PriceFonts({}, dc.getDeviceCaps(vantor::gdi::LOGPIXELSY));
    const auto& texts = PriceTexts();
    for (std::size_t i = 0; i < texts.size(); ++i) {
        dc.selectFont(fonts[i]);
        const QString text = ListText(texts[i]);
        const int height = text.isEmpty() ? dc.getTextMetrics().height
                                          : measured(dc, text, Rect{left, y, right, y}, kOneLine).height();
        Rect rect{left, y, right, y + height};
        if (!s.counting && !text.isEmpty())
            dc.drawText(text, rect, kOneLine);
        s.log->write(s.counting, info.curPage, "price:" + std::to_string(i + 1), left, y, right, y + height);
        y += height;
    }
    dc.selectFont(previous);
    if (painter)
        painter->restore();
}

void CPartsView::RunPriceTextDialog(Dc& dc)
{
    const CPartsDoc* doc = m_app ? m_app->GetDocument() : nullptr;
    const int dpi = dc.getDeviceCaps(vantor::gdi::LOGPIXELSY);
    CPriceTextDlg dialog(PriceFonts(doc ? doc->GetLanguageCode() : std::string(), dpi), dpi, this);
    dialog.m_texts = PriceTexts();
    dialog.DoModal();
    PriceTexts() = dialog.m_texts;
}

// --- The second edition's page ---

void CPartsView::PrintPageYrn(Dc& dc, CPrintInfo& info, const std::string& title)
{
    ViewPrintState& s = *m_print;
    if (info.drawRect.isEmpty())
        return;
    const Rect pageRect = BeginPage(dc, info, s);
    const int width = pageRect.width();
    const LogFont previousFont = dc.selectFont(s.fonts->bold);

    // The maker's logo at the top right: its right edge a twelfth of the page width in, its width
    // 2/7 of the way from the page's left edge, its height by the bitmap's proportions.
    QImage logo;
    if (const auto bundle = GetLanguageBundle())
        if (const auto file = bundle->findBitmap(ids::kSecondEditionLogo))
            logo.load(QString::fromStdString(file->string()));
    Rect logoRect;
    logoRect.right = pageRect.right - width / 12;
    logoRect.left = logoRect.right - (logoRect.right - pageRect.left) * 2 / 7;
    logoRect.top = pageRect.top;
    logoRect.bottom = logoRect.top + (logo.width() > 0 ? logoRect.width() * logo.height() / logo.width() : 0);
    s.log->write(s.counting, info.curPage, "logo", logoRect);
    if (!s.counting) {
        const vantor::viewer::HDIB dib = BitmapToDIB(logo);
        // A logo that cannot be converted leaves the rest of the page empty.
        if (!dib || !vantor::viewer::CDIB::FindDIBBits(*dib)) {
            dc.selectFont(previousFont);
            return;
        }
        const auto [bitmapWidth, bitmapHeight] =
            std::pair{vantor::viewer::CDIB::DIBWidth(*dib), vantor::viewer::CDIB::DIBHeight(*dib)};
        vantor::viewer::CDIB::PaintDIB(dc, dib, nullptr, logoRect, Rect{0, 0, int(bitmapWidth), int(bitmapHeight)});
    }

    const QString kindTitle = s.printedPage == m_illustration
                                  ? ListText(LoadString(s.pickList ? ids::kPickListKindSecond : ids::kAccessoriesKind))
                                  : QStringLiteral(" ");
    const Rect kindExtent = measured(dc, kindTitle, pageRect, kOneLine);
    const int kindHeight = kindExtent.height();
    Rect kindRect{pageRect.left, pageRect.top, logoRect.left, pageRect.top + kindHeight};
    if (!s.counting) {
        Rect drawn = kindRect;
        dc.drawText(kindTitle, drawn, kOneLine | vantor::gdi::DT_CENTER);
    }
    s.log->write(s.counting, info.curPage, "kindtitle", kindRect);
    const Rect titleRect =
        TextBlock(dc, ListText(title), Rect{pageRect.left, kindRect.bottom, logoRect.left, kindRect.bottom},
                  logoRect.left - pageRect.left, pageRect.height() / 4, s.counting);
    s.log->write(s.counting, info.curPage, "title", titleRect);
    // Below the logo, and below a title longer than the logo is high.
    int y = std::max(logoRect.bottom, titleRect.bottom);
    const int headerBottom = y;

    if (s.printedPage == m_illustration && s.firstPage == 1) {
        // The section note prints whole; the picture and the first lines follow it on the page
        // where it ends, given a quarter of the page.
        if (!s.sectionsMode) {
            const int gap = y / 2;
            const NotePart note = PrintNotePart(dc, info, s, m_illustration->SectionNoteText(), pageRect, y + gap,
                                                AboveThePageNumber(dc, info, pageRect), gap + pageRect.height() / 4);
            if (note.printed)
                y = note.bottom + gap;
            if (note.fillsPage) {
                FinishNotePage(dc, info, s, pageRect);
                dc.selectFont(previousFont);
                return;
            }
        }
        const int third = (pageRect.bottom - y) / 3;
        PrintPictureInto(dc, info, pageRect.left, y, width, third);
        y += third;
        s.itemsBelowOther = true;
    } else if (s.printedPage != m_illustration) {
        y += y / 2;
    }

    FinishPage(dc, info, pageRect, y, s.printedPage == m_illustration ? headerBottom : y, kindHeight, false);
    dc.selectFont(previousFont);
}

} // namespace kvo::ui
