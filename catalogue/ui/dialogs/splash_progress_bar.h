// The splash window's progress bar: a progress control drawn as a thin frame around a trough with
// the done part filled in the highlight colour. The start-up repaints it at every step while the
// program has no event loop yet, so each paint must cost next to nothing; the style's own bar
// (gradients and rounded corners) costs about a million instructions a paint.
#pragma once

#include <QProgressBar>

namespace kvo::ui {

class SplashProgressBar : public QProgressBar {
    Q_OBJECT
public:
    explicit SplashProgressBar(QWidget* parent);

    // The width in pixels of the filled part inside a frame of `inner` pixels: the done fraction
    // of the range, rounded down, and nothing for an empty or reversed range.
    static int filledWidth(int inner, int minimum, int maximum, int value);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace kvo::ui
