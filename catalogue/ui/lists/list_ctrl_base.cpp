/*
 * Owner-drawn check list built on QListView: the delegate hands painting to PaintItem and takes
 * each row's size from the height the model stores, which SetItemHeight fills from the derived
 * MeasureItemHeight. The column header is a sibling widget in the list's parent; move, resize,
 * show and hide events keep it aligned with the list. Widths live in m_widths and change only
 * through AddColumn and the header's sectionResized notification, and a width change re-measures
 * every item. CreateHeader must run before AddColumn, which refuses without a header, and it also
 * records the check-box indent that AddColumn adds to column 0. Clicks on a check box go through
 * the virtual OnCheckChange, and a right-button release builds the context menu.
 */
#include "lists/list_ctrl_base.h"

#include <QHeaderView>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QStandardItemModel>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QStyledItemDelegate>
#include <QTabBar>

#include <algorithm>
#include <cmath>

namespace kvo::ui {

namespace {

// Paints nothing itself: measuring and drawing belong to the control.
class ListItemDelegate : public QStyledItemDelegate {
public:
    // The delegate is parented to the list, so Qt deletes it with the list.
    explicit ListItemDelegate(CKVOListCtrlBase* list) : QStyledItemDelegate(list), m_list(list) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        m_list->PaintItem(*painter, option.rect, index.row(), option.state.testFlag(QStyle::State_Selected),
                          option.state.testFlag(QStyle::State_HasFocus));
    }

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const override
    {
        // The height is the one the model stored, not a fresh measurement; rows change size only
        // through SetItemHeight.
        return {m_list->viewport()->width(), m_list->GetItemHeight(index.row())};
    }

    // The control alone turns check marks, on its own box (mousePressEvent): the style's check
    // indicator lies elsewhere, and a toggle there would change a mark behind the control's back.
    bool editorEvent(QEvent*, QAbstractItemModel*, const QStyleOptionViewItem&, const QModelIndex&) override
    {
        return false;
    }

private:
    CKVOListCtrlBase* m_list;
};

// Read only by the constructor, so changing it later affects only lists built afterwards.
bool g_programSecondEdition = false;

} // namespace

void CKVOListCtrlBase::SetProgramSecondEdition(bool second)
{
    g_programSecondEdition = second;
}

CKVOListCtrlBase::CKVOListCtrlBase(QWidget* parent) : QListView(parent), m_secondEdition(g_programSecondEdition)
{
    setModel(&m_model);
    setItemDelegate(new ListItemDelegate(this));
    // Each row has its own measured height, so the view must not assume uniform sizes.
    setUniformItemSizes(false);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setResizeMode(QListView::Adjust);
}

CKVOListCtrlBase::~CKVOListCtrlBase()
{
    // The header is a child of the parent, not of this list, so it is deleted here; the QPointer
    // is null if the parent already destroyed it.
    delete m_header;
}

void CKVOListCtrlBase::MakeRoomForHeader()
{
    QWidget* host = parentWidget();
    if (!host)
        return;
    const QRect list = geometry();
    // Only the horizontal span matters: one pixel beyond each side of the list, matching the
    // header's geometry in CreateHeader.
    const QRect row(list.left() - 1, 0, list.width() + 2, 1); // the header's columns
    int lowest = 0; // the lowest pixel row taken above the list, the parent's edge at least
    for (QObject* child : host->children()) {
        auto* control = qobject_cast<QWidget*>(child);
        // Skips the list itself, any header view (this one's or another list's) and controls
        // hidden within the parent.
        if (!control || control == this || qobject_cast<QHeaderView*>(control) || !control->isVisibleTo(host))
            continue;
        QRect taken = control->geometry();
        // A tab bar's row is as high as its tabs, which may be more than the bar's template height.
        if (const auto* tabs = qobject_cast<QTabBar*>(control))
            taken.setHeight(std::max(taken.height(), tabs->sizeHint().height()));
        // A control that reaches down to or below the list's bottom, such as one enclosing the
        // list, does not count as above it.
        const bool above = taken.top() < list.top() && taken.bottom() < list.bottom();
        if (above && taken.left() <= row.right() && row.left() <= taken.right())
            lowest = std::max(lowest, taken.bottom() + 1);
    }
    // Example: lowest 40 gives top 40 + 2 + 22 = 64; a list whose top is 50 moves to 64, keeping
    // its bottom, with at least one pixel of height.
    const int top = lowest + kHeaderGapAbove + kHeaderHeightAbove;
    // The list only ever moves down, never up.
    if (top > list.top())
        setGeometry(list.left(), top, list.width(), std::max(list.bottom() + 1 - top, 1));
}

