/*
 * Sets up the root of a widget tree. The constructor passes each default colour and link look
 * through SetValue with repaint 1, so each one goes the same way as any other attribute. GetRoot
 * stops the upward search at this widget, and modalWidget hands out the registered modal widget
 * only while isLive accepts it.
 */
#include "viewer/widgets/root_widget.h"

#include "gdi/sys_colors.h"

namespace vantor::viewer {

GWR_CRootWidget::GWR_CRootWidget(QWidget* host, int type) : GW_CWidget(host, type, RootTag{})
{
    using namespace gdi;
    const AttrPair defaults[] = {
        {attr::kBackground, AttrValue(sysColor(COLOR_WINDOW))},
        {attr::kOnColour, AttrValue(sysColor(COLOR_HIGHLIGHT))},
        {attr::kFrameColourSource, AttrValue(sysColor(COLOR_WINDOWTEXT))},
        {attr::kTextColour, AttrValue(sysColor(COLOR_WINDOWTEXT))},
        {attr::kOnTextColour, AttrValue(sysColor(COLOR_HIGHLIGHTTEXT))},
        {attr::kFrameColour, AttrValue(sysColor(COLOR_ACTIVEBORDER))},
        {attr::kActiveLinkColour, AttrValue(rgb(0x84, 0x00, 0x84))},
        {attr::kActiveLinkFont, kNotSet},
        {attr::kActiveLinkPen, 5},
        {attr::kLinkColour, AttrValue(rgb(0x00, 0x00, 0xFF))},
        {attr::kLinkFont, kNotSet},
        {attr::kLinkPen, 0},
        {attr::kInherited39, 0},
    };
    for (const AttrPair& p : defaults)
        SetValue(p.id, p.value, 1);
}

GW_CWidget* GWR_CRootWidget::GetRoot()
{
    return this;
}

GW_CWidget* GWR_CRootWidget::modalWidget() const
{
    // A stored pointer that isLive rejects is reported as null rather than handed out.
    return isLive(m_modal) ? m_modal : nullptr;
}

} // namespace vantor::viewer
