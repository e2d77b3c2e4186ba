/*
 * Keeps the layout log's file: it is opened for appending from KVO_PRINT_LAYOUT at construction,
 * gets one tab-separated line per write while open, and is closed by close or the destructor.
 */
#include "printing/print_layout_log.h"

#include <cstdlib>

namespace kvo::ui {

PrintLayoutLog::PrintLayoutLog()
{
    if (const char* path = std::getenv("KVO_PRINT_LAYOUT"); path && *path)
        m_file = std::fopen(path, "a");
}

PrintLayoutLog::~PrintLayoutLog()
{
    close();
}

void PrintLayoutLog::close()
{
    if (m_file)
        std::fclose(m_file);
    // Cleared so that a later close, or the destructor after close, closes nothing twice and
    // writes are skipped.
    m_file = nullptr;
}

void PrintLayoutLog::write(bool counting, unsigned page, const std::string& element, int left, int top, int right,
                           int bottom)
{
    if (!m_file)
        return;
    std::fprintf(m_file, "%s\t%u\t%s\t%d\t%d\t%d\t%d\n", counting ? "dry" : "print", page, element.c_str(), left, top,
                 right, bottom);
}

} // namespace kvo::ui
