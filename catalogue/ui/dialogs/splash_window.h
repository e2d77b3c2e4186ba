// The splash window of the catalogue's start: the edition's picture with the program version, the
// database date, a status text and a progress bar, driven through the plain functions below. A
// key press or mouse click anywhere in the program hides it (SplashEventFilter in
// splash_event_filter.h). Shown before the window it belongs to (the main window), it stays in
// front of that window once it is shown. At most one exists; every function is harmless without it.
#pragma once

#include "core/edition.h"
#include "core/language_library.h"
#include "core/parts_doc.h"

#include <QImage>
#include <QObject>
#include <QPixmap>
#include <QWidget>

#include <cstdint>

class QProgressBar;

namespace kvo::ui {

inline constexpr int kSplashProgressId = 4660;

class SplashWindow : public QWidget {
    Q_OBJECT
public:
    // The picture becomes the window's own: taken, not copied.
    SplashWindow(QImage picture, QWidget* parent);
    ~SplashWindow() override;

    QProgressBar* progressBar() const { return m_progress; }
    bool hideTimerActive() const { return m_timer != 0; }
    // Repaints the status text's line and the bar at once.
    void repaintStatus();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    friend void EndSplash();
    // In front of the window the splash belongs to, which has just been shown.
    void comeInFrontOfOwner();
    // The rows a line of text at y may ink.
    QRect textBand(int y) const;
    int statusTop() const;
    // In the screen's own format, so that each repaint copies it as it is.
    QPixmap m_picture;
    QProgressBar* m_progress = nullptr;
    int m_timer = 0;
};

void EnableSplash(bool enable);
// Reads the edition's splash picture on a thread of its own, for ShowSplash to take instead of
// reading it itself; for start-up, once the language library is loaded, while the program goes on
// to its main window. Nothing when the splash is not enabled or the bundle has no picture for the
// edition. HideSplash drops a picture nobody took.
void ReadSplashPictureAhead(Edition edition);
// The same, started earlier: the reading of the picture that the bundle read ahead names, as the
// step after that read on its thread (LanguageBundlePrefetch::Then, once the QApplication exists).
// The picture is taken, or dropped, as ReadSplashPictureAhead's, which then reads none of its own;
// a step dropped without running leaves ShowSplash to read the picture itself, and disabling the
// splash drops the picture. Nothing (an empty step) while a splash or a picture ahead exists.
LanguageBundlePrefetch::Step ReadSplashPictureAfterBundle(Edition edition);
// Creates and shows the splash window when enabled and none exists; nothing when the running
// bundle has no picture for the edition.
void ShowSplash(QWidget* parent, Edition edition);
void SetSplashText(std::uint32_t stringId, int progress);
void SetSplashProgress(int position);
// Progress 100, string 1333, and a one-second timer (restarted by a second call) that hides it.
void EndSplash();
void HideSplash();
// The window, or null.
SplashWindow* CurrentSplash();
// The status text shared by the program (string 1332 when the window was made).
QString SplashStatusText();

// Consumes key presses and mouse clicks while a splash window exists, hiding it.
bool SplashPreTranslate(const QEvent* event);

} // namespace kvo::ui
