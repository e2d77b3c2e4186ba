// A widget tree built from gwdemo's JSON description:
//   {"widgets": [W, ...]}, W = {"name": N, "class": C, "parent": P, "type": T, "attrs": [[ID, V], ...],
//                               "get": [ID, ...]}
// The first W is the root (class "root", no parent, type 0); C is "widget", "label" or "button"; T
// defaults to 1; P names an earlier W. ID and numeric V are JSON numbers or "0x..." strings;
// {"widget": N} stands for that widget; {"bmp": PATH} for the packed bitmap of a ".bmp" file (the
// bytes after its 14-byte header, as the value of the picture source 0x134); any other string is a
// text (the value of 349 names an icon file). Widgets are constructed and
// realized in order, each with its attrs set by Realize; "enabled": false calls ShowEnabled (0) after
// Realize; "press": [X, Y] sends a left press at that client point once the tree is built.
#pragma once

#include "viewer/widgets/attributes.h"

#include "viewer/dib.h"

#include <QByteArray>
#include <QImage>

#include <memory>
#include <string>
#include <vector>

namespace vantor::viewer {
class GW_CWidget;
class GWR_CRootWidget;
} // namespace vantor::viewer

namespace vantor::gwdemo {

struct JsonWidget {
    std::string name;
    viewer::GW_CWidget* widget = nullptr;
    std::vector<int> gets;
    bool press = false;
    int pressX = 0;
    int pressY = 0;
};

class JsonTree {
public:
    JsonTree() = default;
    ~JsonTree();
    JsonTree(const JsonTree&) = delete;
    JsonTree& operator=(const JsonTree&) = delete;

    // Builds the tree; false with `error` set when the description is not usable.
    bool build(const QByteArray& json, std::string& error);
    // One line per widget (its window rectangle, or "unresolved"), then its "get" lines.
    std::string report() const;
    // Sends the presses the description asks for, in order.
    void sendPresses();
    // The root's window rendered into an image of its size (null without a root window).
    QImage render() const;

    viewer::GWR_CRootWidget* root() const { return m_root; }

private:
    viewer::GWR_CRootWidget* m_root = nullptr;
    std::vector<JsonWidget> m_widgets;
    std::vector<std::unique_ptr<std::string>> m_texts;    // texts passed as attribute values
    std::vector<std::unique_ptr<viewer::HDIB>> m_bitmaps; // packed bitmaps passed as attribute values
};

} // namespace vantor::gwdemo
