// A recording viewer control for tests only (never installed or shipped), registered in a test's
// prefix under Lumen's class id and ProgID "LUMEN.LumenCtrl.1". It has the viewer's members and
// events, logs every call to the file $VANTOR_LUMEN_LOG (one line per call, in call order: the
// member name, then each argument as received, tab-separated; a property as "get NAME" or
// "put NAME VALUE"), paints the file name and message it was given, and fires HotspotTouched,
// RightMouseClick and SetViewerSize through the test hook member FireTestEvent (DISPID 900).
#include "call_log.h"

#include "ocx/component.h"
#include "ocx/dispatch.h"

#include <QPainter>
#include <QPointer>
#include <QWidget>

#include <cstdlib>
#include <memory>

namespace {

using vantor::com::Variant;
using vantor::ocx::DispatchArgs;
using vantor::ocx::VType;

// Each call line goes to the file named by VANTOR_LUMEN_LOG; nothing is written while it is unset
// or empty.
void logLine(std::string line)
{
    recording::appendCallLine("VANTOR_LUMEN_LOG", std::move(line));
}

// The same text conversion the tests use, so the logged arguments compare directly with their
// expected strings.
std::string argText(const Variant& v)
{
    return vantor::com::toText(v);
}

// What the viewer was given; shared by the control and its window, which may outlive each other.
struct Shown {
    // Both stay empty until LoadImageFile stores its two arguments.
    QString file, message;
};

// Holds the shared record, so painting still reads valid text after the control that filled it has
// gone.
class Canvas final : public QWidget {
public:
    Canvas(QWidget* parent, std::shared_ptr<const Shown> shown) : QWidget(parent), m_shown(std::move(shown)) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        // A white background leaves only the text dark, which is what the screenshot test counts
        // as ink.
        painter.fillRect(rect(), Qt::white);
        painter.setPen(Qt::black);
        // The file name is centred in the top half and the message in the bottom half. For a
        // 300x200 window that is rows 0 to 99 and 100 to 199.
        painter.drawText(QRect(0, 0, width(), height() / 2), Qt::AlignCenter, m_shown->file);
        painter.drawText(QRect(0, height() / 2, width(), height() / 2), Qt::AlignCenter, m_shown->message);
    }

private:
    std::shared_ptr<const Shown> m_shown;
};

// The constructor declares each dispid with its name, parameter types and result, and the events 1
// to 3. The lambdas write the log lines in the order the calls arrive.
class RecordingLumen final : public vantor::ocx::DispatchControl {
public:
    RecordingLumen()
    {
        // Binds the getter and setter to the member by reference. Members are initialised before
        // the constructor body runs, so the references are valid for the control's lifetime.
        property(3, "ZoomPercentage", m_zoomPercentage);
        property(4, "ZoomLevel", m_zoomLevel);
        method(6, "CreateViewer", {}, VType::Void);
        method(13, "SetAllHotspotStates", {VType::Short}, VType::Short);
        method(14, "SetHotspotState", {VType::Bstr, VType::Short}, VType::Short);
        method(16, "PrintPicture", {VType::Long, VType::Long, VType::Long, VType::Long, VType::Long}, VType::Short);
        method(18, "SetSizeButtonVisibility", {VType::Bool, VType::Bool}, VType::Short);
        // Logs the two texts as received, stores them in the shared record and repaints the window
        // if one exists. It answers the Short 0.
        addMethod(19, "LoadImageFile", {VType::Bstr, VType::Bstr}, VType::Short, [this](DispatchArgs& a) {
            logLine("LoadImageFile\t" + a.text(0) + "\t" + a.text(1));
            m_shown->file = QString::fromStdString(a.text(0));
            m_shown->message = QString::fromStdString(a.text(1));
            // A QPointer, so it is null before createWindow and again once the window has been
            // deleted.
            if (m_canvas)
                m_canvas->update();
            return Variant::fromI2(0);
        });
        // The first argument picks the event. Missing optional arguments count as 0, and an
        // unknown name fires nothing. For example, ("HotspotTouched", "A12", 1, 2) fires event 1
        // with "A12", 1 and 2, the last two narrowed to 16-bit shorts.
        addMethod(900, "FireTestEvent",
                  {VType::Bstr, VType::OptionalVariant, VType::OptionalVariant, VType::OptionalVariant}, VType::Void,
                  [this](DispatchArgs& a) {
                      const std::string& name = a.text(0);
                      if (name == "HotspotTouched")
                          fire(1, {Variant::fromBstr(argText(a.variant(1))),
                                   Variant::fromI2(
                                       static_cast<std::int16_t>(vantor::ocx::optionalLong(a.variant(2)).value_or(0))),
                                   Variant::fromI2(static_cast<std::int16_t>(
                                       vantor::ocx::optionalLong(a.variant(3)).value_or(0)))});
                      else if (name == "RightMouseClick")
                          fire(2, {Variant::fromI4(vantor::ocx::optionalLong(a.variant(1)).value_or(0)),
                                   Variant::fromI4(vantor::ocx::optionalLong(a.variant(2)).value_or(0))});
                      else if (name == "SetViewerSize")
                          fire(3, {Variant::fromBool(vantor::ocx::optionalLong(a.variant(1)).value_or(0) != 0)});
                      // FireTestEvent is declared Void, so it answers an empty Variant whatever it
                      // fired.
                      return Variant();
                  });
        addEvent(1, "HotspotTouched");
        addEvent(2, "RightMouseClick");
        addEvent(3, "SetViewerSize");
    }

