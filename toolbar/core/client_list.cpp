// The client list: loading it from the registry, registration and removal through the store, the
// registry mirror of persistent clients, and the model of the button strip built from it.
#include "toolbar/core/toolbar.h"

#include "base/text.h"
#include "process/process.h"

#include <cmath>

namespace wexo {

namespace {

// The registry key that mirrors the persistent clients, with one subkey per client key.
const char* const kClientsKey = "Clients";
// The value names of one client's mirror, in the order that ReadRegistry's fields array and
// SaveRegistry's values array use: path, icon, tool tip, order and kind.
const char* const kAboutFields[] = {"About/AppPath", "About/IconPath", "About/ToolTipText", "About/ToolBarOrder",
                                    "About/IsServer"};

// A program counts as present when the process layer's path check yields a value; this decides
// whether a client is added, kept or dropped.
bool programFileExists(const std::string& path)
{
    return vantor::process::checkProgramPath(path).has_value();
}

// An order as the toolbar takes it: a number rounded to 16 bits; anything else places the button
// at 9, as a missing order does.
std::int16_t orderOf(const Variant& value)
{
    const auto number = longOf(value);
    // A value outside 16 bits, or one that longOf cannot read as a number, falls back to 9: 12
    // gives 12, and 40000 gives 9.
    if (!number || *number < -32768 || *number > 32767)
        return 9;
    return static_cast<std::int16_t>(*number);
}

} // namespace

// The collection's Item compares without ASCII case, so "Notes" finds a record added as "NOTES".
std::shared_ptr<ClientRecord> Toolbar::findExact(const std::string& key) const
{
    // Keys that differ only in case name one client: the collection could not hold both.
    return m_clients.Item(key);
}

// Rebuilds the clients from the registry mirror. Each subkey of Clients whose path names an
// existing program is added with save false, so loading neither rebuilds the strip nor rewrites
// the mirror.
void Toolbar::ReadRegistry()
{
    for (const std::string& name : settings::subkeys(kClientsKey)) {
        const std::string clientKey = std::string(kClientsKey) + "\\" + name;
        // Defaults for absent values: empty path and icon, the subkey's name as tool tip, order
        // "9" and kind "App".
        std::string fields[5] = {"", "", name, "9", "App"};
        // Only subkeys that exactly match one of the five field names are read; a matching subkey
        // with no readable value keeps its default.
        for (const std::string& subkey : settings::subkeys(clientKey)) {
            for (std::size_t i = 0; i < 5; ++i) {
                if (subkey == kAboutFields[i])
                    fields[i] = settings::read(clientKey + "\\" + subkey).value_or(fields[i]);
            }
        }
        // A blank or whitespace-only path, or one whose file is gone, skips the client.
        if (vantor::trimmed(fields[0], " \t").empty() || !programFileExists(fields[0]))
            continue;
        // A failure while adding is reported under this location, and if it is not retried the
        // loop goes on to the next subkey.
        m_errors.guarded("Wexo_ReadRegistry", [&] {
            AddClientToToolBar(name, fields[0], fields[1], fields[2], orderOf(Variant::fromBstr(fields[3])), fields[4],
                               false);
        });
    }
}

// Registers a client from the value store. Each About value under the key is read only when
// exists() reports it, so a missing value keeps its default: the key as tool tip, order 9 and an
// empty kind.
void Toolbar::ClientRegister(const std::string& appKey)
{
    std::string appPath;
    std::string iconPath;
    std::string toolTip = appKey;
    std::int16_t order = 9;
    std::string kind;
    const auto read = [&](const char* suffix) -> std::optional<Variant> {
        const std::string key = appKey + "/" + suffix;
        if (!exists(key))
            return std::nullopt;
        return GetValueStore(key);
    };
    if (const auto value = read("About/AppPath"))
        appPath = vantor::com::toText(*value);
    if (const auto value = read("About/IconPath"))
        iconPath = vantor::com::toText(*value);
    if (const auto value = read("About/ToolTipText"))
        toolTip = vantor::com::toText(*value);
    if (const auto value = read("About/ToolBarOrder"))
        order = orderOf(*value);
    if (const auto value = read("About/IsServer"))
        kind = vantor::com::toText(*value);
    // Nothing is added without an existing program file. The add then saves, which rebuilds the
    // strip when anything changed and updates the registry mirror.
    if (appPath.empty() || !programFileExists(appPath))
        return;
    AddClientToToolBar(appKey, appPath, iconPath, toolTip, order, kind, true);
}

// For a known key, a field is replaced and the state becomes Changed only when its value differs.
// Paths and tool tip compare without ASCII case and the kind compares exactly, so "app" replacing
// "App" counts as a change. A new key is added as a group button only when its program exists.
void Toolbar::AddClientToToolBar(const std::string& appKey, const std::string& appPath, const std::string& iconPath,
                                 const std::string& toolTipText, std::int16_t toolBarOrder, const std::string& isServer,
                                 bool save)
{
    enum { Added, Changed, Unchanged } state = Added;
    if (const auto record = findExact(appKey)) {
        state = Unchanged;
        const auto update = [&](std::string& field, const std::string& value, bool ignoreCase) {
            const bool same = ignoreCase ? vantor::iequalsAscii(field, value) : field == value;
            if (!same) {
                field = value;
                state = Changed;
            }
        };
        update(record->AppPath, appPath, true);
        update(record->IconPath, iconPath, true);
        update(record->ToolTipText, toolTipText, true);
        if (record->ToolBarOrder != toolBarOrder) {
            record->ToolBarOrder = toolBarOrder;
            state = Changed;
        }
        update(record->IsServer, isServer, false);
    } else if (programFileExists(appPath)) {
        const auto added = m_clients.Add(appKey);
        added->AppPath = appPath;
        added->IconPath = iconPath;
        added->ToolTipText = toolTipText;
        added->ToolBarOrder = toolBarOrder;
        added->IsServer = isServer;
        added->ButtonType = kGroupButton;
    } else {
        state = Unchanged;
    }
    // With save false, as in ReadRegistry, neither the strip nor the mirror is touched. With save
    // true the mirror is written even when nothing changed, so the persistent flag is applied
    // again.
    if (state != Unchanged && save)
        ShowToolBar();
    if (save)
        SaveRegistry(appKey);
}

// Removes group-button records only; the strip rebuild and SaveRegistry follow in every case,
// including an unknown key.
void Toolbar::RemoveClientFromToolBar(const std::string& appKey)
{
    // The fixed elements of the strip are no clients to remove.
    if (const auto record = findExact(appKey); record && record->ButtonType == kGroupButton)
        m_clients.Remove(record->AppKey);
    ShowToolBar();
    SaveRegistry(appKey);
}

// Mirrors one group-button client. When the store's About/Persistent value under the key is true,
// the five fields are written under Clients\key; otherwise that key's registry tree is removed. An
// unknown key or any other button type leaves the registry untouched.
void Toolbar::SaveRegistry(const std::string& appKey)
{
    const auto record = findExact(appKey);
    if (!record || record->ButtonType != kGroupButton)
        return;
    const std::string clientKey = std::string(kClientsKey) + "\\" + appKey;
    const std::string persistentKey = appKey + "/About/Persistent";
    if (exists(persistentKey) && isTrue(GetValueStore(persistentKey))) {
        // The order is written as decimal text, so 3 becomes "3", which ReadRegistry reads back
        // through orderOf.
        const std::string values[5] = {record->AppPath, record->IconPath, record->ToolTipText,
                                       std::to_string(record->ToolBarOrder), record->IsServer};
        for (std::size_t i = 0; i < 5; ++i)
            settings::write(clientKey + "\\" + kAboutFields[i], values[i]);
    } else {
        settings::removeTree(clientKey);
    }
}

void Toolbar::ShowToolBar()
{
    // Removing from the collection inside the range-for would invalidate its iterators. So each
    // removal breaks out and the scan starts again until a full pass drops nothing. Spacer and
    // drop elements are never dropped here.
    for (bool dropped = true; dropped;) {
        dropped = false;
        for (const auto& record : m_clients) {
            const std::string kind = record->kind();
            if ((kind == "APP" || kind == "BOTH" || kind == "SERVER") && !programFileExists(record->AppPath)) {
                m_clients.Remove(record->AppKey);
                dropped = true;
                break;
            }
        }
    }
    m_buttons.clear();
    std::string programs;
    std::string servers;
    std::string serverPaths;
    // With fewer than four records nothing is placed, and the published lists below come out
    // empty.
    if (m_clients.Count() >= 4) {
        // Buttons go by order from 0 to 10, and by insertion order within one order. A record with
        // an order outside that range gets no button and is listed neither as a program nor as a
        // server.
        for (std::int16_t order = 0; order <= 10; ++order) {
            for (const auto& record : m_clients) {
                if (record->ToolBarOrder != order)
                    continue;
                const std::string kind = record->kind();
                if (kind == "APP" || kind == "BOTH") {
                    m_buttons.push_back({record->AppKey, record->ButtonType});
                    programs += record->AppKey + ",";
                } else if (kind == "SPACER") {
                    m_buttons.push_back({record->AppKey, record->ButtonType});
                } else if (kind == "DROP") {
                    // The drop element's tool tip is set again to the translated minimise caption
                    // on each rebuild.
                    record->ToolTipText = m_captions.xlate(kCaptionMinimise);
                    m_buttons.push_back({record->AppKey, record->ButtonType});
                }
                // A "BOTH" client is both a button and a server, and each server's path is also
                // written to the store under Wexo/Servers/<key>/AppPath.
                if (kind == "SERVER" || kind == "BOTH") {
                    servers += record->AppKey + ",";
                    serverPaths += record->AppKey + "/AppPath,";
                    WriteValueStore("Wexo/Servers/" + record->AppKey + "/AppPath", Variant::fromBstr(record->AppPath));
                }
            }
        }
    }
    // The bar shows only with at least two programs besides its three fixed cells.
    m_tidyEnabled = m_buttons.size() > 4;
    // A bar placed anew may show tool tips at once.
    if (m_tidyEnabled && m_barState == 1)
        m_toolTipShow = true;
    // Drops the trailing comma of each list, so "A,B," becomes "A,B"; an empty list stays empty.
    for (std::string* list : {&programs, &servers, &serverPaths})
        if (!list->empty())
            list->pop_back();
    WriteValueStore("Wexo/About/InstalledApps", Variant::fromBstr(programs));
    WriteValueStore("Wexo/About/Servers", Variant::fromBstr(servers));
    WriteValueStore("Wexo/Servers", Variant::fromBstr(serverPaths));
    // The host is told last, after the store holds the new lists.
    m_host.barChanged();
}

// Runs only while the bar is in state 1, not ended, not launching, and formMin is not 1. It
// returns false when skipped and true otherwise, even if the guarded step failed.
bool Toolbar::tidyTick()
{
    if (m_ended || m_appLaunch || m_barState != 1 || formMin == 1)
        return false;
    m_errors.guarded("Wexo_TTidy_Timer", [&] {
        for (const auto& record : m_clients) {
            const std::string kind = record->kind();
            if ((kind == "APP" || kind == "BOTH" || kind == "SERVER") && !programFileExists(record->AppPath)) {
                // The rebuild drops every vanished program.
                ShowToolBar();
                break;
            }
        }
        // After any rebuild, the current button is taken again from the previous app key, so the
        // button of a program that has vanished is cleared.
        ToolBarButtonChange(GetPrevAppKey());
    });
    return true;
}

void Toolbar::toggleIconSize()
{
    // Any size below 32 becomes 32 and 32 or more becomes 20, so repeated calls alternate between
    // 20 and 32; the new size is saved before the rebuild.
    m_iconSize = m_iconSize < 32 ? 32 : 20;
    settings::write("About/IconSize", std::to_string(m_iconSize));
    ShowToolBar();
}

// The current button is the record whose key equals key exactly and that has a program button;
// when there is none it becomes empty. The host is told only when the button differs from the
// previous one.
void Toolbar::ToolBarButtonChange(const std::string& key)
{
    std::string current;
    for (const auto& record : m_clients) {
        // Clients without a button (servers, an empty kind, an order outside 0..10) are skipped.
        if (record->AppKey == key && record->hasProgramButton())
            current = record->AppKey;
    }
    if (current != m_currentButton) {
        m_currentButton = current;
        m_host.currentButtonChanged();
    }
}

} // namespace wexo
