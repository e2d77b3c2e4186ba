// A recording feedback-form control for tests only (never installed or shipped), registered in a
// test's prefix under Tesmark's class id and ProgID "TESMARK.TesmarkCtrl.1". It has the form's
// three members and logs every call to the file $VANTOR_TESMARK_LOG, one line per call in call
// order: the member name, then each argument as received, tab-separated, with a backslash, a line
// feed and a tab inside an argument written as "\\", "\n" and "\t". ShowForm returns at once.
#include "call_log.h"

#include "ocx/component.h"
#include "ocx/dispatch.h"

#include <QWidget>

#include <cstdlib>
#include <memory>

namespace {

using vantor::com::Variant;
using vantor::ocx::DispatchArgs;
using vantor::ocx::VType;

void logLine(std::string line)
{
    recording::appendCallLine("VANTOR_TESMARK_LOG", std::move(line));
}

std::string escaped(const std::string& text)
{
    std::string out;
    for (char c : text) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\t')
            out += "\\t";
        else
            out += c;
    }
    return out;
}

class RecordingTesmark final : public vantor::ocx::DispatchControl {
public:
    RecordingTesmark()
    {
        addMethod(1, "ShowForm", {}, VType::Void, [](DispatchArgs&) {
            logLine("ShowForm");
            return Variant();
        });
        addMethod(2, "SetPlaceholder", {VType::Bstr, VType::Bstr}, VType::Void, [](DispatchArgs& a) {
            logLine("SetPlaceholder\t" + escaped(a.text(0)) + "\t" + escaped(a.text(1)));
            return Variant();
        });
        addMethod(4, "AddField", {VType::Long, VType::Long, VType::Long, VType::Long, VType::Bstr, VType::Long},
                  VType::Void, [](DispatchArgs& a) {
                      std::string line = "AddField";
                      for (std::size_t i = 0; i < 6; ++i)
                          line += "\t" + escaped(vantor::com::toText(a.variant(i)));
                      logLine(line);
                      return Variant();
                  });
    }

    QWidget* createWindow(QWidget* parent, const QRect& rect, int) override
    {
        auto* window = new QWidget(parent);
        window->setGeometry(rect);
        return window;
    }
};

const vantor::ocx::Component& component()
{
    using vantor::com::guidOf;
    static const vantor::ocx::Component c{
        guidOf("{DE195045-1BB8-11D2-B0C0-0000F830A8ED}"),
        "TesmarkLib",
        {vantor::ocx::ClassInfo{guidOf("{DE195048-1BB8-11D2-B0C0-0000F830A8ED}"),
                                "TESMARK.TesmarkCtrl.1",
                                "Tesmark Control (recording test double)",
                                {{guidOf("{DE195046-1BB8-11D2-B0C0-0000F830A8ED}"), "_DTesmark"},
                                 {guidOf("{DE195047-1BB8-11D2-B0C0-0000F830A8ED}"), "_DTesmarkEvents"}},
                                true,
                                false,
                                0x20191,
                                [] { return std::unique_ptr<vantor::ocx::Control>(new RecordingTesmark); }}}};
    return c;
}

} // namespace

VANTOR_OCX_COMPONENT(component)
