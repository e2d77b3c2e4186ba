// Loading the language bundle of a language code (LoadLanguageLibrary): the running language's
// strings, dialogs, menus and accelerators, replaced at start-up and at every language switch.
//
// Usage: the application sets the edition's prefix and, once its main window exists, the
// accelerator callbacks (SetLanguageLibraryHooks), then calls LoadLanguageLibrary(code). The
// help-file step defaults to LocateHelpFile; a program may replace it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace vantor::resources {
class Bundle;
} // namespace vantor::resources

namespace kvo {

struct LanguageLibraryHooks {
    // "KVO" or "YRN": the bundle's and the help file's prefix.
    std::string prefix = "KVO";
    // The folder of the bundles and help files; empty: the program folder.
    std::filesystem::path folder;
    // Set while a main window exists: its accelerator table is removed before a load and loaded
    // again from the new bundle after a successful one (a failed load leaves it without).
    std::function<void()> removeAccelerators;
    std::function<void()> loadAccelerators;
    // The help-file step: true when the help file of the code with the extension ("chm", then
    // "hlp") exists. Empty: LocateHelpFile.
    std::function<bool(const std::string& code, const std::string& extension)> locateHelpFile;
};

void SetLanguageLibraryHooks(LanguageLibraryHooks hooks);

// Loads "<prefix>_<code>.json", or "<prefix>_xxx.json" when the code has none (silently). On
// failure shows "Failed to load library " + the path and returns false; the previous bundle
// stays in use. On success the new bundle becomes the running language (the previous one is
// released only then), the help file is located and the accelerators are loaded again.
bool LoadLanguageLibrary(const std::string& code);
// The same for a language index; false (without loading) for an index outside the table.
bool LoadLanguageByIndex(int index);

// The text of string `id` in each language bundle the bundles' folder holds, of either edition
// ("KVO_<code>.json", "YRN_<code>.json" for the codes of the language table and the fall-back),
// each text once; a bundle that cannot be read gives none. For a value that the program stored in
// the words of the language it ran in then. The bundles are read once and again only when a file
// changes.
std::vector<std::string> InstalledLanguageTexts(std::uint32_t id);

// Start-up: LoadLanguageLibrary, and on failure the message "Unable to load language support.
// Exiting KVO." after the first one; false means the program must end.
bool LoadLanguageAtStartup(const std::string& code);

// Reads and parses, on a thread of its own, the bundle that the edition's start-up will load: the
// one of the language its settings key names ("Language"), from the program folder. While it
// lives, the first LoadLanguageLibrary takes the bundle read (waiting for it if need be) instead
// of reading it again, when it asks for the same prefix, code and folder; any other load, and any
// later one, reads the file as before, and an unreadable bundle is read, and reported, again.
// For a start-up with other work to do meanwhile (the QApplication): made before it, destroyed at
// the end of the program. One at a time.
//
// Then() gives the thread one more step, for start-up work that needs the bundle and must wait for
// something of the owner's first (the splash picture, which is read with Qt's image readers once
// the QApplication exists): it runs on the same thread once the bundle has been handed over (a load
// waiting for it goes on at once), with the bundle read, or null when none could be.
class LanguageBundlePrefetch {
public:
    using Step = std::function<void(std::shared_ptr<const vantor::resources::Bundle>)>;

    LanguageBundlePrefetch(std::string prefix, std::string settingsKey);
    // A bundle not taken by then is dropped, and a step not given yet is not waited for, once the
    // thread has ended.
    ~LanguageBundlePrefetch();
    LanguageBundlePrefetch(const LanguageBundlePrefetch&) = delete;
    LanguageBundlePrefetch& operator=(const LanguageBundlePrefetch&) = delete;
    // The step after the read (see above); once. Where no thread could be started, or for a second
    // step, the step is dropped without running.
    void Then(Step step);
    // Waits until the bundle is read (for tests).
    void Wait();

private:
    std::thread m_thread; // this one's (not another's, nor none)
    std::promise<Step> m_step;
    bool m_stepGiven = false;
};

// Sets the help file for a language code and an extension: folder + "/kvo_" (or "/yrn_") + code
// + "." + extension becomes HelpFilePath(); when that file exists it also becomes
// ActiveHelpFilePath() and the result is true. An empty code takes "Language" from the edition's
// settings key.
bool LocateHelpFile(const std::string& code, const std::string& extension);
std::filesystem::path HelpFilePath();
std::filesystem::path ActiveHelpFilePath();
// The file a help command asks the help viewer for: ActiveHelpFilePath(), or HelpFilePath() while
// no help file has been found, so that the viewer can name the file it cannot find.
std::filesystem::path HelpFileToShow();

} // namespace kvo
