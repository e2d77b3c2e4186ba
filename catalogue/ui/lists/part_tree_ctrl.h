// The search page's outline of results: headings (model, group, section) with the matching part
// lines below them, each level indented by 24 pixels, with dotted connector lines and plus/minus
// boxes; a double click collapses or expands a heading's subtree. Every item of the outline stays
// in a node list of its own, so that a collapsed subtree can be taken out of the list and put back
// as it was.
#pragma once

#include "lists/part_ctrl.h"

#include <memory>
#include <vector>

namespace kvo::ui {

// One item of the outline, shown or hidden.
struct PartTreeNode {
    int level = 0;                // 0 = outermost
    bool collapsed = false;       // the item's children are hidden
    CKVOTextline* data = nullptr; // the owner's line (not owned)
};

inline constexpr int kOutlineIndent = 24;
inline constexpr int kOutlineItemHeight = 24;
// The connector lines' colour.
inline const QColor kOutlineLineColour{128, 128, 128};
// Heading colours: level 0 when the part lines stand deeper than level 2, and the others.
inline const QColor kOutlineTopHeading{0, 128, 0};
inline const QColor kOutlineHeading{0, 0, 192};

class CPartTreeCtrl : public CKVOPartCtrl {
    Q_OBJECT
public:
    explicit CPartTreeCtrl(QWidget* parent = nullptr);
    ~CPartTreeCtrl() override;

    // Appends a line (owned by the caller) at level 0, expanded; fill in outline order while
    // everything is expanded, then set the levels.
    int AddLine(CKVOTextline* line);
    // False when the item does not exist.
    bool SetItemLevel(int index, int level);
    int GetItemLevel(int index) const;
    // Collapses an expanded item with children, or expands a collapsed one.
    void ToggleItem(int index);
    void ToggleCurrent();
    void ExpandAll();
    // 1 expanded, 0 collapsed or no such item below the count, -1 past the item count.
    int IsExpanded(int index) const;
    // Looking down from the item after `index`: true at the first item of `level`, false at the
    // first shallower item or at the end.
    bool HasSiblingBelow(int index, int level) const;
    // Expands everything and empties the list and the node list (the lines stay the caller's).
    void ResetTree();
    std::size_t NodeCount() const { return m_nodes.size(); }

    // The level at which items are part lines; other levels are headings.
    void SetLineLevel(int level) { m_lineLevel = level; }
    int GetLineLevel() const { return m_lineLevel; }
    // Set by the owner while it fills the list: a double click then does nothing.
    void SetBusy(bool busy) { m_busy = busy; }
    bool IsBusy() const { return m_busy; }

    int MeasureItemHeight(int) override { return kOutlineItemHeight; }
    void SetItemHeight(int index) override;
    void DisplayItem(QPainter& painter, int index, const QRect& rect, const QColor& text, const QColor& back) override;
    // Prints a heading (indented by its depth) or a part line.
    int DrawItemContent(QPainter& painter, const CKVOTextline* line, const QRect& rect, const QFont& font,
                        bool measureOnly, bool useOrderQuantity) override;

signals:
    // A double click the list acted on (not while busy), to its owner (LBN_DBLCLK).
    void itemDoubleClicked(int index);

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void drawTreeLines(QPainter& painter, int index, int level, int top) const;

    std::vector<std::unique_ptr<PartTreeNode>> m_nodes; // outline order, shown or hidden
    std::vector<PartTreeNode*> m_rowNodes;              // the shown items' nodes, in list order
    int m_lineLevel = 0;
    bool m_busy = false;
};

} // namespace kvo::ui
