/*
 * Builds a widget tree from a JSON description and answers questions about it. build walks the
 * widget list in order. It resolves names only against widgets already built and turns each
 * attribute value into an AttrValue word: a number, or the address of a text, widget or bitmap.
 * The tree itself owns the texts and bitmaps, so those addresses stay valid while the widgets
 * live. Once build succeeds, sendPresses, render and report work from the recorded entries. The
 * destructor deletes the root.
 */
#include "json_tree.h"

#include "viewer/widgets/button_widget.h"
#include "viewer/widgets/label_widget.h"
#include "viewer/widgets/root_widget.h"

#include "viewer/dib.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMouseEvent>
#include <QWidget>

#include <map>
#include <optional>

namespace vantor::gwdemo {

using namespace vantor::viewer;

namespace {

// A JSON number or a "0x..." string as a word.
std::optional<AttrValue> number(const QJsonValue& v)
{
    // A JSON number is taken as an integer. A string counts only with a "0x" or "0X" prefix
    // followed by hex digits, so "0x1F" gives 31. "0x" alone, "12" or "0xZZ" return nullopt, and
    // the caller then treats such a value as text.
    if (v.isDouble())
        return AttrValue(v.toInteger());
    if (v.isString()) {
        const QString s = v.toString();
        if (s.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
            bool ok = false;
            const qulonglong n = s.mid(2).toULongLong(&ok, 16);
            if (ok)
                return AttrValue(n);
        }
    }
    return std::nullopt;
}

} // namespace

JsonTree::~JsonTree()
{
    // If build stopped partway, this deletes whatever root it made. If no root was made, m_root is
    // null and the delete does nothing.
    delete m_root; // destroys every window and widget of the tree
}

bool JsonTree::build(const QByteArray& json, std::string& error)
{
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &parseError);
    if (doc.isNull()) {
        error = "not JSON: " + parseError.errorString().toStdString();
        return false;
    }
    // A missing "widgets" key, a non-object document or an empty array all end up here as an empty
    // list.
    const QJsonArray list = doc.object().value(QLatin1String("widgets")).toArray();
    if (list.isEmpty()) {
        error = "no \"widgets\" list";
        return false;
    }
    // Holds only widgets already built, so every parent or widget reference must point to an
    // earlier entry.
    std::map<std::string, GW_CWidget*> byName;
    for (qsizetype i = 0; i < list.size(); ++i) {
        const QJsonObject w = list.at(i).toObject();
        const std::string name = w.value(QLatin1String("name")).toString().toStdString();
        const std::string cls = w.value(QLatin1String("class")).toString().toStdString();
        // Errors name the 1-based position: the third entry named "c" reads widget 3 ("c").
        const std::string where = "widget " + std::to_string(i + 1) + " (\"" + name + "\")";
        if (name.empty() || byName.count(name)) {
            error = where + ": a name must be given once";
            return false;
        }

        std::vector<AttrPair> pairs;
        for (const QJsonValue& entry : w.value(QLatin1String("attrs")).toArray()) {
            const QJsonArray pair = entry.toArray();
            // An attribute must be a two-element array with a numeric ID.
            const std::optional<AttrValue> id = pair.size() == 2 ? number(pair.at(0)) : std::nullopt;
            if (!id) {
                error = where + ": an attribute must be [ID, VALUE]";
                return false;
            }
            const QJsonValue v = pair.at(1);
            AttrValue value = 0;
            // Numbers are checked first, so the string "0x10" is the word 16, not text. An object
            // with "bmp" is checked before an object naming a widget.
            if (const std::optional<AttrValue> n = number(v)) {
                value = *n;
            } else if (v.isObject() && v.toObject().contains(QLatin1String("bmp"))) {
                const QString path = v.toObject().value(QLatin1String("bmp")).toString();
                QFile bmp(path);
                if (!bmp.open(QIODevice::ReadOnly)) {
                    error = where + ": cannot read " + path.toStdString() + ": " + bmp.errorString().toStdString();
                    return false;
                }
                const QByteArray bytes = bmp.readAll();
                // The packed bitmap: what follows the file's 14-byte header.
                auto dib = bytes.size() > qsizetype(kFileHeaderSize)
                               ? std::make_shared<DibBlock>(bytes.begin() + qsizetype(kFileHeaderSize), bytes.end())
                               : std::make_shared<DibBlock>();
                // The attribute's value is the address of the HDIB kept in m_bitmaps.
                m_bitmaps.push_back(std::make_unique<HDIB>(std::move(dib)));
                value = ptrValue(m_bitmaps.back().get());
            } else if (v.isObject()) {
                const std::string target = v.toObject().value(QLatin1String("widget")).toString().toStdString();
                auto found = byName.find(target);
                if (found == byName.end()) {
                    error = where + ": no earlier widget \"" + target + "\"";
                    return false;
                }
                value = ptrValue(found->second);
            } else if (v.isString()) {
                m_texts.push_back(std::make_unique<std::string>(v.toString().toStdString()));
                // Each text lives in its own heap string. The vector growing moves only the
                // unique_ptrs, so the c_str address stays valid.
                value = ptrValue(m_texts.back()->c_str());
            } else {
                error = where + ": an attribute value must be a number, a text or {\"widget\": NAME}";
                return false;
            }
            pairs.push_back(AttrPair{int(*id), value});
        }

        GW_CWidget* widget = nullptr;
        // The first entry must be the root, whose type defaults to 0. Its "parent" is not read.
        // Other widgets default to type 1.
        if (i == 0) {
            if (cls != "root") {
                error = where + ": the first widget must be of class \"root\"";
                return false;
            }
            m_root = new GWR_CRootWidget(nullptr, int(w.value(QLatin1String("type")).toInteger(0)));
            widget = m_root;
        } else {
            const std::string parentName = w.value(QLatin1String("parent")).toString().toStdString();
            auto parent = byName.find(parentName);
            if (parent == byName.end()) {
                error = where + ": no earlier parent \"" + parentName + "\"";
                return false;
            }
            const int type = int(w.value(QLatin1String("type")).toInteger(1));
            if (cls == "widget") {
                widget = new GW_CWidget(parent->second, type);
            } else if (cls == "label") {
                widget = new GWL_CLabelWidget(parent->second, type);
            } else if (cls == "button") {
                widget = new GWB_CButtonWidget(parent->second, type);
            } else {
                error = where + ": unknown class \"" + cls + "\"";
                return false;
            }
        }
        // All attributes are passed in one Realize call after construction.
        widget->Realize(pairs.data(), int(pairs.size()));
        // Only an explicit false disables the widget. A missing key, true or a non-boolean value
        // leaves it enabled.
        if (w.contains(QLatin1String("enabled")) && !w.value(QLatin1String("enabled")).toBool(true))
            widget->ShowEnabled(0);
        // The name is registered after Realize, so a widget's attributes cannot refer to the
        // widget itself.
        byName[name] = widget;
        JsonWidget entry{name, widget, {}};
        const QJsonArray press = w.value(QLatin1String("press")).toArray();
        // A press is recorded only for a two-element array. toInt turns non-numbers into 0.
        if (press.size() == 2) {
            entry.press = true;
            entry.pressX = press.at(0).toInt();
            entry.pressY = press.at(1).toInt();
        }
        // Get IDs that are not numbers are dropped without an error.
        for (const QJsonValue& id : w.value(QLatin1String("get")).toArray()) {
            if (const std::optional<AttrValue> n = number(id))
                entry.gets.push_back(int(*n));
        }
        m_widgets.push_back(std::move(entry));
    }
    return true;
}

