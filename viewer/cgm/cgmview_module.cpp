// The component library CGMVIEW.OCX (register with regsvr32).
#include "viewer/cgm/cgm_control.h"

VANTOR_OCX_COMPONENT(vantor::viewer::cgm::cgmComponent)
