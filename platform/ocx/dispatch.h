// Dispatch by DISPID with the conversions of a dispatch map: each argument is converted to the
// member's declared type (BSTR, short, long, BOOL, VARIANT) as VariantChangeType would, out
// arguments (long, BSTR) are written back to the caller's slots, trailing optional VARIANTs may
// be left out (they then arrive as VT_ERROR DISP_E_PARAMNOTFOUND).
//
// Usage (component):
//   class Decoder : public DispatchControl {
//   public:
//       Decoder() {
//           addMethod(9, "Decode", {VType::Bstr}, VType::Short,
//                     [this](DispatchArgs& a) { return Variant::fromI2(decode(a.text(0))); });
//           addPut(1, "SetDatabasePath", VType::Bstr, [this](DispatchArgs& a) { m_path = a.text(0); });
//       }
//   };
#pragma once

#include "ocx/control.h"

#include <functional>
#include <optional>
#include <string_view>

namespace vantor::ocx {

// The arguments of one call, already converted to the declared types.
class DispatchArgs {
public:
    explicit DispatchArgs(std::vector<Variant>& values) : m_values(values) {}
    const std::string& text(std::size_t i) const { return m_values[i].bstr(); }
    std::int16_t shortAt(std::size_t i) const { return m_values[i].i2(); }
    std::int32_t longAt(std::size_t i) const { return m_values[i].i4(); }
    bool boolAt(std::size_t i) const { return m_values[i].i2() != 0; }
    const Variant& variant(std::size_t i) const { return m_values[i]; }
    // Out arguments.
    void setLong(std::size_t i, std::int32_t value) { m_values[i] = Variant::fromI4(value); }
    void setText(std::size_t i, std::string value) { m_values[i] = Variant::fromBstr(std::move(value)); }

private:
    std::vector<Variant>& m_values;
};

// A value converted to a declared type; an HRESULT failure (DISP_E_TYPEMISMATCH, DISP_E_OVERFLOW)
// when it cannot be.
HRESULT convertArgument(const Variant& value, VType type, Variant& out);

// The optional-VARIANT rule: present unless VT_ERROR DISP_E_PARAMNOTFOUND (or VT_EMPTY), and then
// its value as a long when it converts to one; std::nullopt otherwise.
std::optional<std::int32_t> optionalLong(const Variant& value);

// A control whose members are a table of typed entries.
class DispatchControl : public Control {
public:
    using Body = std::function<Variant(DispatchArgs&)>;

    HRESULT invoke(std::int32_t dispid, InvokeKind kind, std::vector<Variant>& args, Variant* result) override;
    const std::vector<MemberInfo>& members() const override { return m_members; }
    const std::vector<EventInfo>& events() const override { return m_events; }
    void advise(EventSink* sink) override;
    void unadvise(EventSink* sink) override;
    QWidget* createWindow(QWidget* parent, const QRect& rect, int id) override;

protected:
    void addMethod(std::int32_t dispid, std::string name, std::vector<VType> params, VType result, Body body);
    void addGet(std::int32_t dispid, std::string name, VType type, Body body);
    void addPut(std::int32_t dispid, std::string name, VType type, std::function<void(DispatchArgs&)> body);
    void addEvent(std::int32_t dispid, std::string name);
    // Delivers an event to every advised sink, on the GUI thread.
    void fire(std::int32_t dispid, std::vector<Variant> args);

private:
    std::vector<MemberInfo> m_members;
    std::vector<Body> m_bodies; // keep in step with m_members
    std::vector<EventInfo> m_events;
    std::vector<EventSink*> m_sinks;
};

// The member of `control` named `name` (without regard to ASCII case) for `kind`; null when none.
const MemberInfo* findMember(const Control& control, std::string_view name, InvokeKind kind);

} // namespace vantor::ocx
