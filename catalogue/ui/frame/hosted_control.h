// The base of the catalogue's wrappers of the four hosted controls (lumen.h, vin_ctrl.h,
// tesmark.h, msmask.h): each creates its control by class id and calls the members by the DISPIDs
// the catalogue was written against. A wrapper owns its control (through its host site) and holds
// no other state.
//
// Usage:
//   CVinCtrl decoder;
//   if (decoder.Create(parent, QRect(0, 0, 10, 10), 10)) { decoder.SetDatabasePath(path); ... }
// A call into a control that could not be created, or that fails, is reported as the framework
// reported a dispatch failure: a message box naming the member and the result; the call then
// gives the type's empty value.
#pragma once

#include "ocx/host_site.h"

#include <cstdint>
#include <vector>

namespace kvo {

class CHostedControl {
public:
    explicit CHostedControl(const char* classId) : m_classId(classId) {}
    virtual ~CHostedControl() = default;
    CHostedControl(const CHostedControl&) = delete;
    CHostedControl& operator=(const CHostedControl&) = delete;

    // Creates the control with the wrapper's class id as a child of `parent` (or without a window
    // when parent is null); false when it cannot be created.
    bool Create(QWidget* parent, const QRect& rect, int id);
    vantor::ocx::HostSite& site() { return m_site; }
    QWidget* widget() const { return m_site.widget(); }

protected:
    vantor::com::Variant call(std::int32_t dispid, const char* member, std::vector<vantor::com::Variant>& args,
                              vantor::ocx::InvokeKind kind = vantor::ocx::InvokeKind::Method);
    void put(std::int32_t dispid, const char* member, vantor::com::Variant value);

private:
    const char* m_classId;
    vantor::ocx::HostSite m_site;
};

} // namespace kvo
