// The members of the hosted controls' wrappers (hosted_control.h and the four headers beside it),
// in one file because they share the conversions of their arguments and results.
#include "frame/hosted_control.h"
#include "frame/lumen.h"
#include "frame/tesmark.h"
#include "frame/vin_ctrl.h"

#include "base/format.h"
#include "messages/messages.h"

namespace kvo {

using vantor::com::Variant;
using vantor::ocx::InvokeKind;

namespace {

Variant text(const std::string& value)
{
    return Variant::fromBstr(value);
}

// Any result that is not VT_I2 reads as 0, including the empty Variant that call returns on
// failure.
std::int16_t shortOf(const Variant& v)
{
    return v.type() == vantor::com::VT_I2 ? v.i2() : 0;
}

bool boolOf(const Variant& v)
{
    // A failed call or a result that is not VT_BOOL reads as false, so the getters below then
    // leave their outputs untouched.
    return v.type() == vantor::com::VT_BOOL && v.i2() != 0;
}

} // namespace

bool CHostedControl::Create(QWidget* parent, const QRect& rect, int id)
{
    // True only when the site's create returns a success HRESULT.
    return vantor::com::succeeded(m_site.create(m_classId, parent, rect, id));
}

Variant CHostedControl::call(std::int32_t dispid, const char* member, std::vector<Variant>& args, InvokeKind kind)
{
    Variant result;
    // The arguments are passed by reference so the control can write out-parameters back into
    // them; GetChassisInfo, GetResult and GetItemName read them afterwards.
    const vantor::com::HRESULT status = m_site.invoke(dispid, kind, args, &result);
    if (vantor::com::failed(status)) {
        // The message names the member, the class id and the status as eight hex digits, and then
        // the call returns an empty Variant.
        vantor::messages::messageBox(
            vantor::formatText("Dispatch failure in %s of %s: 0x%08lX.", {member, m_classId, status}), {},
            vantor::messages::Buttons::Ok, vantor::messages::Icon::Error);
        return Variant();
    }
    return result;
}

void CHostedControl::put(std::int32_t dispid, const char* member, Variant value)
{
    // A put sends its single value as a property put and discards the result.
    std::vector<Variant> args{std::move(value)};
    call(dispid, member, args, InvokeKind::PropertyPut);
}

void CLumen::SetZoomPercentage(std::int32_t percent)
{
    put(3, "ZoomPercentage", Variant::fromI4(percent));
}

std::int32_t CLumen::GetZoomLevel()
{
    std::vector<Variant> none;
    const Variant v = call(4, "ZoomLevel", none, InvokeKind::PropertyGet);
    // Gives 0 on failure or when the result is not VT_I4.
    return v.type() == vantor::com::VT_I4 ? v.i4() : 0;
}

void CLumen::SetZoomLevel(std::int32_t level)
{
    put(4, "ZoomLevel", Variant::fromI4(level));
}

void CLumen::CreateViewer()
{
    std::vector<Variant> none;
    call(6, "CreateViewer", none);
}

std::int16_t CLumen::SetAllHotspotStates(std::int16_t state)
{
    std::vector<Variant> args{Variant::fromI2(state)};
    return shortOf(call(13, "SetAllHotspotStates", args));
}

std::int16_t CLumen::SetHotspotState(const std::string& id, std::int16_t state)
{
    std::vector<Variant> args{text(id), Variant::fromI2(state)};
    return shortOf(call(14, "SetHotspotState", args));
}

std::int16_t CLumen::PrintPicture(std::int32_t dc, std::int32_t x, std::int32_t y, std::int32_t width,
                                  std::int32_t height)
{
    std::vector<Variant> args{Variant::fromI4(dc), Variant::fromI4(x), Variant::fromI4(y), Variant::fromI4(width),
                              Variant::fromI4(height)};
    return shortOf(call(16, "PrintPicture", args));
}

std::int16_t CLumen::SetSizeButtonVisibility(bool maximized, bool visibility)
{
    std::vector<Variant> args{Variant::fromBool(maximized), Variant::fromBool(visibility)};
    return shortOf(call(18, "SetSizeButtonVisibility", args));
}

std::int16_t CLumen::LoadImageFile(const std::string& fileName, const std::string& message)
{
    std::vector<Variant> args{text(fileName), text(message)};
    return shortOf(call(19, "LoadImageFile", args));
}

void CVinCtrl::SetDatabasePath(const std::string& path)
{
    put(1, "SetDatabasePath", text(path));
}

void CVinCtrl::SetLanguage(const std::string& code)
{
    put(2, "SetLanguage", text(code));
}

bool CVinCtrl::GetChassisInfo(std::int32_t& modelYear, std::array<std::string, 6>& texts)
{
    // Seven empty slots: the first receives the model year and the other six receive the texts.
    // They are read only when the control returns true.
    std::vector<Variant> args(7);
    const bool ok = boolOf(call(4, "GetChassisInfo", args));
    if (ok) {
        modelYear = args[0].i4();
        for (std::size_t i = 0; i < texts.size(); ++i)
            texts[i] = args[i + 1].bstr();
    }
    return ok;
}

std::int16_t CVinCtrl::DecodeChassisNumber(const std::string& chassisNumber)
{
    std::vector<Variant> args{text(chassisNumber)};
    return shortOf(call(8, "DecodeChassisNumber", args));
}

std::int16_t CVinCtrl::Decode(const std::string& vin)
{
    std::vector<Variant> args{text(vin)};
    return shortOf(call(9, "Decode", args));
}

bool CVinCtrl::GetResult(std::int16_t item, std::string& name, std::string& code, std::string& value,
                         std::string& extra)
{
    // Slot 0 carries the item and slots 1 to 4 receive the name, code, value and extra text.
    std::vector<Variant> args{Variant::fromI2(item), Variant(), Variant(), Variant(), Variant()};
    const bool ok = boolOf(call(10, "GetResult", args));
    if (ok) {
        name = args[1].bstr();
        code = args[2].bstr();
        value = args[3].bstr();
        extra = args[4].bstr();
    }
    return ok;
}

bool CVinCtrl::GetItemName(std::int16_t item, std::string& name)
{
    // Slot 0 carries the item and slot 1 receives its name.
    std::vector<Variant> args{Variant::fromI2(item), Variant()};
    const bool ok = boolOf(call(11, "GetItemName", args));
    if (ok)
        name = args[1].bstr();
    return ok;
}

void CTesmark::ShowForm()
{
    std::vector<Variant> none;
    call(1, "ShowForm", none);
}

void CTesmark::SetPlaceholder(const std::string& placeholder, const std::string& value)
{
    std::vector<Variant> args{text(placeholder), text(value)};
    call(2, "SetPlaceholder", args);
}

void CTesmark::AddField(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                        const std::string& fieldText, std::int32_t kind)
{
    // The rectangle comes first, then the field text, then the kind, all as VT_I4 except the text.
    std::vector<Variant> args{Variant::fromI4(x),      Variant::fromI4(y), Variant::fromI4(width),
                              Variant::fromI4(height), text(fieldText),    Variant::fromI4(kind)};
    call(4, "AddField", args);
}

} // namespace kvo
