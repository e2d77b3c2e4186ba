// The test control as a component library ("TestControl.OCX").
#include "test_control.h"

VANTOR_OCX_COMPONENT(vantor::ocx::testing::testComponent)
