// lumenview: shows, describes or renders the picture sources the viewer reads itself (bitmap files,
// TIFF images through the imaging kit, enhanced and Windows metafiles, module pictures),
// and traces the extraction of a zipped image.
//
//   lumenview FILE                        shows the picture in a window
//   lumenview --info FILE                 prints what the file holds
//   lumenview [--size WxH] -o OUT.png FILE  paints the picture into a PNG (a metafile fitted into
//                                         W x H, by default its own pixel size); a picture of more
//                                         than 4096 x 4096 pixels or longer than 65536 is painted
//                                         reduced
//   lumenview --extract PATH              finds PATH's archive, prints each archive and member tried,
//                                         extracts the member into the private folder and deletes it
//   lumenview FILE --size WxH ACTIONS... [-o OUT.png | -o OUT.pdf]
//                                         shows FILE in a viewer widget of that client size and runs
//                                         the viewer actions in order (viewer_commands.h)
//
// Options and the file may come in any order.
#include "viewer/archive_extract.h"
#include "viewer/dib.h"
#include "viewer/dib_image.h"
#include "viewer/image_kit.h"

#include "drawn_size.h"
#include "metafile_commands.h"
#include "picture_commands.h"
#include "viewer_commands.h"

#include "base/program_usage.h"
#include "base/text.h"
#include "gdi/dc.h"

#include <QApplication>
#include <QLabel>
#include <QPixmap>
#include <QScrollArea>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>

using namespace vantor;
using namespace vantor::viewer;

