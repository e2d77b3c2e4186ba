// The catalogue's side of the suite protocol: registration, the reaction to advised keys and the
// part-number exchanges with QEL (is the part known) and Valmar (its price).
#include "core/kvo_value_store_client.h"

#include "core/pick_list.h"

#include "base/error.h"
#include "base/prefix.h"
#include "resources/string_ids.h"
#include "path/path.h"
#include "process/process.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>

namespace kvo {

namespace {

using vantor::com::VT_BOOL;
using vantor::com::VT_BSTR;
using vantor::com::VT_I2;
using vantor::com::VT_I4;

const char* const kQelService = "QEL/Service/QueryPartsNum";
const char* const kPriceService = "Valmar/Service/QueryPartsNum";
const char* const kQelRequest = "QELQueryPartsNum";
const char* const kPriceRequest = "KWQueryPartsNum";
const char* const kHostKeys[] = {"HolvaneWnd", "NavModel",    "NavYear",    "NavServCat",
                                 "NavGotoSC",  "HolvaneHide", "HolvaneQuit"};

// Leading blanks, an optional sign, digits up to the first other character; 0 without digits.
// Saturates at the 32-bit range before the cut to 16 bits.
std::int16_t yearOf(const std::string& text)
{
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        value = std::min<long long>(value * 10 + (text[i] - '0'), INT_MAX + 1LL);
    if (negative)
        value = -value;
    value = std::clamp<long long>(value, INT_MIN, INT_MAX);
    return static_cast<std::int16_t>(static_cast<std::uint32_t>(value) & 0xFFFF);
}

} // namespace

std::string CKVOValueStoreClient::textOf(const Variant& value) const
{
    return value.type() == VT_BSTR ? value.bstr() : std::string();
}

std::optional<std::string> CKVOValueStoreClient::storedText(const std::string& key)
{
    if (GetValueType(key) != VT_BSTR)
        return std::nullopt;
    Variant value;
    GetValue(key, value);
    return vantor::com::toText(value);
}

std::optional<std::filesystem::path> CKVOValueStoreClient::CheckServerPath(const std::string& path)
{
    return vantor::process::checkProgramPath(path);
}

bool StartSuiteProgram(const std::filesystem::path& program)
{
    return vantor::process::startDetached(vantor::process::Command(program)).has_value();
}

void CKVOValueStoreClient::startServer(const std::string& name)
{
    if (const auto program = CheckServerPath(GetString("Wexo", "Servers", name, "AppPath")))
        m_host->StartProgram(program->string());
}

void CKVOValueStoreClient::putInStoredType(const std::string& key, std::int32_t value, std::int16_t otherwise)
{
    // The store drops a write of another type than the one it holds, so an answer in our own type
    // would never reach a host that stored the key differently.
    std::int16_t type = GetValueType(key);
    if (type != VT_I2 && type != VT_I4 && type != VT_BSTR)
        type = otherwise;
    if (type == VT_I2)
        PutShort(static_cast<std::int16_t>(value), key);
    else if (type == VT_BSTR)
        PutString(std::to_string(value), key);
    else
        PutLong(value, key);
}

void CKVOValueStoreClient::resetStalePickListMirror()
{
    // Only a run that ended without clearing its mirror leaves the length behind; this run's pick
    // list is still empty when it registers.
    if (GetValueType(MakeKeyPath(m_appKey, "PickList", "Length")) == 0)
        return;
    CKVOPickList::ClearStoreEntries(*this);
}

void CKVOValueStoreClient::RegisterClient()
{
    if (!m_host)
        return;
    const bool first = m_host->IsFirstEdition();
    PutAppBool(false, "About", "Running");
    SetupAdvise("Wexo/RequestedApp");

    for (const char* service : {kQelService, kPriceService}) {
        const bool qel = service == kQelService;
        const std::string text = storedText(service).value_or(std::string());
        // Our own request key left there by a run that ended without "/END" would otherwise block
        // the service for as long as the store lives.
        const bool staleOwnClaim = text == MakeKeyPath(m_appKey, "Request", qel ? kQelRequest : kPriceRequest);
        bool claimed = false;
        if (text == "/READY" || staleOwnClaim) {
            claimed = qel ? claimService(kQelService, kQelRequest, "QEL", m_qelOpen, m_qelRequestKey, m_qelReplyKey)
                          : claimService(kPriceService, kPriceRequest, "Valmar", m_priceOpen, m_priceRequestKey,
                                         m_priceReplyKey);
        }
        if (!claimed)
            SetupAdvise(service);
    }

    const std::optional<std::string> language = storedText("NavCurrentLanguage");
    if (language)
        m_host->SetLanguage(*language);
    // The toolbar leaves the empty text at its start: until a program names the suite's language,
    // the catalogue's own is the suite's, and the toolbar's menu follows it. The key is advised
    // only below, so the write does not come back as a change.
    if (!language || language->empty())
        if (const std::string own = m_host->GetLanguageCode(); own.size() == 3)
            PutString(own, "NavCurrentLanguage");
    if (first) {
        if (const auto model = storedText("NavModel"))
            m_host->SetModel(*model);
        if (const auto year = storedText("NavYear"))
            m_host->SetYear(yearOf(*year));
        if (const auto category = storedText("NavServCat"))
            PutShort(m_host->SetServcat(*category), "HolvaneServCatHits");
    }
    const std::int16_t hideType = GetValueType("HolvaneHide");
    const bool hideTakenOver = hideType == VT_I4 || (first && hideType == VT_I2);
    if (hideTakenOver)
        PutAppString(GetShort("HolvaneHide") != 0 ? "True" : "False", "Action", "Hide");

    // Paths in the store are in Windows form when the folder lies under a drive, as the installer
    // writes them; the program path names the file the toolbar starts.
    const std::string folder = vantor::windowsPath(m_host->GetAppDirectory());
    PutAppLong(m_host->GetMainHwnd(), "About", "Hwnd");
    if (m_appKey == "KVO")
        PutAppString(folder + "\\kvoicon.ico", "About", "IconPath");
    else if (m_appKey == "YRN")
        PutAppString(folder + "\\yrnicon.ico", "About", "IconPath");
    PutAppString(m_host->GetResourceString(12), "About", "Copyright");
    std::string version = m_host->GetRegistryVersion();
    std::erase_if(version, [](char c) { return c == '\r' || c == '\n'; });
    PutAppString(version, "About", "Version");
    PutAppString(vantor::windowsPath(vantor::executablePath().parent_path()) + "\\" + m_host->GetAppName() + ".exe",
                 "About", "AppPath");
    PutAppBool(true, "About", "Persistent");
    PutAppString("App", "About", "IsServer");
    PutAppString(first ? "1" : "2", "About", "ToolBarOrder");
    PutAppString(m_host->GetResourceString(m_appKey == "KVO" ? vantor::resources::ids::kTitleFirstEdition
                                                             : vantor::resources::ids::kTitleSecondEdition),
                 "About", "ToolTipText");
    PutAppBool(true, "About", "AppReady");
    PutAppString("Hwnd,IconPath,Copyright,Version,AppPath,Persistent,IsServer,ToolTipText,ToolBarOrder,Running,"
                 "AppReady",
                 "About");
    PutString(m_appKey, "Wexo", "Action", "ClientRegister");
    PutAppString("Quit,Hide,ClearPicklist", "Action");
    PutAppString("", "Context");
    SetContextItem("Nav/Program", m_appKey + m_appKey);
    resetStalePickListMirror();

    bool announce = true;
    if (const auto hide = storedText(MakeKeyPath(m_appKey, "Action", "Hide"))) {
        const bool hidden = *hide == "True";
        // A "True" that an earlier run left behind would hide the window of a user who has just
        // started the program; only a host (an automation start, or its hide key above) hides it.
        const bool stale = hidden && !hideTakenOver && !m_host->IsAutomationStart();
        if (!stale) {
            m_host->Hide(hidden);
            announce = false;
        }
    }
    if (announce) {
        PutAppString("False", "Action", "Hide");
        PutString(m_appKey, "Wexo", "Action", "AppInFocus");
        m_host->BringToForeground();
    }
    for (const char* action : {"Hide", "Quit", "ClearPicklist"})
        SetupAdvise(MakeKeyPath(m_appKey, "Action", action));
    if (GetString("QEL", "Action", "Hide") != "False")
        PutString("True", "QEL", "Action", "Hide");

    const std::string servers = GetString("Wexo", "Servers");
    if (servers.find("Valmar") != std::string::npos)
        startServer("Valmar");
    if (servers.find("QEL") != std::string::npos)
        startServer("QEL");

    if (first)
        for (const char* key : kHostKeys)
            SetupAdvise(key);
    SetupAdvise("NavCurrentLanguage");
    PutAppBool(true, "About", "Running");
}

void CKVOValueStoreClient::OnValueChanged(const std::string& name, const Variant& value, std::int32_t change)
{
    const DeliveryScope delivering(m_delivering);
    CValueStoreClient::OnValueChanged(name, value, change);
    if (!m_host)
        return;
    const bool first = m_host->IsFirstEdition();
    const std::string text = textOf(value);
    // Only a text is a service's word. A placeholder comes back on a reply key when this client
    // claims again before the service answered (its renewed advice rewrites the placeholder), and
    // taken as an answer it would shift the part-line list's questions by one.
    const bool reply =
        (!m_qelReplyKey.empty() && name == m_qelReplyKey) || (!m_priceReplyKey.empty() && name == m_priceReplyKey);
    if (reply && value.type() != VT_BSTR)
        return;
    if (!m_qelReplyKey.empty() && name == m_qelReplyKey) {
        if (text == "/NEW") {
            m_qelOpen = true;
            m_host->SendNextQelRequest(true);
        } else {
            m_host->OnQelAnswer(text == "TRUE");
        }
    } else if (!m_priceReplyKey.empty() && name == m_priceReplyKey) {
        if (text == "/NEW") {
            m_priceOpen = true;
            m_host->SendNextPriceRequest(true);
        } else {
            m_host->OnPriceAnswer(text);
        }
    } else if (first && name == "HolvaneWnd") {
        RemoveAdvise("HolvaneWnd");
        putInStoredType("HolvaneWnd", m_host->GetMainHwnd(), VT_I4);
        SetupAdvise("HolvaneWnd");
    } else if (name == "NavCurrentLanguage") {
        m_host->SetLanguage(text);
    } else if (first && (name == "NavModel" || name == "NavYear")) {
        if (name == "NavModel")
            m_host->SetModel(text);
        else
            m_host->SetYear(yearOf(text));
        PutShort(m_host->SetServcat(GetString("NavServCat")), "HolvaneServCatHits");
    } else if (first && name == "NavServCat") {
        PutShort(m_host->SetServcat(text), "HolvaneServCatHits");
    } else if (first && name == "NavGotoSC") {
        if (text != "0") {
            m_host->Navigate();
            PutString("0", "NavGotoSC");
            putInStoredType("HolvaneHide", 0, VT_I2);
        }
    } else if (first && name == "HolvaneHide") {
        if (value.type() == VT_I2 || value.type() == VT_I4)
            PutAppString(value.i2() != 0 ? "True" : "False", "Action", "Hide");
    } else if (first && name == "HolvaneQuit") {
        if (value.type() == VT_BOOL && value.i2() != 0)
            m_host->QuitApplication();
    } else if (name == "Wexo/RequestedApp") {
        if (text == m_appKey) {
            PutAppString("False", "Action", "Hide");
            m_host->BringToForeground();
            if (!GetString("Wexo", "Context").empty())
                m_host->ApplyContext(m_appKey);
        }
    } else if (name == kQelService) {
        if (text == "/READY")
            RequestQelPartNumbers();
    } else if (name == kPriceService) {
        if (text == "/READY")
            RequestPricePartNumbers();
    } else if (name == MakeKeyPath(m_appKey, "Action", "Hide")) {
        const int left = m_host->GetWindowLeft();
        m_host->Hide(text == "True");
        if (text == "False") {
            PutString(m_appKey, "Wexo", "Action", "AppInFocus");
            m_host->BringToForeground();
        }
        if (left > 2000)
            m_host->RestoreWindowPosition();
    } else if (name == MakeKeyPath(m_appKey, "Action", "Quit")) {
        if (GetAppBool("Action", "Quit"))
            m_host->QuitApplication();
    } else if (name == MakeKeyPath(m_appKey, "Action", "ClearPicklist")) {
        m_host->ClearPickList();
    } else if (!first && (name == "HolvaneWnd" || name == "NavModel" || name == "NavYear" || name == "NavServCat" ||
                          name == "NavGotoSC" || name == "HolvaneHide" || name == "HolvaneQuit")) {
        // The second edition does not advise the host's keys; a stray event is not an error.
    } else {
        m_host->ReportBadKey(name);
    }
}

bool CKVOValueStoreClient::claimService(const std::string& serviceKey, const std::string& requestName,
                                        const std::string& peer, bool& open, std::string& requestKey,
                                        std::string& replyKey)
{
    // Before the store named this client, its advice on the reply would never be delivered and
    // the claimed service would stay blocked for the whole run.
    if (open || !m_connected || m_broken)
        return false;
    const std::string ownRequest = MakeKeyPath(m_appKey, "Request", requestName);
    // Another client's request key, or our own claim of this run that is not yet answered, holds
    // the service. Our own key while we hold no claim was left by a run that ended without "/END"
    // and counts as free. A key with no text (none, or a value of another type) is free.
    if (const auto current = storedText(serviceKey)) {
        if (*current != "/READY" && !(*current == ownRequest && requestKey.empty()))
            return false;
    }
    requestKey = ownRequest;
    replyKey = requestKey + "/" + peer + "/Service/QueryPartsNum";
    SetupAdvise(replyKey);
    PutString(requestKey, serviceKey);
    return true;
}

void CKVOValueStoreClient::RequestQelPartNumbers()
{
    claimService(kQelService, kQelRequest, "QEL", m_qelOpen, m_qelRequestKey, m_qelReplyKey);
}

void CKVOValueStoreClient::RequestPricePartNumbers()
{
    claimService(kPriceService, kPriceRequest, "Valmar", m_priceOpen, m_priceRequestKey, m_priceReplyKey);
}

void CKVOValueStoreClient::SendQelPartNumber(const std::string& partNo)
{
    if (!m_qelRequestKey.empty())
        PutString(partNo, m_qelRequestKey);
}

void CKVOValueStoreClient::SendPricePartNumber(const std::string& partNo)
{
    if (!m_priceRequestKey.empty())
        PutString(partNo, m_priceRequestKey);
}

void CKVOValueStoreClient::ShowPartInQel(const std::string& partNo)
{
    PutString(partNo, "QEL", "Action", "NavPartNum");
}

void CKVOValueStoreClient::EndPartNumberRequests()
{
    if (m_priceOpen)
        RemoveAdvise(m_priceReplyKey);
    if (!m_priceRequestKey.empty())
        PutString("/END", m_priceRequestKey);
    if (m_qelOpen)
        RemoveAdvise(m_qelReplyKey);
    if (!m_qelRequestKey.empty())
        PutString("/END", m_qelRequestKey);
    // The open flags stay set: a service that offers itself again ("/READY") while the program
    // closes must not be claimed anew by a client that will never end that claim.
}

} // namespace kvo
