#include "framework/control_helpers.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QMouseEvent>
#include <QItemSelectionModel>
#include <QListWidget>
#include <QSignalBlocker>
#include <QTabBar>
#include <QWidget>

namespace kvo::ui {

namespace {

// The search of LB_FINDSTRING and CB_FINDSTRING over `count` entries, from the entry after
// `startAfter` round to the top: an entry equal to the text first, and only when there is none the
// first that begins with it. Names that begin with another entry's name ("Dalen J" before "Dalen")
// would otherwise hide that entry from every look-up by its own name.
template <typename TextAt>
int findEntry(int count, int startAfter, const QString& text, TextAt textAt)
{
    if (count <= 0)
        return -1;
    const int first = (startAfter < 0 || startAfter >= count) ? 0 : startAfter + 1;
    if (!text.isEmpty())
        for (int n = 0; n < count; ++n) {
            const int index = (first + n) % count;
            if (textAt(index).compare(text, Qt::CaseInsensitive) == 0)
                return index;
        }
    for (int n = 0; n < count; ++n) {
        const int index = (first + n) % count;
        if (textAt(index).startsWith(text, Qt::CaseInsensitive))
            return index;
    }
    return -1;
}

// Blocks the notifications a list sends its owner. The selection model still tells the view, which
// repaints the entries that gained or lost the selection: with the model silenced too, an entry
// chosen before stayed drawn as selected.
struct ListSilence {
    explicit ListSilence(QListWidget* list) : widget(list) {}
    QSignalBlocker widget;
};

} // namespace

int ListGetCurSel(const QListWidget* list)
{
    if (list->selectionMode() == QAbstractItemView::SingleSelection) {
        const auto selected = list->selectionModel()->selectedRows();
        return selected.isEmpty() ? -1 : selected.first().row();
    }
    return list->currentRow();
}

void ListSetCurSel(QListWidget* list, int index)
{
    const ListSilence silence(list);
    if (index < 0 || index >= list->count()) {
        list->clearSelection();
        list->setCurrentRow(-1, QItemSelectionModel::NoUpdate);
        return;
    }
    list->setCurrentRow(index, QItemSelectionModel::ClearAndSelect);
    list->scrollToItem(list->item(index));
}

int ListFindString(const QListWidget* list, int startAfter, const QString& text)
{
    return findEntry(list->count(), startAfter, text, [list](int i) { return list->item(i)->text(); });
}

int FindStringIn(const QStringList& texts, int startAfter, const QString& text)
{
    return findEntry(static_cast<int>(texts.size()), startAfter, text,
                     [&texts](int i) { return texts[static_cast<qsizetype>(i)]; });
}

int ListSelectString(QListWidget* list, int startAfter, const QString& text)
{
    const int index = ListFindString(list, startAfter, text);
    if (index >= 0)
        ListSetCurSel(list, index);
    return index;
}

void ListSetSel(QListWidget* list, int index, bool select)
{
    const ListSilence silence(list);
    const auto flag = select ? QItemSelectionModel::Select : QItemSelectionModel::Deselect;
    if (index < 0) {
        if (select)
            list->selectAll();
        else
            list->clearSelection();
        return;
    }
    if (index < list->count())
        list->selectionModel()->select(list->model()->index(index, 0), flag);
}

std::vector<int> ListGetSelItems(const QListWidget* list)
{
    std::vector<int> rows;
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->isSelected())
            rows.push_back(i);
    return rows;
}

void OnListSelChange(QListWidget* list, std::function<void()> handler)
{
    QObject::connect(list, &QListWidget::itemSelectionChanged, list, [handler = std::move(handler)] { handler(); });
}

namespace {

// On the view's viewport: swallows a press on no entry, and the moves and the release that follow
// it, so that the view never sees a click that selects nothing.
class BlankClickFilter final : public QObject {
public:
    explicit BlankClickFilter(QAbstractItemView* view) : QObject(view), m_view(view) {}

    bool eventFilter(QObject*, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            m_swallowing = !m_view->indexAt(mouse->position().toPoint()).isValid();
            if (m_swallowing && m_view->focusPolicy() & Qt::ClickFocus)
                m_view->setFocus(Qt::MouseFocusReason);
            return m_swallowing;
        }
        case QEvent::MouseMove: return m_swallowing && static_cast<QMouseEvent*>(event)->buttons() != Qt::NoButton;
        case QEvent::MouseButtonRelease: {
            const bool swallow = m_swallowing;
            if (static_cast<QMouseEvent*>(event)->buttons() == Qt::NoButton)
                m_swallowing = false;
            return swallow;
        }
        default: return false;
        }
    }

private:
    QAbstractItemView* m_view;
    bool m_swallowing = false;
};

} // namespace

void KeepSelectionOnBlankClicks(QAbstractItemView* view)
{
    if (view)
        view->viewport()->installEventFilter(new BlankClickFilter(view));
}

int ComboGetCurSel(const QComboBox* combo)
{
    return combo->currentIndex();
}

void ComboSetCurSel(QComboBox* combo, int index)
{
    const QSignalBlocker silence(combo);
    combo->setCurrentIndex(index >= 0 && index < combo->count() ? index : -1);
}

int ComboFindString(const QComboBox* combo, int startAfter, const QString& text)
{
    return findEntry(combo->count(), startAfter, text, [combo](int i) { return combo->itemText(i); });
}

int ComboSelectString(QComboBox* combo, int startAfter, const QString& text)
{
    const int index = ComboFindString(combo, startAfter, text);
    if (index >= 0)
        ComboSetCurSel(combo, index);
    return index;
}

int ComboInsertString(QComboBox* combo, int index, const QString& text, qint64 itemData)
{
    const QSignalBlocker silence(combo);
    const int selected = combo->currentIndex();
    const int at = index < 0 || index > combo->count() ? combo->count() : index;
    combo->insertItem(at, text, QVariant::fromValue(itemData));
    // Entries inserted above the selection move it down; an empty selection stays empty.
    combo->setCurrentIndex(selected < 0 ? -1 : selected >= at ? selected + 1 : selected);
    return at;
}

int ComboAddString(QComboBox* combo, const QString& text, qint64 itemData)
{
    return ComboInsertString(combo, -1, text, itemData);
}

qint64 ComboGetItemData(const QComboBox* combo, int index)
{
    return combo->itemData(index).toLongLong();
}

void OnComboSelChange(QComboBox* combo, std::function<void()> handler)
{
    QObject::connect(combo, &QComboBox::activated, combo, [handler = std::move(handler)](int) { handler(); });
}

void TabSetCurSel(QTabBar* tabs, int index)
{
    const QSignalBlocker silence(tabs);
    tabs->setCurrentIndex(index);
}

RedrawOff::RedrawOff(QWidget* widget) : m_widget(widget)
{
    if (m_widget)
        m_widget->setUpdatesEnabled(false);
}

RedrawOff::~RedrawOff()
{
    if (m_widget)
        m_widget->setUpdatesEnabled(true);
}

} // namespace kvo::ui
