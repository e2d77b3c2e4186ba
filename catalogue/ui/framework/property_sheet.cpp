#include "framework/property_sheet.h"

#include "framework/control_helpers.h"

#include <QApplication>
#include <QKeyEvent>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

namespace kvo::ui {

PropertyPage::PropertyPage(const QString& title, QWidget* parent) : QWidget(parent)
{
    setWindowTitle(title);
}

bool PropertyPage::isActivePage() const
{
    return m_sheet && m_sheet->activePage() == this;
}

long PropertyPage::querySiblings(int code, const QueryArg& arg)
{
    return m_sheet ? m_sheet->querySiblings(code, arg) : 0;
}

long PropertyPage::onQuerySiblings(int, const QueryArg&)
{
    return 0;
}

PropertySheet::PropertySheet(QWidget* parent)
    : QWidget(parent), m_tabs(new QTabBar(this)), m_stack(new QStackedWidget(this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_tabs);
    layout->addWidget(m_stack, 1);
    m_tabs->setExpanding(false);
    connect(m_tabs, &QTabBar::currentChanged, this, &PropertySheet::onTabChanged);
    // The page keys are taken from the key events themselves, before any widget or shortcut: as
    // shortcuts, Ctrl+Shift+Tab matched nothing on X11, where Shift turns Tab into Backtab and the
    // key map also offers the event as Ctrl+Tab.
    qApp->installEventFilter(this);
}

int PropertySheet::pageStepOfKey(int key, Qt::KeyboardModifiers modifiers)
{
    if (!(modifiers & Qt::ControlModifier) || (modifiers & (Qt::AltModifier | Qt::MetaModifier)))
        return 0;
    if (key == Qt::Key_Backtab)
        return -1;
    if (key == Qt::Key_Tab)
        return (modifiers & Qt::ShiftModifier) ? -1 : 1;
    return 0;
}

bool PropertySheet::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::ShortcutOverride)
        return QWidget::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    const int step = pageStepOfKey(key->key(), key->modifiers());
    auto* widget = qobject_cast<QWidget*>(watched);
    if (step == 0 || !widget || !(widget == this || isAncestorOf(widget)) || !isVisible())
        return QWidget::eventFilter(watched, event);
    // The override is accepted so that the key comes as a key press, which steps once.
    event->accept();
    if (type == QEvent::KeyPress)
        stepPage(step);
    return true;
}

void PropertySheet::addPage(PropertyPage* page)
{
    page->m_sheet = this;
    m_pages.push_back(page);
    m_stack->addWidget(page);
    const QSignalBlocker silence(m_tabs);
    m_tabs->addTab(page->windowTitle());
    TabSetCurSel(m_tabs, m_active);
}

PropertyPage* PropertySheet::page(int index) const
{
    return index >= 0 && index < pageCount() ? m_pages[static_cast<std::size_t>(index)] : nullptr;
}

int PropertySheet::pageIndex(const PropertyPage* p) const
{
    for (int i = 0; i < pageCount(); ++i)
        if (m_pages[static_cast<std::size_t>(i)] == p)
            return i;
    return -1;
}

void PropertySheet::makeCurrent(int index)
{
    m_active = index;
    m_stack->setCurrentWidget(page(index));
    TabSetCurSel(m_tabs, index);
}

bool PropertySheet::setActivePage(int index)
{
    PropertyPage* next = page(index);
    if (!next)
        return false;
    if (index == m_active)
        return true;
    if (PropertyPage* current = activePage(); current && !current->onKillActive()) {
        TabSetCurSel(m_tabs, m_active);
        return false;
    }
    if (!next->m_hasWindow) {
        next->m_hasWindow = true;
        next->onInitDialog();
    }
    makeCurrent(index);
    if (!next->onSetActive()) {
        if (!m_returning && page(m_previous) && m_previous != index) {
            m_returning = true;
            PropertyPage* back = page(m_previous);
            if (!back->m_hasWindow) {
                back->m_hasWindow = true;
                back->onInitDialog();
            }
            makeCurrent(m_previous);
            back->onSetActive();
            m_returning = false;
            emit activePageChanged(m_active);
        }
        return false;
    }
    emit activePageChanged(m_active);
    return true;
}

void PropertySheet::onTabChanged(int index)
{
    // The user changed the tab (a change by code is silent): the page that was current is the
    // previous one, recorded before the switch.
    recordPreviousPage();
    if (!setActivePage(index))
        TabSetCurSel(m_tabs, m_active);
}

void PropertySheet::stepPage(int delta)
{
    if (pageCount() == 0)
        return;
    const int from = m_active < 0 ? 0 : m_active;
    if (setActivePage(((from + delta) % pageCount() + pageCount()) % pageCount()))
        recordPreviousPage();
}

long PropertySheet::querySiblings(int code, const QueryArg& arg)
{
    // A handler may add nothing to the sheet, but it may make another page current; the walk
    // goes by index over the pages as they are now.
    for (int i = 0; i < pageCount(); ++i) {
        PropertyPage* p = page(i);
        if (!p->m_hasWindow)
            continue;
        if (const long result = p->onQuerySiblings(code, arg); result != 0)
            return result;
    }
    return 0;
}

bool PropertySheet::showPageTemporarily(PropertyPage* p)
{
    if (m_saved)
        return false;
    m_saved = activePage();
    setActivePage(p);
    return true;
}

PropertyPage* PropertySheet::restorePage()
{
    if (m_saved) {
        PropertyPage* saved = m_saved;
        m_saved = nullptr;
        setActivePage(saved);
    }
    return activePage();
}

} // namespace kvo::ui
