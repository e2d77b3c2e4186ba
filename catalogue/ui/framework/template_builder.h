// Dialog templates to widgets: each control of a template becomes a Qt widget at its converted
// rectangle, addressed by its control id as GetDlgItem addresses it, in the template's tab order
// and with its radio groups. A page may put a widget of its own at an id (the part list, the
// picture viewer, the chassis-number decoder) before the template is built.
#pragma once

#include "framework/dialog_units.h"
#include "resources/resources.h"

#include <QPointer>
#include <functional>
#include <map>
#include <vector>

class QButtonGroup;
class QFont;
class QWidget;

namespace kvo::ui {

// The id that GetDlgCtrlID gives a built control ("controlId" property), or 0 for another widget.
int controlId(const QWidget* widget);

// True for the control classes the builder makes a widget of (compared without case): "button",
// "edit", "static", "listbox", "combobox", "msctls_progress32", "SysTabControl32",
// "SysTreeView32", "SysListView32", "RichEdit20A" and "site" (a place a page fills itself).
bool isKnownControlClass(std::string_view kind);

// The font a template is laid out in: its own, else the bundle's dialog font, its Windows face
// mapped to the metric-compatible family (qtui/dialog_font.h).
QFont templateFont(const vantor::resources::DialogTemplate& dialog, const vantor::resources::DialogFont& bundleFont);

// The built controls of one template. Widgets belong to the host they were built into.
class ControlMap {
public:
    // The first control with the id (GetDlgItem), or null.
    QWidget* item(int id) const;
    template <typename T>
    T* itemAs(int id) const
    {
        return qobject_cast<T*>(item(id));
    }
    // Every control in template order, unnamed statics (-1) included.
    const std::vector<std::pair<int, QPointer<QWidget>>>& controls() const { return m_controls; }
    // The radio group that holds the radio button `id`, or null; its button ids are the
    // positions in the group (0 for the group's first radio), as DDX_Radio counts them.
    QButtonGroup* radioGroup(int id) const;
    // The widget's size when built: the template's converted size.
    QSize size() const { return m_size; }

private:
    friend class TemplateBuilder;
    std::vector<std::pair<int, QPointer<QWidget>>> m_controls;
    std::map<int, QPointer<QButtonGroup>> m_radioGroups;
    QSize m_size;
};

class TemplateBuilder {
public:
    using ControlFactory = std::function<QWidget*(const vantor::resources::DialogControl&, QWidget* parent)>;

    // Makes `factory`'s widget for control `id` in place of the class's own. The factory gets
    // the host as parent; the builder places the widget and sets its id, focus and state.
    void substitute(int id, ControlFactory factory);

    // Builds the controls into `host` (resized to the template's size, with the template's
    // caption as its title) and returns them by id. Classes the builder does not know become
    // empty widgets, so a bundle with a foreign class still opens.
    ControlMap build(const vantor::resources::DialogTemplate& dialog, QWidget* host, DialogBaseUnits units) const;

private:
    std::map<int, ControlFactory> m_factories;
};

} // namespace kvo::ui
