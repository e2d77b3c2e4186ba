/*
 * An edit with a pop-up list of suggestions. CAutoCompleteEdit creates its CAutoCompleteList
 * lazily and shows it below itself once the text reaches a minimum length. The arrow and page keys
 * move the list selection while the focus stays in the edit. Entries are kept sorted without
 * regard to case and may hold two parts joined by " - ". Accepting a selection writes one part
 * into the edit while m_settingText is set, so that change does not reselect in the list.
 * textChangedByEdit reports each text change and flags those made by an accepted selection.
 */
#include "lists/autocomplete_edit.h"

#include <QApplication>
#include <QCollator>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>

namespace kvo::ui {

namespace {

const QString kSeparator = QStringLiteral(" - ");

} // namespace

// The list has no parent, so it can be a top-level pop-up. The edit deletes it in its destructor.
CAutoCompleteList::CAutoCompleteList(CAutoCompleteEdit* edit) : QListWidget(nullptr), m_edit(edit)
{
    // A top-most pop-up that never takes the focus from the edit or activates its window: a
    // tool-tip window is never activated (a tool window is, on some platforms).
    setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setSelectionMode(QAbstractItemView::SingleSelection);
    resize(kAutoCompleteListWidth, kAutoCompleteListHeight);
}

// A binary search finds the first entry that compares greater than the new one, so equal entries
// go after the existing ones. For example, with "Axle", "Brake" and "Door", adding "brake"
// compares equal to "Brake" and goes in at 2. The returned value is that position.
int CAutoCompleteList::AddEntry(const QString& text, qint64 itemData)
{
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    int low = 0, high = count();
    while (low < high) {
        const int mid = (low + high) / 2;
        if (collator.compare(item(mid)->text(), text) <= 0)
            low = mid + 1;
        else
            high = mid;
    }
    auto* entry = new QListWidgetItem(text);
    entry->setData(Qt::UserRole, itemData);
    insertItem(low, entry);
    return low;
}

qint64 CAutoCompleteList::EntryData(int index) const
{
    const QListWidgetItem* entry = item(index);
    // An index with no item gives 0.
    return entry ? entry->data(Qt::UserRole).toLongLong() : 0;
}

void CAutoCompleteList::SetCurSel(int index)
{
    // Any index out of range, including -1, clears both the current row and the selection.
    if (index < 0 || index >= count()) {
        setCurrentRow(-1);
        clearSelection();
        return;
    }
    setCurrentRow(index);
    scrollToItem(item(index));
}

int CAutoCompleteList::VisibleEntries() const
{
    // The number of entries per page comes from the first row's height. For example, a 200-pixel
    // viewport with 18-pixel rows gives 11. The result is at least 1, even for an empty list.
    const int height = count() > 0 ? std::max(1, sizeHintForRow(0)) : 1;
    return std::max(1, viewport()->height() / height);
}

void CAutoCompleteList::mousePressEvent(QMouseEvent* event)
{
    // A click selects and accepts the entry under the cursor; the focus stays in the edit.
    if (QListWidgetItem* hit = itemAt(event->position().toPoint())) {
        SetCurSel(row(hit));
        m_edit->AcceptSelection();
    }
    // The press is accepted even when it misses an entry, so it goes no further.
    event->accept();
}

CAutoCompleteEdit::CAutoCompleteEdit(QWidget* parent) : QLineEdit(parent)
{
    connect(this, &QLineEdit::textChanged, this, &CAutoCompleteEdit::onTextChanged);
}

CAutoCompleteEdit::~CAutoCompleteEdit()
{
    // The list has no parent, so the edit deletes it. If the list is already gone, the QPointer is
    // null and the delete does nothing.
    delete m_list.data();
}

CAutoCompleteList* CAutoCompleteEdit::GetList()
{
    if (!m_list)
        m_list = new CAutoCompleteList(this);
    return m_list;
}

void CAutoCompleteEdit::Reset()
{
    if (!m_list)
        return;
    m_list->SetCurSel(-1);
    m_list->clear();
}

void CAutoCompleteEdit::ShowList()
{
    CAutoCompleteList* list = GetList();
    // The list is placed under the edit's bottom-left corner in global coordinates, shifted by the
    // offset constant.
    list->move(mapToGlobal(QPoint(0, height())) + kAutoCompleteListOffset);
    list->show();
    list->raise();
}

CAutoCompleteList* CAutoCompleteEdit::ExistingList() const
{
    return m_list.data();
}

bool CAutoCompleteEdit::IsListVisible() const
{
    const CAutoCompleteList* list = m_list.data();
    return list != nullptr && list->isVisible();
}

void CAutoCompleteEdit::HideList()
{
    if (m_list)
        m_list->hide();
}

QString CAutoCompleteEdit::EntryPart(const QString& entry, bool secondPart)
{
    const qsizetype at = entry.indexOf(kSeparator);
    // With no separator, or one at position 0, the whole entry is used for either part. For
    // example, "AB12 - Brake disc" gives "AB12" and "Brake disc".
    if (at < 1)
        return entry;
    return secondPart ? entry.mid(at + kSeparator.size()) : entry.left(at);
}

bool CAutoCompleteEdit::EntryMatches(const QString& entry, const QString& text)
{
    const qsizetype at = entry.indexOf(kSeparator);
    if (at < 1)
        return entry.startsWith(text, Qt::CaseInsensitive);
    return entry.left(at).startsWith(text, Qt::CaseInsensitive) ||
           entry.mid(at + kSeparator.size()).startsWith(text, Qt::CaseInsensitive);
}

void CAutoCompleteEdit::onTextChanged()
{
    // The flag is read before the branch so that the signal can tell whether this change came from
    // AcceptSelection.
    const bool setting = m_settingText;
    if (m_enabled && !m_settingText) {
        const QString typed = text();
        if (typed.size() < m_minLength) {
            HideList();
            Reset();
        } else {
            // ShowList goes through GetList, so m_list is set for the loop below.
            ShowList();
            // Only text containing a space selects an entry: the first one whose either part
            // starts with the text, ignoring case. For other text, the selection is left as it is.
            if (typed.contains(QLatin1Char(' '))) {
                int match = -1;
                for (int i = 0; i < m_list->count() && match < 0; ++i)
                    if (EntryMatches(m_list->item(i)->text(), typed))
                        match = i;
                if (match >= 0)
                    m_list->SetCurSel(match);
                else
                    Reset();
            }
        }
    }
    emit textChangedByEdit(setting);
}

void CAutoCompleteEdit::AcceptSelection()
{
    if (!m_list || !m_enabled)
        return;
    const int selected = m_list->GetCurSel();
    // The edit changes only when the text is long enough and an entry is selected. The list hides
    // either way.
    if (text().size() >= m_minLength && selected >= 0) {
        const QString part = EntryPart(m_list->item(selected)->text(), m_secondPart);
        // While the flag is set, onTextChanged skips the list logic. It still emits the signal,
        // flagged true.
        m_settingText = true;
        setText(part);
        m_settingText = false;
    }
    HideList();
}

void CAutoCompleteEdit::focusInEvent(QFocusEvent* event)
{
    QLineEdit::focusInEvent(event);
    if (!m_enabled)
        return;
    // Getting the focus reopens the list when the text is long enough and closes it otherwise.
    if (text().size() >= m_minLength)
        ShowList();
    else
        HideList();
}

void CAutoCompleteEdit::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    // The pop-up made active by a window manager that ignores its flags is not the user leaving.
    if (event->reason() == Qt::ActiveWindowFocusReason && m_list && QApplication::activeWindow() == m_list.data())
        return;
    // Leaving the edit hides the list and then accepts the selected entry, if there is one.
    HideList();
    AcceptSelection();
}

