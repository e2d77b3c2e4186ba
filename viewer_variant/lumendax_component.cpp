/*
 * Builds the lumendax control's component once, on first call, from its identity constants, names
 * and lumendax's viewer profile, then returns that same static object on every call.
 */
#include "viewer_variant/lumendax_component.h"

namespace vantor::viewer {

const ocx::Component& lumendaxComponent()
{
    static const ocx::Component component = viewerComponent(
        ControlIdentity{kLumendaxTypeLib, "lumendaxLib", kLumendaxDispatch, "_Dlumendax", kLumendaxEvents,
                        "_DlumendaxEvents", kLumendaxClassId, kLumendaxProgId, "lumendax Control",
                        kLumendaxPropPageClassId, kLumendaxPropPageProgId, "lumendax Property Page"},
        lumendaxProfile());
    return component;
}

} // namespace vantor::viewer
