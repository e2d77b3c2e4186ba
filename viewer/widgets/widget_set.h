// The widget set as a whole: styles (named attribute sets any widget can apply), the predefined
// button styles with their icons, the default widget cursor, and start-up and shut-down.
#pragma once

#include "viewer/widgets/attributes.h"

#include <QCursor>

class QImage;

namespace vantor::viewer {

class GW_CWidget;

// A style as given to attribute 0x4F: an id (-65536 to 65535, told apart by its low 16 bits) and
// `count` pairs. The widget set keeps its own copy, with (0x12E, 1) added as the last pair.
struct StyleRecord {
    int id = 0;
    int count = 0;
    const AttrPair* pairs = nullptr;
};

// Defines (or redefines) a style; false for a null record, a negative count or an id outside
// -65536 to 65535.
bool defineStyle(const StyleRecord* record);
// Sets the style's pairs on the widget without repaint (reason 3 fires for each); an id outside the
// range or never defined does nothing. Returns whether a style was applied.
bool applyStyle(GW_CWidget* widget, AttrValue styleId);
// The pairs of a defined style (with the added pair), or null.
const std::vector<AttrPair>* styleFor(AttrValue styleId);

// The predefined button styles: id, icon number and strip cell.
struct PredefinedStyle {
    int id;
    int icon;
    int stripCell;
};
inline constexpr PredefinedStyle kPredefinedStyles[] = {{-7, 153, 3}, {-8, 167, 3}, {-5, 154, 2},
                                                        {-6, 152, 2}, {-3, 148, 0}, {-4, 150, 1}};
inline constexpr int kStyleMaximise = -5;
inline constexpr int kStyleRestore = -6;
inline constexpr int kStyleFlip = -7;

// The control's 16 x 16 icons 148, 150, 152, 153, 154 and 167 (our own artwork); null for other
// numbers. The pointer stays valid for the life of the process; it is the value of the label's
// icon attribute 0x135 in the predefined styles.
const QImage* controlIcon(int number);

// The widget set's default cursor (resource 162); the arrow until InitWidgetSet has run.
QCursor defaultWidgetCursor();

// The name of the widget windows' class (the Qt class name once the widget set has started).
const char* widgetWindowClassName();

// Start-up: the default cursor and the predefined styles. Returns true. Shut-down: frees every style.
bool InitWidgetSet();
void ExitWidgetSet();

} // namespace vantor::viewer
