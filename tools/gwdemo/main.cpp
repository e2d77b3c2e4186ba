// gwdemo: builds a tree of the viewer's widget set from a JSON description and prints, for each
// widget in order, its window rectangle in its parent's client coordinates ("NAME<TAB>L T R B", or
// "NAME<TAB>unresolved") and the values it was asked for ("NAME<TAB>ID<TAB>VALUE", or "refused").
//
//   gwdemo TREE.json [-o OUT.png]
//
// With -o, the tree is also rendered offscreen into OUT.png, an image of the root's size, after the
// presses the description asks for.
// The description's format is in json_tree.h.
#include "json_tree.h"

#include "viewer/widgets/widget_set.h"

#include "base/atomic_file.h"
#include "base/error.h"
#include "base/guarded_main.h"
#include "qtui/image_file.h"
#include "base/program_usage.h"

#include <QApplication>
#include <cerrno>
#include <cstdlib>
#include <iostream>

namespace {

const vantor::ProgramUsage kUsage{"gwdemo", R"(usage: gwdemo TREE.json [-o OUT.png]

Builds a tree of the image viewer's widgets from a JSON description (format in
tools/gwdemo/json_tree.h) and prints where each widget landed ("NAME<TAB>L T R B") and the values
asked for ("NAME<TAB>ID<TAB>VALUE"). Runs offscreen; needs no display.
  -o OUT.png    also render the tree, after the presses the description asks for, into OUT.png
  -h, --help    print this help
)"};

// The largest widget tree read: a hand-written tree is a few kilobytes.
constexpr std::size_t kMaxTreeBytes = std::size_t(16) << 20;

int run(int argc, char** argv)
{
    std::string treePath;
    std::string outPath;
    bool usable = true;
    for (int i = 1; i < argc && usable; ++i) {
        const std::string arg = argv[i];
        if (arg == "-o" && i + 1 < argc && outPath.empty())
            outPath = argv[++i];
        else if (treePath.empty() && (arg.size() < 2 || arg[0] != '-'))
            treePath = arg;
        else
            usable = false;
    }
    if (!usable || treePath.empty())
        return vantor::reportUsageError(kUsage, treePath.empty() ? "no tree file given" : "unexpected arguments");
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    // A widget tree is a few kilobytes: a FIFO, device, folder or a file past the cap is refused.
    std::string treeText;
    try {
        treeText = vantor::readWholeFile(treePath, kMaxTreeBytes);
    } catch (const vantor::Error& e) {
        std::cerr << "gwdemo: cannot read " << e.what() << "\n";
        return 1;
    }
    vantor::viewer::InitWidgetSet();
    int status = 0;
    {
        vantor::gwdemo::JsonTree tree;
        std::string error;
        if (!tree.build(QByteArray::fromStdString(treeText), error)) {
            std::cerr << "gwdemo: " << treePath << ": " << error << "\n";
            status = 1;
        } else {
            std::cout << tree.report();
            if (!outPath.empty()) {
                tree.sendPresses();
                const QImage image = tree.render();
                try {
                    if (image.isNull())
                        throw vantor::Error(EINVAL, "nothing was drawn", outPath);
                    vantor::qtui::writeImageFile(image, outPath, "PNG");
                } catch (const vantor::Error& e) {
                    std::cerr << "gwdemo: cannot write " << e.what() << "\n";
                    status = 1;
                }
            }
        }
    }
    vantor::viewer::ExitWidgetSet();
    return status;
}

} // namespace

int main(int argc, char** argv)
{
    return vantor::guardedMain(kUsage, argc, argv, run);
}
