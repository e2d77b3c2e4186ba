/*
 * Drives a viewer widget from command-line actions without a user. It loads a module, bitmap or
 * TIFF file into a viewer inside a root widget sized to the requested window, then runs each
 * action in the given order. View state, click results and right-clicks go to standard output, and
 * refusals and errors go to standard error. At the end it writes either the printed PDF pages or a
 * PNG of the window. Callbacks registered on the viewer fill a Touched record, which each click
 * resets and then reads.
 */
#include "viewer_commands.h"

#include "picture_commands.h"

#include "viewer/dib.h"
#include "viewer/hotspot.h"
#include "viewer/image_kit.h"
#include "viewer/module_file.h"
#include "viewer/pcd.h"
#include "viewer/widgets/root_widget.h"
#include "viewer/widgets/viewer_widget.h"
#include "viewer/widgets/widget_set.h"

#include "base/atomic_file.h"
#include "base/error.h"
#include "base/text.h"
#include "gdi/dc.h"

#include <QBuffer>
#include <QByteArray>
#include <QCoreApplication>
#include <QMarginsF>
#include <QMouseEvent>
#include <QPdfWriter>
#include <QWidget>

#include <cstdio>
#include <iostream>
#include <memory>
#include <optional>
#include <string_view>

namespace lumenview {

using namespace vantor;
using namespace vantor::viewer;

namespace {

// Filled by onTouched during a click; any tells a touched hotspot apart from a click that reported
// none.
struct Touched {
    std::string id;
    int subId = 0;
    bool any = false;
};

// object is the Touched registered in runViewer and data the hotspot, or null when the click
// touched no hotspot.
int onTouched(void* object, int, AttrValue, void* data)
{
    auto* touched = static_cast<Touched*>(object);
    const auto* hotspot = static_cast<const CHotspot*>(data);
    touched->any = hotspot != nullptr;
    if (hotspot) {
        touched->id = hotspot->id;
        touched->subId = hotspot->subId;
    }
    return 0;
}

// Prints the point that the viewer reports with its right-click reason.
int onRightClick(void*, int, AttrValue, void* data)
{
    const auto* point = static_cast<const gdi::Point*>(data);
    std::cout << "right\t" << point->x << "\t" << point->y << "\n";
    return 0;
}

// Splits text at commas into decimal integers and demands exactly count of them, for example
// "270,185" with count 2 gives {270, 185}. An empty part, trailing characters or a value beyond
// ±1000000 fails the whole string, so "5," and "" fail because their last part is empty.
std::optional<std::vector<int>> numbers(const std::string& text, std::size_t count)
{
    std::vector<int> out;
    std::size_t at = 0;
    while (at <= text.size()) {
        const std::size_t comma = text.find(',', at);
        const std::string part = text.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
        char* end = nullptr;
        const long v = std::strtol(part.c_str(), &end, 10);
        if (part.empty() || *end != '\0' || v < -1000000 || v > 1000000)
            return std::nullopt;
        out.push_back(int(v));
        if (comma == std::string::npos)
            break;
        at = comma + 1;
    }
    if (out.size() != count)
        return std::nullopt;
    return out;
}

// Posts a real Qt mouse event at client coordinates, used for right clicks; a release carries no
// held buttons.
void sendMouse(QWidget* client, QEvent::Type type, Qt::MouseButton button, int x, int y)
{
    const QPointF local(x, y);
    QMouseEvent event(type, local, client->mapToGlobal(local), button,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : button, Qt::NoModifier);
    QCoreApplication::sendEvent(client, &event);
}

// Loads the file the way the control hands each kind to the viewer. False when it is no picture.
bool load(GWV_CViewerWidget& viewer, const std::string& file)
{
    // Takes the last three characters, uppercased, so "scan.tif" gives "TIF"; names shorter than
    // three characters are compared whole.
    const std::string extension = toUpperAscii(file.size() >= 3 ? file.substr(file.size() - 3) : file);
    // Module names are checked before the extension.
    if (isModuleName(file)) {
        CModuleFile module;
        if (module.Open(file, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr, nullptr, 0,
                        0, nullptr, 0, 0, 0) != 0) {
            std::cerr << "lumenview: " << file << ": not a module the viewer opens\n";
            return false;
        }
        const std::span<const std::uint8_t> code = module.CodeArea();
        viewer.SetValue(kSourceModule, ptrValue(&code), 1);
        module.Close(0);
    } else if (extension == "BMP" || extension == "DIB") {
        const HDIB dib = CDIB::ReadDIBFile(file);
        viewer.SetValue(kSourceDib, ptrValue(&dib), 1);
    } else if (extension == "TIF") {
        HIGEAR image = 0;
        if (ImageKitLoadFile(file, &image) != 0) {
            std::cerr << "lumenview: " << file << ": the imaging kit cannot read it\n";
            return false;
        }
        viewer.SetValue(kSourceKitImage, image, 1);
    } else {
        std::cerr << "lumenview: " << file << ": image type not supported by the viewer\n";
        return false;
    }
    // A source the viewer accepted but which gave no picture also counts as a failure.
    if (!viewer.picture()) {
        std::cerr << "lumenview: " << file << ": no picture\n";
        return false;
    }
    return true;
}

// Prints one tab-separated line for each value, for example "level 1, percent 200, origin -250 0,
// device 800 320". The marker's corner is shown only while the marker is visible, a zoom centre is
// pending and navigation is not hidden.
void printView(GWV_CViewerWidget& viewer)
{
    const gdi::Point origin = viewer.scrollOrigin();
    const gdi::Size device = viewer.pictureDeviceSize();
    std::cout << "level\t" << viewer.GetValueOf(gwv::kZoomLevel) << "\n";
    std::cout << "percent\t" << viewer.GetValueOf(gwv::kZoomPercentage) << "\n";
    std::cout << "origin\t" << origin.x << "\t" << origin.y << "\n";
    std::cout << "device\t" << device.cx << "\t" << device.cy << "\n";
    const CPositionMarker& marker = viewer.marker();
    if (marker.visible() && viewer.hasPendingZoomCentre() && viewer.GetValueOf(gwv::kHideNavigation) == 0)
        std::cout << "marker\t" << marker.rect().left << "\t" << marker.rect().top << "\n";
    else
        std::cout << "marker\thidden\n";
}

} // namespace

// --view is the only action without a value; takesValue tells the caller whether to consume the
// next argument.
bool isViewerAction(const std::string& option, bool* takesValue)
{
    static const char* const kWithValue[] = {"--zoom",   "--percent", "--pan",        "--click",
                                             "--rclick", "--select",  "--print-rect", "--print-mm"};
    for (const char* o : kWithValue) {
        if (option == o) {
            *takesValue = true;
            return true;
        }
    }
    *takesValue = false;
    return option == "--view";
}

int runViewer(const std::string& file, int width, int height, const std::vector<ViewerAction>& actions,
              const std::string& out)
{
    // A case-insensitive ".pdf" suffix selects PDF output; any other non-empty out gets a PNG.
    const bool pdfOut = out.size() >= 4 && toUpperAscii(out.substr(out.size() - 4)) == ".PDF";
    InitWidgetSet();
    auto* root = new GWR_CRootWidget(nullptr);
    // The same rectangle realizes both widgets, so the viewer fills the whole window.
    const AttrPair rootPairs[] = {{attr::kLeft, 0}, {attr::kTop, 0}, {attr::kWidth, width}, {attr::kHeight, height}};
    root->Realize(rootPairs, 4);
    auto* viewer = new GWV_CViewerWidget(root, wtype::kViewer);
    viewer->Realize(rootPairs, 4);
    // From here on, every return releases the root, including the early ones below.
    std::unique_ptr<GWR_CRootWidget> owner(root);
    Touched touched;
    viewer->AddCallback(reason::kHotspotTouched, &touched, &onTouched, 0);
    viewer->AddCallback(reason::kRightClick, nullptr, &onRightClick, 0);
    if (!load(*viewer, file))
        return 1;
    if (!out.empty()) {
        try {
            vantor::checkReplaceableTarget(out); // refused before any work
        } catch (const vantor::Error& e) {
            std::cerr << "lumenview: " << e.what() << "\n";
            return 1;
        }
    }

    // The document is made in memory and written through the checked writer at the end.
    QByteArray pdfBytes;
    QBuffer pdfBuffer(&pdfBytes);
    std::unique_ptr<QPdfWriter> pdf;
    std::unique_ptr<gdi::Dc> pdfDc;
    bool firstPage = true;
    // Window centre, where pans start; a 400 x 320 window gives (200, 160).
    const int cx = width / 2;
    const int cy = height / 2;
    for (const ViewerAction& a : actions) {
        const std::string& option = a.first;
        if (option == "--view") {
            printView(*viewer);
        } else if (option == "--zoom" || option == "--percent") {
            const auto v = numbers(a.second, 1);
            if (!v)
                return 2;
            const int id = option == "--zoom" ? gwv::kZoomLevel : gwv::kZoomPercentage;
            // A refused value is reported but does not stop the run, for example --percent 100 in
            // the percentage test.
            if (!viewer->SetValue(id, (*v)[0], 1))
                std::cerr << "lumenview: " << option << " " << a.second << " refused\n";
        } else if (option == "--pan") {
            const auto v = numbers(a.second, 2);
            if (!v)
                return 2;
            // A pan is a drag from the window centre by the given offset.
            viewer->mousePress(cx, cy);
            viewer->mouseMove(cx + (*v)[0], cy + (*v)[1]);
            viewer->mouseRelease(cx + (*v)[0], cy + (*v)[1]);
        } else if (option == "--click") {
            const auto v = numbers(a.second, 2);
            if (!v)
                return 2;
            // Reset so that a click which fires no hotspot callback prints "none" and not the
            // previous hit.
            touched = Touched{};
            viewer->mousePress((*v)[0], (*v)[1]);
            viewer->mouseRelease((*v)[0], (*v)[1]);
            if (touched.any)
                std::cout << "touched\t" << touched.id << "\t" << touched.subId << "\n";
            else
                std::cout << "none\n";
        } else if (option == "--rclick") {
            const auto v = numbers(a.second, 2);
            if (!v)
                return 2;
            sendMouse(viewer->client(), QEvent::MouseButtonPress, Qt::RightButton, (*v)[0], (*v)[1]);
            sendMouse(viewer->client(), QEvent::MouseButtonRelease, Qt::RightButton, (*v)[0], (*v)[1]);
        } else if (option == "--select") {
            // The id is set first; setting the selected state afterwards fails when no hotspot
            // matches.
            viewer->SetValue(gwv::kHotspotSelectId, ptrValue(a.second.c_str()), 1);
            if (!viewer->SetValue(gwv::kHotspotStates, kHotspotSelected, 1))
                std::cerr << "lumenview: no hotspot " << a.second << " with SubID 0\n";
        } else if (option == "--print-rect" || option == "--print-mm") {
            const auto v = numbers(a.second, 4);
            if (!v)
                return 2;
            if (!pdfOut) {
                std::cerr << "lumenview: " << option << " prints into a PDF: give -o OUT.pdf\n";
                return 2;
            }
            // The writer and its Dc are made on the first print action; each later print action
            // starts a new page.
            if (!pdf) {
                pdfBuffer.open(QIODevice::WriteOnly);
                pdf = std::make_unique<QPdfWriter>(&pdfBuffer);
                pdf->setResolution(300);
                // The whole A4 sheet is the device (2480 x 3508 pixels, 210 x 297 mm): rectangles
                // and millimetres count from the paper's corner.
                pdf->setPageMargins(QMarginsF(0, 0, 0, 0));
                pdfDc = std::make_unique<gdi::Dc>(*pdf);
            } else if (!firstPage) {
                pdf->newPage();
            }
            firstPage = false;
            // The third and fourth numbers are width and height, so "0,0,100,50" becomes left 0,
            // top 0, right 100, bottom 50.
            const int left = (*v)[0], top = (*v)[1], right = left + (*v)[2], bottom = top + (*v)[3];
            // Saving and restoring around each print keeps one page's DC settings out of the next.
            const int saved = pdfDc->saveDC();
            if (option == "--print-rect")
                viewer->PrintRect(*pdfDc, left, top, right, bottom);
            else
                viewer->PrintMM(*pdfDc, gdi::Rect{left, top, right, bottom});
            pdfDc->restoreDC(saved);
        }
        // Stops with failure once an action has left the viewer no longer live.
        if (!GW_CWidget::isLive(viewer))
            return 1;
    }
    if (pdf) {
        // The Dc goes before the writer, so the buffer holds the finished document before it is
        // written.
        pdfDc.reset(); // ends the painter and writes the document
        pdf.reset();
        try {
            vantor::writeFileAtomically(out, std::string_view(pdfBytes.constData(), std::size_t(pdfBytes.size())));
        } catch (const vantor::Error& e) {
            std::cerr << "lumenview: " << e.what() << "\n";
            return 1;
        }
    } else if (!out.empty()) {
        // With no printing, the window is rendered over a white background and saved as a PNG.
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(Qt::white);
        root->window()->render(&image);
        if (!writePng(image, out))
            return 1;
    }
    return 0;
}

} // namespace lumenview
