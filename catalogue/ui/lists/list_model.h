// The model behind the catalogue's owner-drawn lists: one row per borrowed record (a part line
// or a note that the filling page owns), with its check state and its measured height.
#pragma once

#include <QAbstractListModel>

#include <vector>

namespace kvo {
class CObject;
} // namespace kvo

namespace kvo::ui {

class KvoListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { RecordRole = Qt::UserRole + 1, HeightRole };

    explicit KvoListModel(QObject* parent = nullptr) : QAbstractListModel(parent) {}

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // Appends a row for `record` (not owned; may be null) and returns its index.
    int addItem(CObject* record, int height);
    // Inserts a row before `row` (at the end when past it) and returns its index.
    int insertItem(int row, CObject* record, int height);
    // Removes the row; false when there is none.
    bool removeItem(int row);
    void clear();

    CObject* record(int row) const;
    Qt::CheckState checkState(int row) const;
    void setCheckState(int row, Qt::CheckState state);
    int height(int row) const;
    // Stores a new height; returns false (and signals nothing) when it is unchanged.
    bool setHeight(int row, int height);

private:
    struct Item {
        CObject* record = nullptr;
        Qt::CheckState check = Qt::Unchecked;
        int height = 25;
    };
    bool valid(int row) const { return row >= 0 && row < static_cast<int>(m_items.size()); }
    std::vector<Item> m_items;
};

} // namespace kvo::ui
