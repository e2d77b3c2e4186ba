/*
 * Keeps a vector of rows, each holding a borrowed record pointer, a check state and a height, and
 * exposes them to Qt views as a flat list. Changes to the row set go through addItem, insertItem,
 * removeItem and clear, which wrap the vector change in Qt's begin/end notifications so that
 * attached views stay in step. Changes to a single row go through setCheckState and setHeight,
 * which emit dataChanged only when the stored value really changes. The row accessors check the
 * row first: reads of a missing row give null, unchecked or 0, and writes do nothing or return
 * false.
 */
#include "lists/list_model.h"

#include <algorithm>

#include <QSize>

namespace kvo::ui {

int KvoListModel::rowCount(const QModelIndex& parent) const
{
    // A valid parent would mean asking for children of a row, and a flat list has none.
    return parent.isValid() ? 0 : static_cast<int>(m_items.size());
}

QVariant KvoListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || !valid(index.row()))
        return {};
    const Item& item = m_items[static_cast<std::size_t>(index.row())];
    switch (role) {
    // The state goes out as an int, the same form that setData reads back with toInt.
    case Qt::CheckStateRole: return static_cast<int>(item.check);
    // A width of 0 leaves the width to the view; only the height comes from the row.
    case Qt::SizeHintRole: return QSize(0, item.height);
    case HeightRole: return item.height;
    // The record travels as an untyped void* inside the QVariant, so a reader must cast it back to
    // CObject*; the model does not own it.
    case RecordRole: return QVariant::fromValue(static_cast<void*>(item.record));
    default: return {};
    }
}

bool KvoListModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || !valid(index.row()) || role != Qt::CheckStateRole)
        return false;
    // A value that does not convert gives toInt 0, which is Qt::Unchecked; true is returned even
    // when the state was already equal and nothing was signalled.
    setCheckState(index.row(), static_cast<Qt::CheckState>(value.toInt()));
    return true;
}

Qt::ItemFlags KvoListModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Every valid row gets the same flags; being user-checkable lets views toggle rows through
    // setData with CheckStateRole.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemNeverHasChildren;
}

int KvoListModel::addItem(CObject* record, int height)
{
    // The new row's index is the old count: with 3 items the row becomes 3.
    const int row = static_cast<int>(m_items.size());
    beginInsertRows({}, row, row);
    m_items.push_back({record, Qt::Unchecked, height});
    endInsertRows();
    return row;
}

int KvoListModel::insertItem(int row, CObject* record, int height)
{
    // Out-of-range rows are clamped rather than refused: with 3 items, row 7 becomes 3 (an append)
    // and row -2 becomes 0.
    row = std::clamp(row, 0, static_cast<int>(m_items.size()));
    beginInsertRows({}, row, row);
    m_items.insert(m_items.begin() + row, Item{record, Qt::Unchecked, height});
    endInsertRows();
    return row;
}

bool KvoListModel::removeItem(int row)
{
    if (!valid(row))
        return false;
    // The rows after the removed one move up by one index.
    beginRemoveRows({}, row, row);
    m_items.erase(m_items.begin() + row);
    endRemoveRows();
    return true;
}

void KvoListModel::clear()
{
    // An empty model skips the reset, so views get no notification when nothing changes.
    if (m_items.empty())
        return;
    beginResetModel();
    m_items.clear();
    endResetModel();
}

CObject* KvoListModel::record(int row) const
{
    return valid(row) ? m_items[static_cast<std::size_t>(row)].record : nullptr;
}

Qt::CheckState KvoListModel::checkState(int row) const
{
    return valid(row) ? m_items[static_cast<std::size_t>(row)].check : Qt::Unchecked;
}

void KvoListModel::setCheckState(int row, Qt::CheckState state)
{
    // An unchanged state returns without signalling, so views are not asked to repaint.
    if (!valid(row) || m_items[static_cast<std::size_t>(row)].check == state)
        return;
    m_items[static_cast<std::size_t>(row)].check = state;
    const QModelIndex at = index(row);
    emit dataChanged(at, at, {Qt::CheckStateRole});
}

int KvoListModel::height(int row) const
{
    return valid(row) ? m_items[static_cast<std::size_t>(row)].height : 0;
}

bool KvoListModel::setHeight(int row, int height)
{
    if (!valid(row) || m_items[static_cast<std::size_t>(row)].height == height)
        return false;
    m_items[static_cast<std::size_t>(row)].height = height;
    const QModelIndex at = index(row);
    // Both roles are named because the height is exposed through SizeHintRole and HeightRole
    // alike.
    emit dataChanged(at, at, {Qt::SizeHintRole, HeightRole});
    return true;
}

} // namespace kvo::ui
