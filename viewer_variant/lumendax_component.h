// lumendax's identities: the type library lumendaxLib 1.0, the control class (ProgID
// "LUMENDAX.LumendaxCtrl.1") with its dispatch and event interfaces, and the property page
// (ProgID "LUMENDAX.LumendaxPropPage.1"). Its objects are Lumen's control with lumendax's profile.
#pragma once

#include "viewer/lumen/lumen_component.h"

namespace vantor::viewer {

inline constexpr const char* kLumendaxTypeLib = "{B8E13E11-333B-11D1-95ED-0000F830AF93}";
inline constexpr const char* kLumendaxDispatch = "{B8E13E12-333B-11D1-95ED-0000F830AF93}";
inline constexpr const char* kLumendaxEvents = "{B8E13E13-333B-11D1-95ED-0000F830AF93}";
inline constexpr const char* kLumendaxClassId = "{B8E13E14-333B-11D1-95ED-0000F830AF93}";
inline constexpr const char* kLumendaxProgId = "LUMENDAX.LumendaxCtrl.1";
inline constexpr const char* kLumendaxPropPageClassId = "{B8E13E15-333B-11D1-95ED-0000F830AF93}";
inline constexpr const char* kLumendaxPropPageProgId = "LUMENDAX.LumendaxPropPage.1";

const ocx::Component& lumendaxComponent();

} // namespace vantor::viewer
