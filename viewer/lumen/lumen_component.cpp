/*
 * Builds the component description a host registers: one type library holding two classes, the
 * Lumen control with its dispatch and event interfaces, and its property page. Each class carries
 * a factory that makes a fresh object. viewerComponent turns the GUID strings of a ControlIdentity
 * into GUIDs; lumenComponent builds Lumen's description on its first call and keeps it in a
 * function-local static.
 */
#include "viewer/lumen/lumen_component.h"

#include "viewer/lumen/lumen_ctrl.h"
#include "viewer/lumen/property_page.h"

#include "viewer/widgets/widget_set.h"

namespace vantor::viewer {

void lumenModuleStartUp()
{
    // The library is never unloaded (hosts keep component libraries), so the widget set's shut-down
    // would only run at process exit, when nothing is left to release.
    static const bool started = InitWidgetSet();
    (void)started;
}

ocx::Component viewerComponent(const ControlIdentity& identity, const ViewerProfile& profile)
{
    using com::guidOf;
    // The factory keeps a pointer, not a copy, so `profile` must outlive every call of the control
    // factory.
    const ViewerProfile* chosen = &profile;
    // Built once and captured by value, so every page gets the same text, e.g. "Lumen Control has
    // no properties to set here.".
    const std::string pageText = std::string(identity.typeName) + " has no properties to set here.";
    return ocx::Component{
        guidOf(identity.typeLib),
        identity.typeLibName,
        {ocx::ClassInfo{
             guidOf(identity.classId),
             identity.progId,
             identity.typeName,
             {{guidOf(identity.dispatch), identity.dispatchName}, {guidOf(identity.events), identity.eventsName}},
             true,
             true,
             kLumenMiscStatus,
             [chosen, page = identity.pageClassId] {
                 // Runs before each control is made; its static makes only the first call start
                 // the widget set.
                 lumenModuleStartUp();
                 return std::unique_ptr<ocx::Control>(new CLumenCtrl(*chosen, page));
             }},
         ocx::ClassInfo{
             guidOf(identity.pageClassId), identity.pageProgId, identity.pageTypeName, {}, false, false, 0, [pageText] {
                 return std::unique_ptr<ocx::Control>(new LumenPropertyPage(pageText));
             }}}};
}

const ocx::Component& lumenComponent()
{
    static const ocx::Component component =
        viewerComponent(ControlIdentity{kLumenTypeLib, "LUMENLib", kLumenDispatch, "_DLumen", kLumenEvents,
                                        "_DLumenEvents", kLumenClassId, kLumenProgId, "Lumen Control",
                                        kLumenPropPageClassId, kLumenPropPageProgId, "Lumen Property Page"},
                        lumenProfile());
    return component;
}

} // namespace vantor::viewer
