/*
 * Turns the controls of a dialog template into Qt widgets. makeControl picks a widget by class
 * name and styles, unless a factory registered through substitute replaces it. build places each
 * widget at its rectangle converted from dialog units, tags it with its id, and applies its
 * enabled, visible and focus state. While walking the controls in template order, build keeps
 * three pieces of running state: the radio group of the current WS_GROUP run, the mnemonic statics
 * still waiting for a buddy, and the previous focusable widget for the tab chain. The returned
 * ControlMap holds the id and widget pairs in order, plus each radio's group.
 */
#include "framework/template_builder.h"

#include "framework/control_helpers.h"
#include "framework/template_group_box.h"

#include "base/text.h"
#include "qtui/dialog_font.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFont>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QTabBar>
#include <QTextEdit>
#include <QTreeWidget>
#include <array>

using vantor::iequalsAscii;
using vantor::resources::DialogControl;
using vantor::resources::DialogTemplate;

namespace kvo::ui {

namespace {

// build sets this property and controlId reads it, so both rely on this one name.
constexpr const char* kControlIdProperty = "controlId";

// These are the names isKnownControlClass accepts. makeControl tests the same names one by one, so
// a new class has to be added in both places.
constexpr std::array<std::string_view, 11> kClasses = {
    "button",          "edit",          "static",        "listbox",     "combobox", "msctls_progress32",
    "SysTabControl32", "SysTreeView32", "SysListView32", "RichEdit20A", "site"};

enum class ButtonKind { Push, Radio, Check, GroupBox };

// The styles are tested in this order, so a control carrying both a radio and a check style counts
// as a radio. Any button without these styles is a push button.
ButtonKind buttonKind(const DialogControl& c)
{
    if (c.hasStyle("BS_AUTORADIOBUTTON") || c.hasStyle("BS_RADIOBUTTON"))
        return ButtonKind::Radio;
    if (c.hasStyle("BS_AUTOCHECKBOX") || c.hasStyle("BS_CHECKBOX"))
        return ButtonKind::Check;
    if (c.hasStyle("BS_GROUPBOX"))
        return ButtonKind::GroupBox;
    return ButtonKind::Push;
}

QWidget* makeButton(const DialogControl& c, QWidget* parent)
{
    const QString text = QString::fromStdString(c.text);
    switch (buttonKind(c)) {
    case ButtonKind::Radio: {
        auto* radio = new QRadioButton(text, parent);
        radio->setAutoExclusive(false); // exclusive through its group's QButtonGroup
        return radio;
    }
    case ButtonKind::Check: return new QCheckBox(text, parent);
    case ButtonKind::GroupBox: return new TemplateGroupBox(text, parent);
    case ButtonKind::Push: break;
    }
    auto* button = new QPushButton(text, parent);
    // BS_DEFPUSHBUTTON makes this the button QDialog presses on Enter.
    button->setDefault(c.hasStyle("BS_DEFPUSHBUTTON"));
    return button;
}

QWidget* makeEdit(const DialogControl& c, QWidget* parent)
{
    // ES_MULTILINE picks a QPlainTextEdit, and every other edit becomes a QLineEdit. ES_PASSWORD
    // and ES_NUMBER apply only to the single-line kind.
    const bool readOnly = c.hasStyle("ES_READONLY");
    if (c.hasStyle("ES_MULTILINE")) {
        auto* edit = new QPlainTextEdit(QString::fromStdString(c.text), parent);
        edit->setReadOnly(readOnly);
        // Enter reaches a multi-line edit only with ES_WANTRETURN; the page's key handling
        // presses its default button otherwise.
        edit->setProperty("wantReturn", c.hasStyle("ES_WANTRETURN"));
        // Tab moves to the next control in the dialog's tab chain instead of inserting a tab
        // character.
        edit->setTabChangesFocus(true);
        return edit;
    }
    auto* edit = new QLineEdit(QString::fromStdString(c.text), parent);
    edit->setReadOnly(readOnly);
    if (c.hasStyle("ES_PASSWORD"))
        edit->setEchoMode(QLineEdit::Password);
    if (c.hasStyle("ES_NUMBER"))
        edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
    return edit;
}

QWidget* makeStatic(const DialogControl& c, QWidget* parent)
{
    auto* label = new QLabel(QString::fromStdString(c.text), parent);
    // As plain text, a '&' shows literally. build switches a static whose text contains '&' to
    // AutoText.
    label->setTextFormat(Qt::PlainText);
    // The text always starts at the top. SS_CENTER wins over SS_RIGHT when both are set.
    label->setAlignment(Qt::AlignTop | (c.hasStyle("SS_CENTER")  ? Qt::AlignHCenter
                                        : c.hasStyle("SS_RIGHT") ? Qt::AlignRight
                                                                 : Qt::AlignLeft));
    // Icon statics are not wrapped; every other static wraps its text.
    label->setWordWrap(!c.hasStyle("SS_ICON"));
    if (c.hasStyle("SS_SUNKEN"))
        label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    return label;
}

QWidget* makeListBox(const DialogControl& c, QWidget* parent)
{
    auto* list = new QListWidget(parent);
    // Extended selection wins over multiple selection when both styles are present.
    list->setSelectionMode(c.hasStyle("LBS_EXTENDEDSEL")   ? QAbstractItemView::ExtendedSelection
                           : c.hasStyle("LBS_MULTIPLESEL") ? QAbstractItemView::MultiSelection
                                                           : QAbstractItemView::SingleSelection);
    list->setSortingEnabled(c.hasStyle("LBS_SORT"));
    // Rows share one height unless the template asks for variable-height owner-drawn rows.
    list->setUniformItemSizes(!c.hasStyle("LBS_OWNERDRAWVARIABLE"));
    KeepSelectionOnBlankClicks(list);
    return list;
}

QWidget* makeComboBox(const DialogControl& c, QWidget* parent)
{
    auto* combo = new QComboBox(parent);
    // Only CBS_DROPDOWN makes the box editable; any other combo box is a plain selector.
    combo->setEditable(c.hasStyle("CBS_DROPDOWN"));
    if (c.hasStyle("CBS_SORT"))
        combo->setInsertPolicy(QComboBox::InsertAlphabetically);
    return combo;
}

// With report set, as for list views, there is a visible header and no root decoration. Without
// it, as for tree views, there are expand decorations and no header. Both have one column.
QWidget* makeTree(bool report, QWidget* parent)
{
    auto* tree = new QTreeWidget(parent);
    tree->setRootIsDecorated(!report);
    tree->setHeaderHidden(!report);
    tree->setColumnCount(1);
    KeepSelectionOnBlankClicks(tree);
    return tree;
}

QWidget* makeControl(const DialogControl& c, QWidget* parent)
{
    // Class names are compared without case. Each known class maps to exactly one branch below.
    const std::string_view kind = c.kind;
    if (iequalsAscii(kind, "button"))
        return makeButton(c, parent);
    if (iequalsAscii(kind, "edit"))
        return makeEdit(c, parent);
    if (iequalsAscii(kind, "static"))
        return makeStatic(c, parent);
    if (iequalsAscii(kind, "listbox"))
        return makeListBox(c, parent);
    if (iequalsAscii(kind, "combobox"))
        return makeComboBox(c, parent);
    if (iequalsAscii(kind, "msctls_progress32")) {
        auto* bar = new QProgressBar(parent);
        // The bar starts empty with a 0 to 100 range, so a caller can set a percentage, and it
        // shows no text.
        bar->setRange(0, 100);
        bar->setValue(0);
        bar->setTextVisible(false);
        return bar;
    }
    if (iequalsAscii(kind, "SysTabControl32")) {
        auto* tabs = new QTabBar(parent);
        // Tabs keep their natural widths instead of stretching across the bar.
        tabs->setExpanding(false);
        return tabs;
    }
    if (iequalsAscii(kind, "SysTreeView32"))
        return makeTree(false, parent);
    if (iequalsAscii(kind, "SysListView32"))
        return makeTree(true, parent);
    if (iequalsAscii(kind, "RichEdit20A")) {
        auto* edit = new QTextEdit(parent);
        edit->setReadOnly(c.hasStyle("ES_READONLY"));
        return edit;
    }
    return new QWidget(parent); // "site" and classes this program does not know
}

// Statics, group boxes and progress bars never take the focus; other controls take it by Tab
// when the template gives them a tab stop, and by click otherwise, as in a Windows dialog.
Qt::FocusPolicy focusPolicyOf(const DialogControl& c, const QWidget* widget)
{
    if (qobject_cast<const QLabel*>(widget) || qobject_cast<const QGroupBox*>(widget) ||
        qobject_cast<const QProgressBar*>(widget))
        return Qt::NoFocus;
    if (c.hasStyle("WS_TABSTOP"))
        return Qt::StrongFocus;
    // A "site" without WS_TABSTOP keeps the policy its widget already has, which is either a
    // substituted factory's choice or QWidget's default. Every other control without WS_TABSTOP
    // takes the focus only by click.
    return iequalsAscii(c.kind, "site") ? widget->focusPolicy() : Qt::ClickFocus;
}

} // namespace

int controlId(const QWidget* widget)
{
    // Null, or a widget without the property, gives 0, because an empty QVariant converts to 0.
    return widget ? widget->property(kControlIdProperty).toInt() : 0;
}

bool isKnownControlClass(std::string_view kind)
{
    for (std::string_view known : kClasses)
        if (iequalsAscii(kind, known))
            return true;
    return false;
}

QFont templateFont(const DialogTemplate& dialog, const vantor::resources::DialogFont& bundleFont)
{
    // The template's own font takes precedence over the bundle's font.
    const vantor::resources::DialogFont& font = dialog.font ? *dialog.font : bundleFont;
    return vantor::qtui::dialogFont(font.face, font.points);
}

QWidget* ControlMap::item(int id) const
{
    // This is a linear scan in template order, so among duplicate ids the first wins. A widget
    // that has been destroyed comes back as null through its QPointer.
    for (const auto& [controlId, widget] : m_controls)
        if (controlId == id)
            return widget;
    return nullptr;
}

QButtonGroup* ControlMap::radioGroup(int id) const
{
    auto it = m_radioGroups.find(id);
    // Null is returned both for an id that was never a radio and for a group already deleted along
    // with its host.
    return it == m_radioGroups.end() ? nullptr : it->second.data();
}

void TemplateBuilder::substitute(int id, ControlFactory factory)
{
    // A second call for the same id replaces the earlier factory.
    m_factories[id] = std::move(factory);
}

ControlMap TemplateBuilder::build(const DialogTemplate& dialog, QWidget* host, DialogBaseUnits units) const
{
    ControlMap map;
    // The template size is converted from the origin, so only its width and height matter.
    map.m_size = dialogRectToPixels(0, 0, dialog.width, dialog.height, units).size();
    host->resize(map.m_size);
    host->setWindowTitle(QString::fromStdString(dialog.caption));

    QWidget* previousFocusable = nullptr;
    QButtonGroup* group = nullptr; // the radio group of the current WS_GROUP run
    std::vector<QLabel*> labelsAwaitingBuddy;
    for (const DialogControl& c : dialog.controls) {
        auto factory = m_factories.find(c.id);
        // A factory that returns null still gets a placeholder, so every control keeps an entry
        // and an id.
        QWidget* widget = factory != m_factories.end() ? factory->second(c, host) : makeControl(c, host);
        if (!widget)
            widget = new QWidget(host);
        // The widget is reparented to the host in case a factory made it without a parent or under
        // another widget.
        widget->setParent(host);
        widget->setProperty(kControlIdProperty, c.id);
        QRect rect = dialogRectToPixels(c.x, c.y, c.width, c.height, units);
        // A combo box's template height includes its drop-down list; the box itself is one line.
        if (auto* combo = qobject_cast<QComboBox*>(widget))
            rect.setHeight(std::min(rect.height(), combo->sizeHint().height()));
        widget->setGeometry(rect);
        widget->setEnabled(!c.hasStyle("WS_DISABLED"));
        widget->setVisible(!c.hasStyle("NOT_VISIBLE"));
        // The policy is set here, before the buddy and tab-order steps below read it back.
        widget->setFocusPolicy(focusPolicyOf(c, widget));

        // A group runs from a control with WS_GROUP to the next one; its radios exclude each other.
        if (c.hasStyle("WS_GROUP"))
            group = nullptr;
        if (auto* radio = qobject_cast<QRadioButton*>(widget)) {
            if (!group) {
                group = new QButtonGroup(host);
                group->setExclusive(true);
            }
            // The button's id is its position in the run. For example, three radios in one run get
            // 0, 1 and 2.
            group->addButton(radio, static_cast<int>(group->buttons().size()));
            // Every radio of the run maps to the same group, so a lookup by any of their ids finds
            // it.
            map.m_radioGroups[c.id] = group;
        }

        // A static's mnemonic moves the focus to the next control that takes it.
        if (widget->focusPolicy() != Qt::NoFocus) {
            // All waiting statics get the first focusable control after them as their buddy, and
            // then the list is cleared. This runs before the current control is queued, and
            // statics never take the focus, so no static becomes its own buddy.
            for (QLabel* label : labelsAwaitingBuddy)
                label->setBuddy(widget);
            labelsAwaitingBuddy.clear();
        }
        // Only statics whose text contains '&' wait for a buddy. Their text format is changed from
        // plain text to AutoText.
        if (auto* label = qobject_cast<QLabel*>(widget); label && c.text.find('&') != std::string::npos) {
            label->setTextFormat(Qt::AutoText);
            labelsAwaitingBuddy.push_back(label);
        }

        // Tab order follows template order over focusable widgets only. Each one is chained after
        // the one before it.
        if (widget->focusPolicy() != Qt::NoFocus) {
            if (previousFocusable)
                QWidget::setTabOrder(previousFocusable, widget);
            previousFocusable = widget;
        }
        // Every control is recorded here, placeholders included.
        map.m_controls.emplace_back(c.id, widget);
    }
    return map;
}

} // namespace kvo::ui
