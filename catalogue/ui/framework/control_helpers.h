// List, combo and tab controls with the Windows semantics the windows' code is written against:
// a selection made by the program never notifies (LB_SETCURSEL, CB_SETCURSEL and TCM_SETCURSEL
// send nothing; the code calls its handler itself when it wants to), a selection the user makes
// notifies once, and "select by string" selects the entry equal to the text, else the first that
// begins with it, without regard to case, keeping the selection when none does. Tree selection notifies, as a
// Windows tree does, so it needs no helper.
#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <functional>
#include <vector>

class QAbstractItemView;
class QComboBox;
class QListWidget;
class QTabBar;
class QWidget;

namespace kvo::ui {

// --- List boxes (LB_*) ---
// The selection (single-selection lists) or the caret entry (multiple selection); -1 for none.
int ListGetCurSel(const QListWidget* list);
// Selects the entry (-1: none) without notifying.
void ListSetCurSel(QListWidget* list, int index);
// LB_FINDSTRING: the first entry after `startAfter` (-1: from the top) that equals `text`, else
// the first that begins with it, without regard to case, searching round to the top; -1 when none.
// An empty text matches the first entry searched. Every look-up by name goes through here, so a
// name finds its own entry even when another entry's name begins with it.
int ListFindString(const QListWidget* list, int startAfter, const QString& text);
// The look-up of ListFindString in texts that no list shows (yet).
int FindStringIn(const QStringList& texts, int startAfter, const QString& text);
// LB_SELECTSTRING: selects the entry ListFindString finds, without notifying, and returns its
// index; -1 and the selection unchanged when none begins with the text.
int ListSelectString(QListWidget* list, int startAfter, const QString& text);
// LB_SETSEL in a multiple-selection list: (de)selects the entry, or every entry for -1, without
// notifying.
void ListSetSel(QListWidget* list, int index, bool select);
// The selected entries in list order.
std::vector<int> ListGetSelItems(const QListWidget* list);
// LBN_SELCHANGE: `handler` runs once for each selection change the user makes.
void OnListSelChange(QListWidget* list, std::function<void()> handler);
// A click on no entry (the blank space below the last one) leaves selection and caret as they are,
// as a Windows list box and tree do; the view only takes the focus. Qt's views would clear the
// selection, which the windows read as the user's choice of nothing.
void KeepSelectionOnBlankClicks(QAbstractItemView* view);

// --- Combo boxes (CB_*) ---
int ComboGetCurSel(const QComboBox* combo);
void ComboSetCurSel(QComboBox* combo, int index);
int ComboFindString(const QComboBox* combo, int startAfter, const QString& text);
int ComboSelectString(QComboBox* combo, int startAfter, const QString& text);
// Appends an entry with item data, as CB_ADDSTRING and CB_SETITEMDATA do: the selection stays
// as it was (Qt would select the first entry put into an empty box).
int ComboAddString(QComboBox* combo, const QString& text, qint64 itemData = 0);
int ComboInsertString(QComboBox* combo, int index, const QString& text, qint64 itemData = 0);
qint64 ComboGetItemData(const QComboBox* combo, int index);
// CBN_SELCHANGE: the user chose an entry (with the mouse or the keyboard).
void OnComboSelChange(QComboBox* combo, std::function<void()> handler);

// --- Tab controls (TCM_*) ---
void TabSetCurSel(QTabBar* tabs, int index);

// --- Scopes ---
// A widget's redrawing switched off for the scope (SetRedraw FALSE, then TRUE); a null widget is
// left alone.
class RedrawOff {
public:
    explicit RedrawOff(QWidget* widget);
    ~RedrawOff();
    RedrawOff(const RedrawOff&) = delete;
    RedrawOff& operator=(const RedrawOff&) = delete;

private:
    QWidget* m_widget;
};

} // namespace kvo::ui