void JsonTree::sendPresses()
{
    // Skips widgets without a press, widgets no longer live and widgets without a client window.
    // The press is in client coordinates and is delivered synchronously through sendEvent.
    for (const JsonWidget& w : m_widgets) {
        if (!w.press || !GW_CWidget::isLive(w.widget) || !w.widget->client())
            continue;
        QWidget* client = w.widget->client();
        const QPointF local(w.pressX, w.pressY);
        QMouseEvent event(QEvent::MouseButtonPress, local, client->mapToGlobal(local), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(client, &event);
    }
}

QImage JsonTree::render() const
{
    // Returns a null image once the root is gone or has no window, and the caller treats that as
    // nothing drawn.
    if (!GW_CWidget::isLive(m_root) || !m_root->window())
        return QImage();
    QWidget* window = m_root->window();
    QImage image(window->size(), QImage::Format_ARGB32);
    // The image is filled white first, so anything the window does not paint comes out white.
    image.fill(Qt::white);
    window->render(&image);
    return image;
}

// A widget no longer live prints "closed" and no get lines. A nonzero result from
// GetWindowRectangle prints "unresolved". A refused GetValue prints "refused". Values print as
// their low 32 bits unsigned, so 0xF0FF0000 shows as 4043239168.
std::string JsonTree::report() const
{
    std::string out;
    for (const JsonWidget& w : m_widgets) {
        if (!GW_CWidget::isLive(w.widget)) {
            out += w.name + "\tclosed\n";
            continue;
        }
        gdi::Rect r;
        // Strength 1 at least: a component that did not resolve at all makes the widget unresolved.
        if (w.widget->GetWindowRectangle(&r, 1) != 0) {
            out += w.name + "\tunresolved\n";
        } else {
            out += w.name + "\t" + std::to_string(r.left) + " " + std::to_string(r.top) + " " +
                   std::to_string(r.right) + " " + std::to_string(r.bottom) + "\n";
        }
        for (int id : w.gets) {
            AttrValue value = 0;
            out += w.name + "\t" + std::to_string(id) + "\t";
            out += w.widget->GetValue(id, &value) ? std::to_string(low32(value)) : std::string("refused");
            out += "\n";
        }
    }
    return out;
}

} // namespace vantor::gwdemo
