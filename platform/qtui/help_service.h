// Help files: the HTML Help (".chm") and WinHelp (".hlp") requests of the programs.
//
// Usage: vantor::qtui::openHelpFile("/opt/kvo/news", kHelpContext) finds "news.chm", else
// "news.hlp", and asks the help service to show it; helpService()->show({file, command, data})
// for a file already chosen. No help viewer for these formats exists here: the Qt service opens
// an HTML rendering when one was installed beside the file ("<name>/index.html") through
// QDesktopServices, and otherwise does nothing but log the request; a help file that does not
// exist (or no file at all) is named in a message box "Cannot find the help file ...", as the
// Windows help viewers say it, or in the program's own words (HelpRequest::missingText). Tests
// install a FakeHelpService, which records the requests.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace vantor::qtui {

// WinHelp commands.
inline constexpr unsigned kHelpContext = 1;   // HELP_CONTEXT: show the topic of a context number
inline constexpr unsigned kHelpQuit = 2;      // HELP_QUIT
inline constexpr unsigned kHelpIndex = 3;     // HELP_INDEX (contents)
inline constexpr unsigned kHelpForceFile = 9; // HELP_FORCEFILE
// HTML Help commands.
inline constexpr unsigned kHtmlHelpDisplayToc = 1; // HH_DISPLAY_TOC
inline constexpr unsigned kHtmlHelpContext = 15;   // HH_HELP_CONTEXT

struct HelpRequest {
    std::filesystem::path file;
    bool htmlHelp = false; // an HTML Help (".chm") request, with HTML Help's command numbers
    unsigned command = 0;
    std::uint32_t data = 0;
    // The box's text when the file cannot be found, as the program words it in its language (the
    // box then takes the program's caption); empty: the help viewers' own English text.
    std::string missingText = {};
    bool operator==(const HelpRequest&) const = default;
};

class HelpService {
public:
    virtual ~HelpService() = default;
    // True when a viewer was opened.
    virtual bool show(const HelpRequest& request) = 0;
};

class QtHelpService final : public HelpService {
public:
    bool show(const HelpRequest& request) override;
};

std::shared_ptr<HelpService> setHelpService(std::shared_ptr<HelpService> service);
std::shared_ptr<HelpService> helpService();

// True when `name` holds ".chm" after its first character: an HTML Help file.
bool isHtmlHelpName(std::string_view name);

// Opens a help or news file. A name with a "." after its first character is opened when the file
// exists (an HTML Help file with HH_HELP_CONTEXT for HELP_CONTEXT, else HH_DISPLAY_TOC, data 0; any
// other with WinHelp's `command`, data 0), and a missing one gives false. A name without one
// tries name + ".chm", then name + ".hlp", each with HELP_FORCEFILE; the last result is returned.
bool openHelpFile(const std::string& name, unsigned command);

} // namespace vantor::qtui