namespace {

const vantor::ProgramUsage kUsage{"lumenview", R"(usage: lumenview FILE
       lumenview --info FILE
       lumenview [--size WxH] -o OUT.png FILE
       lumenview --extract PATH
       lumenview FILE --size WxH ACTION... [-o OUT.png | -o OUT.pdf]

Shows, describes or renders a picture as the image viewer reads it: a BMP, DIB, TIF, EMF or WMF
file or a module picture (.QZM). Options and the file may come in any order.
  FILE               show the picture in a window (needs a display)
  --info FILE        print what the file holds
  -o OUT.png         paint the picture into a PNG file; a bitmap, TIFF or metafile of more
                     than 4096 x 4096 pixels is painted reduced to at most that many pixels,
                     its sides in proportion and none longer than 65536 (a note on standard
                     error gives both sizes)
  --size WxH         fit a metafile into W x H pixels (default its own size, reduced as
                     above); with ACTIONs, the viewer widget's client size
  --extract PATH     find PATH's archive, print each archive and member tried, unpack the member
                     into the private folder "temp" of the runtime folder and delete it again
  -h, --help         print this help
ACTIONs, run in order on a viewer widget holding FILE (offscreen):
  --zoom L  --percent P  --pan DX,DY  --click X,Y  --rclick X,Y  --select ID  --view
  --print-rect X,Y,W,H  --print-mm X,Y,W,H
)"};

// The extension as the control takes it: the last three characters, upper-cased.
std::string extensionOf(const std::string& file)
{
    return toUpperAscii(file.size() >= 3 ? file.substr(file.size() - 3) : file);
}

struct Picture {
    HDIB dib;
    std::string kind;
    std::uint32_t bits = 0;
    // The picture's own size: the DIB's, except for a TIFF page the kit holds reduced.
    long width = 0;
    long height = 0;
};

// The first bytes of a file (as far as a bitmap's headers go), or fewer; empty when it cannot be read.
std::string fileStart(const std::string& file)
{
    std::ifstream in(file, std::ios::binary);
    std::string bytes(64, '\0');
    in.read(bytes.data(), std::streamsize(bytes.size()));
    bytes.resize(std::size_t(std::max<std::streamsize>(in.gcount(), 0)));
    return bytes;
}

// Reads a BMP, DIB or TIF file into a packed DIB; nullopt (after saying why) otherwise.
std::optional<Picture> readPicture(const std::string& file)
{
    if (!lumenview::readableFile(file))
        return std::nullopt;
    const std::string extension = extensionOf(file);
    if (extension == "BMP" || extension == "DIB") {
        Picture picture{CDIB::ReadDIBFile(file), "bitmap", 0};
        std::string why;
        if (!picture.dib || !CDIB::IsBitmap(picture.dib)) {
            // Say which check refused it: the reader's own warnings only name the file.
            const std::string bytes = fileStart(file);
            why = dibFileProblem(std::span<const BYTE>(reinterpret_cast<const BYTE*>(bytes.data()), bytes.size()));
            if (why.empty())
                why = "the file cannot be read";
        } else {
            why = dibDecodeProblem(*picture.dib);
        }
        if (!why.empty()) {
            std::cerr << "lumenview: " << file << ": not a bitmap it can show: " << why << "\n";
            return std::nullopt;
        }
        // A file cut short may hold less than the header its first word names.
        const auto& block = *picture.dib;
        picture.width = CDIB::DIBWidth(block);
        picture.height = std::abs(CDIB::DIBHeight(block));
        if (dibHeaderSize(block) == kInfoHeaderSize && block.size() >= kInfoHeaderSize)
            picture.bits = loadInfoHeader(block.data()).biBitCount;
        else if (block.size() >= 12)
            picture.bits = WORD(block[10] | block[11] << 8);
        return picture;
    }
    if (extension == "TIF") {
        HIGEAR image = 0;
        const int result = ImageKitLoadFile(file, &image);
        if (result != 0) {
            const std::string why = imageKitLastError();
            std::cerr << "lumenview: " << file
                      << ": not a TIFF it can show: " << (why.empty() ? "the file cannot be read" : why)
                      << " (the imaging kit gave " << result << ")\n";
            return std::nullopt;
        }
        Picture picture{nullptr, "tiff", 0};
        IG_image_dimensions_get(image, &picture.width, &picture.height, &picture.bits);
        IG_image_DIB_pntr_get(image, &picture.dib);
        IG_image_delete(image);
        return picture;
    }
    std::cerr << "lumenview: " << file << ": image type not supported\n";
    return std::nullopt;
}

QImage render(const Picture& picture, const std::string& file)
{
    // The kit and the bitmap reader hold no side longer than a LONG.
    const LONG width = LONG(picture.width), height = LONG(picture.height);
    const gdi::Size drawn = lumenview::drawnSize({width, height});
    const LONG drawnWidth = drawn.cx, drawnHeight = drawn.cy;
    if (drawnWidth != width || drawnHeight != height)
        std::cerr << "lumenview: " << file << ": " << width << " x " << height << " pixels, drawn at " << drawnWidth
                  << " x " << drawnHeight << "\n";
    QImage out(drawnWidth, drawnHeight, QImage::Format_RGB888);
    out.fill(Qt::white);
    gdi::Dc dc(out);
    // The whole DIB: a page the kit holds reduced is drawn from its reduced copy.
    const LONG dibWidth = CDIB::DIBWidth(*picture.dib), dibHeight = std::abs(CDIB::DIBHeight(*picture.dib));
    if (CDIB::PaintDIB(dc, picture.dib, nullptr, {0, 0, drawnWidth, drawnHeight}, {0, 0, dibWidth, dibHeight}) == 0)
        return {};
    return out;
}

int info(const std::string& file)
{
    const auto picture = readPicture(file);
    if (!picture)
        return 1;
    const auto& block = *picture->dib;
    std::cout << "file: " << file << "\nkind: " << picture->kind << "\nwidth: " << picture->width
              << "\nheight: " << picture->height << "\nbits: " << picture->bits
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

struct Options {
    bool info = false;
    std::optional<std::string> extract;
    std::optional<std::string> out;
    int width = 0, height = 0;
    std::optional<std::string> file;
    std::vector<lumenview::ViewerAction> actions;
};

std::optional<Options> parse(const std::vector<std::string>& args)
{
    Options o;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const bool hasValue = i + 1 < args.size();
        bool takesValue = false;
        if (lumenview::isViewerAction(a, &takesValue)) {
            if (takesValue && !hasValue)
                return std::nullopt;
            o.actions.emplace_back(a, takesValue ? args[++i] : std::string());
        } else if (a == "--info") {
            o.info = true;
        } else if (a == "--extract" && hasValue) {
            o.extract = args[++i];
        } else if (a == "-o" && hasValue) {
            o.out = args[++i];
        } else if (a == "--size" && hasValue) {
            if (std::sscanf(args[++i].c_str(), "%dx%d", &o.width, &o.height) != 2 || o.width <= 0 || o.height <= 0 ||
                o.width > 16384 || o.height > 16384)
                return std::nullopt;
        } else if (!a.starts_with("-") && !o.file) {
            o.file = a;
        } else {
            return std::nullopt;
        }
    }
    const int modes = int(o.info) + int(o.extract.has_value()) + int(o.out.has_value());
    if (modes > 1 || (o.extract ? o.file.has_value() : !o.file))
        return std::nullopt;
    // Viewer actions need the viewer's size and take no other mode.
    if (!o.actions.empty() && (o.info || o.extract || o.width == 0))
        return std::nullopt;
    return o;
}

} // namespace

