// libFuzzer target over the language-bundle reader: any bytes are offered as a bundle; an
// accepted bundle is walked through everything it hands out, so that a bad read shows under
// AddressSanitizer.
#include "resources/resources.h"

#include "base/error.h"

#include <cstdint>
#include <string_view>

namespace {

volatile std::size_t g_sink;

void walkMenu(const std::vector<vantor::resources::MenuItem>& items)
{
    for (const auto& item : items) {
        g_sink = g_sink + item.id + item.text.size();
        walkMenu(item.items);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    try {
        const auto bundle = vantor::resources::Bundle::parse(
            std::string_view(reinterpret_cast<const char*>(data), size), "/fuzz/KVO_ENG.json");
        for (const auto& [id, text] : bundle.strings())
            g_sink = g_sink + id + text.size();
        for (const auto& [id, menu] : bundle.menus())
            walkMenu(menu);
        for (const auto& [id, dialog] : bundle.dialogs())
            for (const auto& control : dialog.controls)
                g_sink = g_sink + std::size_t(control.id) + control.styles.size() + std::size_t(control.width);
        for (const auto& [id, toolbar] : bundle.toolbars())
            g_sink = g_sink + toolbar.buttons.size() + bundle.findToolbarImage(id)->string().size();
        for (const auto& [id, name] : bundle.bitmaps())
            g_sink = g_sink + bundle.findBitmap(id)->string().size();
        g_sink = g_sink + bundle.dialogFont().face.size();
    } catch (const vantor::Error&) {
    }
    return 0;
}
