// The base of the catalogue's owner-drawn check lists: a list view over KvoListModel whose
// delegate asks the control both to measure and to paint each item, with a column header placed
// above the list, three fonts, the check-box placement inside an item's first line and the
// notification of user check changes to the owner.
#pragma once

#include "resources/resources.h"
#include "lists/list_model.h"

#include <QFont>
#include <QHeaderView>
#include <QMenu>
#include <QListView>
#include <QPointer>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QStandardItemModel;

namespace kvo::ui {

// The message the owner gets once per item whose check state the user changed (wParam = index).
inline constexpr unsigned kWmAppCheckChanged = 0x8064;
inline constexpr int kHeaderId = 501;
inline constexpr int kHeaderHeightAbove = 22;
// The free pixels between a header and the control (or the parent's edge) above it.
inline constexpr int kHeaderGapAbove = 2;
inline constexpr int kMinColumnWidth = 15;
inline constexpr int kFirstLineHeight = 25;
inline constexpr int kCheckBoxSize = 13;

class CKVOListCtrlBase : public QListView {
    Q_OBJECT
public:
    explicit CKVOListCtrlBase(QWidget* parent = nullptr);
    ~CKVOListCtrlBase() override;

    KvoListModel& Model() { return m_model; }
    const KvoListModel& Model() const { return m_model; }

    // Creates the header (in the list's parent, 22 pixels above the list) and the fonts; the list
    // first makes room for the header (MakeRoomForHeader).
    void CreateHeader();
    // Moves the list's top down, keeping its bottom, until the header row above it lies inside
    // the parent and below every control shown above the list that shares columns with it. A
    // dialog template measures in dialog units, whose pixel size follows the dialog font, so the
    // room a template leaves above a list is not always a header's height.
    void MakeRoomForHeader();
    // Appends a column; refused when `index` is below the column count minus one. Column 0 is
    // widened by the check-box indent.
    bool AddColumn(int index, const QString& caption, int width);
    bool SetColumnWidth(int index, int width);
    int GetColumnLeft(int index) const;
    int ColumnCount() const { return static_cast<int>(m_widths.size()); }
    int ColumnWidth(int index) const;
    QHeaderView* Header() const { return m_header; }

    int ItemFromPoint(int x, int y) const;
    int GetCurrentIndex() const;
    // The selected items' indexes, ascending.
    std::vector<int> GetSelectedItems() const;
    // Makes the item current and the only one selected (-1: none), as the program's own choice.
    void SetCurSel(int index);

    // Adds a row for a borrowed record and measures it.
    int AddItem(CObject* record);
    void ResetContent();
    CObject* ItemData(int index) const { return m_model.record(index); }
    bool GetCheck(int index) const { return m_model.checkState(index) == Qt::Checked; }
    void SetCheck(int index, bool checked);
    int GetItemHeight(int index) const { return m_model.height(index); }

    // The check box of an item: the framework's place (vertically centred, one pixel in) for items
    // up to 25 pixels high, else centred in the item's first 25 pixels. Records the indent.
    QRect OnGetCheckPosition(const QRect& itemRect);
    int CheckBoxIndent() const { return m_checkIndent; }

    // Re-measures the item and stores its height when it changed.
    virtual void SetItemHeight(int index);
    virtual int MeasureItemHeight(int index) = 0;
    // Draws one item into `rect` with the given colours (the highlight colours when selected).
    virtual void DisplayItem(QPainter& painter, int index, const QRect& rect, const QColor& text,
                             const QColor& back) = 0;
    virtual void AddContextMenuItems(QMenu& menu, int index) = 0;
    virtual void SelectAllItems() = 0;
    // Whether the framework's check box is drawn before the item (only the part-line list does).
    virtual bool DrawsCheckBox() const { return false; }
    // Whether an item shows its check box (a part line without part number covers it).
    virtual bool ShowsCheckBox(int) const { return DrawsCheckBox(); }
    // Whether a shown box can be clicked; a disabled one is drawn greyed and ignores clicks.
    virtual bool CheckBoxEnabled(int) const { return true; }

    const QFont& NormalFont() const { return m_normalFont; }
    const QFont& BoldFont() const { return m_boldFont; }
    const QFont& DotsFont() const { return m_dotsFont; }
    // The second edition's indents and position texts: a list starts with the program's edition
    // (SetProgramSecondEdition) when it is built.
    bool SecondEdition() const { return m_secondEdition; }
    void SetSecondEdition(bool second) { m_secondEdition = second; }
    // The edition of the running program, which every list built after this call takes: the
    // application sets it when it starts, before it builds a window.
    static void SetProgramSecondEdition(bool second);

    QColor HighlightColour() const;

    // The language texts (strings 1389, 1390, 1432, 1433); without a bundle "missing string N".
    void SetBundle(std::shared_ptr<const vantor::resources::Bundle> bundle) { m_bundle = std::move(bundle); }
    QString LoadString(std::uint32_t id) const;
    // Builds the context menu's entries (menu 1005's first submenu, through the command router).
    void SetContextMenuFactory(std::function<QMenu*(QWidget* parent)> factory) { m_menuFactory = std::move(factory); }
    // The menu shown by the last right click (owned by the control until the next one).
    QMenu* LastContextMenu() const { return m_lastMenu; }

    // Called by the delegate.
    void PaintItem(QPainter& painter, const QRect& itemRect, int index, bool selected, bool focused);

signals:
    // WM_APP_CHECK_CHANGED to the owner.
    void checkChanged(int index);
    // The context menu is about to show (after the control added its own entries).
    void contextMenuAboutToShow(QMenu* menu, int index);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    // A user check change on `index` with the new state.
    virtual void OnCheckChange(int index, bool checked);
    void RemeasureAll();

    int ClientWidth() const;

private:
    void placeHeader();
    void onHeaderSectionResized(int logical, int oldSize, int newSize);
    void scaleColumns(int newWidth);

    KvoListModel m_model;
    QPointer<QHeaderView> m_header;
    QStandardItemModel* m_headerModel = nullptr;
    std::vector<std::uint16_t> m_widths;
    int m_checkIndent = 0;
    QFont m_normalFont;
    QFont m_boldFont;
    QFont m_dotsFont;
    int m_lastHeight = 0;
    int m_lastWidth = 0;
    bool m_secondEdition = false;
    bool m_inHeaderChange = false;
    std::shared_ptr<const vantor::resources::Bundle> m_bundle;
    std::function<QMenu*(QWidget*)> m_menuFactory;
    QPointer<QMenu> m_lastMenu;
};

} // namespace kvo::ui
