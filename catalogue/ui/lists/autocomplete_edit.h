// A text box that offers completions while the user types: a pop-up list below it, filled by the
// owner with entries of two parts joined by " - " (a keyword and its text, a part number and its
// description). The edit shows and hides the list, moves its selection with the cursor keys,
// selects the first entry that matches a typed text holding a blank, and takes the chosen entry's
// second part (or first) when the user clicks it or leaves the edit. The list never takes the
// focus or activates its window.
#pragma once

#include <QLineEdit>
#include <QListWidget>
#include <QPointer>

namespace kvo::ui {

class CAutoCompleteEdit;

inline constexpr int kAutoCompleteListWidth = 250;
inline constexpr int kAutoCompleteListHeight = 180;
inline constexpr QPoint kAutoCompleteListOffset{10, 2};

class CAutoCompleteList : public QListWidget {
    Q_OBJECT
public:
    explicit CAutoCompleteList(CAutoCompleteEdit* edit);
    // Inserts the entry in order, without regard to case, by the locale's collation; returns its
    // index.
    int AddEntry(const QString& text, qint64 itemData = 0);
    qint64 EntryData(int index) const;
    int GetCurSel() const { return currentRow(); }
    void SetCurSel(int index);
    // How many entries fit into the list's client area (at least 1).
    int VisibleEntries() const;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override { mousePressEvent(event); }

private:
    CAutoCompleteEdit* m_edit;
};

class CAutoCompleteEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit CAutoCompleteEdit(QWidget* parent = nullptr);
    ~CAutoCompleteEdit() override;

    // The pop-up list, made when missing.
    CAutoCompleteList* GetList();
    // The list when it was made, else null.
    CAutoCompleteList* ExistingList() const;
    // Removes the list's selection and every entry.
    void Reset();
    void ShowList();
    void HideList();
    bool IsListVisible() const;
    // Puts the selected entry's part into the edit (when the text is long enough) and hides the list.
    void AcceptSelection();

    int m_minLength = 0;
    bool m_enabled = true;
    // Set while the edit changes its own text: the change is not typing.
    bool m_settingText = false;
    // An accepted entry gives its part after " - " (else the part before it).
    bool m_secondPart = true;

    // The part of an entry the edit takes: after " - " (or before it), or the whole entry when
    // " - " does not occur after its first character.
    static QString EntryPart(const QString& entry, bool secondPart);
    // Whether the entry's part before " - " (or else the part after it) begins with the text,
    // without regard to case.
    static bool EntryMatches(const QString& entry, const QString& text);

signals:
    // The text changed (typed or set), after the edit's own handling; `settingText` tells the
    // owner the edit put an accepted entry there.
    void textChangedByEdit(bool settingText);

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    void onTextChanged();

    QPointer<CAutoCompleteList> m_list;
};

} // namespace kvo::ui
