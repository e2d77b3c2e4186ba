/*
 * DataExchange ties controls, looked up by id, to caller variables. Each of text, check, radio,
 * index and selectedText records a read lambda and a show lambda, and returns *this so the calls
 * chain. Each lambda captures the widget and a reference to the variable, so those variables must
 * outlive the bindings. readControls runs every read in the order recorded. showMembers runs the
 * shows in two passes: plain bindings first, then the radio and index ones.
 */
#include "framework/data_exchange.h"

#include "framework/control_helpers.h"
#include "framework/qt_string.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace kvo::ui {

namespace {

// The casts are tried in a fixed order and the first match decides. A null or unsupported widget
// gives an empty string.
std::string windowText(QWidget* widget)
{
    if (auto* line = qobject_cast<QLineEdit*>(widget))
        return line->text().toStdString();
    if (auto* plain = qobject_cast<QPlainTextEdit*>(widget))
        return plain->toPlainText().toStdString();
    if (auto* rich = qobject_cast<QTextEdit*>(widget))
        return rich->toPlainText().toStdString();
    if (auto* label = qobject_cast<QLabel*>(widget))
        return label->text().toStdString();
    if (auto* combo = qobject_cast<QComboBox*>(widget))
        return combo->currentText().toStdString();
    if (auto* button = qobject_cast<QAbstractButton*>(widget))
        return button->text().toStdString();
    return {};
}

// AfxSetWindowText: an unchanged text is not written again, so no change notification runs.
void setWindowText(QWidget* widget, const std::string& value)
{
    if (windowText(widget) == value)
        return;
    const QString text = toQt(value);
    // A combo box that is not editable matches no branch, so it keeps its text, and so does any
    // other widget kind.
    if (auto* line = qobject_cast<QLineEdit*>(widget))
        line->setText(text);
    else if (auto* plain = qobject_cast<QPlainTextEdit*>(widget))
        plain->setPlainText(text);
    else if (auto* rich = qobject_cast<QTextEdit*>(widget))
        rich->setPlainText(text);
    else if (auto* label = qobject_cast<QLabel*>(widget))
        label->setText(text);
    else if (auto* combo = qobject_cast<QComboBox*>(widget); combo && combo->isEditable())
        combo->setEditText(text);
    else if (auto* button = qobject_cast<QAbstractButton*>(widget))
        button->setText(text);
}

} // namespace

void DataExchange::add(bool indexLast, std::function<void()> read, std::function<void()> show)
{
    m_bindings.push_back(Binding{indexLast, std::move(read), std::move(show)});
}

DataExchange& DataExchange::text(int id, std::string& value, int maxChars)
{
    QWidget* widget = m_controls.item(id);
    // The length limit applies only to line edits and only when maxChars is positive. It is set
    // once, when the binding is made, not on each show.
    if (auto* line = qobject_cast<QLineEdit*>(widget); line && maxChars > 0)
        line->setMaxLength(maxChars);
    add(
        false,
        [widget, &value] {
            if (widget)
                value = windowText(widget);
        },
        [widget, &value] {
            if (widget)
                setWindowText(widget, value);
        });
    return *this;
}

DataExchange& DataExchange::check(int id, int& value)
{
    // A null box makes both lambdas do nothing.
    auto* box = m_controls.itemAs<QCheckBox>(id);
    add(
        false,
        [box, &value] {
            // The tri-state maps 0 to unchecked, 1 to checked and 2 to partially checked. Any
            // other value is shown as unchecked.
            if (box)
                value = box->checkState() == Qt::Checked ? 1 : box->checkState() == Qt::PartiallyChecked ? 2 : 0;
        },
        [box, &value] {
            if (box)
                box->setCheckState(value == 1 ? Qt::Checked : value == 2 ? Qt::PartiallyChecked : Qt::Unchecked);
        });
    return *this;
}

DataExchange& DataExchange::radio(int firstId, int& value)
{
    QButtonGroup* group = m_controls.radioGroup(firstId);
    // Setting indexLast to true defers this show to the second pass of showMembers.
    add(
        true,
        [group, &value] {
            // checkedId gives -1 when no button is checked.
            if (group)
                value = group->checkedId();
        },
        [group, &value] {
            if (!group)
                return;
            // Clearing every button needs the group's exclusivity off for a moment.
            group->setExclusive(false);
            // A value that matches no button's id leaves every button unchecked.
            for (QAbstractButton* button : group->buttons())
                button->setChecked(group->id(button) == value);
            group->setExclusive(true);
        });
    return *this;
}

DataExchange& DataExchange::index(int id, int& value)
{
    QWidget* widget = m_controls.item(id);
    add(
        true,
        [widget, &value] {
            // A widget that is neither a list nor a combo leaves value as it was.
            if (auto* list = qobject_cast<QListWidget*>(widget))
                value = ListGetCurSel(list);
            else if (auto* combo = qobject_cast<QComboBox*>(widget))
                value = ComboGetCurSel(combo);
        },
        [widget, &value] {
            if (auto* list = qobject_cast<QListWidget*>(widget))
                ListSetCurSel(list, value);
            else if (auto* combo = qobject_cast<QComboBox*>(widget))
                ComboSetCurSel(combo, value);
        });
    return *this;
}

DataExchange& DataExchange::selectedText(int id, std::string& value)
{
    QWidget* widget = m_controls.item(id);
    add(
        false,
        [widget, &value] {
            if (auto* list = qobject_cast<QListWidget*>(widget)) {
                const int sel = ListGetCurSel(list);
                // A list with nothing selected reads as an empty string.
                value = sel < 0 ? std::string() : list->item(sel)->text().toStdString();
            } else if (auto* combo = qobject_cast<QComboBox*>(widget)) {
                value = combo->currentText().toStdString();
            }
        },
        [widget, &value] {
            if (auto* list = qobject_cast<QListWidget*>(widget)) {
                // When no entry matches, the list's selection stays unchanged.
                ListSelectString(list, -1, toQt(value));
            } else if (auto* combo = qobject_cast<QComboBox*>(widget)) {
                // When no entry matches, an editable combo gets the value as its edit text. A
                // combo that is not editable keeps its old selection.
                if (ComboSelectString(combo, -1, toQt(value)) < 0 && combo->isEditable())
                    combo->setEditText(toQt(value));
            }
        });
    return *this;
}

void DataExchange::readControls()
{
    for (const Binding& b : m_bindings)
        b.read();
}

void DataExchange::showMembers()
{
    // With bindings recorded as [index, text], the text show runs first and the index show second.
    for (bool indexPass : {false, true})
        for (const Binding& b : m_bindings)
            if (b.indexLast == indexPass)
                b.show();
}

} // namespace kvo::ui