int main(int argc, char** argv)
{
    if (vantor::asksForHelp(argc, argv)) {
        std::fputs(kUsage.text, stdout);
        return 0;
    }
    try {
        const auto options = parse(std::vector<std::string>(argv + 1, argv + argc));
        if (!options)
            return vantor::reportUsageError(kUsage, "unexpected command line");
        if (options->extract)
            return extract(*options->extract);
        const std::string& file = *options->file;
        if (!options->actions.empty()) {
            if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
                qputenv("QT_QPA_PLATFORM", "offscreen");
            QApplication app(argc, argv);
            return lumenview::runViewer(file, options->width, options->height, options->actions,
                                        options->out.value_or(std::string()));
        }
        // Describing and rendering need no display.
        if ((options->info || options->out) && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        if (options->info) {
            QGuiApplication app(argc, argv);
            if (lumenview::isModuleName(file))
                return lumenview::modulePictureInfo(file);
            return lumenview::isMetafileName(file) ? lumenview::metafileInfo(file) : info(file);
        }
        if (options->out) {
            QGuiApplication app(argc, argv);
            if (lumenview::isModuleName(file))
                return lumenview::renderModulePicture(file, *options->out);
            if (lumenview::isMetafileName(file))
                return lumenview::renderMetafile(file, *options->out, options->width, options->height);
            const auto picture = readPicture(file);
            if (!picture)
                return 1;
            const QImage image = render(*picture, file);
            if (image.isNull()) {
                std::cerr << "lumenview: cannot paint " << file << " into " << *options->out << "\n";
                return 1;
            }
            return lumenview::writePng(image, *options->out) ? 0 : 1;
        }
        if (!vantor::displayAvailable())
            return vantor::reportNoDisplay("lumenview");
        QApplication app(argc, argv);
        QImage image;
        if (lumenview::isModuleName(file)) {
            image = lumenview::modulePictureImage(file);
        } else if (lumenview::isMetafileName(file)) {
            image = lumenview::metafileImage(file, options->width, options->height);
        } else {
            const auto picture = readPicture(file);
            if (picture)
                image = render(*picture, file);
        }
        if (image.isNull())
            return 1;
        QScrollArea area;
        auto* label = new QLabel;
        label->setPixmap(QPixmap::fromImage(image));
        area.setWidget(label);
        area.setWindowTitle(QString::fromStdString(file));
        area.resize(800, 600);
        area.show();
        return app.exec();
    } catch (const std::exception& e) {
        std::cerr << "lumenview: " << e.what() << "\n";
        return 1;
    }
}
