// A control for the tests of the component layer: members of each declared type, a property, an
// event and a window.
#pragma once

#include "ocx/component.h"

namespace vantor::ocx::testing {

inline constexpr const char* kTestClassId = "{5E1F0A01-0C0C-4E57-9A11-7E57C0471001}";
inline constexpr const char* kTestProgId = "VantorTest.Control.1";
// Registered, with a class object, but makes no instance (as the masked edit).
inline constexpr const char* kNoInstanceClassId = "{5E1F0A01-0C0C-4E57-9A11-7E57C0471002}";
// The control's property pages: a page the library makes (a window of 200 x 80 titled "Page one")
// and a class id nobody registers.
inline constexpr const char* kTestPageClassId = "{5E1F0A01-0C0C-4E57-9A11-7E57C0471003}";
inline constexpr const char* kTestPageProgId = "VantorTest.Page.1";
inline constexpr const char* kUnregisteredPageClassId = "{5E1F0A01-0C0C-4E57-9A11-7E57C0471004}";

std::unique_ptr<Control> makeTestControl();
const Component& testComponent();

} // namespace vantor::ocx::testing
