// QEL's PDF languages and the PDF reader's installers: the user picks languages from the media's
// "Data\Program Files\languages.ini", the installer writes "LANGUAGES.INI" for the chosen ones only,
// renumbered from 1, and keeps each chosen language's folder extension for the tree copy; reader
// installers on the media whose product is not registered are queued in "acrobat.txt".
#pragma once

#include "installer_state.h"
#include "installer_ui.h"

#include <string>
#include <string_view>
#include <vector>

namespace rendex {

// The new LANGUAGES.INI's lines for the source file's lines and the chosen languages, and each chosen
// language's extension into state.LanguageExtension. A "LangName" line whose number is not 1 to 50
// is dropped and named in `dropped`.
std::vector<std::string> BuildLanguageLines(InstallerState& state, const std::vector<std::string>& source,
                                            const LanguageSelection& chosen, std::vector<std::string>& dropped);

// The languages' display names of the source file's first block.
std::vector<std::string> LanguageNames(const std::vector<std::string>& source);

// The whole selection: reads the media's language file, asks, writes "LANGUAGES.INI" into the target
// folder. False, after a message, when the language file cannot be read or the result not written.
bool SelectPdfLanguages(InstallerState& state, InstallerUi& ui);

// Queues the file when it is one of the reader's installers and its product has no "ProductName"
// under HKCR "Installer\Products\<id>": appends "<folder>\<name>" to "acrobat.txt" in the target.
void QueuePdfReaderInstaller(InstallerState& state, std::string_view folder, std::string_view fileName);

} // namespace rendex
