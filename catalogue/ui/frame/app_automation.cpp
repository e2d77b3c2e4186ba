/*
 * Implements the automation members over the running catalogue and serves them to other processes.
 * Each CAppAutomation member looks up the document and main frame on every call, so it returns
 * false, 0 or "Error" when either is missing. SetModel and SetYear store the model code and year
 * in the shared search record, SetServcat searches with that record and keeps the hits, and
 * Navigate builds the section tree from those hits, so a host calls them in that order.
 * AutomationFactory makes one AutomationObject per request; its invoke checks argument counts and
 * types and then forwards to a fresh CAppAutomation. The object counters and g_servingApp let the
 * last release ask the application whether to end.
 */
#include "frame/app_automation.h"

#include "frame/kvo_app.h"
#include "frame/main_frame.h"
#include "frame/parts_view.h"

#include "base/text.h"
#include "com/qt/qt_com_server.h"
#include "com/server.h"
#include "core/app_settings.h"
#include "core/language_table.h"
#include "core/model_map.h"
#include "core/parts_doc.h"
#include "core/section_hits.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <algorithm>

#include <iostream>

namespace kvo::ui {

using vantor::com::HRESULT;
using vantor::com::Variant;

// The function-local static is built on first use and is not owned by any automation object, so a
// model set through one object is still seen by Navigate called through another.
AutomationState& SharedAutomationState()
{
    static AutomationState state;
    return state;
}

namespace {

// A host chooses a vehicle by model and year: a vehicle, not the exchange-part catalogue, with the
// filters applying it on the vehicle page gives it. Another vehicle than the one applied leaves
// that one's chassis number and filters behind, as the page resets them before it applies
// another; the variant filter follows the new vehicle (the second edition's lines name their
// model by the catalogue's name, not by the host's).
void chooseVehicle(CPartsDoc& doc, std::int16_t model, std::int16_t year, const std::string& modelName,
                   const std::string& variantText)
{
    // Filters are forgotten only when the model or the year changes, or when the document is
    // leaving the exchange-part catalogue. For example, SetYear(2001) on a document at 2000 clears
    // them, while reapplying the same model and year in the normal catalogue keeps them.
    if (model != doc.GetModel() || year != doc.GetModelYear() || doc.IsExchangeCatalogue())
        doc.ForgetVehicleFilters();
    // This has to come after the check above, because the check reads IsExchangeCatalogue.
    doc.SetExchangeCatalogue(false);
    doc.SetVehicle(model, year, modelName, 0, variantText);
    CCatalogueDatabase* database = doc.GetCatalogueDatabase();
    // The variant filter is named by the database's own name for the model code, not by the host's
    // modelName; without a database an empty name is passed.
    doc.ApplyVariantFilter(database ? database->GetModelName(model) : std::string());
}

} // namespace

// Returns "Error" without a document or catalogue database, and an empty string when the language
// index has no code.
std::string CAppAutomation::GetLanguage() const
{
    CPartsDoc* doc = m_app.GetDocument();
    if (!doc || !doc->GetCatalogueDatabase())
        return "Error";
    const char* code = LanguageCodeFromIndex(doc->GetLanguageIndex());
    return code ? code : "";
}

bool CAppAutomation::SetLanguage(const std::string& code)
{
    CMainFrame* frame = m_app.GetMainFrame();
    if (!frame || !m_app.GetDocument())
        return false;
    // Asking for the language already shown succeeds without switching. Any other code must be
    // three characters long and known to the language table.
    if (code == GetLanguage())
        return true;
    if (code.size() != 3 || LanguageIndexFromCode(code) < 0)
        return false;
    frame->SelectLanguage(code, false);
    return true;
}

bool CAppAutomation::Start()
{
    m_app.LockApp();
    // If the document fails to start, the call returns false and the value-store client is not
    // created.
    if (!m_app.StartDocument())
        return false;
    m_app.CreateValueStoreClient();
    return true;
}

bool CAppAutomation::Stop()
{
    // Stop reports true in every case. The quit is queued, so this call returns to the client
    // before the event loop ends.
    m_app.UnlockApp();
    // A catalogue the user started keeps the user's document and window.
    if (m_app.StartedForAutomation() && m_app.GetDocument()) {
        m_app.CloseDocument();
        QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    }
    return true;
}

bool CAppAutomation::Hide(bool hide)
{
    CMainFrame* frame = m_app.GetMainFrame();
    if (!frame || !m_app.GetDocument())
        return false;
    frame->Hide(hide);
    return true;
}

std::int32_t CAppAutomation::GetMainHwnd() const
{
    CMainFrame* frame = m_app.GetMainFrame();
    return frame && m_app.GetDocument() ? frame->GetMainHwnd() : 0;
}

bool CAppAutomation::SetModel(const std::string& modelName)
{
    CPartsDoc* doc = m_app.GetDocument();
    if (!doc || !m_app.GetMainFrame())
        return false;
    // The model code goes into the search record for a later SetServcat. The model is applied with
    // the document's current year and variant text.
    const std::int16_t code = GetModelCode(modelName);
    SharedAutomationState().search.m_catalogue = code;
    chooseVehicle(*doc, code, doc->GetModelYear(), modelName, doc->GetVariantText());
    return true;
}

bool CAppAutomation::SetYear(std::int16_t year)
{
    CPartsDoc* doc = m_app.GetDocument();
    if (!doc || !m_app.GetMainFrame())
        return false;
    // The year is stored as the search record's model year, and the document's current model is
    // reapplied with it.
    SharedAutomationState().search.m_modelYear = year;
    chooseVehicle(*doc, doc->GetModel(), year, doc->GetModelName(), doc->GetVariantText());
    return true;
}

std::int16_t CAppAutomation::SetServcat(const std::string& serviceCategory)
{
    CPartsDoc* doc = m_app.GetDocument();
    CCatalogueDatabase* database = doc ? doc->GetCatalogueDatabase() : nullptr;
    if (!database || !m_app.GetMainFrame())
        return 0;
    AutomationState& state = SharedAutomationState();
    state.serviceCategory = serviceCategory;
    // The hits are cleared first, so a second call replaces the list rather than adding to it.
    state.hits.clear();
    std::int16_t count = 0;
    bool found = database->GetFirstMafSection(&state.search, serviceCategory);
    // After each hit the search record is copied, and the count stops at INT16_MAX so it fits the
    // 16-bit result. It is 0 when the category has no section.
    while (found && count < INT16_MAX) {
        ++count;
        state.hits.push_back(state.search);
        found = database->GetNextMafSection(&state.search);
    }
    return count;
}

bool CAppAutomation::Navigate()
{
    CPartsDoc* doc = m_app.GetDocument();
    CMainFrame* frame = m_app.GetMainFrame();
    CPartsView* view = frame ? frame->GetActiveView() : nullptr;
    if (!doc || !view)
        return false;
    // The window is shown and the content page is made active and laid out before its lists are
    // refilled.
    Hide(false);
    CPartsPageContent* content = view->contentPage();
    view->sheet()->setActivePage(content);
    view->SetGroupListHidden(true);
    content->LayOut();
    // Reapplies the current model and year with empty variant text; the chassis filters stay
    // unless the document was in the exchange catalogue.
    chooseVehicle(*doc, doc->GetModel(), doc->GetModelYear(), doc->GetModelName(), "");
    // The section, group list and tree are cleared first, so the tree ends up holding only the
    // hits.
    doc->ClearSection();
    content->ClearGroupList();
    content->ClearSectionTree();
    // The sibling pages are told the vehicle changed before the status bar and the tree are
    // updated.
    content->querySiblings(QS_VEHICLE_CHANGED, 1L);
    frame->UpdateStatusBar();
    // The tree comes from whatever the last SetServcat collected in the shared state.
    content->FillSectionTree(BuildSectionHitTree(SharedAutomationState().hits));
    return true;
}

std::string AutomationServerName(const std::string& edition)
{
    // For example, the edition "KVO" gives "kvo-automation-KVO".
    return "kvo-automation-" + edition;
}

namespace {

// The live count rises in each object's constructor and falls in its destructor; the made count
// only ever rises.
int g_liveObjects = 0;
int g_madeObjects = 0;
// The application whose objects are served; cleared before it goes, so that a release queued
// while it went finds nobody.
CKVOApp* g_servingApp = nullptr;

bool isText(const Variant& v)
{
    return v.type() == vantor::com::VT_BSTR;
}

// Whole numbers as automation passes them: VT_I2, VT_I4 or VT_BOOL (Hide's flag).
bool wholeNumber(const Variant& v, std::int32_t& out)
{
    // VT_BOOL is read through the 16-bit field, so automation's true (-1) gives a nonzero number,
    // which Hide turns into true.
    switch (v.type()) {
    case vantor::com::VT_I2:
    case vantor::com::VT_BOOL: out = v.i2(); return true;
    case vantor::com::VT_I4: out = v.i4(); return true;
    case vantor::com::VT_UI1: out = v.ui1(); return true;
    default: return false;
    }
}

// One automation object a client holds; the members run on the GUI thread between events.
class AutomationObject final : public vantor::com::ServerObject {
public:
    explicit AutomationObject(CKVOApp& app) : m_app(app)
    {
        ++g_liveObjects;
        ++g_madeObjects;
    }
    ~AutomationObject() override
    {
        --g_liveObjects;
        // The last release may end a program that automation started.
        QMetaObject::invokeMethod(
            qApp,
            [] {
                if (g_servingApp)
                    g_servingApp->CheckAutomationLifetime();
            },
            Qt::QueuedConnection);
    }