    // The canvas shares the record LoadImageFile fills. Its pointer is kept so later loads can
    // repaint it, and it belongs to the Qt parent passed in.
    QWidget* createWindow(QWidget* parent, const QRect& rect, int) override
    {
        m_canvas = new Canvas(parent, m_shown);
        m_canvas->setGeometry(rect);
        return m_canvas;
    }

private:
    // The getter and setter share one dispid. The setter stores the long first and logs the stored
    // value, and the getter logs and then answers the current value.
    void property(std::int32_t dispid, const char* name, std::int32_t& value)
    {
        // The name is a string literal, so capturing the pointer keeps it valid for as long as the
        // lambda lives.
        addGet(dispid, name, VType::Long, [name, &value](DispatchArgs&) {
            logLine(std::string("get ") + name);
            return Variant::fromI4(value);
        });
        addPut(dispid, name, VType::Long, [name, &value](DispatchArgs& a) {
            value = a.longAt(0);
            logLine(std::string("put ") + name + " " + std::to_string(value));
        });
    }

    // A member that logs its arguments and answers 0.
    void method(std::int32_t dispid, const char* name, std::vector<VType> params, VType result)
    {
        // The count is taken before params is moved into addMethod, because the lambda needs it
        // afterwards.
        const std::size_t count = params.size();
        addMethod(dispid, name, std::move(params), result, [name, count, result](DispatchArgs& a) {
            std::string line = name;
            for (std::size_t i = 0; i < count; ++i)
                line += "\t" + argText(a.variant(i));
            logLine(line);
            // Members declared Short answer 0 and all others an empty Variant. The wrappers'
            // return checks depend on this.
            return result == VType::Short ? Variant::fromI2(0) : Variant();
        });
    }

    // Both properties start at 0, which is why the first "get ZoomLevel" answers 0.
    std::int32_t m_zoomPercentage = 0;
    std::int32_t m_zoomLevel = 0;
    // Created with the control and handed to each canvas createWindow makes.
    std::shared_ptr<Shown> m_shown = std::make_shared<Shown>();
    QPointer<Canvas> m_canvas;
};

const vantor::ocx::Component& component()
{
    using vantor::com::guidOf;
    // Built once on first use. Its class entry ties the ProgID LUMEN.LumenCtrl.1 to a factory that
    // makes a RecordingLumen.
    static const vantor::ocx::Component c{
        guidOf("{D00D6670-574B-11D0-BEA4-0000F800AFEF}"),
        "LumenLib",
        {vantor::ocx::ClassInfo{guidOf("{D00D6673-574B-11D0-BEA4-0000F800AFEF}"),
                                "LUMEN.LumenCtrl.1",
                                "Lumen Control (recording test double)",
                                {{guidOf("{D00D6671-574B-11D0-BEA4-0000F800AFEF}"), "_DLumen"},
                                 {guidOf("{D00D6672-574B-11D0-BEA4-0000F800AFEF}"), "_DLumenEvents"}},
                                true,
                                false,
                                0x20191,
                                [] { return std::unique_ptr<vantor::ocx::Control>(new RecordingLumen); }}}};
    return c;
}

} // namespace

VANTOR_OCX_COMPONENT(component)
