// What a language switch redoes for the windows: reading the ENG bundle from the program folder
// (build/bin, beside this program) and building the six page templates into widgets, with base
// units measured from the bundle's dialog font. Goal: under 100 ms per switch. Also the model
// information of the vehicle page read into its rich edit and shown, for files at
// the reader's 4 MB bound of one unbroken word, of one paragraph of words, and formatted (a format
// change every letter or word, paragraphs only, groups nested to the depth limit). Goal: under a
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
            controls +=
                kvo::ui::TemplateBuilder().build(*dialog, page, kvo::ui::measureBaseUnits(font)).controls().size();
        }
        benchmark::DoNotOptimize(controls);
    }
}
BENCHMARK(LanguageSwitch)->Unit(benchmark::kMillisecond);

// A file at the reader's bound whose body repeats `unit`.
std::string repeated(const std::string& head, const std::string& unit)
{
    std::string rtf = "{\\rtf1 " + head;
    while (rtf.size() + unit.size() < kvo::ui::kMaxRtfBytes - 1)
        rtf += unit;
    return rtf + "}";
}

// state.range(0): 0 one word of letters, 1 one paragraph of words, 2 bold toggled every letter,
// 3 bold and plain words, 4 a colour per word, 5 a font size per word, 6 paragraphs only, 7 words
// in groups nested to the depth limit.
std::string modelInformation(std::int64_t kind)
{
    const std::string colours = "{\\colortbl;\\red255\\green0\\blue0;\\red0\\green128\\blue0;}";
    switch (kind) {
    case 0: return "{\\rtf1 " + std::string(kvo::ui::kMaxRtfBytes - 16, 'x') + "}";
    case 1: return repeated("", "brake disc ");
    case 2: return repeated("", "\\b a\\b0 a");
    case 3: return repeated("", "\\b brake \\b0 disc ");
    case 4: return repeated(colours, "\\cf1 brake \\cf2 disc ");
    case 5: return repeated("", "\\fs20 brake \\fs28 disc ");
    case 6: return repeated("", "\\par ");
    default: return repeated(std::string(std::size_t(kvo::ui::kMaxRtfDepth), '{') + "\\b", "{\\i a}{\\ul b}c ");
    }
}

void ModelInformationAtTheBound(benchmark::State& state)
{
    const std::string rtf = modelInformation(state.range(0));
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
BENCHMARK(ModelInformationAtTheBound)->DenseRange(0, 7)->Unit(benchmark::kMillisecond)->Iterations(1);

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
