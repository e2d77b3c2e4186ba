// The part-line list of the catalogue's pages: draws each CKVOTextline over several lines with a
// measured height, prints part lines, lets the user pick lines with check boxes and change order
// quantities from the keyboard, and keeps the QEL flags and price texts that the suite's
// services answered for the part numbers on show.
#pragma once

#include "lists/list_ctrl_base.h"

#include <QPointer>
#include <QPushButton>
#include <QString>

#include <algorithm>
#include <array>
#include <functional>
#include <string>
#include <vector>

class QPaintDevice;

namespace kvo {
class CKVOPickList;
class CKVOTextline;
class CKVOValueStoreClient;
} // namespace kvo

namespace kvo::ui {

// The pages' query code sent after the pick list changed.
inline constexpr int kQsPickListChanged = 32790;

// The columns of the part-line lists, in header order.
enum class PartLineColumn { Position, Description, Usage, Quantity, PartNumber, Count };

// Draws `text` into `painter` (or only measures it when `painter` is null) with the metrics of
// `device`; the text measuring and drawing that every list and printout shares.
struct TextBox {
    QPainter* painter = nullptr;
    QPaintDevice* device = nullptr;

    // A text's room in the cell [left, right): the cell less a blank's width of `font` at its
    // right, so that no text touches the next cell (at least one unit).
    int room(const QFont& font, int left, int right) const;
    // Word-wrapped from (left, top) within the room of [left, right); returns the height (0 for no
    // text). A word wider than the room is broken where it reaches the room's end.
    int wrapped(const QFont& font, int left, int top, int right, const QString& text) const;
    // One line; returns the height (0 for no text). `flags` adds alignment (e.g. centring) within
    // the room. A text wider than the room is shortened with an ellipsis.
    int line(const QFont& font, int left, int top, int right, const QString& text, int flags = 0) const;
    int width(const QFont& font, const QString& text) const;
    int height(const QFont& font, const QString& text) const;
};

// The system's text as Qt draws it: "\r\n" and lone "\r" become line feeds, other control
// characters blanks; bytes that are not UTF-8 become replacement characters.
QString ListText(const std::string& text);

// The part number as the lists show it (FormatPartNumber), as drawable text.
QString FormattedPartNumber(const std::string& partNo);

// A description as drawable text (ListText) whose formatted part numbers ("44 95 060", as the
// equivalents mode appends them) hold non-breaking spaces, so that wrapping never splits one.
QString DescriptionText(const std::string& description);

// The text whose height is one line of a font in the lists' and printouts' measuring.
inline constexpr const char* kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
// Items never grow past this, whatever their texts hold.
inline constexpr int kMaxItemHeight = 30000;

// The new-article dot's size on paper (device units of the printout).
inline constexpr int kPrintedMarkerSize = 40;
// A part number as drawn after its new-article mark: the text and where it starts.
struct MarkedPartNumber {
    QString text;
    int left = 0;
};
// The room a mark of `size` takes before the part number's text: the dot and a gap.
inline int XMarkerWidth(int size)
{
    return size + 1 + std::max(2, size / 3);
}
// A part number that starts with "X" (a new article) gets a green dot `size` wide at `left`, and
// its text, without the "X", starts after the dot (XMarkerWidth): the dot stays in the part
// number's own column and covers no digit. Other texts start at `left` unchanged.
MarkedPartNumber DrawXMarker(QPainter* painter, const QString& text, int left, int top, int size);

class CKVOListCtrl : public CKVOListCtrlBase {
    Q_OBJECT
public:
    struct PartRequest {
        std::string partKey;
        bool qelFlag = false;
        std::string priceText;
        int itemIndex = 0;
    };

    explicit CKVOListCtrl(QWidget* parent = nullptr);
    ~CKVOListCtrl() override;

    CKVOTextline* Line(int index) const;

    int MeasureItemHeight(int index) override;
    void DisplayItem(QPainter& painter, int index, const QRect& rect, const QColor& text, const QColor& back) override;
    void AddContextMenuItems(QMenu& menu, int index) override;
    void SelectAllItems() override;
    bool DrawsCheckBox() const override { return true; }
    // Every part line shows its box; one whose part number the equivalents mode emptied shows it
    // greyed, as nothing can be picked under an empty number.
    bool ShowsCheckBox(int index) const override;
    bool CheckBoxEnabled(int index) const override;

    // Measures (painter null) or draws one part line in `rect`; returns the height it needs.
    int DisplayItemCore(QPainter* painter, int index, const QRect& rect, const QColor& text, const QColor& back);

