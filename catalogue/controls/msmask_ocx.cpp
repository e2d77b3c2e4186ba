// MSMASK32.OCX: the masked edit control's registration and class object, which the catalogue's
// start-up check asks for. No code of the catalogue creates one, so the class makes no instance
// (CLASS_E_CLASSNOTAVAILABLE).
#include "ocx/component.h"

namespace {

const vantor::ocx::Component& component()
{
    using vantor::com::guidOf;
    static const vantor::ocx::Component c{
        guidOf("{C932BA88-4374-101B-A56C-00AA003668DC}"),
        "MSMask",
        {vantor::ocx::ClassInfo{guidOf("{C932BA85-4374-101B-A56C-00AA003668DC}"),
                                "MSMask.MaskEdBox.1",
                                "Microsoft Masked Edit Control",
                                {{guidOf("{4D6CC9A0-DF77-11CF-8E74-00A0C90F26F8}"), "IMSMask"},
                                 {guidOf("{C932BA86-4374-101B-A56C-00AA003668DC}"), "DMaskEdBoxEvents"}},
                                true,
                                false,
                                0x20191,
                                nullptr}}};
    return c;
}

} // namespace

VANTOR_OCX_COMPONENT(component)
