// The catalogue's wrapper of the hosted masked edit control (see hosted_control.h).
#pragma once

#include "frame/hosted_control.h"

namespace kvo {

// The masked edit control: created only, never called.
class CMsmask : public CHostedControl {
public:
    static constexpr const char* kClassId = "{C932BA85-4374-101B-A56C-00AA003668DC}";
    CMsmask() : CHostedControl(kClassId) {}
};

} // namespace kvo
