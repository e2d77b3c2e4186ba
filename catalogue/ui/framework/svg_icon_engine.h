// An icon drawn from an SVG file, parsed once, when the icon is first drawn or measured, and drawn
// once per size and mode (kept in QPixmapCache). Qt's own SVG icons parse the file when the icon
// is made and again at each size they draw, which for a toolbar of them is work at the start of
// the program that shows nothing.
#pragma once

#include <QIconEngine>
#include <QString>

#include <memory>

class QSvgRenderer;

namespace kvo::ui {

class SvgIconEngine : public QIconEngine {
public:
    // `file`: a path or a resource (":/..."); one that cannot be read draws nothing.
    explicit SvgIconEngine(QString file);
    ~SvgIconEngine() override;

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override;
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override;
    // The picture's own proportions within `size`.
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override;
    QIconEngine* clone() const override;
    QString key() const override;
    bool isNull() override;

private:
    // The parsed file, shared with the clones; parsed at the first call.
    QSvgRenderer& renderer() const;

    QString m_file;
    mutable std::shared_ptr<QSvgRenderer> m_renderer;
};

} // namespace kvo::ui