    HRESULT idOfName(const std::string& name, std::int32_t& dispid) override
    {
        // Names are matched ignoring ASCII case, and the DISPID is the name's position plus one.
        // For example, "navigate" at index 9 gives 10, which is DISPID_NAVIGATE; unknown names get
        // -1.
        for (std::int32_t i = 0; i < 10; ++i) {
            if (vantor::iequalsAscii(name, kAutomationMemberNames[i])) {
                dispid = i + 1;
                return vantor::com::S_OK;
            }
        }
        dispid = -1;
        return vantor::com::DISP_E_UNKNOWNNAME;
    }

    vantor::com::InvokeResult invoke(vantor::com::CallContext&, std::int32_t dispid, std::uint8_t kind,
                                     std::vector<Variant>& args) override
    {
        using namespace vantor::com;
        InvokeResult result;
        CAppAutomation automation(m_app);
        const bool isMethod = (kind & wire::kMethod) != 0;
        // Each check stores its error in result and returns false, so a failed check skips the
        // member call and the error goes back to the client.
        const auto expect = [&](std::size_t count) {
            if (args.size() != count) {
                result.hr = DISP_E_BADPARAMCOUNT;
                return false;
            }
            return true;
        };
        const auto text = [&](std::size_t i) {
            if (!isText(args[i])) {
                result.hr = DISP_E_TYPEMISMATCH;
                return false;
            }
            return true;
        };
        const auto boolResult = [&](bool value) { result.out.push_back(Variant::fromBool(value)); };

        // Language is the only property. A put takes one text argument and ignores whether the
        // switch succeeded, a get takes none, and any other kind of access is not found.
        if (dispid == DISPID_LANGUAGE) {
            if (kind & wire::kPropertyPut) {
                if (expect(1) && text(0))
                    automation.SetLanguage(args[0].bstr());
            } else if (kind & wire::kPropertyGet) {
                if (expect(0))
                    result.out.push_back(Variant::fromBstr(automation.GetLanguage()));
            } else {
                result.hr = DISP_E_MEMBERNOTFOUND;
            }
            return result;
        }
        // Every other DISPID from Start to Navigate can only be called as a method.
        if (dispid < DISPID_START || dispid > DISPID_NAVIGATE) {
            result.hr = DISP_E_MEMBERNOTFOUND;
            return result;
        }
        if (!isMethod) {
            result.hr = DISP_E_MEMBERNOTFOUND;
            return result;
        }
        std::int32_t number = 0;
        switch (dispid) {
        case DISPID_START:
            if (expect(0))
                boolResult(automation.Start());
            break;
        case DISPID_STOP:
            if (expect(0))
                boolResult(automation.Stop());
            break;
        case DISPID_HIDE:
            if (!expect(1))
                break;
            if (!wholeNumber(args[0], number)) {
                result.hr = DISP_E_TYPEMISMATCH;
                break;
            }
            boolResult(automation.Hide(number != 0));
            break;
        case DISPID_SET_LANGUAGE:
            if (expect(1) && text(0))
                boolResult(automation.SetLanguage(args[0].bstr()));
            break;
        case DISPID_GET_MAIN_HWND:
            if (expect(0))
                result.out.push_back(Variant::fromI4(automation.GetMainHwnd()));
            break;
        case DISPID_SET_MODEL:
            if (expect(1) && text(0))
                boolResult(automation.SetModel(args[0].bstr()));
            break;
        case DISPID_SET_YEAR:
            if (!expect(1))
                break;
            if (!wholeNumber(args[0], number)) {
                result.hr = DISP_E_TYPEMISMATCH;
                break;
            }
            // The year may arrive as a 32-bit number. For example, 70000 is above INT16_MAX
            // (32767) and gives DISP_E_OVERFLOW instead of a truncated year.
            if (number < INT16_MIN || number > INT16_MAX) {
                result.hr = DISP_E_OVERFLOW;
                break;
            }
            boolResult(automation.SetYear(static_cast<std::int16_t>(number)));
            break;
        case DISPID_SET_SERVCAT:
            if (expect(1) && text(0))
                result.out.push_back(Variant::fromI2(automation.SetServcat(args[0].bstr())));
            break;
        case DISPID_NAVIGATE:
            if (expect(0))
                boolResult(automation.Navigate());
            break;
        default: result.hr = DISP_E_MEMBERNOTFOUND;
        }
        return result;
    }

private:
    CKVOApp& m_app;
};

class AutomationFactory final : public vantor::com::ClassFactory {
public:
    explicit AutomationFactory(CKVOApp& app) : m_app(app) {}
    HRESULT createInstance(vantor::com::CallContext&, const vantor::com::Guid& interfaceId,
                           std::shared_ptr<vantor::com::ServerObject>& out) override
    {
        // Only the catalogue's own interface, IDispatch and IUnknown are accepted. The list is
        // static, so the GUIDs are parsed once.
        static const vantor::com::Guid accepted[] = {
            *vantor::com::Guid::parse(kAutomationInterfaceId),
            *vantor::com::Guid::parse("{00020400-0000-0000-C000-000000000046}"), // IDispatch
            *vantor::com::Guid::parse("{00000000-0000-0000-C000-000000000046}"), // IUnknown
        };
        if (std::find(std::begin(accepted), std::end(accepted), interfaceId) == std::end(accepted))
            return vantor::com::E_NOINTERFACE;
        // Each accepted request gets a new object that shares the one application.
        out = std::make_shared<AutomationObject>(m_app);
        return vantor::com::S_OK;
    }

private:
    CKVOApp& m_app;
};

} // namespace

int LiveAutomationObjects()
{
    return g_liveObjects;
}

int MadeAutomationObjects()
{
    return g_madeObjects;
}

std::unique_ptr<vantor::com::QtComServer> StartAutomationServer(CKVOApp& app)
{
    vantor::com::ServerOptions options;
    // The server name comes from the application's name, as in AutomationServerName.
    options.name = AutomationServerName(app.GetAppName());
    auto server = std::make_unique<vantor::com::ComServer>(std::move(options));
    server->registerClass(*vantor::com::Guid::parse(kAutomationClassId), std::make_shared<AutomationFactory>(app));
    // An exception thrown by start is printed to standard error and treated like start returning
    // false: no server is returned.
    try {
        if (!server->start())
            return nullptr;
    } catch (const std::exception& error) {
        std::cerr << "automation server: " << error.what() << '\n';
        return nullptr;
    }
    // The serving application is recorded only after a successful start.
    g_servingApp = &app;
    return std::make_unique<vantor::com::QtComServer>(std::move(server));
}

void StopAutomationServer(std::unique_ptr<vantor::com::QtComServer>& server)
{
    // This is cleared before the server is reset, so destructor checks queued while the server's
    // objects go find no application.
    g_servingApp = nullptr;
    server.reset();
}

} // namespace kvo::ui
