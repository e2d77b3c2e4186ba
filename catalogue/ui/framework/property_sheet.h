// The page sheet: a tab bar over a stack of pages, with the property sheet's protocol the
// catalogue's pages are written against. A page's window (its controls) is made the first time
// the page becomes current; leaving a page asks it first (kill-active) and a page may refuse to
// be shown (set-active), which returns the sheet to the page recorded as previous. Queries run
// through the pages in tab order, skipping pages without windows, and stop at the first page
// that answers something other than 0.
#pragma once

#include <QWidget>
#include <string>
#include <variant>
#include <vector>

class QStackedWidget;
class QTabBar;

namespace kvo {
class CKVONote;
class CKVOTextline;
} // namespace kvo

namespace kvo::ui {

class PropertySheet;

// The argument of a query: nothing, a number (flags, key codes), a part line, a note, or a text
// (a part location).
using QueryArg = std::variant<std::monostate, long, const CKVOTextline*, const CKVONote*, std::string>;

class PropertyPage : public QWidget {
    Q_OBJECT
public:
    explicit PropertyPage(const QString& title, QWidget* parent = nullptr);

    // True once the page's window was made (its first activation).
    bool hasWindow() const { return m_hasWindow; }
    PropertySheet* sheet() const { return m_sheet; }
    bool isActivePage() const;
    // Sends a query to the pages of this page's sheet; 0 without a sheet.
    long querySiblings(int code, const QueryArg& arg = {});

protected:
    friend class PropertySheet;
    // Makes the page's controls; runs once, at the first activation.
    virtual void onInitDialog() {}
    // The page becomes current; false refuses.
    virtual bool onSetActive() { return true; }
    // The page is about to stop being current (it reads its controls here); false keeps it.
    virtual bool onKillActive() { return true; }
    // A query from a sibling; 0 lets the later pages see it.
    virtual long onQuerySiblings(int code, const QueryArg& arg);

private:
    bool m_hasWindow = false;
    PropertySheet* m_sheet = nullptr;
};

class PropertySheet : public QWidget {
    Q_OBJECT
public:
    explicit PropertySheet(QWidget* parent = nullptr);

    // Adds the page at the end of the tab order; the sheet owns it.
    void addPage(PropertyPage* page);
    int pageCount() const { return static_cast<int>(m_pages.size()); }
    PropertyPage* page(int index) const;
    int pageIndex(const PropertyPage* page) const;
    PropertyPage* activePage() const { return page(m_active); }
    int activeIndex() const { return m_active; }

    // Makes the page current: the current page's kill-active (refusal: nothing changes, false),
    // the new page's window when it has none, its set-active (refusal: the page recorded as
    // previous becomes current again, false). An index outside the pages does nothing (false).
    bool setActivePage(int index);
    bool setActivePage(PropertyPage* page) { return setActivePage(pageIndex(page)); }

    // The page a refusing page sends the sheet back to.
    int previousPageIndex() const { return m_previous; }
    // Records the current page as the previous one (before a change through the sheet's own means).
    void recordPreviousPage() { m_previous = m_active; }
    // Ctrl+Tab and Ctrl+Shift+Tab: the next or previous page, round; the page that became current
    // is recorded as previous.
    void stepPage(int delta);

    long querySiblings(int code, const QueryArg& arg = {});

    // A page shown for a moment: false when one is shown already; restorePage returns to the page
    // that was current before and answers the current page.
    bool showPageTemporarily(PropertyPage* page);
    PropertyPage* restorePage();

    QTabBar* tabBar() const { return m_tabs; }
    QStackedWidget* stack() const { return m_stack; }

    // The page step a key asks for: 1 for Ctrl+Tab, -1 for Ctrl+Shift+Tab (which arrives as
    // Backtab or as Tab with Shift, by keyboard and platform), 0 for any other key.
    static int pageStepOfKey(int key, Qt::KeyboardModifiers modifiers);

signals:
    void activePageChanged(int index);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void onTabChanged(int index);
    void makeCurrent(int index);

    QTabBar* m_tabs;
    QStackedWidget* m_stack;
    std::vector<PropertyPage*> m_pages;
    int m_active = -1;
    int m_previous = 0;
    PropertyPage* m_saved = nullptr;
    bool m_returning = false; // a refused page sends the sheet back: no second refusal round
};

} // namespace kvo::ui