    // The printed part line: five columns at 0, 12, 24, 65 and 95 % of the rectangle's width.
    virtual int DrawItemContent(QPainter& painter, const CKVOTextline* line, const QRect& rect, const QFont& font,
                                bool measureOnly, bool useOrderQuantity);
    int MeasurePrintedItem(QPainter& painter, const CKVOTextline* line, const QRect& rect, const QFont& font)
    {
        return DrawItemContent(painter, line, rect, font, true, false);
    }
    // The bold font of the printout (the print dialog supplies it); the normal font made bold
    // when not set.
    void SetPrintBoldFont(const QFont& font)
    {
        m_printBold = font;
        m_hasPrintBold = true;
    }
    // The printout's column offsets for rectangles `width` wide (FitPartPrintColumns); other
    // widths take PartPrintColumns.
    void SetPrintColumns(int width, const std::array<int, 5>& columns)
    {
        m_printColumnsWidth = width;
        m_printColumns = columns;
    }

    virtual bool HasNoButton(int index) const;
    virtual QString GetToolTipText(int index) const;

    // Order-quantity keys: "+", "-" and "0" to "9" on the line at `index`.
    void ChangeQuantity(int index, char key);
    // "+", "-", "1" to "9" on a current, checked item; returns the index or -1 when not handled.
    virtual int CharToItem(char key);

    void SetPickList(CKVOPickList* pickList) { m_pickList = pickList; }
    // The pages' query (the page sheet's sibling query); gets kQsPickListChanged.
    void SetPageNotifier(std::function<void(int)> notify) { m_notifyPages = std::move(notify); }
    void SetValueStoreClient(CKVOValueStoreClient* store) { m_store = store; }

    void AddPartRequest(const std::string& partKey, int itemIndex);
    void AddPartRequest(const std::string& partKey, int itemIndex, const std::string& priceText);
    void ClearPartRequests() { m_requests.clear(); }
    bool GetQelFlag(const std::string& partKey) const;
    std::string FindPriceText(const std::string& partKey) const;
    const std::vector<PartRequest>& PartRequests() const { return m_requests; }

    // The request queues: at most one QEL and one price request outstanding; a restart while a
    // request is pending restarts from the first entry when its answer comes. Requests go to the
    // value-store client, or to the senders set here (tests, benchmarks).
    void SendNextQelRequest(bool restart);
    void OnQelAnswer(bool flag);
    void SendNextPriceRequest(bool restart);
    void OnPriceAnswer(const std::string& text);
    // The QEL buttons: one per request entry, made by a restart of the QEL queue, shown over the
    // part number of a line whose key QEL answered TRUE while the QEL exchange is open; a click
    // asks QEL to show that entry's part.
    QPushButton* QelButton(std::size_t entry) const;
    // The QEL exchange's state when no value-store client is set.
    void SetQelOpen(bool open) { m_qelOpenWithoutStore = open; }
    using RequestSender = std::function<void(const std::string& partKey)>;
    void SetShowInQel(RequestSender show) { m_showInQel = std::move(show); }
    void SetRequestSenders(RequestSender qel, RequestSender price)
    {
        m_sendQel = std::move(qel);
        m_sendPrice = std::move(price);
    }

protected:
    void OnCheckChange(int index, bool checked) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    // After Page Down: when an item from the current one on does not fit the client area, the
    // last one before it (or the current one) becomes the top item.
    void AfterPageDown();
    QFont PrintBold(const QFont& font) const;
    // The line's bold or normal font by its check state and format digit.
    QFont LineFont(int index, const CKVOTextline& line) const;

private:
    CKVOPickList* m_pickList = nullptr;
    CKVOValueStoreClient* m_store = nullptr;
    std::function<void(int)> m_notifyPages;
    std::vector<PartRequest> m_requests;
    struct Queue {
        bool busy = false;
        bool restart = false;
        std::size_t cursor = 0;
    };
    // Sends the request at the cursor, skipping entries without a key (answered FALSE / "").
    void sendQueued(Queue& queue, bool qel);
    void recreateQelButtons();
    void placeQelButton(int index, const QRect& textRect);
    bool qelOpen() const;
    std::vector<QPointer<QPushButton>> m_qelButtons;
    bool m_qelOpenWithoutStore = false;
    RequestSender m_showInQel;
    Queue m_qel;
    Queue m_price;
    RequestSender m_sendQel;
    RequestSender m_sendPrice;
    QFont m_printBold;
    bool m_hasPrintBold = false;
    int m_printColumnsWidth = -1;
    std::array<int, 5> m_printColumns{};
};

} // namespace kvo::ui
