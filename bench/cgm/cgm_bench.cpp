// CGM drawings, offscreen:
//   - "openfile" of a drawing with groups IsoO0..IsoO199, each named and holding a rectangle, then
//     the 400 queries the CGM viewer makes (name value and surrounding box of each), goal under 100 ms;
//   - the same through the CGM viewer: OpenDrawing of the shared viewer on CGMVIEW.OCX hosted by
//     class id (the commands, tables and colours of a real open), goal under 100 ms;
//   - one paint of a sheet of 50,000 primitives (rectangles, polylines, filled polygons) into a
//     1000 x 800 image, goal under 200 ms.
#include "viewer/cgm/cgm_reader.h"
#include "viewer/cgm/cgm_render.h"
#include "viewer/cgm/cgm_session.h"
#include "viewer/cgm/cgm_writer.h"
#include "viewer/cgm_viewer.h"
#include "viewer/cgm/cgm_control.h"

#include "ocx/component.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

using namespace vantor::viewer::cgm;

std::string g_groups;

void writeFile(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void BM_OpenDrawingWith400Queries(benchmark::State& state)
{
    CgmSession session;
    session.setPixelSize(1000, 800);
    for (auto _ : state) {
        session.command("closesheet -a");
        session.command("openfile -f " + g_groups);
        const std::string sheet = session.command("querysheets");
        const std::string name = sheet.substr(0, sheet.find('\n'));
        for (int n = 0; n < 200; ++n) {
            const std::string group = "querygroup -s \"" + name + "\"-g IsoO" + std::to_string(n);
            benchmark::DoNotOptimize(session.command(group + " -e name -v"));
            benchmark::DoNotOptimize(session.command(group + " -surro"));
        }
    }
}
BENCHMARK(BM_OpenDrawingWith400Queries)->Unit(benchmark::kMillisecond);

void BM_ViewerOpensDrawing(benchmark::State& state)
{
    QWidget host;
    host.resize(1000, 800);
    vantor::viewer::CGMViewer viewer(nullptr);
    viewer.CreateBrowser(vantor::gdi::Rect{0, 0, 1000, 800}, &host, "");
    if (!viewer.ControlWindowAlive()) {
        state.SkipWithError("CGMVIEW.OCX could not be hosted");
        return;
    }
    for (auto _ : state) {
        viewer.OpenDrawing(g_groups);
        benchmark::DoNotOptimize(viewer.groups().table1().size());
    }
    state.counters["groups"] = static_cast<double>(viewer.groups().table1().size() + viewer.groups().table2().size());
}
BENCHMARK(BM_ViewerOpensDrawing)->Unit(benchmark::kMillisecond);

void BM_Paint50000Primitives(benchmark::State& state)
{
    CgmWriter w;
    w.beginPicture("Big", 0, 0, 10000, 8000);
    for (int i = 0; i < 50000; ++i) {
        const double x = (i * 37) % 9900, y = (i * 53) % 7900;
        switch (i % 3) {
        case 0: w.rectangle({x, y}, {x + 60, y + 40}); break;
        case 1: w.polyline({{x, y}, {x + 50, y + 20}, {x + 80, y + 90}}); break;
        default:
            w.fillColour({static_cast<std::uint8_t>(i % 256), 80, 160});
            w.interiorStyle(InteriorStyle::Solid);
            w.polygon({{x, y}, {x + 40, y}, {x + 20, y + 35}});
            w.interiorStyle(InteriorStyle::Hollow);
            break;
        }
    }
    w.endPicture();
    CgmSession session;
    session.setPixelSize(1000, 800);
    session.openDrawing(readCgm(w.finish()));
    QImage image(1000, 800, QImage::Format_RGB32);
    for (auto _ : state) {
        QPainter painter(&image);
        paintSheet(painter, session, displayMapping(session), QRectF(0, 0, 1000, 800));
    }
}
BENCHMARK(BM_Paint50000Primitives)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    const auto dir = std::filesystem::temp_directory_path() / ("cgm_bench." + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    // A prefix of its own, where the stand-in CGM control is registered for the viewer to host.
    qputenv("VANTOR_PREFIX", QByteArray::fromStdString(dir.string()));
    QApplication app(argc, argv);
    vantor::ocx::registerComponent(vantor::viewer::cgm::cgmComponent(), CGMVIEW_LIBRARY);
    g_groups = (dir / "groups.CGM").string();
    CgmWriter w;
    w.beginPicture("Sheet 1", 0, 0, 20000, 1000);
    for (int n = 0; n < 200; ++n) {
        w.beginGroup("IsoO" + std::to_string(n));
        w.groupName(std::to_string(100 + n) + (n % 4 == 3 ? "x" : ""));
        w.rectangle({n * 100.0, 10}, {n * 100.0 + 80, 90});
        w.endGroup();
    }
    w.endPicture();
    writeFile(g_groups, w.finish());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::remove_all(dir);
    return 0;
}
