/*
 * Draws an SVG file as icon pixmaps. The renderer is parsed on first use and shared with clones
 * through a shared pointer. actualSize fits the file's default size into the requested box without
 * changing its proportions. pixmap renders at that size and keeps the result in QPixmapCache under
 * a key built from the file, the size and the mode. paint asks pixmap for a picture scaled to
 * device pixels and centres it in the target rectangle.
 */
#include "framework/svg_icon_engine.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QPixmapCache>
#include <QStyle>
#include <QStyleOption>
#include <QSvgRenderer>

#include <utility>

namespace kvo::ui {

SvgIconEngine::SvgIconEngine(QString file) : m_file(std::move(file)) {}

SvgIconEngine::~SvgIconEngine() = default;

// The file is parsed on the first call, even from const methods, because m_renderer is mutable. A
// clone made before that call copies a null pointer and so parses the file on its own.
QSvgRenderer& SvgIconEngine::renderer() const
{
    if (!m_renderer)
        m_renderer = std::make_shared<QSvgRenderer>(m_file);
    return *m_renderer;
}

// An unreadable file gives an empty size, which pixmap takes as nothing to draw. A file without a
// default size fills the whole request. For example, a 24x16 picture asked for at 32x32 becomes
// 32x21.
QSize SvgIconEngine::actualSize(const QSize& size, QIcon::Mode, QIcon::State)
{
    if (!renderer().isValid())
        return {};
    QSize own = renderer().defaultSize();
    if (own.isEmpty())
        return size;
    own.scale(size, Qt::KeepAspectRatio);
    return own;
}

QPixmap SvgIconEngine::pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state)
{
    const QSize drawn = actualSize(size, mode, state);
    if (drawn.isEmpty())
        return {};
    // The state is left out of the key because it does not change the drawing. The mode is part of
    // the key because disabled and selected pictures differ from the normal one.
    const QString cacheKey =
        QStringLiteral("kvo-svg:%1:%2x%3:%4").arg(m_file).arg(drawn.width()).arg(drawn.height()).arg(int(mode));
    QPixmap picture;
    if (QPixmapCache::find(cacheKey, &picture))
        return picture;
    // The SVG is rendered across the whole image, and drawn already has the file's proportions, so
    // nothing is stretched. The transparent fill keeps the areas the SVG leaves empty see-through.
    QImage image(drawn, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    renderer().render(&painter);
    painter.end();
    picture = QPixmap::fromImage(std::move(image));
    // Disabled and selected pictures as the style makes them of the normal one, as for any icon.
    if (mode != QIcon::Normal && qobject_cast<QApplication*>(QCoreApplication::instance())) {
        // generatedIconPixmap needs a QApplication style, hence the qobject_cast above. Under a
        // plain QGuiApplication, the normal picture is cached for every mode.
        QStyleOption option;
        option.palette = QGuiApplication::palette();
        const QPixmap generated = QApplication::style()->generatedIconPixmap(mode, picture, &option);
        if (!generated.isNull())
            picture = generated;
    }
    QPixmapCache::insert(cacheKey, picture);
    return picture;
}

void SvgIconEngine::paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state)
{
    // A 16x16 rectangle on a display with a ratio of 2.0 asks for a 32x32 pixmap. The ratio set
    // below then makes it draw as 16x16 logical pixels.
    const qreal scale = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    QPixmap picture = pixmap(rect.size() * scale, mode, state);
    if (picture.isNull())
        return;
    picture.setDevicePixelRatio(scale);
    // In the picture's own proportions, in the middle of the rectangle.
    const QSize drawn = picture.deviceIndependentSize().toSize();
    painter->drawPixmap(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, drawn, rect), picture);
}

QIconEngine* SvgIconEngine::clone() const
{
    // The clone shares the parsed renderer if there is one, so copies of an icon do not parse the
    // file again.
    auto* copy = new SvgIconEngine(m_file);
    copy->m_renderer = m_renderer;
    return copy;
}

QString SvgIconEngine::key() const
{
    return QStringLiteral("kvo-svg");
}

bool SvgIconEngine::isNull()
{
    // This parses the file if it has not been parsed yet.
    return !renderer().isValid();
}

} // namespace kvo::ui