void CKVOListCtrlBase::CreateHeader()
{
    MakeRoomForHeader();
    QWidget* host = parentWidget() ? parentWidget() : this;
    m_headerModel = new QStandardItemModel(0, 0, this);
    // Parented to the host, so its geometry is in the same coordinates as the list's geometry().
    auto* header = new QHeaderView(Qt::Horizontal, host);
    m_header = header;
    header->setModel(m_headerModel);
    header->setObjectName(QString::number(kHeaderId));
    header->setSectionsClickable(true);
    header->setStretchLastSection(false);
    header->setMinimumSectionSize(1);
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    connect(header, &QHeaderView::sectionResized, this, &CKVOListCtrlBase::onHeaderSectionResized);
    const QRect g = geometry();
    // The header sits directly above the list, kHeaderHeightAbove tall; placeHeader later gives it
    // two more pixels.
    header->setGeometry(g.left() - 1, g.top() - kHeaderHeightAbove, g.width() + 2, kHeaderHeightAbove);
    header->raise();
    header->setVisible(isVisible());

    m_normalFont = font();
    m_normalFont.setWeight(QFont::Normal);
    m_boldFont = font();
    m_boldFont.setWeight(QFont::Bold);
    // The dots font is the bold font in the Terminal family at 20 pixels.
    m_dotsFont = m_boldFont;
    m_dotsFont.setFamily(QStringLiteral("Terminal"));
    m_dotsFont.setPixelSize(20);
    // The lists that draw check boxes know their indent before the first item is measured.
    if (DrawsCheckBox())
        OnGetCheckPosition(QRect(0, 0, 100, kFirstLineHeight));
}

bool CKVOListCtrlBase::AddColumn(int index, const QString& caption, int width)
{
    QHeaderView* header = m_header.data();
    // Only the last column can be reset or a new one appended. An index past the end grows the
    // list, and the skipped columns keep width 0: with 2 columns, index 3 gives 4 columns, column
    // 2 at 0.
    if (index < ColumnCount() - 1 || index < 0 || !header)
        return false;
    // m_checkIndent comes from OnGetCheckPosition. For check-box lists CreateHeader sets it to 19,
    // so a width of 100 for column 0 is stored as 119.
    const int stored = index == 0 ? width + m_checkIndent : width;
    if (static_cast<int>(m_widths.size()) < index + 1)
        m_widths.resize(static_cast<std::size_t>(index) + 1, 0);
    m_widths[static_cast<std::size_t>(index)] = static_cast<std::uint16_t>(std::clamp(stored, 0, 65535));
    // Suppresses onHeaderSectionResized during this resize so it neither re-stores the width nor
    // re-measures.
    m_inHeaderChange = true;
    if (m_headerModel->columnCount() < index + 1)
        m_headerModel->setColumnCount(index + 1);
    m_headerModel->setHeaderData(index, Qt::Horizontal, caption);
    m_headerModel->setHeaderData(index, Qt::Horizontal, int(Qt::AlignLeft | Qt::AlignVCenter), Qt::TextAlignmentRole);
    header->resizeSection(index, stored);
    m_inHeaderChange = false;
    return true;
}

