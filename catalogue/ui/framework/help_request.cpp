/*
 * Builds a help request and, when the language bundle has the not-found text, fills its
 * missingText with the file named in Windows form.
 */
#include "framework/help_request.h"

#include "framework/resource_ids.h"

#include "base/error.h"
#include "base/format.h"
#include "core/language_texts.h"
#include "path/path.h"
#include "resources/resources.h"

namespace kvo::ui {

vantor::qtui::HelpRequest CatalogueHelpRequest(const std::filesystem::path& file, bool htmlHelp, unsigned command,
                                               std::uint32_t data)
{
    vantor::qtui::HelpRequest request{file, htmlHelp, command, data, {}};
    const auto bundle = GetLanguageBundle();
    const std::string* text = bundle ? bundle->findString(ids::kHelpFileNotFound) : nullptr;
    // Without a file or that text, missingText stays empty.
    if (file.empty() || !text)
        return request;
    std::string shown;
    // A path that windowsPath cannot convert is shown as its local string instead.
    try {
        shown = vantor::windowsPath(file);
    } catch (const vantor::Error&) {
        shown = file.string();
    }
    request.missingText = vantor::formatText(*text, {shown});
    return request;
}

} // namespace kvo::ui
