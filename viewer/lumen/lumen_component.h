// Lumen's identities and classes as the component library declares and registers them: the type
// library LUMENLib 1.0, the control class (ProgID "LUMEN.LumenCtrl.1") with its dispatch and event
// interfaces, and the property page (ProgID "LUMEN.LumenPropPage.1").
#pragma once

#include "ocx/component.h"
#include "viewer/viewer_profile.h"

namespace vantor::viewer {

inline constexpr const char* kLumenTypeLib = "{D74B6B87-6A19-11D0-BEA9-0000F800AFEF}";
inline constexpr const char* kLumenDispatch = "{D74B6B88-6A19-11D0-BEA9-0000F800AFEF}";
inline constexpr const char* kLumenEvents = "{D74B6B89-6A19-11D0-BEA9-0000F800AFEF}";
inline constexpr const char* kLumenClassId = "{D00D6673-574B-11D0-BEA4-0000F800AFEF}";
inline constexpr const char* kLumenProgId = "LUMEN.LumenCtrl.1";
inline constexpr const char* kLumenPropPageClassId = "{D74B6B8A-6A19-11D0-BEA9-0000F800AFEF}";
inline constexpr const char* kLumenPropPageProgId = "LUMEN.LumenPropPage.1";
// Recompose on resize, can't link inside, inside-out, activate when visible, set client site first,
// ignore activate when visible.
inline constexpr std::uint32_t kLumenMiscStatus = 0xA0191;

// What tells one build of the control from another in the registration and to hosts: the type
// library, the dispatch and event interfaces, the control class and its property page.
struct ControlIdentity {
    const char* typeLib;
    const char* typeLibName;
    const char* dispatch;
    const char* dispatchName;
    const char* events;
    const char* eventsName;
    const char* classId;
    const char* progId;
    const char* typeName;
    const char* pageClassId;
    const char* pageProgId;
    const char* pageTypeName;
};

// The component of one build: its control class makes CLumenCtrl objects with `profile`.
ocx::Component viewerComponent(const ControlIdentity& identity, const ViewerProfile& profile);

const ocx::Component& lumenComponent();

// The module's start-up, run before the first object is made: the widget set starts. Later calls
// do nothing.
void lumenModuleStartUp();

} // namespace vantor::viewer
