// The host's side of one hosted control: creates it by class id or ProgID, embeds its window,
// calls its members and routes its events to handlers by DISPID; owns the object and its widget
// and tears them down in order (events off, object, then widget).
//
// Usage:
//   vantor::ocx::HostSite viewer;
//   if (failed(viewer.create("{D00D6673-574B-11D0-BEA4-0000F800AFEF}", page, QRect(8, 8, 300, 200), 1064)))
//       ...;
//   viewer.onEvent(1, [](std::span<const Variant> args) { ... });
//   std::vector<Variant> args{Variant::fromBstr(file), Variant::fromBstr(message)};
//   viewer.invoke(19, InvokeKind::Method, args, &result);
#pragma once

#include "ocx/control.h"

#include <QPointer>
#include <QRect>
#include <QWidget>

#include <functional>
#include <map>

namespace vantor::ocx {

class HostSite final : public EventSink {
public:
    using Handler = std::function<void(std::span<const Variant>)>;

    HostSite() = default;
    ~HostSite() override;
    HostSite(const HostSite&) = delete;
    HostSite& operator=(const HostSite&) = delete;

    // Creates the control; with a parent, its window too. A site holds one control at a time: a
    // second create destroys the first; an empty `rect` places the window at its corner with the
    // size the control gave it. `error` receives the reason of a failure.
    HRESULT create(std::string_view clsidOrProgId, QWidget* parent, const QRect& rect, int id,
                   std::string* error = nullptr);
    void destroy();

    // DISP_E_EXCEPTION (as the framework's dispatch failure) when no control was created.
    HRESULT invoke(std::int32_t dispid, InvokeKind kind, std::vector<Variant>& args, Variant* result = nullptr);

    void onEvent(std::int32_t dispid, Handler handler) { m_handlers[dispid] = std::move(handler); }
    // Every event, whatever its DISPID (tools that print them).
    void onAnyEvent(std::function<void(std::int32_t, std::span<const Variant>)> handler)
    {
        m_anyHandler = std::move(handler);
    }

    Control* control() const { return m_control.get(); }
    QWidget* widget() const { return m_widget; }

    void onEvent(std::int32_t dispid, std::span<const Variant> args) override;

private:
    std::unique_ptr<Control> m_control;
    QPointer<QWidget> m_widget;
    std::map<std::int32_t, Handler> m_handlers;
    std::function<void(std::int32_t, std::span<const Variant>)> m_anyHandler;
};

} // namespace vantor::ocx
