// The dispatch of the advised keys and the store routines.
#include "toolbar_fixture.h"

#include "registry/registry.h"

namespace wexo::testing {
namespace {

TEST_F(ToolbarTest, WritesOfEmptyTextAndUnknownKeysDoNothing)
{
    startToolbar();
    // Counting the hub's calls after start-up lets writes(before) look only at what the four
    // writes below cause.
    const auto before = hub.calls().size();
    otherWrites("Wexo/Action/ClientRegister", Variant::fromBstr(""));
    otherWrites("Wexo/Action/UnClientRegister", Variant::fromBstr(""));
    otherWrites("Wexo/Action/ChangeToApp", Variant::fromBstr(""));
    otherWrites("Wexo/Action/ClientRegister", Variant::fromBstr("NOBODY"));
    // An unknown client is looked up and ignored: the toolbar only asks, it writes nothing.
    EXPECT_EQ(writes(before), std::vector<std::string>{});
    // The list keeps its three fixed cells, so neither empty text nor an unknown name adds a
    // client.
    EXPECT_EQ(toolbar->clients().Count(), 3u);
}

TEST_F(ToolbarTest, SetTopHwndRaisesTheToolbarThenTheWindow)
{
    startToolbar();
    struct Case {
        Variant value;
        std::vector<std::int32_t> raised;
    } cases[] = {{Variant::fromI4(0), {77}}, {Variant::fromI4(4242), {77, 4242}}, {Variant::fromI4(-5), {77}}};
    for (const auto& c : cases) {
        // Cleared each round so each case sees only the raises its own write caused.
        windows.raised.clear();
        otherWrites("Wexo/Action/SetTopHwnd", c.value);
        EXPECT_EQ(windows.raised, c.raised);
    }
}

TEST_F(ToolbarTest, ALanguageChangeIsStoredAndRecaptions)
{
    startToolbar();
    // One write both stores the language as the About/Language setting and re-translates the
    // captions and the tool tips.
    otherWrites("NavCurrentLanguage", Variant::fromBstr("DEU"));
    EXPECT_EQ(setting("About/Language"), "DEU");
    EXPECT_EQ(toolbar->captions().xlate(kCaptionCancel), "Abbrechen");
    EXPECT_EQ(toolbar->clients().Item("MINIMIZE")->ToolTipText, "Minimieren");
}

TEST_F(ToolbarTest, FocusMovesTheCurrentButtonUnlessASwitchRuns)
{
    const std::string a = program("C:\\P\\A.EXE");
    registryClient("A", a, "App", "1");
    registryClient("B", program("C:\\P\\B.EXE"), "App", "2");
    startToolbar();
    otherWrites("Wexo/Action/AppInFocus", Variant::fromBstr("A"));
    EXPECT_EQ(toolbar->currentButton(), "A");
    // Lower-case "a" matches no button, so the current button is cleared rather than kept at "A".
    otherWrites("Wexo/Action/AppInFocus", Variant::fromBstr("a"));
    EXPECT_EQ(toolbar->currentButton(), "") << "the focus names a button exactly";
    otherWrites("Wexo/Action/AppInFocus", Variant::fromBstr("A"));
    // Once a switch to B is running, the focus message for A below leaves B as the current button.
    toolbar->requestSwitchFromButton("B");
    EXPECT_EQ(toolbar->currentButton(), "B");
    otherWrites("Wexo/Action/AppInFocus", Variant::fromBstr("A"));
    EXPECT_EQ(toolbar->currentButton(), "B");
}

TEST_F(ToolbarTest, AMissingKeyReadsAsTheTextZero)
{
    startToolbar();
    // A key never written reads as the text "0" of type BSTR, not as an empty value.
    const Variant value = toolbar->GetValueStore("Never/Written");
    EXPECT_EQ(value.type(), vantor::com::VT_BSTR);
    EXPECT_EQ(value.bstr(), "0");
}

} // namespace
} // namespace wexo::testing
