#include "dialogs/progress_window.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QScreen>
#include <QWindow>

namespace kvo::ui {

namespace {

constexpr int kExposureBoundMs = 2000;

bool g_progressEnabled = false;
QPointer<CProgressDlg> g_shown;
QPointer<QWidget> g_parent;

QProgressBar* bar()
{
    return g_shown ? g_shown->controls().itemAs<QProgressBar>(1398) : nullptr;
}

// The steps that report progress hold the event loop; a window that the window system has not
// exposed yet would stay an empty frame through them. Waits (bounded) for the exposure, letting
// no user input through, then paints the window as it stands.
void paintNow(QWidget* window)
{
    QWindow* handle = window->windowHandle();
    QElapsedTimer waited;
    waited.start();
    while (handle && !handle->isExposed() && waited.elapsed() < kExposureBoundMs)
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 20);
    window->repaint();
}

} // namespace

CProgressDlg::CProgressDlg(QWidget* parent) : TemplateDialog(1392, Source::LanguageBundle, parent)
{
    setModal(false);
    setAttribute(Qt::WA_DeleteOnClose);
}

void EnableProgress(bool enabled)
{
    g_progressEnabled = enabled;
}

void ShowProgress(QWidget* parent)
{
    if (!g_progressEnabled || g_shown)
        return;
    auto* window = new CProgressDlg(parent);
    if (!window->create()) {
        delete window;
        return;
    }
    g_shown = window;
    g_parent = parent;
    const QRect area =
        parent ? parent->window()->geometry() : (window->screen() ? window->screen()->availableGeometry() : QRect());
    if (area.isValid())
        window->move(area.center() - window->rect().center());
    window->show();
    window->activateWindow();
    window->setFocus();
    if (QProgressBar* progress = bar())
        progress->setRange(0, 100);
}

void SetProgressText(const std::string& text, int position)
{
    if (!g_shown)
        return;
    if (auto* label = g_shown->controls().itemAs<QLabel>(1399))
        label->setText(QString::fromStdString(text));
    if (position >= 0)
        if (QProgressBar* progress = bar())
            progress->setValue(position);
    paintNow(g_shown);
}

void SetProgressPos(int position)
{
    if (!g_shown)
        return;
    if (QProgressBar* progress = bar())
        progress->setValue(position);
    g_shown->repaint();
}

int ProgressCallback(int percent)
{
    // Integer arithmetic: 0.7 x 50 in floating point is a hair under 35 on some paths.
    SetProgressPos(15 + (7 * percent) / 10);
    return 0;
}

void EndProgress()
{
    if (!g_shown)
        return;
    if (QProgressBar* progress = bar())
        progress->setValue(100);
    CProgressDlg* window = g_shown;
    g_shown = nullptr;
    window->close(); // deletes itself (WA_DeleteOnClose)
    if (g_parent)
        g_parent->window()->repaint();
}

CProgressDlg* ShownProgressWindow()
{
    return g_shown;
}

} // namespace kvo::ui