bool CKVOListCtrlBase::SetColumnWidth(int index, int width)
{
    QHeaderView* header = m_header.data();
    if (!header || index < 0 || index >= ColumnCount())
        return false;
    // The width is stored by onHeaderSectionResized when the header reports the resize, which also
    // applies the minimum.
    header->resizeSection(index, width);
    return true;
}

int CKVOListCtrlBase::ColumnWidth(int index) const
{
    // Out-of-range indexes give 0.
    return index >= 0 && index < ColumnCount() ? m_widths[static_cast<std::size_t>(index)] : 0;
}

int CKVOListCtrlBase::GetColumnLeft(int index) const
{
    int left = 0;
    // Sums the widths before `index`; an index at or past the count gives the total width.
    for (int c = 0; c < index && c < ColumnCount(); ++c)
        left += m_widths[static_cast<std::size_t>(c)];
    return left;
}

void CKVOListCtrlBase::onHeaderSectionResized(int logical, int, int newSize)
{
    QHeaderView* header = m_header.data();
    if (!header || m_inHeaderChange || logical < 0 || logical >= ColumnCount())
        return;
    m_inHeaderChange = true;
    setUpdatesEnabled(false);
    // Widths below 15 are pushed back to 15 in the header; the flag stops that resize from
    // re-entering here.
    if (newSize < kMinColumnWidth) {
        newSize = kMinColumnWidth;
        header->resizeSection(logical, newSize);
    }
    m_widths[static_cast<std::size_t>(logical)] = static_cast<std::uint16_t>(std::min(newSize, 65535));
    m_inHeaderChange = false;
    // Wrapped texts change height with their column's width, so every item is re-measured while
    // updates are off.
    RemeasureAll();
    setUpdatesEnabled(true);
    viewport()->update();
}

void CKVOListCtrlBase::RemeasureAll()
{
    for (int i = 0; i < m_model.rowCount(); ++i)
        SetItemHeight(i);
}

int CKVOListCtrlBase::ItemFromPoint(int x, int y) const
{
    const QModelIndex at = indexAt(QPoint(x, y));
    return at.isValid() ? at.row() : -1;
}

int CKVOListCtrlBase::GetCurrentIndex() const
{
    const QModelIndex current = currentIndex();
    return current.isValid() ? current.row() : -1;
}

int CKVOListCtrlBase::AddItem(CObject* record)
{
    // A new row starts at one line's height, and the measurement then replaces it.
    const int row = m_model.addItem(record, kFirstLineHeight);
    SetItemHeight(row);
    return row;
}

std::vector<int> CKVOListCtrlBase::GetSelectedItems() const
{
    std::vector<int> rows;
    if (!selectionModel())
        return rows;
    for (const QModelIndex& index : selectionModel()->selectedRows())
        rows.push_back(index.row());
    // selectedRows gives selection order, so the rows are sorted for the ascending result.
    std::sort(rows.begin(), rows.end());
    return rows;
}

void CKVOListCtrlBase::SetCurSel(int index)
{
    if (!selectionModel())
        return;
    // An index out of range clears the whole selection instead of selecting nothing.
    if (index < 0 || index >= m_model.rowCount()) {
        selectionModel()->clear();
        return;
    }
    selectionModel()->setCurrentIndex(m_model.index(index, 0), QItemSelectionModel::ClearAndSelect);
}

void CKVOListCtrlBase::ResetContent()
{
    m_model.clear();
}

void CKVOListCtrlBase::SetCheck(int index, bool checked)
{
    m_model.setCheckState(index, checked ? Qt::Checked : Qt::Unchecked);
}

QRect CKVOListCtrlBase::OnGetCheckPosition(const QRect& itemRect)
{
    QRect box(itemRect.left() + 1, itemRect.top() + (itemRect.height() - kCheckBoxSize) / 2, kCheckBoxSize,
              kCheckBoxSize);
    if (itemRect.height() > kFirstLineHeight)
        box.moveTop(itemRect.top() + (kFirstLineHeight - kCheckBoxSize) / 2);
    // Every call records the indent, measured from the item's left to the box's right edge plus 5:
    // 1 + 13 + 5 = 19.
    m_checkIndent = box.left() + kCheckBoxSize - itemRect.left() + 5;
    return box;
}

