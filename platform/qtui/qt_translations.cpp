#include "qtui/qt_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QPointer>
#include <QTranslator>

namespace vantor::qtui {

bool installQtTranslations(const QLocale& locale, const QString& folder)
{
    auto* app = QCoreApplication::instance();
    if (!app)
        return false;
    // Kept for the process, a child of the application; a later call takes its place.
    // (A QPointer: a test's next application must not find the last one's translator.)
    static QPointer<QTranslator> installed;
    if (installed) {
        QCoreApplication::removeTranslator(installed);
        delete installed.data();
    }
    const QString from = folder.isEmpty() ? QLibraryInfo::path(QLibraryInfo::TranslationsPath) : folder;
    auto* translator = new QTranslator(app);
    // "qtbase" + "_" + the locale's UI languages in order (de_DE, then de), as Qt looks them up.
    if (!translator->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"), from) ||
        !QCoreApplication::installTranslator(translator)) {
        delete translator;
        return false;
    }
    installed = translator;
    return true;
}

} // namespace vantor::qtui
