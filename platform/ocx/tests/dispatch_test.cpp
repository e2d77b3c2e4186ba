// Dispatch by DISPID: argument conversions of a dispatch map, optional arguments, out arguments
// written back, and the DISP_E results for a wrong count, a wrong type and an unknown member.
#include "ocx/dispatch.h"
#include "test_control.h"

#include <gtest/gtest.h>

namespace vantor::ocx {
namespace {

using namespace com;

// One row of the call table. For S_OK rows, result holds the expected text of the returned value.
struct CallCase {
    const char* name;
    std::int32_t dispid;
    std::vector<Variant> args;
    HRESULT expected;
    std::string result; // toText of the result when it succeeds
};

TEST(Dispatch, ConvertsArgumentsToTheDeclaredTypes)
{
    auto control = testing::makeTestControl();
    // Echo (DISPID 1) takes BSTR, short, long and BOOL, and Optional (DISPID 2) takes one optional
    // VARIANT. Two worked rows: 2.5 and 3.5 round to 2 and 4, and 40000 exceeds a short's 32767,
    // giving DISP_E_OVERFLOW. Texts that are no number make Echo fail, yet Optional just returns
    // -1.
    const CallCase cases[] = {
        {"exact types",
         1,
         {Variant::fromBstr("a"), Variant::fromI2(-2), Variant::fromI4(70000), Variant::fromBool(true)},
         S_OK,
         "a|-2|70000|True"},
        {"numbers from texts",
         1,
         {Variant::fromBstr("b"), Variant::fromBstr(" 12 "), Variant::fromBstr("-40000"), Variant::fromBstr("false")},
         S_OK,
         "b|12|-40000|False"},
        {"a number as the text, a long as the short, a short as BOOL",
         1,
         {Variant::fromI4(7), Variant::fromI4(300), Variant::fromI2(5), Variant::fromI2(2)},
         S_OK,
         "7|300|5|True"},
        {"doubles round half to even",
         1,
         {Variant::fromBstr(""), Variant::fromR8(2.5), Variant::fromR8(3.5), Variant::fromI4(0)},
         S_OK,
         "|2|4|False"},
        {"empty converts to nothing", 1, {Variant(), Variant(), Variant(), Variant()}, S_OK, "|0|0|False"},
        {"a text that is no number",
         1,
         {Variant::fromBstr("c"), Variant::fromBstr("12x"), Variant::fromI4(0), Variant::fromBool(false)},
         DISP_E_TYPEMISMATCH,
         ""},
        {"a text that is no BOOL",
         1,
         {Variant::fromBstr("c"), Variant::fromI2(0), Variant::fromI4(0), Variant::fromBstr("yes")},
         DISP_E_TYPEMISMATCH,
         ""},
        {"a null as the text",
         1,
         {Variant::null(), Variant::fromI2(0), Variant::fromI4(0), Variant::fromBool(false)},
         DISP_E_TYPEMISMATCH,
         ""},
        {"a short out of range",
         1,
         {Variant::fromBstr("c"), Variant::fromI4(40000), Variant::fromI4(0), Variant::fromBool(false)},
         DISP_E_OVERFLOW,
         ""},
        {"too few", 1, {Variant::fromBstr("a")}, DISP_E_BADPARAMCOUNT, ""},
        {"too many", 2, {Variant::fromI4(1), Variant::fromI4(2)}, DISP_E_BADPARAMCOUNT, ""},
        {"optional left out", 2, {}, S_OK, "-1"},
        {"optional passed as missing", 2, {Variant::missing()}, S_OK, "-1"},
        {"optional I4", 2, {Variant::fromI4(7)}, S_OK, "7"},
        {"optional text \"12\"", 2, {Variant::fromBstr("12")}, S_OK, "12"},
        {"optional text that is no number", 2, {Variant::fromBstr("twelve")}, S_OK, "-1"},
        {"unknown DISPID", 99, {}, DISP_E_MEMBERNOTFOUND, ""},
    };
    for (const CallCase& c : cases) {
        SCOPED_TRACE(c.name);
        // This is a copy, because invoke takes the arguments by reference and may write out
        // arguments back into them.
        std::vector<Variant> args = c.args;
        Variant result;
        EXPECT_EQ(control->invoke(c.dispid, InvokeKind::Method, args, &result), c.expected);
        // The result is compared only when the call succeeded.
        if (c.expected == S_OK) {
            EXPECT_EQ(toText(result), c.result);
        }
    }
}

TEST(Dispatch, WritesOutArgumentsBackToTheCaller)
{
    auto control = testing::makeTestControl();
    std::vector<Variant> args{Variant(), Variant::fromBstr("old")};
    Variant result;
    // Outs replaces both arguments whatever they held: the empty one becomes VT_I4 42, and "old"
    // becomes "forty-two". The BOOL result reads as VARIANT_TRUE through i2().
    ASSERT_EQ(control->invoke(3, InvokeKind::Method, args, &result), S_OK);
    EXPECT_EQ(result.type(), VT_BOOL);
    EXPECT_EQ(result.i2(), VARIANT_TRUE);
    EXPECT_EQ(args[0].type(), VT_I4);
    EXPECT_EQ(args[0].i4(), 42);
    EXPECT_EQ(args[1].type(), VT_BSTR);
    EXPECT_EQ(args[1].bstr(), "forty-two");
}

TEST(Dispatch, PropertiesAreReachedOnlyByTheirKind)
{
    auto control = testing::makeTestControl();
    std::vector<Variant> put{Variant::fromBstr("123")};
    // The text "123" is converted to the property's declared long type.
    ASSERT_EQ(control->invoke(4, InvokeKind::PropertyPut, put, nullptr), S_OK);
    std::vector<Variant> none;
    Variant value;
    ASSERT_EQ(control->invoke(4, InvokeKind::PropertyGet, none, &value), S_OK);
    EXPECT_EQ(value.i4(), 123);
    // DISPID 4 is reachable only as a property, and the method DISPID 1 is not reachable as a
    // property.
    EXPECT_EQ(control->invoke(4, InvokeKind::Method, none, &value), DISP_E_MEMBERNOTFOUND);
    EXPECT_EQ(control->invoke(1, InvokeKind::PropertyGet, none, &value), DISP_E_MEMBERNOTFOUND);
}

TEST(Dispatch, LongTextArgumentsPassWhole)
{
    auto control = testing::makeTestControl();
    const std::string big(100000, 'x');
    std::vector<Variant> args{Variant::fromBstr(big), Variant::fromI2(1), Variant::fromI4(2), Variant::fromBool(false)};
    Variant result;
    ASSERT_EQ(control->invoke(1, InvokeKind::Method, args, &result), S_OK);
    // A 100000-character text comes back whole, followed by the ten characters Echo appends.
    EXPECT_EQ(result.bstr().size(), big.size() + 10); // "|1|2|False"
}

class Sink final : public EventSink {
public:
    // Records each event as "dispid:first,second". Touched always carries two arguments, so
    // args[1] exists.
    void onEvent(std::int32_t dispid, std::span<const Variant> args) override
    {
        events.push_back(std::to_string(dispid) + ":" + toText(args[0]) + "," + toText(args[1]));
    }
    std::vector<std::string> events;
};

TEST(Dispatch, EventsReachEveryAdvisedSinkUntilItUnadvises)
{
    auto control = testing::makeTestControl();
    Sink first, second;
    control->advise(&first);
    control->advise(&second);
    control->advise(&first); // once only
    std::vector<Variant> args{Variant::fromBstr("A12")};
    control->invoke(5, InvokeKind::Method, args, nullptr);
    control->unadvise(&first);
    control->invoke(5, InvokeKind::Method, args, nullptr);
    // first got exactly one event: the repeated advise added nothing, and unadvise stopped the
    // second call. The 0 is the control's m_value, which was never put.
    EXPECT_EQ(first.events, (std::vector<std::string>{"1:A12,0"}));
    EXPECT_EQ(second.events, (std::vector<std::string>{"1:A12,0", "1:A12,0"}));
    // events() lists declared events, and this control declares only Touched.
    ASSERT_EQ(control->events().size(), 1u);
    EXPECT_EQ(control->events()[0].name, "Touched");
}

} // namespace
} // namespace vantor::ocx
