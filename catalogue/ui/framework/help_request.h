// The catalogue's help requests: a help file's request whose box for a file that cannot be found
// is worded by the running language's bundle and names the file as the dealer knows it
// ("C:\TOVI\KVO\kvo_DEU.hlp"), not by its path on this machine.
#pragma once

#include "qtui/help_service.h"

#include <cstdint>
#include <filesystem>

namespace kvo::ui {

// The request for `file`; a bundle without the text leaves the help viewers' own words.
vantor::qtui::HelpRequest CatalogueHelpRequest(const std::filesystem::path& file, bool htmlHelp, unsigned command,
                                               std::uint32_t data);

} // namespace kvo::ui
