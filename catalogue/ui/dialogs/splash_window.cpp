#include "dialogs/splash_window.h"

#include "dialogs/splash_progress_bar.h"

#include "framework/qt_string.h"

#include "core/app_settings.h"
#include "core/language_texts.h"
#include "core/settings.h"
#include "framework/resource_ids.h"
#include "qtui/raise_window.h"
#include "qtui/window_exposure.h"
#include "qtui/x11_windows.h"

#include <QApplication>
#include <QEvent>
#include <QFileInfo>
#include <QImageReader>
#include <QPaintEvent>
#include <QPainter>
#include <QProgressBar>
#include <QScreen>
#include <QTimerEvent>

#include <chrono>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <utility>

namespace kvo::ui {

namespace {

// How long the splash waits to be exposed: under a window manager the server exposes it once the
// manager has framed it.
constexpr std::chrono::milliseconds kExposureWait{500};

bool g_splashEnabled = false;
SplashWindow* g_splash = nullptr;
Edition g_edition = Edition::First;
QString g_statusText;
// A picture read ahead, and the file it was read from.
struct PictureAhead {
    std::string file;
    QImage picture;
};
std::future<PictureAhead> g_pictureAhead;

// Sets the bar without the repaint the bar makes of its own when its drawn width has moved by more
// than the style's chunk, for a caller that repaints it right after: the bar is then drawn once,
// and also after a step smaller than a chunk.
void setValueQuietly(QProgressBar* bar, int value)
{
    bar->setUpdatesEnabled(false);
    bar->setValue(value);
    bar->setUpdatesEnabled(true);
}

// The picture in the format its name gives, without asking every image plugin Qt has (each loaded
// for the question) whether it knows the content; a file whose content is not what its name says
// is still read by that question.
QImage readPicture(const QString& file)
{
    QImageReader reader(file, QFileInfo(file).suffix().toLatin1().toLower());
    reader.setAutoDetectImageFormat(false);
    QImage picture = reader.read();
    if (picture.isNull())
        picture.load(file);
    return picture;
}

// The picture of `file`, read ahead.
PictureAhead readAhead(std::string file)
{
    QImage picture = readPicture(QString::fromStdString(file));
    return {std::move(file), std::move(picture)};
}

// What was read ahead, once its reading has ended; nothing when no reading was started or its
// reader was dropped before it ran. Either way nothing is left ahead.
std::optional<PictureAhead> takeAhead()
{
    if (!g_pictureAhead.valid())
        return std::nullopt;
    try {
        return g_pictureAhead.get();
    } catch (const std::exception&) {
        return std::nullopt; // a reader dropped before it ran
    }
}

// The picture ahead when it is of `file`, else the file read now.
QImage takePicture(const std::string& file)
{
    if (std::optional<PictureAhead> ahead = takeAhead(); ahead && ahead->file == file)
        return std::move(ahead->picture);
    return readPicture(QString::fromStdString(file));
}

// The file of the edition's picture in `bundle`, or nothing.
std::optional<std::string> pictureFile(const vantor::resources::Bundle& bundle, Edition edition)
{
    const auto file = bundle.findBitmap(Traits(edition).splashBitmapId);
    if (!file)
        return std::nullopt;
    return file->string();
}

// The file of the edition's picture in the running bundle, or nothing.
std::optional<std::string> pictureFile(Edition edition)
{
    const auto bundle = GetLanguageBundle();
    return bundle ? pictureFile(*bundle, edition) : std::nullopt;
}

} // namespace

SplashWindow::SplashWindow(QImage picture, QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint), m_picture(QPixmap::fromImage(std::move(picture)))
{
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName("splash");
    setCursor(Qt::ArrowCursor);
    setFixedSize(m_picture.size());
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
    }
    const int w = m_picture.width();
    const int h = m_picture.height();
    m_progress = new SplashProgressBar(this);
    m_progress->setObjectName("progress");
    m_progress->setProperty("controlId", kSplashProgressId);
    m_progress->setRange(0, 100);
    m_progress->setValue(0);
    m_progress->setTextVisible(false);
    // Left 50, top h - 65, right w - 50, bottom h - 40, right and bottom exclusive.
    m_progress->setGeometry(50, h - 65, w - 100, 25);
    g_statusText = toQt(LoadString(ids::kStarting));
    // The window it belongs to is usually shown after it (the main window, once start-up is done).
    if (parent)
        parent->installEventFilter(this);
}

SplashWindow::~SplashWindow()
{
    if (g_splash == this)
        g_splash = nullptr;
}

QRect SplashWindow::textBand(int y) const
{
    // The line reaches a quarter of its height above and below the text's cell, for glyphs that
    // reach out of the font's ascent or descent.
    const int lineHeight = fontMetrics().height();
    const int margin = lineHeight / 4;
    return QRect(0, y - margin, width(), lineHeight + 2 * margin);
}

int SplashWindow::statusTop() const
{
    return height() - 87;
}

void SplashWindow::repaintStatus()
{
    // Only the status line and the bar change: the picture and the texts above stay as they are
    // on the screen.
    repaint(textBand(statusTop()).united(m_progress->geometry()));
}

