// The main of a benchmark of files it writes itself (forged and large pictures): an offscreen Qt
// application, since pictures are decoded and drawn through Qt; a private prefix; a folder of the
// given name in it for the files; then the benchmarks.
#pragma once

#include "private_prefix.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include <filesystem>
#include <functional>

namespace bench {

// Sets `folder` to the files' folder before anything runs. `prepare`, when given, runs once before
// the first case (fixtures written there cost no case its time or its peak); false ends the
// program with status 1, as a prefix that cannot be made does.
inline int runFileBenchmarks(int argc, char** argv, const char* folderName, std::filesystem::path& folder,
                             const std::function<bool()>& prepare = {})
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    PrivatePrefix prefix;
    if (!prefix.made())
        return 1;
    folder = prefix.path() / folderName;
    std::filesystem::create_directories(folder);
    if (prepare && !prepare())
        return 1;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace bench
