// A stand-in for the button widget where only its place in a button strip matters: attribute 401
// (the strip cell) is stored and, without repaint, makes the widget invisible, 24 x 24 and a member
// of its parent's strip, as the button does; 400 (the style id) applies the style. Used by the
// widget-set tests and by gwdemo's "button" class.
#pragma once

#include "viewer/widgets/widget.h"

namespace vantor::viewer::testing {

class StripButtonDouble : public GW_CWidget {
public:
    StripButtonDouble(GW_CWidget* parent, int type) : GW_CWidget(parent, type) {}

    int IsLayoutChild() override { return 1; }
    int SetValue(int id, AttrValue value, int repaint) override;
    int GetValue(int id, AttrValue* value) override;

    // A ButtonFactory making this class (for CreateStyledButton).
    static GW_CWidget* make(GW_CWidget* parent, int type);

private:
    AttrValue m_style = 0;
    AttrValue m_stripCell = 0;
};

} // namespace vantor::viewer::testing
