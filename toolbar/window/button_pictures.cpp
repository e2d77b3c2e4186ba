#include "toolbar/window/button_pictures.h"

#include "path/path.h"

#include <QBuffer>
#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QPainter>

#include <algorithm>

namespace wexo {

namespace {

// Pictures larger than this are refused rather than decoded (a 10,000-pixel file would take hundreds
// of megabytes for a 32-pixel cell).
constexpr int kMaxPictureSide = 4096;

QPixmap fitted(const QImage& image, int size)
{
    if (image.isNull())
        return {};
    QImage square(size, size, QImage::Format_ARGB32_Premultiplied);
    square.fill(Qt::transparent);
    const QImage scaled = image.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QPainter painter(&square);
    painter.drawImage((size - scaled.width()) / 2, (size - scaled.height()) / 2, scaled);
    painter.end();
    return QPixmap::fromImage(square);
}

QImage readPicture(QImageReader& reader, int size)
{
    // An icon file holds several sizes: take the entry nearest to the cell, larger first.
    QImage best;
    const int count = std::max(1, reader.imageCount());
    for (int i = 0; i < count; ++i) {
        if (i > 0 && !reader.jumpToNextImage())
            break;
        const QSize declared = reader.size();
        if (declared.isValid() && (declared.width() > kMaxPictureSide || declared.height() > kMaxPictureSide))
            continue;
        QImage image = reader.read();
        if (image.isNull())
            continue;
        const auto distance = [size](const QImage& candidate) {
            const int side = candidate.width();
            return side >= size ? side - size : 2 * (size - side);
        };
        if (best.isNull() || distance(image) < distance(best))
            best = std::move(image);
    }
    return best;
}

QPixmap pictureFromFile(const std::string& file, int size)
{
    QImageReader reader(QString::fromStdString(file));
    reader.setDecideFormatFromContent(true);
    return fitted(readPicture(reader, size), size);
}

QPixmap pictureFromIcoBytes(const std::string& bytes, int size)
{
    QByteArray data(bytes.data(), static_cast<qsizetype>(bytes.size()));
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "ico");
    return fitted(readPicture(reader, size), size);
}

} // namespace

std::string iconFile(const std::string& iconPath, const std::string& appPath)
{
    if (iconPath.empty())
        return {};
    const bool bare = iconPath.find_first_of("/\\:") == std::string::npos;
    if (!bare) {
        const QString file = QString::fromStdString(vantor::nativePath(iconPath).string());
        return QFileInfo(file).isFile() ? file.toStdString() : std::string();
    }
    const QString name = QString::fromStdString(iconPath);
    if (const QString file = QDir::current().filePath(name); QFileInfo(file).isFile())
        return file.toStdString();
    // The installer names a program's icon by its bare name: the file lies beside the program.
    // Without this, two editions sharing one program file would both show that file's own icon.
    if (appPath.empty())
        return {};
    try {
        const QDir programFolder(QString::fromStdString(vantor::nativePath(appPath).parent_path().string()));
        if (const QString file = programFolder.filePath(name); QFileInfo(file).isFile())
            return file.toStdString();
    } catch (const std::exception&) {
        // A program path that maps to no file names no folder to look in.
    }
    return {};
}

QPixmap buttonPicture(const ClientRecord& client, int size, const IconSource& icons)
{
    const std::string kind = client.kind();
    if (kind == "DROP")
        return stockMenuPicture(size);
    if (kind != "APP" && kind != "BOTH")
        return {};
    if (const std::string file = iconFile(client.IconPath, client.AppPath); !file.empty()) {
        if (QPixmap picture = pictureFromFile(file, size); !picture.isNull())
            return picture;
    }
    if (icons) {
        if (const auto bytes = icons(client.AppPath, true)) {
            if (QPixmap picture = pictureFromIcoBytes(*bytes, size); !picture.isNull())
                return picture;
        }
    }
    return stockProgramPicture(size);
}

QPixmap stockProgramPicture(int size)
{
    // A small application window: title bar and frame.
    QPixmap picture(size, size);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    const int margin = std::max(1, size / 8);
    const QRect frame(margin, margin, size - 2 * margin - 1, size - 2 * margin - 1);
    painter.setPen(QColor(0, 0, 0));
    painter.setBrush(QColor(255, 255, 255));
    painter.drawRect(frame);
    painter.fillRect(frame.left() + 1, frame.top() + 1, frame.width() - 1, std::max(2, size / 6), QColor(0, 0, 128));
    return picture;
}

QPixmap stockMenuPicture(int size)
{
    // Three menu lines.
    QPixmap picture(size, size);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    const int margin = std::max(1, size / 5);
    const int thickness = std::max(1, size / 10);
    for (int line = 0; line < 3; ++line) {
        const int y = margin + line * (size - 2 * margin - thickness) / 2;
        painter.fillRect(margin, y, size - 2 * margin, thickness, QColor(0, 0, 0));
    }
    return picture;
}

} // namespace wexo
