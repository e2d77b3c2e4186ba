#include "qtui/help_service.h"

#include "messages/messages.h"
#include "qtui/service_slot.h"
#include "qtui/widgets.h"

#include <QDesktopServices>
#include <QUrl>

namespace vantor::qtui {

namespace {

ServiceSlot<HelpService>& helpServiceSlot()
{
    static ServiceSlot<HelpService> s([] { return std::make_shared<QtHelpService>(); });
    return s;
}

bool showIfExists(const std::string& file, unsigned command)
{
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error))
        return false;
    HelpRequest request{file, isHtmlHelpName(file), command, 0};
    if (request.htmlHelp)
        request.command = command == kHelpContext ? kHtmlHelpContext : kHtmlHelpDisplayToc;
    return helpService()->show(request);
}

} // namespace

bool QtHelpService::show(const HelpRequest& request)
{
    messages::writeLogLine({"help", request.file.string(), std::to_string(request.data),
                            request.htmlHelp ? "htmlhelp" : "winhelp", "", std::to_string(request.command),
                            std::nullopt});
    if (!request.htmlHelp && request.command == kHelpQuit)
        return false; // closes a viewer; there is none
    std::error_code error;
    if (request.file.empty() || !std::filesystem::is_regular_file(request.file, error)) {
        // As the help viewers do: a missing help file is named, not passed over in silence.
        if (!request.missingText.empty()) {
            messages::messageBox(request.missingText, {}, messages::Buttons::Ok, messages::Icon::Warning);
            return false;
        }
        std::string text = "Cannot find the help file";
        if (!request.file.empty())
            text += " \"" + request.file.string() + "\"";
        messages::messageBox(text + ".", "Help", messages::Buttons::Ok, messages::Icon::Warning);
        return false;
    }
    if (headlessPlatform())
        return false;
    std::filesystem::path html = request.file;
    html.replace_extension();
    html /= "index.html";
    if (!std::filesystem::is_regular_file(html, error))
        return false;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(html.string())));
}

bool isHtmlHelpName(std::string_view name)
{
    const std::size_t at = name.find(".chm", 1);
    return at != std::string_view::npos;
}

bool openHelpFile(const std::string& name, unsigned command)
{
    if (name.find('.', 1) != std::string::npos)
        return showIfExists(name, command);
    if (showIfExists(name + ".chm", kHelpForceFile))
        return true;
    return showIfExists(name + ".hlp", kHelpForceFile);
}

std::shared_ptr<HelpService> setHelpService(std::shared_ptr<HelpService> service)
{
    return helpServiceSlot().install(std::move(service));
}

std::shared_ptr<HelpService> helpService()
{
    return helpServiceSlot().get();
}

} // namespace vantor::qtui
