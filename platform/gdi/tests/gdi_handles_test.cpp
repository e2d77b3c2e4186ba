// The device-context handle table and the tone sink, including a token resolved inside a library
// loaded with dlopen whose message box reaches this program's recording fake.
#include "gdi/dc.h"
#include "gdi/handles.h"
#include "gdi/testing/gdi_test_support.h"
#include "gdi/tones.h"
#include "messages/testing/fake_message_service.h"

#include <dlfcn.h>

#include <gtest/gtest.h>

namespace vantor::gdi {
namespace {

TEST(DcHandleTest, TokensResolveUntilUnregistered)
{
    // Before any context is registered, neither the null token nor an arbitrary value resolves to
    // one.
    EXPECT_EQ(dcFromHandle(0), nullptr);
    EXPECT_EQ(dcFromHandle(0x12345678), nullptr);
    Dc a, b;
    DcHandle ha = 0;
    {
        // Each ScopedDcHandle registers its context while it lives; two alive at once get distinct
        // nonzero tokens.
        ScopedDcHandle sa(a);
        ScopedDcHandle sb(b);
        ha = sa.handle();
        EXPECT_NE(ha, 0u);
        EXPECT_NE(ha, sb.handle());
        EXPECT_EQ(dcFromHandle(ha), &a);
        EXPECT_EQ(dcFromHandle(sb.handle()), &b);
    }
    // Leaving the scope unregisters the token, so it resolves to nothing even though the context
    // itself still exists.
    EXPECT_EQ(dcFromHandle(ha), nullptr);
}

TEST(DcHandleTest, TokenResolvesInsideALoadedComponent)
{
    auto fake = std::make_shared<messages::FakeMessageService>();
    fake->answer(messages::Answer::Ok);
    messages::ScopedMessageService scoped(fake);
    // RTLD_NOW resolves every symbol at load, so a missing one fails here and dlerror gives the
    // reason.
    void* module = ::dlopen(GDI_PROBE_MODULE, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(module, nullptr) << ::dlerror();
    using Probe = int (*)(std::uint32_t);
    const auto probe = reinterpret_cast<Probe>(::dlsym(module, "gdi_probe_print"));
    ASSERT_NE(probe, nullptr);

    QImage image = testing::whiteImage(10, 10);
    Dc dc(image);
    ScopedDcHandle handle(dc);
    // Only a registered token makes the probe show a box and return 1; the null and unregistered
    // tokens return 0 silently, leaving one recorded text.
    EXPECT_EQ(probe(handle.handle()), 1);
    EXPECT_EQ(probe(0), 0);
    EXPECT_EQ(probe(handle.handle() + 1000), 0);
    const auto texts = fake->boxTexts();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0], "printing on a context of 1024 pixels");
    ::dlclose(module);
}

TEST(ToneSinkTest, TonesGoToTheInstalledSink)
{
    auto sink = std::make_shared<RecordingToneSink>();
    // setToneSink returns the sink it replaces, which is put back below so later beeps reach the
    // default.
    auto previous = setToneSink(sink);
    beep(440, 100);
    beep(880, 50);
    setToneSink(previous);
    beep(1, 1); // back to the default: not recorded here
    EXPECT_EQ(sink->tones(), (std::vector<RecordingToneSink::Tone>{{440, 100}, {880, 50}}));
}

} // namespace
} // namespace vantor::gdi
