// gwdemo: builds a tree of the viewer's widget set from a JSON description and prints, for each
// widget in order, its window rectangle in its parent's client coordinates ("NAME<TAB>L T R B", or
// "NAME<TAB>unresolved") and the values it was asked for ("NAME<TAB>ID<TAB>VALUE", or "refused").
//
//   gwdemo SPEC.json
//
// The description's format is in spec_tree.h.
#include "spec_tree.h"

#include "viewer/widgets/widget_set.h"

#include "base/guarded_main.h"

#include <QApplication>
#include <QFile>

#include <cstdlib>
#include <iostream>

namespace {

int run(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: gwdemo SPEC.json\n";
        return 2;
    }
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    QFile file(QString::fromLocal8Bit(argv[1]));
    if (!file.open(QIODevice::ReadOnly)) {
        std::cerr << "gwdemo: cannot read " << argv[1] << ": " << file.errorString().toStdString() << "\n";
        return 1;
    }
    vantor::viewer::InitWidgetSet();
    int status = 0;
    {
        vantor::gwdemo::SpecTree tree;
        std::string error;
        if (!tree.build(file.readAll(), error)) {
            std::cerr << "gwdemo: " << argv[1] << ": " << error << "\n";
            status = 1;
        } else {
            std::cout << tree.report();
        }
    }
    vantor::viewer::ExitWidgetSet();
    return status;
}

} // namespace

int main(int argc, char** argv)
{
    return vantor::guardedMain("gwdemo", argc, argv, run);
}
