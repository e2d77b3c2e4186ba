// What a language switch redoes for the windows: reading the ENG bundle from the program folder
// (build/bin, beside this program) and building the six page templates into widgets, with base
// units measured from the bundle's dialog font. Goal: under 100 ms per switch. Also the model
// information of the vehicle page read into its rich edit and shown, for files at
// the reader's 4 MB bound of one unbroken word and of one paragraph of words. Goal: under a
// second each. Runs offscreen.
#include "framework/rtf_reader.h"
#include "framework/template_builder.h"

#include "base/atomic_file.h"
#include "base/prefix.h"

#include <QApplication>
#include <QTextDocument>
#include <QTextEdit>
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

// state.range(0): 0 one word of letters, 1 one paragraph of words.
void ModelInformationAtTheBound(benchmark::State& state)
{
    std::string text;
    if (state.range(0) == 0) {
        text.assign(kvo::ui::kMaxRtfBytes - 16, 'x');
    } else {
        while (text.size() < kvo::ui::kMaxRtfBytes - 16)
            text += "brake disc ";
    }
    const std::string rtf = "{\\rtf1 " + text + "}";
    for (auto _ : state) {
        // As the vehicle page loads it: read into a document of its own that replaces the edit's,
        // shown, with its first events handled (the rest is laid out in the background).
        QTextEdit edit;
        edit.resize(600, 300);
        auto* document = new QTextDocument(&edit);
        kvo::ui::ReadRtf(rtf, *document);
        edit.setDocument(document);
        edit.show();
        QApplication::processEvents();
        benchmark::DoNotOptimize(edit.document()->blockCount());
    }
}
BENCHMARK(ModelInformationAtTheBound)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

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
