// In-process components ("controls"): objects made by a class factory in a shared library that a
// host loads by class id, called by DISPID, firing events to the host's sink, and showing a
// QWidget as a child of the host's window.
//
// Usage (host): see host_site.h, or activation.h for the object without a window.
// Usage (component): derive from DispatchControl (dispatch.h), describe the class with ClassInfo
// and export the entry points with VANTOR_OCX_COMPONENT (component.h).
//
// Every object lives and is called on the GUI thread; every entry point checks it.
#pragma once

#include "com/guid.h"
#include "com/hresult.h"
#include "com/variant.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

class QPainter;
class QRect;
class QSize;
class QWidget;

namespace vantor::ocx {

using com::Guid;
using com::HRESULT;
using com::Variant;

// The ABI a component library and its host agree on; a library of another version is refused.
// Version 2 added the control's property pages.
inline constexpr int kAbiVersion = 2;

enum class InvokeKind { Method = 1, PropertyGet = 2, PropertyPut = 4 };

// Declared types of members' parameters and results.
enum class VType { Void, Bstr, Short, Long, Bool, Variant, OptionalVariant, LongOut, BstrOut };

struct MemberInfo {
    std::int32_t dispid = 0;
    InvokeKind kind = InvokeKind::Method;
    std::string name;
    std::vector<VType> params;
    VType result = VType::Void;
};

struct EventInfo {
    std::int32_t dispid = 0;
    std::string name;
};

class EventSink {
public:
    virtual ~EventSink() = default;
    virtual void onEvent(std::int32_t dispid, std::span<const Variant> args) = 0;
};

class Control {
public:
    virtual ~Control() = default;
    // Calls member `dispid`; args in declaration order. An out argument's slot receives the value.
    // DISP_E_MEMBERNOTFOUND, DISP_E_BADPARAMCOUNT, DISP_E_TYPEMISMATCH, DISP_E_OVERFLOW as COM.
    virtual HRESULT invoke(std::int32_t dispid, InvokeKind kind, std::vector<Variant>& args, Variant* result) = 0;
    virtual const std::vector<MemberInfo>& members() const = 0;
    virtual const std::vector<EventInfo>& events() const = 0;
    virtual void advise(EventSink* sink) = 0;
    virtual void unadvise(EventSink* sink) = 0;
    // The control's window as a child of `parent` at `rect`, with the host's control id; nullptr
    // for a control without a window. The host's site owns the widget.
    virtual QWidget* createWindow(QWidget* parent, const QRect& rect, int id) = 0;
    // Extent in HIMETRIC units (IOleObject::GetExtent/SetExtent) and drawing into a device
    // context for printing (IViewObject::Draw); a control without a picture draws nothing.
    virtual QSize extent() const;
    virtual void setExtent(const QSize& himetric);
    virtual void draw(QPainter& painter, const QRect& bounds);
    // The class ids of the control's property pages, in the order a property frame shows them
    // (ISpecifyPropertyPages::GetPages); none by default.
    virtual std::vector<Guid> propertyPages() const;
};

class ClassFactory {
public:
    virtual ~ClassFactory() = default;
    // A new object; CLASS_E_CLASSNOTAVAILABLE for a class that makes none.
    virtual HRESULT createInstance(std::unique_ptr<Control>& out) = 0;
};

// Aborts when called off the GUI thread (the thread of the QCoreApplication, when there is one).
void assertGuiThread(const char* where);

} // namespace vantor::ocx
