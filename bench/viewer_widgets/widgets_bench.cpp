// Relayout of a 500-widget tree after one attribute change: the root's width changes with repaint,
// and every widget below it is placed again (each resolves through attachments and percentages).
#include "viewer/widgets/root_widget.h"
#include "viewer/widgets/widget_set.h"

#include <QApplication>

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
    const AttrPair rootPairs[] = {{attr::kLeft, 0}, {attr::kTop, 0}, {attr::kWidth, 1000}, {attr::kHeight, 700},
                                  {attr::kMarginX, 2}, {attr::kMarginY, 2}};
    root->Realize(rootPairs, 6);
    for (int p = 0; p < 50; ++p) {
        auto* panel = new Panel(root, 1);
        const AttrPair panelPairs[] = {{attr::kPercentUnits, 1}, {attr::kLeft, 2 * p}, {attr::kWidth, 2},
                                       {attr::kTop, 0}, {attr::kHeight, 100}};
        panel->Realize(panelPairs, 5);
        GW_CWidget* above = nullptr;
        for (int c = 0; c < 9; ++c) {
            auto* cell = new Panel(panel, 1);
            const AttrPair first[] = {{attr::kLeft, 0}, {attr::kFirstAttachment + 2, 16}, {attr::kTop, 0}, {attr::kHeight, 20}};
            const AttrPair next[] = {{attr::kLeft, 0}, {attr::kFirstAttachment + 2, 16},
                                     {attr::kFirstAttachment + 1, ptrValue(above)}, {attr::kHeight, 20}};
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
