// Tesmark.OCX: our stand-in for the feedback-form control (feedback_form.h).
//   1 ShowForm()        2 SetPlaceholder(BSTR, BSTR)        4 AddField(long, long, long, long, BSTR, long)
#include "controls/feedback_form.h"

#include "ocx/component.h"
#include "ocx/dispatch.h"

#include <QPointer>
#include <QWidget>

namespace tesmark {

using vantor::com::Variant;
using vantor::ocx::DispatchArgs;
using vantor::ocx::VType;

namespace {

// Exposes the form through dispatch ids 1, 2 and 4. Each call forwards its arguments to the one
// FeedbackForm the control owns, so placeholders and fields build up over the control's life.
class TesmarkControl final : public vantor::ocx::DispatchControl {
public:
    TesmarkControl()
    {
        addMethod(1, "ShowForm", {}, VType::Void, [this](DispatchArgs&) {
            // The form's parent is the top-level window of the control's window while that widget
            // exists. QPointer turns null once the widget is deleted, and the form is then shown
            // without a parent.
            m_form.show(m_window ? m_window->window() : nullptr);
            return Variant();
        });
        addMethod(2, "SetPlaceholder", {VType::Bstr, VType::Bstr}, VType::Void, [this](DispatchArgs& a) {
            m_form.setPlaceholder(a.text(0), a.text(1));
            return Variant();
        });
        addMethod(4, "AddField", {VType::Long, VType::Long, VType::Long, VType::Long, VType::Bstr, VType::Long},
                  VType::Void, [this](DispatchArgs& a) {
                      // Arguments 0 to 3 are the grid box, which addField clamps, 4 is the text
                      // and 5 is the kind.
                      m_form.addField(a.longAt(0), a.longAt(1), a.longAt(2), a.longAt(3), a.text(4), a.longAt(5));
                      return Variant();
                  });
    }

    // The control's window is an empty plain widget placed at the given rectangle.
    QWidget* createWindow(QWidget* parent, const QRect& rect, int) override
    {
        m_window = new QWidget(parent);
        m_window->setGeometry(rect);
        return m_window;
    }

private:
    FeedbackForm m_form;
    QPointer<QWidget> m_window;
};

// The descriptor is built once on first use. Its factory makes a new TesmarkControl for each
// instance.
const vantor::ocx::Component& component()
{
    using vantor::com::guidOf;
    static const vantor::ocx::Component c{
        guidOf("{DE195045-1BB8-11D2-B0C0-0000F830A8ED}"),
        "TesmarkLib",
        {vantor::ocx::ClassInfo{guidOf("{DE195048-1BB8-11D2-B0C0-0000F830A8ED}"),
                                "TESMARK.TesmarkCtrl.1",
                                "Tesmark Control",
                                {{guidOf("{DE195046-1BB8-11D2-B0C0-0000F830A8ED}"), "_DTesmark"},
                                 {guidOf("{DE195047-1BB8-11D2-B0C0-0000F830A8ED}"), "_DTesmarkEvents"}},
                                true,
                                false,
                                0x20191,
                                [] { return std::unique_ptr<vantor::ocx::Control>(new TesmarkControl); }}}};
    return c;
}

} // namespace

} // namespace tesmark

VANTOR_OCX_COMPONENT(tesmark::component)
