/*
 * Defines the controls used by the tests. TestControl declares its members with DispatchControl's
 * addMethod, addGet, addPut and addEvent, giving declared types, so arguments are converted and
 * checked before each lambda runs. It also makes a label as its window and names two property
 * pages. TestPage is a page object that sizes and titles its own window. testComponent gathers
 * these classes and one without a factory into the Component that registration and the library
 * export use.
 */
#include "test_control.h"

#include "ocx/dispatch.h"

#include <QLabel>

namespace vantor::ocx::testing {

namespace {

class TestControl final : public DispatchControl {
public:
    TestControl()
    {
        // Echo(BSTR, short, long, BOOL) -> BSTR
        addMethod(1, "Echo", {VType::Bstr, VType::Short, VType::Long, VType::Bool}, VType::Bstr, [](DispatchArgs& a) {
            // For example, "a", -2, 70000 and true give "a|-2|70000|True".
            return Variant::fromBstr(a.text(0) + "|" + std::to_string(a.shortAt(1)) + "|" +
                                     std::to_string(a.longAt(2)) + "|" + (a.boolAt(3) ? "True" : "False"));
        });
        // Optional(VARIANT optional) -> long: the value, or -1 when left out
        addMethod(2, "Optional", {VType::OptionalVariant}, VType::Long,
                  [](DispatchArgs& a) { return Variant::fromI4(optionalLong(a.variant(0)).value_or(-1)); });
        // Outs(long out, BSTR out) -> BOOL
        addMethod(3, "Outs", {VType::LongOut, VType::BstrOut}, VType::Bool, [](DispatchArgs& a) {
            // Out arguments are written through DispatchArgs into the caller's vector, replacing
            // whatever it held.
            a.setLong(0, 42);
            a.setText(1, "forty-two");
            return Variant::fromBool(true);
        });
        // Get and put share DISPID 4 and are told apart only by InvokeKind.
        addGet(4, "Value", VType::Long, [this](DispatchArgs&) { return Variant::fromI4(m_value); });
        addPut(4, "Value", VType::Long, [this](DispatchArgs& a) { m_value = a.longAt(0); });
        // Fire(BSTR) fires Touched(BSTR, short)
        addMethod(5, "Fire", {VType::Bstr}, VType::Void, [this](DispatchArgs& a) {
            // Touched carries the text and m_value as a short; m_value is 0 until Value is put.
            fire(1, {Variant::fromBstr(a.text(0)), Variant::fromI2(static_cast<std::int16_t>(m_value))});
            return Variant();
        });
        addEvent(1, "Touched");
    }

    QWidget* createWindow(QWidget* parent, const QRect& rect, int) override
    {
        auto* label = new QLabel(QStringLiteral("test control"), parent);
        // The window takes the requested rectangle exactly, which the host site test checks.
        label->setGeometry(rect);
        return label;
    }

    std::vector<Guid> propertyPages() const override
    {
        // No class of the component registers the second id, so the frame lists it with
        // REGDB_E_CLASSNOTREG and no tab.
        return {com::guidOf(kTestPageClassId), com::guidOf(kUnregisteredPageClassId)};
    }

private:
    // Backs the Value property and is the short sent with Touched.
    std::int32_t m_value = 0;
};

class TestPage final : public DispatchControl {
public:
    QWidget* createWindow(QWidget* parent, const QRect&, int) override
    {
        auto* page = new QLabel(QStringLiteral("nothing to set"), parent);
        page->setWindowTitle(QStringLiteral("Page one"));
        // The page ignores the rectangle and sizes itself. With the frame's empty rectangle, these
        // 200 x 80 pixels become the page's recorded size.
        page->resize(200, 80);
        return page;
    }
};

} // namespace

std::unique_ptr<Control> makeTestControl()
{
    return std::make_unique<TestControl>();
}

const Component& testComponent()
{
    // Built once on first use and returned by reference, so every caller shares one Component. The
    // second class has a null factory, which is what makes createInstance refuse it.
    static const Component component{
        com::guidOf("{5E1F0A01-0C0C-4E57-9A11-7E57C04710FF}"),
        "VantorTestLib",
        {
            ClassInfo{com::guidOf(kTestClassId),
                      kTestProgId,
                      "Vantor test control",
                      {{com::guidOf("{5E1F0A01-0C0C-4E57-9A11-7E57C0471101}"), "_DTest"},
                       {com::guidOf("{5E1F0A01-0C0C-4E57-9A11-7E57C0471102}"), "_DTestEvents"}},
                      true,
                      false,
                      0x20191,
                      &makeTestControl},
            ClassInfo{com::guidOf(kNoInstanceClassId),
                      "VantorTest.NoInstance.1",
                      "Vantor test class without objects",
                      {},
                      true,
                      false,
                      0x20191,
                      nullptr},
            ClassInfo{com::guidOf(kTestPageClassId),
                      kTestPageProgId,
                      "Vantor test page",
                      {},
                      false,
                      false,
                      0,
                      [] { return std::unique_ptr<Control>(new TestPage); }},
        }};
    return component;
}

} // namespace vantor::ocx::testing
