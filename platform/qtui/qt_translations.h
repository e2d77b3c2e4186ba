// Qt's own texts (the standard buttons of a message box, the common dialogs' labels) in the
// system's language, as the platform's own boxes show them.
//
// Usage: vantor::qtui::installQtTranslations() once the QApplication exists. The translations are
// Qt's "qtbase_<language>.qm" from Qt's translations folder; where none is installed for the
// locale the texts stay English.
#pragma once

#include <QLocale>
#include <QString>

namespace vantor::qtui {

// Loads Qt's translations for `locale` from `folder` (Qt's translations folder when empty) and
// installs them in the application, once for the process; a second call replaces the first's.
// True when a translation was installed.
bool installQtTranslations(const QLocale& locale = QLocale::system(), const QString& folder = {});

} // namespace vantor::qtui
