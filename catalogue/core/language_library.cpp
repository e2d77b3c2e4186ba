#include "core/language_library.h"
#include "core/date_format.h"
#include "core/dealer_text.h"
#include "core/language_table.h"

#include "core/language_texts.h"
#include "core/settings.h"

#include "base/prefix.h"
#include "base/text.h"
#include "messages/messages.h"
#include "resources/resources.h"

#include <algorithm>
#include <exception>
#include <future>
#include <mutex>
#include <optional>
#include <system_error>

namespace kvo {

namespace res = vantor::resources;

namespace {

std::mutex g_libraryMutex;
LanguageLibraryHooks g_hooks;
std::filesystem::path g_helpFile;
std::filesystem::path g_activeHelpFile;

LanguageLibraryHooks hooks()
{
    std::lock_guard lock(g_libraryMutex);
    return g_hooks;
}

std::filesystem::path folderOf(const LanguageLibraryHooks& h)
{
    return h.folder.empty() ? vantor::appDir() : h.folder;
}

// The bundle read ahead by a LanguageBundlePrefetch, and what it was read for.
struct Prefetched {
    std::string prefix;
    std::string code;
    std::filesystem::path folder;
    res::LoadResult result;
};

// The read-ahead of a LanguageBundlePrefetch while it lives and no load has taken it.
std::mutex g_prefetchMutex;
std::future<std::optional<Prefetched>> g_prefetch;

// The bundle read ahead, for the first load only, and only when it asks for the same bundle; a
// later load (a language switch) reads the file as it is then.
std::optional<res::LoadResult> takePrefetched(const std::string& prefix, const std::string& code,
                                              const std::filesystem::path& folder)
{
    std::future<std::optional<Prefetched>> pending;
    {
        std::lock_guard lock(g_prefetchMutex);
        pending = std::move(g_prefetch);
    }
    if (!pending.valid())
        return std::nullopt;
    std::optional<Prefetched> prefetched = pending.get();
    // Only a bundle read is taken: a failure is met, and reported, by the load itself.
    if (!prefetched || prefetched->prefix != prefix || prefetched->code != code || prefetched->folder != folder ||
        prefetched->result.status != res::LoadStatus::Loaded)
        return std::nullopt;
    return std::move(prefetched->result);
}

} // namespace

LanguageBundlePrefetch::LanguageBundlePrefetch(std::string prefix, std::string settingsKey)
{
    std::lock_guard lock(g_prefetchMutex);
    if (g_prefetch.valid())
        return;
    std::promise<std::optional<Prefetched>> handover;
    std::future<std::optional<Prefetched>> taken = handover.get_future();
    auto read = [prefix = std::move(prefix), settingsKey = std::move(settingsKey), folder = vantor::appDir(),
                 handover = std::move(handover), next = m_step.get_future()]() mutable {
        std::optional<Prefetched> p;
        try {
            p = Prefetched{prefix, GetRegistryString(vantor::HKEY_LOCAL_MACHINE, settingsKey, "Language"), folder, {}};
            p->result = res::loadLanguageBundle(p->prefix, p->code, p->folder);
        } catch (const std::exception&) {
            p.reset(); // left to the load itself, which meets the same problem and says so
        }
        std::shared_ptr<const res::Bundle> bundle =
            p && p->result.status == res::LoadStatus::Loaded ? p->result.bundle : nullptr;
        handover.set_value(std::move(p));
        if (const Step step = next.get())
            step(std::move(bundle));
    };
    try {
        m_thread = std::thread(std::move(read));
        g_prefetch = std::move(taken);
    } catch (const std::system_error&) {
        // No thread: the load reads the bundle itself, and no step runs here.
    }
}

LanguageBundlePrefetch::~LanguageBundlePrefetch()
{
    if (!m_thread.joinable())
        return;
    Then({}); // no step, if none was given
    m_thread.join();
    // A bundle not taken is dropped.
    std::lock_guard lock(g_prefetchMutex);
    g_prefetch = {};
}

void LanguageBundlePrefetch::Then(Step step)
{
    if (m_stepGiven || !m_thread.joinable())
        return;
    m_stepGiven = true;
    m_step.set_value(std::move(step));
}

void LanguageBundlePrefetch::Wait()
{
    std::lock_guard lock(g_prefetchMutex);
    if (g_prefetch.valid())
        g_prefetch.wait();
}

void SetLanguageLibraryHooks(LanguageLibraryHooks newHooks)
{
    std::lock_guard lock(g_libraryMutex);
    g_hooks = std::move(newHooks);
    // The help files found belong to the folder and prefix of the hooks they were found with.
    g_helpFile.clear();
    g_activeHelpFile.clear();
}

bool LoadLanguageLibrary(const std::string& code)
{
    const LanguageLibraryHooks h = hooks();
    if (h.removeAccelerators)
        h.removeAccelerators();

    const std::filesystem::path folder = folderOf(h);
    std::optional<res::LoadResult> prefetched = takePrefetched(h.prefix, code, folder);
    res::LoadResult result = prefetched ? std::move(*prefetched) : res::loadLanguageBundle(h.prefix, code, folder);
    // No bundle exists for a code the program does not know: the fall-back's, as for a missing one.
    if (result.status == res::LoadStatus::UnknownCode)
        result = res::loadLanguageBundle(h.prefix, res::kFallbackCode, folder);
    if (result.status != res::LoadStatus::Loaded) {
        std::string path = result.path.empty() ? (folder / (h.prefix + "_xxx.json")).string() : result.path.string();
        vantor::messages::messageBox(std::string(res::builtin::kFailedToLoadLibrary) + DisplayPath(path), {},
                                     vantor::messages::Buttons::Ok);
        return false;
    }

    // The previous bundle goes only now, when the new one is in place.
    SetLanguageBundle(std::move(result.bundle));
    // Dates follow the language's locale; a code outside the table keeps the default's.
    SetDateLanguage(LanguageIndexFromCode(code));

    const auto locate = h.locateHelpFile ? h.locateHelpFile : LocateHelpFile;
    if (!locate(code, "chm"))
        locate(code, "hlp");

    if (h.loadAccelerators)
        h.loadAccelerators();
    return true;
}

bool LoadLanguageByIndex(int index)
{
    const char* code = LanguageCodeFromIndex(index);
    return code && LoadLanguageLibrary(code);
}

namespace {

// The bundles InstalledLanguageTexts read, and the files they were read from as they were then.
struct InstalledBundles {
    struct Stamp {
        std::filesystem::path path;
        std::filesystem::file_time_type written;
        std::uintmax_t size = 0;
        bool operator==(const Stamp&) const = default;
    };
    std::vector<Stamp> stamps;
    std::vector<std::shared_ptr<const res::Bundle>> bundles;
};

std::mutex g_installedMutex;
InstalledBundles g_installed;

std::vector<InstalledBundles::Stamp> installedBundleFiles(const std::filesystem::path& folder)
{
    std::vector<std::string_view> codes(res::languageCodes().begin(), res::languageCodes().end());
    codes.push_back(res::kFallbackCode);
    std::vector<InstalledBundles::Stamp> files;
    for (const char* prefix : {"KVO", "YRN"})
        for (const std::string_view code : codes) {
            InstalledBundles::Stamp stamp;
            stamp.path = folder / (std::string(prefix) + "_" + std::string(code) + ".json");
            std::error_code error;
            if (!std::filesystem::is_regular_file(stamp.path, error))
                continue;
            stamp.written = std::filesystem::last_write_time(stamp.path, error);
            stamp.size = std::filesystem::file_size(stamp.path, error);
            files.push_back(std::move(stamp));
        }
    return files;
}

} // namespace

std::vector<std::string> InstalledLanguageTexts(std::uint32_t id)
{
    const std::filesystem::path folder = folderOf(hooks());
    std::vector<InstalledBundles::Stamp> files = installedBundleFiles(folder);
    std::lock_guard lock(g_installedMutex);
    if (files != g_installed.stamps) {
        g_installed.bundles.clear();
        for (const InstalledBundles::Stamp& file : files) {
            const std::string name = file.path.stem().string(); // "KVO_DEU"
            const res::LoadResult result =
                res::loadLanguageBundle(name.substr(0, 3), name.substr(4), folder, res::BundleParts::TextsOnly);
            if (result.status == res::LoadStatus::Loaded && !result.fellBack)
                g_installed.bundles.push_back(result.bundle);
        }
        g_installed.stamps = std::move(files);
    }
    std::vector<std::string> texts;
    for (const auto& bundle : g_installed.bundles)
        if (const std::string* text = bundle->findString(id))
            if (std::find(texts.begin(), texts.end(), *text) == texts.end())
                texts.push_back(*text);
    return texts;
}

bool LoadLanguageAtStartup(const std::string& code)
{
    if (LoadLanguageLibrary(code))
        return true;
    vantor::messages::messageBox(std::string(res::builtin::kUnableToLoadLanguageSupport), {},
                                 vantor::messages::Buttons::Ok);
    return false;
}

bool LocateHelpFile(const std::string& code, const std::string& extension)
{
    const LanguageLibraryHooks h = hooks();
    std::string language = code;
    if (language.empty())
        language =
            GetRegistryString(vantor::HKEY_LOCAL_MACHINE, "Software\\Vantor\\" + h.prefix + "\\Settings", "Language");
    // The code becomes part of a file name: one that could leave the folder names no help file.
    const bool plain = language.find_first_of("/\\") == std::string::npos && language != ".." && language != ".";
    const std::filesystem::path path =
        folderOf(h) / (vantor::toLowerAscii(h.prefix) + "_" + language + "." + extension);
    std::error_code error;
    const bool exists = plain && std::filesystem::is_regular_file(path, error);
    std::lock_guard lock(g_libraryMutex);
    g_helpFile = path;
    if (exists)
        g_activeHelpFile = path;
    return exists;
}

std::filesystem::path HelpFilePath()
{
    std::lock_guard lock(g_libraryMutex);
    return g_helpFile;
}

std::filesystem::path ActiveHelpFilePath()
{
    std::lock_guard lock(g_libraryMutex);
    return g_activeHelpFile;
}

std::filesystem::path HelpFileToShow()
{
    std::lock_guard lock(g_libraryMutex);
    return g_activeHelpFile.empty() ? g_helpFile : g_activeHelpFile;
}

} // namespace kvo
