#pragma once
// The catalogue database opened on a thread of its own while the program makes its windows, for
// the document's open to take when it opens the same file in the same language.
#include "core/catalogue_database.h"

#include <atomic>
#include <functional>
#include <future>
#include <memory>
#include <string>

namespace kvo {

class CatalogueOpenAhead {
public:
    // Starts opening the file at `path` with the record sets of `languageNumber`; the database
    // reads its settings under `settingsKey`. The open takes the file's exclusive lock: until the
    // result is taken or this object is gone, no other open of the file succeeds.
    CatalogueOpenAhead(std::string path, int languageNumber, std::string settingsKey);
    // Waits for the thread; a database nobody took is closed.
    ~CatalogueOpenAhead() = default;
    CatalogueOpenAhead(const CatalogueOpenAhead&) = delete;
    CatalogueOpenAhead& operator=(const CatalogueOpenAhead&) = delete;

    // The database opened ahead, when it is of `path` and `languageNumber` and opened without a
    // failure; else null, with the file closed again, for the caller to open it itself and report
    // what fails. Waits for the thread; for the open wanted it hands the open's progress (0 to 100)
    // to `progress` meanwhile. The first call takes the result; any later one gets null.
    std::unique_ptr<CCatalogueDatabase> take(const std::string& path, int languageNumber,
                                             const std::function<void(int percentage)>& progress);

private:
    std::string m_path;
    int m_languageNumber;
    // Shared with the database's progress callback, which outlives this object in a taken database.
    std::shared_ptr<std::atomic<int>> m_percent = std::make_shared<std::atomic<int>>(0);
    std::future<std::unique_ptr<CCatalogueDatabase>> m_opened;
};

} // namespace kvo
