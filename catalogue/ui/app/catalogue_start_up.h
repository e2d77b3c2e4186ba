// The first steps of the catalogue's start, the same for KVO.EXE (YRN.EXE) and kvoshot: the
// language bundle is read ahead while the QApplication is made, and fontconfig's configuration
// beside both; the splash picture that the bundle names is read right after that, on the bundle's
// thread (Qt's image readers wait for the application). fontconfig's configuration is ready when
// the constructor returns.
#pragma once

#include "core/edition.h"
#include "core/language_library.h"

#include "qtui/font_config_warm_up.h"

#include <QApplication>

namespace kvo::ui {

// Made first in the program's main, before the catalogue's application object; at the end the
// QApplication goes first, then the two threads are joined.
class CatalogueStartUp {
public:
    // `argc` and `argv` are the program's, as QApplication keeps them.
    CatalogueStartUp(Edition edition, int& argc, char** argv);

private:
    vantor::qtui::FontConfigWarmUp m_fonts;
    LanguageBundlePrefetch m_bundle;
    QApplication m_application;
};

} // namespace kvo::ui
