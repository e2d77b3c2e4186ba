// Relayout of a 500-widget tree after one attribute change: the root's width changes with repaint,
// and every widget below it is placed again (each resolves through attachments and percentages);
// and measuring plus drawing a 10,000-word text.
#include "viewer/widgets/root_widget.h"
#include "viewer/widgets/text_runs.h"
#include "viewer/widgets/widget_set.h"

#include <QApplication>
#include <QImage>

#include "gdi/dc.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

using namespace vantor::viewer;

class Panel : public GW_CWidget {
public:
    using GW_CWidget::GW_CWidget;
    int IsLayoutChild() override { return 1; }
};

// 50 panels side by side in percent (2 % each), each holding 9 cells attached one below the other.
GWR_CRootWidget* buildTree()
{
    auto* root = new GWR_CRootWidget(nullptr);
    const AttrPair rootPairs[] = {{attr::kLeft, 0},     {attr::kTop, 0},     {attr::kWidth, 1000},
                                  {attr::kHeight, 700}, {attr::kMarginX, 2}, {attr::kMarginY, 2}};
    root->Realize(rootPairs, 6);
    for (int p = 0; p < 50; ++p) {
        auto* panel = new Panel(root, 1);
        const AttrPair panelPairs[] = {
            {attr::kPercentUnits, 1}, {attr::kLeft, 2 * p}, {attr::kWidth, 2}, {attr::kTop, 0}, {attr::kHeight, 100}};
        panel->Realize(panelPairs, 5);
        GW_CWidget* above = nullptr;
        for (int c = 0; c < 9; ++c) {
            auto* cell = new Panel(panel, 1);
            const AttrPair first[] = {
                {attr::kLeft, 0}, {attr::kFirstAttachment + 2, 16}, {attr::kTop, 0}, {attr::kHeight, 20}};
            const AttrPair next[] = {{attr::kLeft, 0},
                                     {attr::kFirstAttachment + 2, 16},
                                     {attr::kFirstAttachment + 1, ptrValue(above)},
                                     {attr::kHeight, 20}};
            cell->Realize(above ? next : first, 4);
            above = cell;
        }
    }
    return root;
}

void RelayoutAfterOneChange(benchmark::State& state)
{
    GWR_CRootWidget* root = buildTree();
    int width = 1000;
    for (auto _ : state) {
        width = width == 1000 ? 1010 : 1000;
        root->SetAttribute(attr::kWidth, width, 1);
    }
    delete root;
}
BENCHMARK(RelayoutAfterOneChange)->Unit(benchmark::kMillisecond);

void RelayoutTree(benchmark::State& state)
{
    GWR_CRootWidget* root = buildTree();
    for (auto _ : state)
        root->RelayoutTree();
    delete root;
}
BENCHMARK(RelayoutTree)->Unit(benchmark::kMillisecond);

// Measure plus Draw of a 10,000-word run list, wrapped at 600 pixels into an image (goal: 20 ms).
void MeasureAndDrawTenThousandWords(benchmark::State& state)
{
    auto* root = new GWR_CRootWidget(nullptr);
    root->Realize(nullptr, 0);
    std::string text;
    for (int i = 0; i < 10000; ++i)
        text += (i % 7 == 0) ? "catalogue " : "part ";
    TextRunList list;
    list.Parse(root, text);
    QImage image(600, 400, QImage::Format_ARGB32);
    for (auto _ : state) {
        vantor::gdi::Dc dc(image);
        const vantor::gdi::Size size = list.Measure(dc, 600, 0);
        list.Draw(dc, 0, 0, 600, 400, 0, 600, 0);
        benchmark::DoNotOptimize(size);
    }
    delete root;
}
BENCHMARK(MeasureAndDrawTenThousandWords)->Unit(benchmark::kMillisecond);

// The same on a list parsed afresh each time: no run has a measured size yet (the first showing of a
// new text). Argument 1: every word differs (part0, part1, ...), so only the blanks repeat.
void MeasureAndDrawFreshTenThousandWords(benchmark::State& state)
{
    auto* root = new GWR_CRootWidget(nullptr);
    root->Realize(nullptr, 0);
    std::string text;
    for (int i = 0; i < 10000; ++i) {
        if (state.range(0) == 1)
            text += "part" + std::to_string(i) + " ";
        else
            text += (i % 7 == 0) ? "catalogue " : "part ";
    }
    QImage image(600, 400, QImage::Format_ARGB32);
    for (auto _ : state) {
        TextRunList list;
        list.Parse(root, text);
        vantor::gdi::Dc dc(image);
        const vantor::gdi::Size size = list.Measure(dc, 600, 0);
        list.Draw(dc, 0, 0, 600, 400, 0, 600, 0);
        benchmark::DoNotOptimize(size);
    }
    delete root;
}
BENCHMARK(MeasureAndDrawFreshTenThousandWords)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void MeasureTenThousandWords(benchmark::State& state)
{
    auto* root = new GWR_CRootWidget(nullptr);
    root->Realize(nullptr, 0);
    std::string text;
    for (int i = 0; i < 10000; ++i)
        text += (i % 7 == 0) ? "catalogue " : "part ";
    TextRunList list;
    list.Parse(root, text);
    QImage image(600, 400, QImage::Format_ARGB32);
    for (auto _ : state) {
        vantor::gdi::Dc dc(image);
        benchmark::DoNotOptimize(list.Measure(dc, 600, 0));
    }
    delete root;
}
BENCHMARK(MeasureTenThousandWords)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    InitWidgetSet();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    ExitWidgetSet();
    return 0;
}
