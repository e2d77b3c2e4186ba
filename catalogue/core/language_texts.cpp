/*
 * Holds the running language's bundle behind one mutex: either set directly, or made on demand by
 * a loader that the first GetLanguageBundle runs once and then drops. SetLanguageBundle and
 * SetLanguageBundleLoader each clear what the other installed, so the latest call decides the
 * source. LoadString and LoadCountString read through GetLanguageBundle and fall back to the
 * built-in texts, and the first set call points the message boxes at LoadString.
 */
#include "core/language_texts.h"

#include "messages/messages.h"

#include <mutex>
#include <utility>

namespace kvo {

namespace {

std::mutex g_textsMutex;
std::shared_ptr<const vantor::resources::Bundle> g_bundle;
std::function<std::shared_ptr<const vantor::resources::Bundle>()> g_loader;

void useLanguageTexts()
{
    // Boxes raised by string id take their texts from the running language.
    static std::once_flag s_source;
    std::call_once(s_source, [] { vantor::messages::setStringSource(&LoadString); });
}

} // namespace

void SetLanguageBundle(std::shared_ptr<const vantor::resources::Bundle> bundle)
{
    useLanguageTexts();
    // These locals are declared before the lock, so they are destroyed after it is released: the
    // old bundle and a dropped loader are freed outside the mutex.
    std::shared_ptr<const vantor::resources::Bundle> previous;
    std::function<std::shared_ptr<const vantor::resources::Bundle>()> loader;
    std::lock_guard lock(g_textsMutex);
    previous = std::exchange(g_bundle, std::move(bundle));
    loader = std::exchange(g_loader, nullptr);
}

void SetLanguageBundleLoader(std::function<std::shared_ptr<const vantor::resources::Bundle>()> loader)
{
    useLanguageTexts();
    // Same order as above: the old bundle is released only after the lock.
    std::shared_ptr<const vantor::resources::Bundle> previous;
    std::lock_guard lock(g_textsMutex);
    previous = std::exchange(g_bundle, nullptr);
    g_loader = std::move(loader);
}

std::shared_ptr<const vantor::resources::Bundle> GetLanguageBundle()
{
    std::lock_guard lock(g_textsMutex);
    if (g_loader)
        g_bundle = std::exchange(g_loader, nullptr)();
    return g_bundle;
}

std::string LoadString(std::uint32_t id)
{
    if (auto bundle = GetLanguageBundle())
        if (const std::string* text = bundle->findString(id))
            return *text;
    const std::string_view builtin = vantor::resources::builtin::string(id);
    // An id with neither a bundle text nor a built-in text gives, for 1234, "missing string 1234".
    return builtin.empty() ? "missing string " + std::to_string(id) : std::string(builtin);
}

std::string LoadCountString(std::uint32_t id, long long count)
{
    // Only a count of exactly 1 looks for a singular; 0, 2 or a negative count take the plain
    // text.
    if (count == 1)
        if (auto bundle = GetLanguageBundle())
            if (const std::string* singular = bundle->findSingular(id))
                return *singular;
    return LoadString(id);
}

} // namespace kvo
