/*
 * Holds one replaceable sink behind a mutex. diagnostic copies the sink under the lock and calls
 * it after releasing the lock, so a sink may itself log or install another sink without blocking
 * on that lock.
 */
#include "gdi/metafile/diagnostics.h"

#include <cstdio>
#include <mutex>

namespace vantor::gdi {

namespace {
std::mutex& sinkMutex()
{
    static std::mutex m;
    return m;
}
DiagnosticSink& currentSink()
{
    static DiagnosticSink s;
    return s;
}
} // namespace

DiagnosticSink setDiagnosticSink(DiagnosticSink sink)
{
    std::lock_guard lock(sinkMutex());
    std::swap(currentSink(), sink);
    return sink;
}

void diagnostic(std::string_view line)
{
    DiagnosticSink sink;
    {
        std::lock_guard lock(sinkMutex());
        sink = currentSink();
    }
    if (sink)
        sink(line);
    else
        std::fprintf(stderr, "%.*s\n", int(line.size()), line.data());
}

} // namespace vantor::gdi
