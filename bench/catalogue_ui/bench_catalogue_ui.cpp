// What a language switch redoes for the windows: reading the ENG bundle from the program folder
// (build/bin, beside this program) and building the six page templates into widgets, with base
// units measured from the bundle's dialog font. Goal: under 100 ms per switch. Runs offscreen.
#include "ui/template_builder.h"

#include "base/atomic_file.h"
#include "base/prefix.h"

#include <QApplication>
#include <QWidget>
#include <benchmark/benchmark.h>

namespace {

using vantor::resources::Bundle;

constexpr std::uint32_t kPages[] = {1011, 1012, 1013, 1014, 1015, 1019};

void LanguageSwitch(benchmark::State& state)
{
    const auto file = vantor::executablePath().parent_path() / "KVO_ENG.json";
    for (auto _ : state) {
        const Bundle bundle = Bundle::parse(vantor::readWholeFile(file), file);
        QWidget sheet;
        std::size_t controls = 0;
        for (std::uint32_t id : kPages) {
            const auto* dialog = bundle.findDialog(id);
            auto* page = new QWidget(&sheet);
            const QFont font = kvo::ui::templateFont(*dialog, bundle.dialogFont());
            page->setFont(font);
            controls += kvo::ui::TemplateBuilder().build(*dialog, page, kvo::ui::measureBaseUnits(font)).controls().size();
        }
        benchmark::DoNotOptimize(controls);
    }
}
BENCHMARK(LanguageSwitch)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
