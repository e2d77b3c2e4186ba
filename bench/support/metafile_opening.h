// A benchmark of opening a metafile as the viewer opens it: the metafile is written to a file once,
// then each iteration loads it and plays it into a white image of the given size. Reports the
// file's size ("file_KB") and the process's peak resident size while opening it ("peak_MB", the
// peak reset before the case).
#pragma once

#include "gdi/dc.h"
#include "gdi/metafile/emf_player.h"
#include "gdi/metafile/load_metafile.h"
#include "peak_memory.h"

#include <benchmark/benchmark.h>

#include <QImage>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace vantor::bench {

inline void benchmarkMetafileOpening(benchmark::State& state, const std::filesystem::path& path,
                                     const gdi::Metafile& metafile, int width, int height)
{
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(metafile.bytes().data()), std::streamsize(metafile.bytes().size()));
    resetPeakResident();
    long peak = 0;
    for (auto _ : state) {
        const gdi::LoadedMetafile loaded = gdi::loadMetafileFile(path.string());
        QImage picture(width, height, QImage::Format_RGB32);
        picture.fill(Qt::white);
        {
            gdi::Dc dc(picture);
            gdi::playEnhMetaFile(dc, loaded.metafile, {0, 0, width, height});
        }
        benchmark::DoNotOptimize(picture.constBits());
        peak = std::max(peak, peakResidentKb());
    }
    state.counters["file_KB"] = double(std::filesystem::file_size(path)) / 1024.0;
    state.counters["peak_MB"] = double(peak) / 1024.0;
}

} // namespace vantor::bench
