/*
 * Converts dispatch arguments to their declared member types and runs a DispatchControl's table of
 * members and event sinks. The add functions append a MemberInfo and its body at the same index of
 * two parallel vectors. invoke finds the entry by dispid and kind, checks the argument count, and
 * converts each argument with convertArgument. It then runs the body on the converted copies and
 * copies the out slots back into the caller's arguments. The file also has the default Control
 * virtuals and findMember.
 */
#include "ocx/dispatch.h"

#include "base/text.h"

#include <QRect>
#include <QSize>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace vantor::ocx {

using namespace com;

namespace {

// A text as an integer the way VariantChangeType reads one: blanks around it, an optional sign,
// decimal digits; anything else does not convert.
std::optional<std::int64_t> parseInteger(std::string_view text)
{
    // Spaces and tabs are stripped from both ends. A leading '+' is dropped because from_chars
    // accepts '-' but not '+', so " +42\t" reads as 42 and "4 2" fails.
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    std::int64_t value = 0;
    // A number beyond the int64 range gives result_out_of_range here. So the callers report
    // DISP_E_TYPEMISMATCH for it, not DISP_E_OVERFLOW.
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// The value as an integer; std::nullopt when it has none (DISP_E_TYPEMISMATCH).
std::optional<std::int64_t> integerOf(const Variant& v)
{
    // VT_EMPTY counts as 0. VT_BOOL is read through the same i2 accessor as VT_I2, and VT_R4
    // through r8.
    switch (v.type()) {
    case VT_EMPTY: return 0;
    case VT_I2:
    case VT_BOOL: return v.i2();
    case VT_I4: return v.i4();
    case VT_UI1: return v.ui1();
    case VT_R4:
    case VT_R8: {
        const double d = v.r8();
        // The 9.0e18 bound keeps the cast below within the int64 range. NaN and infinities do not
        // convert. Under the default rounding mode, 2.5 becomes 2 and 3.5 becomes 4.
        if (!std::isfinite(d) || std::fabs(d) > 9.0e18)
            return std::nullopt;
        return static_cast<std::int64_t>(std::nearbyint(d)); // banker's rounding, as OLE rounds
    }
    case VT_BSTR: return parseInteger(v.bstr());
    default: return std::nullopt;
    }
}

} // namespace

HRESULT convertArgument(const Variant& value, VType type, Variant& out)
{
    switch (type) {
    case VType::Void: return DISP_E_TYPEMISMATCH;
    case VType::Variant:
    case VType::OptionalVariant: out = value; return S_OK;
    // Out types ignore the caller's value. The slot starts at 0 or an empty BSTR, and the body
    // fills it through setLong or setText.
    case VType::LongOut: out = Variant::fromI4(0); return S_OK;
    case VType::BstrOut: out = Variant::fromBstr({}); return S_OK;
    case VType::Bstr: {
        if (value.type() == VT_BSTR) {
            out = value;
            return S_OK;
        }
        // An empty value becomes an empty BSTR without going through changeTypeToText.
        if (value.type() == VT_EMPTY) {
            out = Variant::fromBstr({});
            return S_OK;
        }
        const auto text = changeTypeToText(value);
        if (!text)
            return DISP_E_TYPEMISMATCH;
        out = Variant::fromBstr(*text);
        return S_OK;
    }
    case VType::Bool: {
        // "True" and "False" match in any ASCII case. Other text goes through integerOf, so "1" is
        // true, "0" is false and "yes" is a type mismatch.
        if (value.type() == VT_BSTR) {
            if (iequalsAscii(value.bstr(), "True")) {
                out = Variant::fromBool(true);
                return S_OK;
            }
            if (iequalsAscii(value.bstr(), "False")) {
                out = Variant::fromBool(false);
                return S_OK;
            }
        }
        const auto n = integerOf(value);
        if (!n)
            return DISP_E_TYPEMISMATCH;
        // Any nonzero integer is true: 0.4 rounds to 0 and gives false, while 2.7 rounds to 3 and
        // gives true.
        out = Variant::fromBool(*n != 0);
        return S_OK;
    }
    case VType::Short:
    case VType::Long: {
        const auto n = integerOf(value);
        if (!n)
            return DISP_E_TYPEMISMATCH;
        // A value of 40000 overflows Short but fits in Long.
        if (type == VType::Short) {
            if (*n < std::numeric_limits<std::int16_t>::min() || *n > std::numeric_limits<std::int16_t>::max())
                return DISP_E_OVERFLOW;
            out = Variant::fromI2(static_cast<std::int16_t>(*n));
        } else {
            if (*n < std::numeric_limits<std::int32_t>::min() || *n > std::numeric_limits<std::int32_t>::max())
                return DISP_E_OVERFLOW;
            out = Variant::fromI4(static_cast<std::int32_t>(*n));
        }
        return S_OK;
    }
    }
    // Reached only for a VType value outside the listed ones.
    return DISP_E_TYPEMISMATCH;
}

std::optional<std::int32_t> optionalLong(const Variant& value)
{
    // A missing or empty argument and one that fails to convert all give std::nullopt, so the
    // caller cannot tell them apart. The text "5" gives 5.
    if (value.isMissing() || value.type() == VT_EMPTY)
        return std::nullopt;
    Variant converted;
    if (failed(convertArgument(value, VType::Long, converted)))
        return std::nullopt;
    return converted.i4();
}

void DispatchControl::addMethod(std::int32_t dispid, std::string name, std::vector<VType> params, VType result,
                                Body body)
{
    // invoke runs `m_bodies[i]` for `m_members[i]`, so every add function must push to both
    // vectors.
    m_members.push_back({dispid, InvokeKind::Method, std::move(name), std::move(params), result});
    m_bodies.push_back(std::move(body));
}

void DispatchControl::addGet(std::int32_t dispid, std::string name, VType type, Body body)
{
    m_members.push_back({dispid, InvokeKind::PropertyGet, std::move(name), {}, type});
    m_bodies.push_back(std::move(body));
}

void DispatchControl::addPut(std::int32_t dispid, std::string name, VType type, std::function<void(DispatchArgs&)> body)
{
    m_members.push_back({dispid, InvokeKind::PropertyPut, std::move(name), {type}, VType::Void});
    // The put body is wrapped to return an empty Variant. The member declares one parameter of
    // `type` and no result.
    m_bodies.push_back([body = std::move(body)](DispatchArgs& args) {
        body(args);
        return Variant();
    });
}

void DispatchControl::addEvent(std::int32_t dispid, std::string name)
{
    m_events.push_back({dispid, std::move(name)});
}

HRESULT DispatchControl::invoke(std::int32_t dispid, InvokeKind kind, std::vector<Variant>& args, Variant* result)
{
    assertGuiThread("invoke");
    std::size_t index = 0;
    // A linear search where the first entry matching both dispid and kind wins, so a property get
    // and put may share one dispid.
    while (index < m_members.size() && !(m_members[index].dispid == dispid && m_members[index].kind == kind))
        ++index;
    if (index == m_members.size())
        return DISP_E_MEMBERNOTFOUND;
    const MemberInfo& member = m_members[index];
    std::size_t required = member.params.size();
    // Only trailing OptionalVariant parameters may be left out. For {Bstr, OptionalVariant,
    // OptionalVariant}, `required` is 1 and one to three arguments are accepted.
    while (required > 0 && member.params[required - 1] == VType::OptionalVariant)
        --required;
    if (args.size() < required || args.size() > member.params.size())
        return DISP_E_BADPARAMCOUNT;

    std::vector<Variant> converted(member.params.size());
    for (std::size_t i = 0; i < member.params.size(); ++i) {
        if (i >= args.size()) {
            // Parameters the caller left out arrive as the missing marker.
            converted[i] = Variant::missing();
            continue;
        }
        const HRESULT status = convertArgument(args[i], member.params[i], converted[i]);
        // The first failed conversion returns at once, so the body never runs and the caller's
        // arguments stay unchanged.
        if (failed(status))
            return status;
    }
    DispatchArgs callArgs(converted);
    Variant value = m_bodies[index](callArgs);
    // The loop stops at `args.size()`, so only slots the caller actually passed are written back.
    for (std::size_t i = 0; i < args.size(); ++i)
        if (member.params[i] == VType::LongOut || member.params[i] == VType::BstrOut)
            args[i] = std::move(converted[i]);
    if (result)
        *result = std::move(value);
    return S_OK;
}

void DispatchControl::advise(EventSink* sink)
{
    assertGuiThread("advise");
    // Null and already advised sinks are ignored, so one unadvise call always removes a sink.
    if (sink && std::find(m_sinks.begin(), m_sinks.end(), sink) == m_sinks.end())
        m_sinks.push_back(sink);
}

void DispatchControl::unadvise(EventSink* sink)
{
    assertGuiThread("unadvise");
    // Removing a sink that was never advised does nothing.
    std::erase(m_sinks, sink);
}

void DispatchControl::fire(std::int32_t dispid, std::vector<Variant> args)
{
    assertGuiThread("fire");
    // A sink may unadvise while handling the event: deliver to a copy of the list.
    const std::vector<EventSink*> sinks = m_sinks;
    for (EventSink* sink : sinks)
        if (std::find(m_sinks.begin(), m_sinks.end(), sink) != m_sinks.end())
            sink->onEvent(dispid, args);
}

QWidget* DispatchControl::createWindow(QWidget*, const QRect&, int)
{
    // DispatchControl has no window unless a subclass overrides this.
    return nullptr;
}

QSize Control::extent() const
{
    return {};
}

void Control::setExtent(const QSize&) {}

void Control::draw(QPainter&, const QRect&) {}

std::vector<Guid> Control::propertyPages() const
{
    return {};
}

const MemberInfo* findMember(const Control& control, std::string_view name, InvokeKind kind)
{
    // Returns the first match in `members()` order.
    for (const MemberInfo& member : control.members())
        if (member.kind == kind && iequalsAscii(member.name, name))
            return &member;
    return nullptr;
}

} // namespace vantor::ocx
