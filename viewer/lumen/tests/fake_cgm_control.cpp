// FakeCgm.OCX: a recording stand-in for the CGM control, registered by tests under the CGM
// control's class id. It keeps every MLCommand text, answers each command from a script (a queue
// of answers per command text: each call takes the front one, the last one stays until an answer
// is added after it was given), and fires button1pressgroup when told. Test members:
//   100 FakeLog() -> every command so far, each followed by "\n"
//   101 FakeClearLog()
//   102 FakeAnswer(command, answer): appends an answer for the command text
//   103 FakeFire(group): fires button1pressgroup(1, group, "", "")
#include "ocx/component.h"
#include "ocx/dispatch.h"

#include <QWidget>

#include <deque>
#include <map>
#include <string>

namespace {

using vantor::com::Variant;
using vantor::ocx::DispatchArgs;
using vantor::ocx::VType;

class FakeCgmControl final : public vantor::ocx::DispatchControl {
public:
    FakeCgmControl()
    {
        addMethod(4, "MLCommand", {VType::Bstr}, VType::Bstr,
                  [this](DispatchArgs& a) { return Variant::fromBstr(command(a.text(0))); });
        addMethod(100, "FakeLog", {}, VType::Bstr, [this](DispatchArgs&) { return Variant::fromBstr(m_log); });
        addMethod(101, "FakeClearLog", {}, VType::Void, [this](DispatchArgs&) {
            m_log.clear();
            return Variant();
        });
        addMethod(102, "FakeAnswer", {VType::Bstr, VType::Bstr}, VType::Void, [this](DispatchArgs& a) {
            Script& script = m_answers[a.text(0)];
            if (script.lastGiven)
                script.queue.clear();
            script.lastGiven = false;
            script.queue.push_back(a.text(1));
            return Variant();
        });
        addMethod(103, "FakeFire", {VType::Bstr}, VType::Void, [this](DispatchArgs& a) {
            fire(0x11,
                 {Variant::fromI2(1), Variant::fromBstr(a.text(0)), Variant::fromBstr(""), Variant::fromBstr("")});
            return Variant();
        });
        addEvent(0x11, "button1pressgroup");
    }

    QWidget* createWindow(QWidget* parent, const QRect& rect, int) override
    {
        auto* window = new QWidget(parent);
        window->setGeometry(rect);
        return window;
    }

private:
    std::string command(const std::string& text)
    {
        m_log += text + "\n";
        auto found = m_answers.find(text);
        if (found == m_answers.end() || found->second.queue.empty())
            return {};
        Script& script = found->second;
        std::string answer = script.queue.front();
        if (script.queue.size() > 1)
            script.queue.pop_front();
        else
            script.lastGiven = true;
        return answer;
    }

    struct Script {
        std::deque<std::string> queue;
        bool lastGiven = false; // the only answer left was given: a new one replaces it
    };
    std::string m_log;
    std::map<std::string, Script> m_answers;
};

const vantor::ocx::Component& fakeComponent()
{
    using vantor::com::guidOf;
    static const vantor::ocx::Component c{
        guidOf("{6A1F3C30-8B4D-4E5A-9C71-2D0E4F6B8A10}"),
        "FakeCgmLib",
        {vantor::ocx::ClassInfo{guidOf("{F5D98C43-DB16-11CF-8ECA-0000C0FD59C7}"),
                                "CGMFAKE.FakeCgm.1",
                                "Fake CGM Control",
                                {},
                                true,
                                false,
                                0x20191,
                                [] { return std::unique_ptr<vantor::ocx::Control>(new FakeCgmControl); }}}};
    return c;
}

} // namespace

VANTOR_OCX_COMPONENT(fakeComponent)
