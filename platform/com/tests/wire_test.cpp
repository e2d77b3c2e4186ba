// The frame codec: values survive a round trip bit for bit, and bad bytes are refused without
// reading past the buffer or allocating what a forged length claims.
#include "com/wire.h"

#include <gtest/gtest.h>

namespace vantor::com::wire {
namespace {

TEST(WireVariant, EveryCarriedTypeRoundTrips)
{
    const Variant values[] = {
        Variant(),
        Variant::null(),
        Variant::fromI2(-2),
        Variant::fromI4(-100000),
        Variant::fromR4(0.25f),
        Variant::fromR8(-1.0 / 3),
        Variant::fromCy(-123456789012345),
        Variant::fromDate(45000.75),
        Variant::fromBstr(std::string("a\0\xc3\xa9", 4)),
        Variant::fromDispatch(7),
        Variant::fromError(DISP_E_PARAMNOTFOUND),
        Variant::fromBoolRaw(1),
        Variant::fromUi1(254),
        Variant::fromBstrArray({"DEFAULT", "", "alpha"}, 0),
    };
    for (const auto& v : values) {
        Writer w;
        w.variant(v);
        Reader r(w.data());
        Variant back;
        ASSERT_EQ(r.variant(back), S_OK) << v.type();
        EXPECT_TRUE(r.atEnd()) << v.type();
        ASSERT_EQ(back.type(), v.type());
        if (v.type() == VT_ARRAY_BSTR)
            EXPECT_EQ(back.array(), v.array());
        else
            EXPECT_EQ(compareVariants(back, v), S_OK) << v.type();
    }
}

TEST(WireVariant, RefusesBadInput)
{
    struct Case {
        const char* what;
        std::string bytes;
        HRESULT expected;
    };
    const Case cases[] = {
        {"unknown type 14 (decimal is not carried)", std::string("\x0e\x00", 2), DISP_E_BADVARTYPE},
        {"unknown type 0x4003 (by reference)", std::string("\x03\x40\x01\x00\x00\x00", 6), DISP_E_BADVARTYPE},
        {"long cut short", std::string("\x03\x00\x01\x00", 4), E_INVALIDARG},
        {"text longer than the payload",
         std::string("\x08\x00\x10\x00\x00\x00"
                     "abc",
                     9),
         E_INVALIDARG},
        {"array count beyond the payload", std::string("\x08\x20\x00\x00\x00\x00\xff\xff\xff\x7f", 10), E_INVALIDARG},
        {"no type at all", std::string("\x08", 1), E_INVALIDARG},
    };
    for (const auto& c : cases) {
        Reader r(c.bytes);
        Variant v;
        EXPECT_EQ(r.variant(v), c.expected) << c.what;
        EXPECT_FALSE(r.ok()) << c.what;
    }
}

TEST(WireFrameBuffer, CutsFramesFromAnyChunking)
{
    const std::string stream =
        encodeFrame(kInvoke, 1, "first") + encodeFrame(kReply, 2, "") + encodeFrame(kEvent, 3, std::string(1000, 'x'));
    FrameBuffer buffer;
    std::vector<Frame> frames;
    for (char c : stream) {
        buffer.append(&c, 1);
        Frame f;
        while (buffer.next(f) == FrameBuffer::kComplete)
            frames.push_back(f);
    }
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(frames[0].type, kInvoke);
    EXPECT_EQ(frames[0].payload, "first");
    EXPECT_EQ(frames[1].seq, 2u);
    EXPECT_EQ(frames[1].payload, "");
    EXPECT_EQ(frames[2].payload.size(), 1000u);
    EXPECT_EQ(buffer.buffered(), 0u);
}

TEST(WireFrameBuffer, ReportsALengthBeyondTheMaximumBeforeItArrives)
{
    Writer header;
    header.u32(kMaxPayload + 1).u16(kInvoke).u16(0).u32(1);
    FrameBuffer buffer;
    buffer.append(header.data().data(), header.data().size());
    Frame f;
    EXPECT_EQ(buffer.next(f), FrameBuffer::kTooLarge);

    Writer atMax;
    atMax.u32(kMaxPayload).u16(kInvoke).u16(0).u32(1);
    FrameBuffer waiting;
    waiting.append(atMax.data().data(), atMax.data().size());
    EXPECT_EQ(waiting.next(f), FrameBuffer::kNeedMore);
}

} // namespace
} // namespace vantor::com::wire
