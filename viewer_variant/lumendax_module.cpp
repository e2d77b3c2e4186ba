// LUMENDAX.OCX: the variant control's component library. It exports DllRegisterServer,
// DllUnregisterServer, DllGetClassObject and DllCanUnloadNow for the control class and its
// property page.
#include "viewer_variant/lumendax_component.h"

VANTOR_OCX_COMPONENT(vantor::viewer::lumendaxComponent)
