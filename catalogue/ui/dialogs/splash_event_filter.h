// Hides the splash window on a key press or mouse click anywhere in the program
// (SplashPreTranslate, splash_window.h), consuming the event.
#pragma once

#include <QObject>

namespace kvo::ui {

class SplashEventFilter : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override;
};

} // namespace kvo::ui
