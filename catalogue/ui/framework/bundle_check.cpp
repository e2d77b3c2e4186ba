/*
 * Checks a loaded language bundle against the id lists the catalogue requires, collecting one
 * readable line per fault instead of stopping at the first. It looks for the required strings and
 * for each required template and its controls. It checks every template for unknown control
 * classes and for visible controls that cover one another. It checks the required menus and their
 * commands, the toolbar's buttons and picture strip, and the accelerator table. It requires a
 * prompt for each command offered on a menu or the toolbar, and it requires the listed bitmaps and
 * icons to exist and decode. checkBundleFile wraps this for a file on disk and turns a load error
 * into a single line.
 */
#include "framework/bundle_check.h"

#include "framework/template_builder.h"

#include "base/atomic_file.h"
#include "base/error.h"
#include "base/text.h"

#include <QImage>
#include <QImageReader>
#include <QString>
#include <algorithm>
#include <set>

using vantor::resources::Bundle;
using vantor::resources::DialogControl;
using vantor::resources::DialogTemplate;
using vantor::resources::MenuItem;

namespace kvo::ui {

namespace {

// The height that counts for overlaps: a combo box's template height holds its drop-down list.
constexpr int kComboLineHeight = 12;

// Walks the menu tree depth first; entries with id 0 add nothing themselves, but their children
// are still walked.
void collectCommands(const std::vector<MenuItem>& items, std::set<std::uint32_t>& into)
{
    for (const MenuItem& item : items) {
        if (item.id != 0)
            into.insert(item.id);
        collectCommands(item.items, into);
    }
}

// name("menu", 128) gives "menu 128", the prefix of every fault line.
std::string name(const char* kind, std::uint32_t id)
{
    return std::string(kind) + " " + std::to_string(id);
}

// An image file that exists and decodes; otherwise why not.
std::string imageFault(const std::filesystem::path& file, QImage* image)
{
    // The error_code overload makes a path that cannot be examined count as missing rather than
    // throw.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec))
        return "file " + file.filename().string() + " is missing";
    QImageReader reader(QString::fromStdString(file.string()));
    // A bundle's picture is small; a header claiming more is refused before it is decoded.
    reader.setAllocationLimit(64);
    QImage read = reader.read();
    if (read.isNull())
        return "file " + file.filename().string() + " is not a picture (" + reader.errorString().toStdString() + ")";
    // The decoded image is copied out only when the caller asks for it.
    if (image)
        *image = read;
    return {};
}

bool isGroupBox(const DialogControl& c)
{
    return c.hasStyle("BS_GROUPBOX");
}

void checkTemplate(std::uint32_t id, const DialogTemplate& dialog, std::vector<std::string>& faults)
{
    const std::string where = name("template", id) + ": ";
    for (const DialogControl& c : dialog.controls)
        if (!isKnownControlClass(c.kind))
            faults.push_back(where + "control " + std::to_string(c.id) + " has the unknown class \"" + c.kind + "\"");
    // Controls shown at once must not cover one another; group boxes frame others by design.
    for (std::size_t i = 0; i < dialog.controls.size(); ++i) {
        const DialogControl& a = dialog.controls[i];
        // Each pair is compared once, since j starts past i; hidden controls and group boxes are
        // skipped on both sides.
        if (isGroupBox(a) || a.hasStyle("NOT_VISIBLE"))
            continue;
        for (std::size_t j = i + 1; j < dialog.controls.size(); ++j) {
            const DialogControl& b = dialog.controls[j];
            if (isGroupBox(b) || b.hasStyle("NOT_VISIBLE"))
                continue;
            // A combo box taller than 12 counts as 12: one of height 80 may have other controls
            // below it without a fault.
            auto height = [](const DialogControl& c) {
                return vantor::iequalsAscii(c.kind, "combobox") ? std::min(c.height, kComboLineHeight) : c.height;
            };
            // The comparisons are strict, so controls that only touch do not overlap: x 0 width 10
            // and x 10 width 5 pass.
            const bool overlap =
                a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + height(b) && b.y < a.y + height(a);
            if (overlap)
                faults.push_back(where + "controls " + std::to_string(a.id) + " and " + std::to_string(b.id) +
                                 " overlap");
        }
    }
}

} // namespace

ids::Edition editionOfBundleFile(const std::filesystem::path& file)
{
    // rfind at position 0 is a case-sensitive prefix test: "yrn_a" counts as the first edition.
    return file.filename().string().rfind("YRN_", 0) == 0 ? ids::Edition::Second : ids::Edition::First;
}

std::vector<std::string> checkBundle(const Bundle& bundle, ids::Edition edition)
{
    std::vector<std::string> faults;
    for (std::uint32_t id : ids::requiredStrings())
        if (!bundle.findString(id))
            faults.push_back(name("string", id) + " is missing");

    for (const ids::TemplateIds& required : ids::requiredTemplates()) {
        const DialogTemplate* dialog = bundle.findDialog(required.id);
        if (!dialog) {
            faults.push_back(name("template", required.id) + " is missing");
            continue;
        }
        // The list is copied so that templates marked as pages can also require the page default
        // button.
        std::vector<int> controls(required.controls.begin(), required.controls.end());
        if (required.page)
            controls.push_back(ids::kPageDefaultButton);
        for (int control : controls)
            if (!dialog->findControl(control))
                faults.push_back(name("template", required.id) + ": control " + std::to_string(control) +
                                 " is missing");
    }
    // Every template in the bundle is checked here, not only the required ones.
    for (const auto& [id, dialog] : bundle.dialogs())
        checkTemplate(id, dialog, faults);

    std::set<std::uint32_t> commands; // every command a menu or the toolbar offers
    for (const ids::MenuIds& required : ids::requiredMenus(edition)) {
        const auto* menu = bundle.findMenu(required.id);
        if (!menu) {
            faults.push_back(name("menu", required.id) + " is missing");
            continue;
        }
        // Required commands must be on that particular menu; the union across menus feeds the
        // prompt check below.
        std::set<std::uint32_t> onMenu;
        collectCommands(*menu, onMenu);
        commands.insert(onMenu.begin(), onMenu.end());
        for (std::uint32_t command : required.commands)
            if (!onMenu.count(command))
                faults.push_back(name("menu", required.id) + ": command " + std::to_string(command) + " is missing");
    }

    const std::uint32_t toolbarId = ids::toolbarId(edition);
    if (const auto* toolbar = bundle.findToolbar(toolbarId)) {
        for (std::uint32_t button : ids::requiredToolbarButtons())
            if (std::find(toolbar->buttons.begin(), toolbar->buttons.end(), button) == toolbar->buttons.end())
                faults.push_back(name("toolbar", toolbarId) + ": button " + std::to_string(button) + " is missing");
        for (std::uint32_t button : toolbar->buttons)
            if (button != 0)
                commands.insert(button);
        QImage strip;
        std::string fault = imageFault(*bundle.findToolbarImage(toolbarId), &strip);
        // Separators (0) take no cell of the strip.
        const auto cells =
            std::count_if(toolbar->buttons.begin(), toolbar->buttons.end(), [](auto b) { return b != 0; });
        if (!fault.empty())
            faults.push_back(name("toolbar", toolbarId) + ": " + fault);
        else if (strip.width() < cells * toolbar->cellWidth || strip.height() < toolbar->cellHeight)
            faults.push_back(name("toolbar", toolbarId) + ": the picture holds fewer than " + std::to_string(cells) +
                             " cells of " + std::to_string(toolbar->cellWidth) + " x " +
                             std::to_string(toolbar->cellHeight));
    } else {
        faults.push_back(name("toolbar", toolbarId) + " is missing");
    }
    if (!bundle.findAccelerators(ids::acceleratorsId(edition)))
        faults.push_back(name("accelerator table", ids::acceleratorsId(edition)) + " is missing");
    // Only commands found on the required menus or the toolbar are checked; a command reached only
    // by an accelerator needs no prompt here.
    for (std::uint32_t command : commands)
        if (!bundle.findCommandPrompt(command))
            faults.push_back(name("command", command) + " has no prompt");

    // A missing entry and an entry whose file does not decode give different lines; decoded
    // pictures are discarded.
    auto pictures = [&](const char* kind, std::span<const std::uint32_t> required, auto find) {
        for (std::uint32_t id : required) {
            const auto file = find(id);
            if (!file) {
                faults.push_back(name(kind, id) + " is missing");
                continue;
            }
            if (std::string fault = imageFault(*file, nullptr); !fault.empty())
                faults.push_back(name(kind, id) + ": " + fault);
        }
    };
    pictures("bitmap", ids::requiredBitmaps(edition), [&](std::uint32_t id) { return bundle.findBitmap(id); });
    pictures("icon", ids::requiredIcons(), [&](std::uint32_t id) { return bundle.findIcon(id); });
    return faults;
}

std::vector<std::string> checkBundleFile(const std::filesystem::path& file)
{
    try {
        // The file is read with a cap of 16 << 20 bytes (16 MiB).
        const Bundle bundle = Bundle::parse(vantor::readWholeFile(file, std::size_t(16) << 20), file);
        return checkBundle(bundle, editionOfBundleFile(file));
    } catch (const vantor::Error& e) {
        // The error's context is added in parentheses only when it says more than the file path.
        return {e.message() + (e.context().empty() || e.context() == file.string() ? "" : " (" + e.context() + ")")};
    }
}

} // namespace kvo::ui
