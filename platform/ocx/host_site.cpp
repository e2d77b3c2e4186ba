/*
 * Implements HostSite. create() makes the control through createInstance and, when there is a
 * parent, embeds the control's window, tags it with the control id and shows it. It then
 * subscribes the site to the control's events. destroy() undoes this in the reverse order.
 * invoke() forwards calls to the control, and onEvent() passes incoming events to the registered
 * handlers.
 */
#include "ocx/host_site.h"

#include "ocx/activation.h"

namespace vantor::ocx {

using namespace com;

HostSite::~HostSite()
{
    destroy();
}

HRESULT HostSite::create(std::string_view clsidOrProgId, QWidget* parent, const QRect& rect, int id, std::string* error)
{
    assertGuiThread("HostSite::create");
    // Clearing first keeps one control per site. If the new creation fails, the site is left empty
    // rather than holding the old control.
    destroy();
    std::unique_ptr<Control> control;
    const HRESULT result = createInstance(clsidOrProgId, control, error);
    if (failed(result))
        return result;
    m_control = std::move(control);
    if (parent) {
        m_widget = m_control->createWindow(parent, rect, id);
        if (m_widget) {
            // An empty rectangle keeps the size the window chose (a property page's dialog).
            if (rect.isEmpty())
                m_widget->move(rect.topLeft());
            else
                m_widget->setGeometry(rect);
            m_widget->setProperty("controlId", id);
            m_widget->show();
        }
    }
    // The site subscribes even when no parent was given, so a windowless control still delivers
    // events.
    m_control->advise(this);
    return S_OK;
}

void HostSite::destroy()
{
    if (!m_control && !m_widget)
        return;
    if (m_control) {
        m_control->unadvise(this);
        m_control.reset();
    }
    // The control may have deleted its window itself.
    delete m_widget.data();
    m_widget.clear();
}

HRESULT HostSite::invoke(std::int32_t dispid, InvokeKind kind, std::vector<Variant>& args, Variant* result)
{
    if (!m_control)
        return DISP_E_EXCEPTION;
    return m_control->invoke(dispid, kind, args, result);
}

void HostSite::onEvent(std::int32_t dispid, std::span<const Variant> args)
{
    // The catch-all handler runs before the one registered for the DISPID, and both run for the
    // same event.
    if (m_anyHandler)
        m_anyHandler(dispid, args);
    if (auto found = m_handlers.find(dispid); found != m_handlers.end())
        found->second(args);
}

} // namespace vantor::ocx
