// The catalogue's tree copy (counting, the rules, the copy through a temporary name per file) of a
// medium whose image folder holds 20,000 files, against std::filesystem's plain recursive copy of
// the same tree. Goal: the installation within twice the plain copy.
#include "install_flow.h"
#include "installer_ui.h"
#include "private_prefix.h"
#include "tree_copy.h"

#include "messages/messages.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;
constexpr int kImages = 20000;

struct Medium {
    Medium()
    {
        // The prefix member is declared before root, so it is already made when this body runs.
        // The medium lives in it and goes with it at program exit.
        root = prefix.path() / "medium";
        const fs::path images = root / "KVO" / "IMAGES";
        fs::create_directories(images);
        const std::string bytes(2048, 'x');
        for (int i = 0; i < kImages; ++i) {
            std::ofstream(images / ("I" + std::to_string(100000 + i) + ".TIF"), std::ios::binary) << bytes;
        }
        // The one file beside the images, so that a full install copies kImages + 1 files.
        std::ofstream(root / "KVO" / "models.ini") << "[Models]\n";
        ::setenv("VANTOR_DRIVE_D", root.c_str(), 1);
    }
    bench::PrivatePrefix prefix;
    fs::path root;
};

Medium& medium()
{
    // Built on the first call, inside the first case but before its timing loop, so writing the
    // 20,000 files is never timed.
    static Medium m;
    return m;
}

void BM_InstallTree(benchmark::State& state)
{
    Medium& m = medium();
    const fs::path target = m.prefix.path() / "drive_c" / "TOVI";
    for (auto _ : state) {
        state.PauseTiming();
        // The target is emptied and remade untimed, so that each repetition copies into an empty
        // TOVI folder.
        fs::remove_all(target);
        fs::create_directories(target);
        state.ResumeTiming();
        rendex::InstallerState s;
        s.SystemType = "KVO";
        s.TargetFolder = s.TargetFolderPath = "C:\\TOVI\\KVO\\";
        s.ToolbarFolder = "C:\\WEXOBAR\\";
        s.MediaRoot = s.MediaRootPath = "D:\\";
        rendex::NoWindows ui;
        // Counting is inside the timed part, before the tree copy.
        rendex::CountFiles(s, s.MediaRootPath);
        rendex::InstallTree(s, ui, rendex::TreeMember::KVO);
    }
    std::size_t copied = 0;
    for (const auto& entry : fs::directory_iterator(target / "KVO" / "IMAGES"))
        copied += entry.is_regular_file() ? 1 : 0;
    if (copied != kImages)
        state.SkipWithError("not every image was copied");
    state.counters["files"] = kImages + 1;
}

void BM_PlainRecursiveCopy(benchmark::State& state)
{
    Medium& m = medium();
    const fs::path target = m.prefix.path() / "plain";
    for (auto _ : state) {
        state.PauseTiming();
        // Without this removal, fs::copy without an overwrite option would throw on the files left
        // by the previous repetition.
        fs::remove_all(target);
        state.ResumeTiming();
        fs::copy(m.root / "KVO", target, fs::copy_options::recursive);
    }
}

BENCHMARK(BM_InstallTree)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
BENCHMARK(BM_PlainRecursiveCopy)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

} // namespace