void SplashWindow::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    const QRect area = event->rect();
    painter.drawPixmap(area, m_picture, area);
    painter.setPen(palette().color(QPalette::WindowText));
    // A text whose line lies outside the area being painted is neither read nor laid out.
    // A text "at x, y" has the top-left corner of its cell there, as Windows draws by default.
    const auto text = [&](int x, int y, const auto& read) {
        if (!area.intersects(textBand(y)))
            return;
        painter.drawText(QRect(x, y, width() - x, height() - y), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                         read());
    };
    const auto& key = Traits(g_edition).settingsKey;
    text(315, 48, [] { return toQt(LoadString(ids::kVersionLabel)); });
    text(405, 48, [] { return toQt(DisplayedVersion(g_edition)); });
    text(405, 64, [&] { return toQt(GetRegistryString(vantor::HKEY_LOCAL_MACHINE, key, "MDB Date")); });
    text(50, statusTop(), [] { return g_statusText; });
}

bool SplashWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != parentWidget())
        return false;
    // The show event comes before the window is mapped: the splash follows once it is.
    if (event->type() == QEvent::Show)
        QMetaObject::invokeMethod(this, &SplashWindow::comeInFrontOfOwner, Qt::QueuedConnection);
    // The program raised the window (bringing it to the front for the suite): the splash follows
    // at once, which is all that keeps it in front where no window manager runs.
    else if (event->type() == QEvent::ZOrderChange)
        vantor::qtui::raiseWindow(*this);
    return false;
}

void SplashWindow::comeInFrontOfOwner()
{
    // The window manager framed the splash while its owner was not mapped yet, and so did not take
    // it for the owner's: the owner, shown later, came in front of it, and the splash, unseen, still
    // took the user's first click or key to hide itself. Told again whose it is, the manager keeps
    // it in front of the owner whenever it raises the owner; it is raised now.
    namespace x11 = vantor::qtui::x11;
    if (x11::connected())
        x11::setTransientFor(static_cast<x11::WindowId>(winId()),
                             static_cast<x11::WindowId>(parentWidget()->window()->winId()));
    vantor::qtui::raiseWindow(*this);
}

void SplashWindow::timerEvent(QTimerEvent*)
{
    HideSplash();
}

void EnableSplash(bool enable)
{
    g_splashEnabled = enable;
    // A picture read ahead for a splash that will not be shown is not kept; a reading still going
    // on ends on its own.
    if (!enable)
        g_pictureAhead = {};
}

void ReadSplashPictureAhead(Edition edition)
{
    if (!g_splashEnabled || g_splash || g_pictureAhead.valid())
        return;
    auto file = pictureFile(edition);
    if (!file)
        return;
    try {
        g_pictureAhead = std::async(std::launch::async, readAhead, std::move(*file));
    } catch (const std::system_error&) {
        // No thread: ShowSplash reads the picture itself.
    }
}

LanguageBundlePrefetch::Step ReadSplashPictureAfterBundle(Edition edition)
{
    if (g_splash || g_pictureAhead.valid())
        return {};
    auto reading = std::make_shared<std::promise<PictureAhead>>();
    g_pictureAhead = reading->get_future();
    return [reading, edition](std::shared_ptr<const vantor::resources::Bundle> bundle) {
        auto file = bundle ? pictureFile(*bundle, edition) : std::nullopt;
        reading->set_value(file ? readAhead(std::move(*file)) : PictureAhead{});
    };
}

void ShowSplash(QWidget* parent, Edition edition)
{
    if (!g_splashEnabled || g_splash)
        return;
    const auto file = pictureFile(edition);
    if (!file)
        return;
    QImage picture = takePicture(*file);
    if (picture.isNull())
        return;
    g_edition = edition;
    g_splash = new SplashWindow(std::move(picture), parent);
    g_splash->show();
    vantor::qtui::raiseWindow(*g_splash);
    // The start-up goes on without the event loop, and the window system draws nothing of a window
    // it has not exposed yet: the splash waits for its exposure, which draws it. A window system
    // that exposes it later than that leaves it to the event loop.
    vantor::qtui::waitForExposure(*g_splash, kExposureWait);
}

void SetSplashText(std::uint32_t stringId, int progress)
{
    if (!g_splash)
        return;
    g_statusText = toQt(LoadString(stringId));
    if (progress >= 0)
        setValueQuietly(g_splash->progressBar(), progress);
    g_splash->repaintStatus();
}

void SetSplashProgress(int position)
{
    if (!g_splash)
        return;
    // Only the bar changes: it is repainted at once, alone, and only when its value changes (a
    // percent is at least a pixel on a bar of the picture's width), while the picture and the
    // texts around it stay as they are on the screen.
    QProgressBar* bar = g_splash->progressBar();
    if (bar->value() == position)
        return;
    setValueQuietly(bar, position);
    bar->repaint();
}

void EndSplash()
{
    if (!g_splash)
        return;
    setValueQuietly(g_splash->progressBar(), 100);
    g_statusText = toQt(LoadString(ids::kReady));
    if (g_splash->m_timer)
        g_splash->killTimer(g_splash->m_timer);
    g_splash->m_timer = g_splash->startTimer(1000);
    g_splash->repaintStatus();
}

void HideSplash()
{
    takeAhead();
    if (!g_splash)
        return;
    SplashWindow* splash = g_splash;
    g_splash = nullptr;
    QWidget* parent = splash->parentWidget();
    splash->close(); // deletes it (WA_DeleteOnClose)
    if (parent)
        parent->update();
}

SplashWindow* CurrentSplash()
{
    return g_splash;
}

QString SplashStatusText()
{
    return g_statusText;
}

bool SplashPreTranslate(const QEvent* event)
{
    if (!g_splash)
        return false;
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::ShortcutOverride:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonDblClick: HideSplash(); return true;
    default: return false;
    }
}

} // namespace kvo::ui