void CKVOListCtrlBase::SetItemHeight(int index)
{
    if (index < 0 || index >= m_model.rowCount())
        return;
    // Repaints only when the model reports that the stored height changed.
    if (m_model.setHeight(index, MeasureItemHeight(index)))
        viewport()->update();
}

QColor CKVOListCtrlBase::HighlightColour() const
{
    return palette().color(QPalette::Active, QPalette::Highlight);
}

QString CKVOListCtrlBase::LoadString(std::uint32_t id) const
{
    // Without a bundle the text names the missing id instead of staying empty.
    if (!m_bundle)
        return QStringLiteral("missing string %1").arg(id);
    return QString::fromStdString(m_bundle->loadString(id));
}

void CKVOListCtrlBase::PaintItem(QPainter& painter, const QRect& itemRect, int index, bool selected, bool focused)
{
    const QPalette& pal = palette();
    const QColor back = selected ? pal.color(QPalette::Active, QPalette::Highlight) : pal.color(QPalette::Base);
    const QColor text = selected ? pal.color(QPalette::Active, QPalette::HighlightedText) : pal.color(QPalette::Text);
    QRect rect = itemRect;
    // Drawing starts at x 0, the same origin mousePressEvent uses for its check-box hit test.
    rect.setLeft(0);
    // Saving and restoring the painter keeps DisplayItem's pen and font changes off the check box
    // and focus frame drawn after it.
    painter.save();
    DisplayItem(painter, index, rect, text, back);
    painter.restore();
    if (ShowsCheckBox(index)) {
        QStyleOptionViewItem option;
        option.initFrom(this);
        // The box is drawn after the content, on top of it, at the place OnGetCheckPosition gives.
        option.rect = OnGetCheckPosition(rect);
        option.state = GetCheck(index) ? QStyle::State_On : QStyle::State_Off;
        if (CheckBoxEnabled(index))
            option.state |= QStyle::State_Enabled;
        else
            option.palette.setCurrentColorGroup(QPalette::Disabled);
        style()->drawPrimitive(QStyle::PE_IndicatorItemViewItemCheck, &option, &painter, this);
    }
    if (focused) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = rect;
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
    }
}

int CKVOListCtrlBase::ClientWidth() const
{
    return viewport()->width();
}

void CKVOListCtrlBase::placeHeader()
{
    QHeaderView* header = m_header.data();
    if (!header)
        return;
    const QRect g = geometry();
    // Two pixels taller than the header CreateHeader creates.
    header->setGeometry(g.left() - 1, g.top() - kHeaderHeightAbove, g.width() + 2, kHeaderHeightAbove + 2);
}

void CKVOListCtrlBase::scaleColumns(int newWidth)
{
    QHeaderView* header = m_header.data();
    if (!header)
        return;
    // On the first resize the old width is taken as the columns' total. Example: columns 100 and
    // 200 give 300; a new width of 450 scales them to 150 and 300, rounded half up.
    if (m_lastWidth == 0)
        m_lastWidth = GetColumnLeft(ColumnCount());
    // With no columns, or all at width 0, there is nothing to scale.
    if (m_lastWidth == 0)
        return;
    const double last = m_lastWidth;
    for (int c = 0; c < ColumnCount(); ++c) {
        const double scaled = std::trunc(ColumnWidth(c) * static_cast<double>(newWidth) / last + 0.5);
        // The header's notification stores the width (raised to the minimum).
        header->resizeSection(c, static_cast<int>(scaled));
    }
}

void CKVOListCtrlBase::resizeEvent(QResizeEvent* event)
{
    QListView::resizeEvent(event);
    const int w = event->size().width();
    const int h = event->size().height();
    // Zero sizes and unchanged sizes are ignored; a height-only change rescales by a factor of 1.
    if (w == 0 || h == 0 || (w == m_lastWidth && h == m_lastHeight))
        return;
    placeHeader();
    scaleColumns(w);
    // Stored after scaling, so the next resize scales from this width.
    m_lastWidth = w;
    m_lastHeight = h;
}

