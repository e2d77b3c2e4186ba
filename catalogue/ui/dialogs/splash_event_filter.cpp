/*
 * Passes every filtered event to SplashPreTranslate; its answer decides consumption.
 */
#include "dialogs/splash_event_filter.h"

#include "dialogs/splash_window.h"

namespace kvo::ui {

bool SplashEventFilter::eventFilter(QObject*, QEvent* event)
{
    return SplashPreTranslate(event);
}

} // namespace kvo::ui