void CAutoCompleteEdit::moveEvent(QMoveEvent* event)
{
    QLineEdit::moveEvent(event);
    if (IsListVisible())
        ShowList();
}

void CAutoCompleteEdit::keyPressEvent(QKeyEvent* event)
{
    // Before the list exists, or while completion is disabled, every key goes straight to the line
    // edit.
    if (!m_list || !m_enabled) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    const int count = m_list->count();
    const int current = m_list->GetCurSel();
    const int page = m_list->VisibleEntries();
    switch (event->key()) {
    case Qt::Key_Down:
        if (count > 0)
            m_list->SetCurSel(std::min(current + 1, count - 1));
        break;
    case Qt::Key_Up:
        // Up from 0, or with nothing selected, does nothing.
        if (current > 0)
            m_list->SetCurSel(current - 1);
        break;
    case Qt::Key_PageDown:
        if (count > 0)
            m_list->SetCurSel(std::min(std::max(current, 0) + page, count - 1));
        break;
    case Qt::Key_PageUp:
        if (count > 0)
            m_list->SetCurSel(current - page < 1 ? 0 : current - page);
        break;
    case Qt::Key_Escape:
        // The selection goes; the key does not reach the dialog.
        m_list->SetCurSel(-1);
        event->accept();
        return;
    default: break;
    }
    // The navigation keys, after moving the selection, also reach QLineEdit's own handling.
    QLineEdit::keyPressEvent(event);
}

} // namespace kvo::ui