void CKVOListCtrlBase::moveEvent(QMoveEvent* event)
{
    QListView::moveEvent(event);
    placeHeader();
}

void CKVOListCtrlBase::showEvent(QShowEvent* event)
{
    // The header is a sibling, so it has to follow the list's visibility itself.
    if (QHeaderView* header = m_header.data())
        header->show();
    QListView::showEvent(event);
}

void CKVOListCtrlBase::hideEvent(QHideEvent* event)
{
    if (QHeaderView* header = m_header.data())
        header->hide();
    QListView::hideEvent(event);
}

void CKVOListCtrlBase::mousePressEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    const int index = ItemFromPoint(at.x(), at.y());
    bool onBox = false;
    // Only a left click on a shown, enabled box counts; the hit test runs before the base handler
    // changes the selection.
    if (event->button() == Qt::LeftButton && index >= 0 && ShowsCheckBox(index) && CheckBoxEnabled(index)) {
        QRect item = visualRect(m_model.index(index));
        item.setLeft(0);
        onBox = OnGetCheckPosition(item).contains(at);
    }
    QListView::mousePressEvent(event);
    if (!onBox)
        return;
    // A check-list box makes the clicked item current on the click, before the check changes:
    // the change acts on that item (with the others selected with it, when it was one of them),
    // never on the item that was current before.
    const QModelIndex clicked = m_model.index(index);
    if (QItemSelectionModel* selection = selectionModel()) {
        // When the item was already selected the selection is kept, so the change can cover all
        // selected items; otherwise only this item becomes selected.
        const auto command =
            selection->isSelected(clicked) ? QItemSelectionModel::NoUpdate : QItemSelectionModel::ClearAndSelect;
        if (selection->currentIndex() != clicked || command != QItemSelectionModel::NoUpdate)
            selection->setCurrentIndex(clicked, command);
    }
    // The derived class can override OnCheckChange; the base sets the check and emits
    // checkChanged.
    OnCheckChange(index, !GetCheck(index));
}

void CKVOListCtrlBase::mouseReleaseEvent(QMouseEvent* event)
{
    QListView::mouseReleaseEvent(event);
    if (event->button() != Qt::RightButton)
        return;
    // Runs on every right-button release, before the clicked item is made current.
    SelectAllItems();
    const QPoint at = event->position().toPoint();
    const int hit = ItemFromPoint(at.x(), at.y());
    if (hit >= 0 && hit != GetCurrentIndex()) {
        const QModelIndex item = m_model.index(hit);
        // With extended selection the clicked item is added to the selection; otherwise it
        // replaces it.
        const auto flags = selectionMode() == QAbstractItemView::ExtendedSelection
                               ? QItemSelectionModel::Select
                               : QItemSelectionModel::ClearAndSelect;
        selectionModel()->setCurrentIndex(item, flags);
    }
    const int current = GetCurrentIndex();
    // The previous menu is deleted here; the QPointer is null if that menu is already gone.
    delete m_lastMenu.data();
    QMenu* menu = m_menuFactory ? m_menuFactory(this) : new QMenu(this);
    m_lastMenu = menu;
    // A factory may return null, and then no menu is shown.
    if (!menu)
        return;
    // The control adds its own entries only for a click on an item; the signal fires either way,
    // with the current index, which may be -1.
    if (hit >= 0)
        AddContextMenuItems(*menu, current);
    emit contextMenuAboutToShow(menu, current);
    // popup does not block, and the menu stays owned by the control until the next right click.
    menu->popup(event->globalPosition().toPoint());
}

void CKVOListCtrlBase::OnCheckChange(int index, bool checked)
{
    SetCheck(index, checked);
    emit checkChanged(index);
}

} // namespace kvo::ui
