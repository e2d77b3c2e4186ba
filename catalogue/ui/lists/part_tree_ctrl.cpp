/*
 * Shows the part list as an outline. Each added line gets a PartTreeNode with a level and a
 * collapsed flag; m_nodes owns every node in the order added, while m_rowNodes points to the
 * visible ones in item order, in step with the model's rows. Collapsing a node removes the rows of
 * its subtree from the model and from m_rowNodes. Expanding it scans m_nodes for its direct
 * children and puts them back. Levels are set with SetItemLevel after AddLine and before any
 * toggling, and DisplayItem draws the dotted connectors and the plus/minus box, then either a part
 * line (rows at m_lineLevel) or a centred heading.
 */
#include "lists/part_tree_ctrl.h"

#include "core/textline.h"

#include <QMouseEvent>
#include <QPainter>

namespace kvo::ui {

namespace {

// The shared pen of the connector lines: one pixel on, one off, in grey.
QPen connectorPen()
{
    QPen pen(kOutlineLineColour);
    pen.setWidth(0);
    pen.setCosmetic(true);
    pen.setDashPattern({1.0, 1.0});
    return pen;
}

} // namespace

CPartTreeCtrl::CPartTreeCtrl(QWidget* parent) : CKVOPartCtrl(parent) {}

CPartTreeCtrl::~CPartTreeCtrl() = default;

int CPartTreeCtrl::AddLine(CKVOTextline* line)
{
    auto node = std::make_unique<PartTreeNode>();
    node->data = line;
    // The node's row index matches the item's only while every item is added through AddLine;
    // m_rowNodes borrows the pointer and m_nodes owns it.
    m_rowNodes.push_back(node.get());
    m_nodes.push_back(std::move(node));
    return AddItem(line);
}

bool CPartTreeCtrl::SetItemLevel(int index, int level)
{
    if (index < 0 || index >= static_cast<int>(m_rowNodes.size()))
        return false;
    m_rowNodes[static_cast<std::size_t>(index)]->level = level;
    return true;
}

int CPartTreeCtrl::GetItemLevel(int index) const
{
    if (index < 0 || index >= static_cast<int>(m_rowNodes.size()))
        return -1;
    return m_rowNodes[static_cast<std::size_t>(index)]->level;
}

void CPartTreeCtrl::SetItemHeight(int index)
{
    // The height is always kOutlineItemHeight; the index only selects the row.
    Model().setHeight(index, kOutlineItemHeight);
}

void CPartTreeCtrl::ToggleItem(int index)
{
    if (index < 0 || index >= static_cast<int>(m_rowNodes.size()))
        return;
    PartTreeNode* node = m_rowNodes[static_cast<std::size_t>(index)];
    if (!node->collapsed) {
        // The subtree's items leave the list; their nodes stay in the node list.
        int removed = 0;
        // Levels 0,1,2,1,0 with row 0 collapsing remove rows 1 to 3 and stop at the next level-0
        // row.
        while (index + 1 < static_cast<int>(m_rowNodes.size()) &&
               m_rowNodes[static_cast<std::size_t>(index) + 1]->level > node->level) {
            Model().removeItem(index + 1);
            m_rowNodes.erase(m_rowNodes.begin() + index + 1);
            ++removed;
        }
        // A node with no deeper rows below it is not marked collapsed, so no box is drawn for it.
        if (removed > 0)
            node->collapsed = true;
        return;
    }
    // The node's place in m_nodes is needed because its hidden descendants exist only there.
    auto at = std::find_if(m_nodes.begin(), m_nodes.end(), [node](const auto& n) { return n.get() == node; });
    if (at == m_nodes.end())
        return;
    node->collapsed = false;
    int insertAt = index + 1;
    // The scan ends at the first node at the node's own level or shallower.
    for (auto next = at + 1; next != m_nodes.end() && (*next)->level > node->level; ++next) {
        PartTreeNode* child = next->get();
        if (child->level != node->level + 1)
            continue; // deeper items come back when their own parent is expanded
        // A child with children of its own comes back collapsed, whatever it was before.
        child->collapsed = next + 1 != m_nodes.end() && (*(next + 1))->level > child->level;
        Model().insertItem(insertAt, child->data, kOutlineItemHeight);
        m_rowNodes.insert(m_rowNodes.begin() + insertAt, child);
        ++insertAt;
    }
}

void CPartTreeCtrl::ToggleCurrent()
{
    const int current = GetCurrentIndex();
    if (current >= 0)
        ToggleItem(current);
}

void CPartTreeCtrl::ExpandAll()
{
    // Every node above the one looked at is expanded, so its position is its item index.
    for (std::size_t i = 0; i < m_nodes.size(); ++i)
        if (m_nodes[i]->collapsed)
            ToggleItem(static_cast<int>(i));
}

int CPartTreeCtrl::IsExpanded(int index) const
{
    // Past the end gives -1, a negative index 0; a leaf reports 1 because it is never marked
    // collapsed.
    if (index >= static_cast<int>(m_rowNodes.size()))
        return -1;
    if (index < 0)
        return 0;
    return m_rowNodes[static_cast<std::size_t>(index)]->collapsed ? 0 : 1;
}

bool CPartTreeCtrl::HasSiblingBelow(int index, int level) const
{
    // A negative index starts the scan at row 0; a row at `level` counts only if no shallower row
    // comes first.
    for (std::size_t i = static_cast<std::size_t>(std::max(index, -1) + 1); i < m_rowNodes.size(); ++i) {
        if (m_rowNodes[i]->level == level)
            return true;
        if (m_rowNodes[i]->level < level)
            return false;
    }
    return false;
}

void CPartTreeCtrl::ResetTree()
{
    ExpandAll();
    ResetContent();
    // m_rowNodes is emptied before m_nodes destroys the nodes it points to.
    m_rowNodes.clear();
    m_nodes.clear();
}

void CPartTreeCtrl::drawTreeLines(QPainter& painter, int index, int level, int top) const
{
    const int x = kOutlineIndent * level;
    const int y = top;
    const bool hasNext = index + 1 < static_cast<int>(m_rowNodes.size());
    const int nextLevel = hasNext ? m_rowNodes[static_cast<std::size_t>(index) + 1]->level : -1;
    // The box shows for a collapsed node or for one whose next row is deeper.
    const bool box = m_rowNodes[static_cast<std::size_t>(index)]->collapsed || (hasNext && nextLevel > level);

    painter.setBrush(Qt::NoBrush);
    if (box) {
        painter.setPen(QPen(Qt::black, 0));
        painter.drawRect(x + 8, y + 8, 8, 8); // (x+8, y+8) to (x+16, y+16) inclusive
        // This stroke alone is a minus; a collapsed node adds the vertical stroke to make a plus.
        painter.drawLine(x + 10, y + 12, x + 14, y + 12);
        if (m_rowNodes[static_cast<std::size_t>(index)]->collapsed)
            painter.drawLine(x + 12, y + 10, x + 12, y + 14);
    }
    painter.setPen(connectorPen());
    // The first row gets no connector from above; it ends at the box or at the middle of the row.
    if (index > 0)
        painter.drawLine(x + 12, y, x + 12, y + (box ? 8 : 12) - 1);
    if ((!hasNext || nextLevel >= level) && HasSiblingBelow(index, level))
        painter.drawLine(x + 12, y + (box ? 17 : 12), x + 12, y + kOutlineItemHeight - 1);
    // The horizontal connector starts right of the box, or at the middle, and ends at the
    // indentation's edge.
    painter.drawLine(x + (box ? 17 : 12), y + 12, x + kOutlineIndent - 1, y + 12);
    // Each ancestor level that still has a sibling below carries its vertical line through this
    // row: level 2 checks levels 1 and 0.
    for (int k = level - 1; k >= 0; --k)
        if (HasSiblingBelow(index, k))
            painter.drawLine(kOutlineIndent * k + 12, y, kOutlineIndent * k + 12, y + kOutlineItemHeight - 1);
}

void CPartTreeCtrl::DisplayItem(QPainter& painter, int index, const QRect& rect, const QColor& text, const QColor& back)
{
    if (index < 0 || index >= static_cast<int>(m_rowNodes.size()))
        return;
    const int level = m_rowNodes[static_cast<std::size_t>(index)]->level;
    painter.fillRect(rect, back);
    painter.save();
    // Only x is shifted, so drawTreeLines draws relative to the item's left edge but takes an
    // absolute top.
    painter.translate(rect.left(), 0);
    drawTreeLines(painter, index, level, rect.top());
    painter.restore();

    // Rows at any level other than m_lineLevel are headings.
    const bool heading = level != m_lineLevel;
    QRect rest = rect;
    rest.setLeft(rect.left() + kOutlineIndent * level + kOutlineIndent + (heading ? 2 : 0));
    if (!heading) {
        // The item's own left edge is the column origin, so the indented line's columns still sit
        // under the header.
        DisplayPartLine(painter, index, rest, rect.left(), text, back);
        return;
    }
    const CKVOTextline* line = Line(index);
    if (!line)
        return;
    QColor colour = text;
    // A highlighted row keeps the text colour; otherwise level-0 headings get their own colour
    // when lines sit deeper than level 2.
    if (back != HighlightColour())
        colour = level == 0 && m_lineLevel > 2 ? kOutlineTopHeading : kOutlineHeading;
    painter.setPen(colour);
    const TextBox box{&painter, viewport()};
    const int textHeight = box.height(NormalFont(), kAlphabet);
    // The heading is centred vertically and moved one pixel down, starting 26 pixels into its
    // level's indentation.
    box.line(NormalFont(), rect.left() + kOutlineIndent * level + 26, rect.top() + (rect.height() - textHeight) / 2 + 1,
             rect.right() + 1, ListText(line->m_description));
}

int CPartTreeCtrl::DrawItemContent(QPainter& painter, const CKVOTextline* line, const QRect& rect, const QFont& font,
                                   bool measureOnly, bool useOrderQuantity)
{
    // Part lines and null lines are printed as the part list prints them.
    if (!line || !line->IsHeading)
        return CKVOPartCtrl::DrawItemContent(painter, line, rect, font, measureOnly, useOrderQuantity);
    // Depth counts the nonzero numbers among group, section and line number, from 0 to 3, and the
    // heading is indented by depth + 1.
    const int depth = (line->m_group != 0) + (line->m_section != 0) + (line->m_lineNo != 0);
    const TextBox box{&painter, painter.device()};
    const int height = box.height(font, kAlphabet);
    if (!measureOnly) {
        painter.save();
        painter.setPen(m_lineLevel >= 3 && depth == 0 ? kOutlineTopHeading : kOutlineHeading);
        box.line(font, rect.left() + kOutlineIndent * (depth + 1), rect.top() + 1 + (rect.height() - height) / 2,
                 rect.right() + 1, ListText(line->m_description));
        painter.restore();
    }
    // In measure-only mode the height is returned without drawing.
    return height;
}

void CPartTreeCtrl::mouseDoubleClickEvent(QMouseEvent* event)
{
    // While m_busy is set, double-clicks are swallowed without toggling.
    if (m_busy) {
        event->accept();
        return;
    }
    // The row is toggled before the base handler runs, and the signal then carries the current
    // index.
    ToggleCurrent();
    CKVOPartCtrl::mouseDoubleClickEvent(event);
    if (GetCurrentIndex() >= 0)
        emit itemDoubleClicked(GetCurrentIndex());
}

} // namespace kvo::ui
