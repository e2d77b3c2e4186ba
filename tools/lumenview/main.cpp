// lumenview: shows, describes or renders the picture sources the viewer reads itself (bitmap files,
// TIFF images through the imaging kit, compiled modules' headers), and traces the extraction of a
// zipped image.
//
//   lumenview FILE                  shows the picture in a window
//   lumenview --info FILE           prints what the file holds
//   lumenview -o OUT.png FILE       paints the picture into a PNG
//   lumenview --extract PATH        finds PATH's archive, prints each archive and member tried,
//                                   extracts the member into the private folder and deletes it again
#include "viewer/archive_extract.h"
#include "viewer/dib.h"
#include "viewer/dib_image.h"
#include "viewer/image_kit.h"
#include "viewer/module_file.h"

#include "base/text.h"
#include "gdi/dc.h"

#include <QApplication>
#include <QLabel>
#include <QPixmap>
#include <QScrollArea>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>

using namespace vantor;
using namespace vantor::viewer;

namespace {

int usage()
{
    std::cerr << "usage: lumenview [--info | -o OUT.png] FILE\n"
                 "       lumenview --extract PATH\n";
    return 2;
}

// The extension as the control takes it: the last three characters, upper-cased.
std::string extensionOf(const std::string& file)
{
    return toUpperAscii(file.size() >= 3 ? file.substr(file.size() - 3) : file);
}

struct Picture {
    HDIB dib;
    std::string kind;
    std::uint32_t bits = 0;
};

// Reads a BMP, DIB or TIF file into a packed DIB; nullopt (after saying why) otherwise.
std::optional<Picture> readPicture(const std::string& file)
{
    const std::string extension = extensionOf(file);
    if (extension == "BMP" || extension == "DIB") {
        Picture picture{CDIB::ReadDIBFile(file), "bitmap", 0};
        if (!picture.dib || !CDIB::IsBitmap(picture.dib))
            return std::nullopt;
        const auto& block = *picture.dib;
        picture.bits = dibHeaderSize(block) == kInfoHeaderSize ? loadInfoHeader(block.data()).biBitCount
                                                               : WORD(block[10] | block[11] << 8);
        return picture;
    }
    if (extension == "TIF") {
        HIGEAR image = 0;
        const int result = ImageKitLoadFile(file, &image);
        if (result != 0) {
            std::cerr << "lumenview: the imaging kit gave " << result;
            if (const std::string why = imageKitLastError(); !why.empty())
                std::cerr << " (" << why << ")";
            std::cerr << "\n";
            return std::nullopt;
        }
        Picture picture{nullptr, "tiff", 0};
        IG_image_dimensions_get(image, nullptr, nullptr, &picture.bits);
        IG_image_DIB_pntr_get(image, &picture.dib);
        IG_image_delete(image);
        return picture;
    }
    std::cerr << "lumenview: " << file << ": image type not supported\n";
    return std::nullopt;
}

QImage render(const Picture& picture)
{
    const LONG width = CDIB::DIBWidth(*picture.dib), height = std::abs(CDIB::DIBHeight(*picture.dib));
    QImage out(width, height, QImage::Format_RGB32);
    out.fill(Qt::white);
    gdi::Dc dc(out);
    if (CDIB::PaintDIB(dc, picture.dib, nullptr, {0, 0, width, height}, {0, 0, width, height}) == 0)
        return {};
    return out;
}

int info(const std::string& file)
{
    if (extensionOf(file) == "QZM") {
        CModuleFile module;
        const int result = module.Open(file, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                                       nullptr, nullptr, 0, 0, nullptr, 0, 0, 0);
        std::cout << "file: " << file << "\nkind: module\nresult: " << result << "\n";
        if (result == 0)
            std::cout << "code offset: " << (module.CodeStart() - module.base()) << "\ncode size: "
                      << module.CodeArea().size() << "\n";
        return result == 0 ? 0 : 1;
    }
    const auto picture = readPicture(file);
    if (!picture)
        return 1;
    const auto& block = *picture->dib;
    std::cout << "file: " << file << "\nkind: " << picture->kind << "\nwidth: " << CDIB::DIBWidth(block)
              << "\nheight: " << std::abs(CDIB::DIBHeight(block)) << "\nbits: " << picture->bits
              << "\ncolours: " << CDIB::DIBNumColors(block) << "\nbytes: " << block.size() << "\n";
    return 0;
}

int extract(const std::string& path)
{
    const std::string result = ExtractFromArchive(path, [](const std::string& line) { std::cout << line << "\n"; });
    if (result.empty()) {
        std::cout << "extracted: nothing\n";
        return 1;
    }
    const ExtractedCopy copy(result);
    std::cout << "extracted: " << copy.path() << "\n";
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    try {
        const std::vector<std::string> args(argv + 1, argv + argc);
        if (args.size() == 2 && args[0] == "--extract")
            return extract(args[1]);
        // Describing and rendering need no display.
        if ((args.size() == 2 && args[0] == "--info") || (args.size() == 3 && args[0] == "-o"))
            if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
                qputenv("QT_QPA_PLATFORM", "offscreen");
        if (args.size() == 2 && args[0] == "--info") {
            QGuiApplication app(argc, argv);
            return info(args[1]);
        }
        if (args.size() == 3 && args[0] == "-o") {
            QGuiApplication app(argc, argv);
            const auto picture = readPicture(args[2]);
            if (!picture)
                return 1;
            const QImage image = render(*picture);
            if (image.isNull() || !image.save(QString::fromStdString(args[1]), "PNG")) {
                std::cerr << "lumenview: cannot paint " << args[2] << " into " << args[1] << "\n";
                return 1;
            }
            return 0;
        }
        if (args.size() != 1 || args[0].starts_with("-"))
            return usage();
        QApplication app(argc, argv);
        const auto picture = readPicture(args[0]);
        if (!picture)
            return 1;
        QScrollArea area;
        auto* label = new QLabel;
        label->setPixmap(QPixmap::fromImage(render(*picture)));
        area.setWidget(label);
        area.setWindowTitle(QString::fromStdString(args[0]));
        area.resize(800, 600);
        area.show();
        return app.exec();
    } catch (const std::exception& e) {
        std::cerr << "lumenview: " << e.what() << "\n";
        return 1;
    }
}
