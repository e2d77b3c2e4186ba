#include "app/catalogue_start_up.h"

#include "dialogs/splash_window.h"

#include "qtui/qt_translations.h"

#include <string>

namespace kvo::ui {

CatalogueStartUp::CatalogueStartUp(Edition edition, int& argc, char** argv)
    : m_bundle(std::string(Traits(edition).name), std::string(Traits(edition).settingsKey)), m_application(argc, argv)
{
    m_bundle.Then(ReadSplashPictureAfterBundle(edition));
    // The standard buttons of the boxes (Yes, No, Cancel) in the system's language.
    vantor::qtui::installQtTranslations();
    // What follows soon lays out text, and Qt's font database would otherwise build a second
    // configuration beside the one still being read.
    m_fonts.wait();
}

} // namespace kvo::ui
