/*
 * Catches the two button attributes before the base widget does. The style id is stored and passed
 * on as the apply-style attribute. The strip cell is stored and joins the widget to its parent's
 * strip. All other ids, for both reading and writing, go to GW_CWidget.
 */
#include "viewer/widgets/testing/strip_button_double.h"

namespace vantor::viewer::testing {

int StripButtonDouble::SetValue(int id, AttrValue value, int repaint)
{
    switch (id) {
    case attr::kButtonStyle:
        m_style = value;
        SetAttribute(attr::kApplyStyle, value, repaint);
        return 1;
    case attr::kButtonStripCell:
        m_stripCell = value;
        GW_CWidget::SetValue(attr::kVisible, 0, 0);
        GW_CWidget::SetValue(attr::kWidth, 24, 0);
        GW_CWidget::SetValue(attr::kHeight, 24, 0);
        // Without a parent the three values are still set, but no strip takes the widget.
        if (parentWidget())
            parentWidget()->AddToStrip(this);
        return 1;
    default: return GW_CWidget::SetValue(id, value, repaint);
    }
}

int StripButtonDouble::GetValue(int id, AttrValue* value)
{
    switch (id) {
    case attr::kButtonStyle: *value = m_style; return 1;
    case attr::kButtonStripCell: *value = m_stripCell; return 1;
    default: return GW_CWidget::GetValue(id, value);
    }
}

GW_CWidget* StripButtonDouble::make(GW_CWidget* parent, int type)
{
    return new StripButtonDouble(parent, type);
}

} // namespace vantor::viewer::testing
