#include "qtui/testing/test_application.h"

#include <QApplication>

namespace vantor::qtui {

QApplication& testApplication()
{
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance()))
        return *app;
    // Deliberately never destroyed: widgets of static fixtures may outlive main.
    static int argc = 1;
    static char name[] = "vantor-test";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

} // namespace vantor::qtui

// Under LeakSanitizer: fontconfig keeps its caches until the process ends (Qt never calls
// FcFini); these are not leaks of ours. Widget tests reach this file through testApplication().
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}
