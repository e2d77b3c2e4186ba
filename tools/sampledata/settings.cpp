/*
 * Builds the sample installation's registry values as a flat list of SettingValue records, then
 * turns that list into either registry writes or the text of a .reg export. sampleSettings fills
 * the list: seven values repeated under both edition keys, then values under the first edition's
 * key only, then one value under the widget-set key. writeSettingsToRegistry and settingsAsRegFile
 * both take that list, and the export groups it by key in the order keys first appear.
 */
#include "settings.h"
#include "pictures.h"

#include "registry/registry.h"

#include <cstdio>
#include <map>

namespace sampledata {

std::vector<SettingValue> sampleSettings()
{
    std::vector<SettingValue> s;
    // Each of the two edition keys gets the same seven values, so both editions point at the same
    // sample folders.
    for (const char* key : {kFirstEditionKey, kSecondEditionKey}) {
        s.push_back({key, "Data Path", std::string("C:\\TOVI\\KVO\\DATA")});
        s.push_back({key, "Image Path", std::string("C:\\TOVI\\KVO\\IMAGES")});
        s.push_back({key, "Notes Path", std::string("C:\\TOVI\\KVO\\NOTES")});
        s.push_back({key, "News Path", std::string("C:\\TOVI\\KVO\\NEWS")});
        s.push_back({key, "Language", std::string("ENG")});
        s.push_back({key, "Customer Version", std::string("")});
        // Each edition's catalogue reads it from its own key, where the import writes it.
        s.push_back({key, "Equivalents", std::uint32_t(0)});
    }
    // From here on every value lands under kFirstEditionKey only.
    const char* k = kFirstEditionKey;
    s.push_back({k, "Password", std::string("")});
    s.push_back({k, "Market Code", std::string("Europe")});
    s.push_back({k, "Market Code ID", std::uint32_t(1)});
    s.push_back({k, "Drive", std::string("LHD")});
    s.push_back({k, "Vin Path", std::string("C:\\TOVI\\KVO")});
    s.push_back({k, "Admin Date", std::string("")});
    s.push_back({k, "DMS System", std::string("")});
    s.push_back({k, "Foreword Path", std::string("C:\\TOVI\\KVO\\FOREWORD")});
    // Each row is a value name and its text; all of them are written as REG_SZ, in the array's
    // order.
    const char* contacts[][2] = {
        {"Dealer Name", "Autohaus Beispiel"},
        {"Dealer Address", "Hauptstrasse 1, 12345 Musterstadt"},
        {"Dealer Tel", "+49 30 1234567"},
        {"Dealer Fax", "+49 30 1234568"},
        {"Support Name", "Parts Support Centre"},
        {"Support Address", "Industrivagen 4, 40508 Goteborg"},
        {"Support Tel", "+46 31 590000"},
        {"Support Fax", "+46 31 590001"},
        {"Tovi Name", "Vantor Cars AB"},
        {"Tovi Address", "Box 100, 40508 Goteborg"},
        {"Tovi Tel", "+46 31 590100"},
        {"Tovi Fax", "+46 31 590101"},
    };
    for (const auto& c : contacts)
        s.push_back({k, c[0], std::string(c[1])});
    // Where the viewer controls find the external images that module pictures name.
    s.push_back({"Software\\Vantor\\WidgetSet", "Image Paths", std::string(kImagePaths)});
    return s;
}

void writeSettingsToRegistry(const std::vector<SettingValue>& settings)
{
    for (const SettingValue& v : settings) {
        // A string alternative becomes REG_SZ; otherwise the variant holds the std::uint32_t
        // alternative, written as REG_DWORD.
        if (const auto* text = std::get_if<std::string>(&v.value))
            vantor::registry::writeString(vantor::HKEY_LOCAL_MACHINE, v.key, v.name, *text);
        else
            vantor::registry::writeDword(vantor::HKEY_LOCAL_MACHINE, v.key, v.name, std::get<std::uint32_t>(v.value));
    }
}

namespace {
// Wraps text in double quotes and puts a backslash before each quote and backslash, as .reg files
// expect; for example C:\TOVI becomes "C:\\TOVI".
std::string quoted(const std::string& text)
{
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + '"';
}
} // namespace

std::string settingsAsRegFile(const std::vector<SettingValue>& settings)
{
    // std::map sorts its keys, so `order` keeps the order in which keys first appear, while each
    // key's values keep their list order even when keys interleave. The pointers refer into
    // `settings` and are used only during this call.
    std::map<std::string, std::vector<const SettingValue*>> byKey;
    std::vector<std::string> order;
    for (const SettingValue& v : settings) {
        if (!byKey.count(v.key))
            order.push_back(v.key);
        byKey[v.key].push_back(&v);
    }
    // Lines end in CRLF, and a blank line precedes each key's section.
    std::string out = "Windows Registry Editor Version 5.00\r\n";
    for (const std::string& key : order) {
        out += "\r\n[HKEY_LOCAL_MACHINE\\" + key + "]\r\n";
        for (const SettingValue* v : byKey[key]) {
            out += quoted(v->name) + "=";
            if (const auto* text = std::get_if<std::string>(&v->value)) {
                out += quoted(*text);
            } else {
                char buf[16];
                // For example, 1 gives "dword:00000001"; 16 bytes hold the 6 characters of
                // "dword:", 8 hex digits and the terminating NUL.
                std::snprintf(buf, sizeof buf, "dword:%08x", unsigned(std::get<std::uint32_t>(v->value)));
                out += buf;
            }
            out += "\r\n";
        }
    }
    return out;
}

} // namespace sampledata
