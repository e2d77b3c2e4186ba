#include "core/catalogue_open_ahead.h"

#include <chrono>
#include <utility>

namespace kvo {

namespace {

// How often a caller waiting for the open is shown its progress.
constexpr std::chrono::milliseconds kProgressInterval{15};

} // namespace

CatalogueOpenAhead::CatalogueOpenAhead(std::string path, int languageNumber, std::string settingsKey)
    : m_path(std::move(path)), m_languageNumber(languageNumber)
{
    m_opened = std::async(
        std::launch::async, [path = m_path, languageNumber, key = std::move(settingsKey), percent = m_percent] {
            auto database = std::make_unique<CCatalogueDatabase>();
            database->SetSettingsKey(key);
            database->OpenCatalogueOrThrow(path, languageNumber,
                                           [percent](int value) { percent->store(value, std::memory_order_relaxed); });
            return database;
        });
}

std::unique_ptr<CCatalogueDatabase> CatalogueOpenAhead::take(const std::string& path, int languageNumber,
                                                             const std::function<void(int percentage)>& progress)
{
    if (!m_opened.valid())
        return nullptr;
    if (path != m_path || languageNumber != m_languageNumber) {
        // Not the open wanted: once the thread is done, its database is closed here and lets go
        // of the file. Its progress is not shown, so the caller's own open starts from nothing.
        m_opened.wait();
        m_opened = {};
        return nullptr;
    }
    int shown = -1;
    const auto show = [&] {
        const int percent = m_percent->load(std::memory_order_relaxed);
        if (percent != shown && progress)
            progress(percent);
        shown = percent;
    };
    while (m_opened.wait_for(kProgressInterval) != std::future_status::ready)
        show();
    try {
        std::unique_ptr<CCatalogueDatabase> database = m_opened.get();
        show();
        return database;
    } catch (...) {
        // The caller's own open meets the same fault and reports it.
        return nullptr;
    }
}

} // namespace kvo
