/*
 * Encodes and decodes the little-endian values, VARIANTs and frames of the client-server protocol.
 * Writer appends to its own string, building wider integers from u8 calls low byte first, so
 * u32(0x01020304) writes 04 03 02 01. Reader walks a borrowed view with a position and a sticky ok
 * flag: every read goes through bytes(), which refuses to pass the end, and after a failure later
 * reads give zeros. FrameBuffer accumulates stream bytes, and next() slices whole frames off the
 * front by reading the 12-byte header that encodeFrame writes.
 */
#include "com/wire.h"

#include <cstring>

namespace vantor::com::wire {

Writer& Writer::u8(std::uint8_t v)
{
    m_data.push_back(static_cast<char>(v));
    return *this;
}

Writer& Writer::u16(std::uint16_t v)
{
    u8(static_cast<std::uint8_t>(v));
    return u8(static_cast<std::uint8_t>(v >> 8));
}

Writer& Writer::u32(std::uint32_t v)
{
    u16(static_cast<std::uint16_t>(v));
    return u16(static_cast<std::uint16_t>(v >> 16));
}

Writer& Writer::u64(std::uint64_t v)
{
    u32(static_cast<std::uint32_t>(v));
    return u32(static_cast<std::uint32_t>(v >> 32));
}

Writer& Writer::f64(double v)
{
    std::uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return u64(bits);
}

Writer& Writer::bytes(std::string_view v)
{
    m_data.append(v);
    return *this;
}

Writer& Writer::str(std::string_view v)
{
    u32(static_cast<std::uint32_t>(v.size()));
    return bytes(v);
}

Writer& Writer::guid(const Guid& v)
{
    return bytes(std::string_view(reinterpret_cast<const char*>(v.bytes.data()), v.bytes.size()));
}

Writer& Writer::variant(const Variant& v)
{
    // The tag always goes first, even for types that add nothing, so the reader can choose its
    // decoding branch.
    u16(v.type());
    switch (v.type()) {
    case VT_EMPTY:
    case VT_NULL: break;
    case VT_I2:
    // BOOL is written as its raw 16 bits, keeping 1 and -1 apart on the wire.
    case VT_BOOL: u16(static_cast<std::uint16_t>(v.i2())); break;
    case VT_I4:
    case VT_ERROR:
    case VT_DISPATCH: i32(v.i4()); break;
    case VT_R4: {
        const float f = v.r4();
        std::uint32_t bits;
        // The float's own 4 bytes are sent rather than the widened double, so an R4 costs 4 bytes.
        std::memcpy(&bits, &f, sizeof bits);
        u32(bits);
        break;
    }
    case VT_R8:
    case VT_DATE: f64(v.r8()); break;
    case VT_CY: u64(static_cast<std::uint64_t>(v.cy())); break;
    case VT_BSTR: str(v.bstr()); break;
    case VT_UI1: u8(v.ui1()); break;
    case VT_ARRAY_BSTR:
        i32(v.arrayLowerBound());
        u32(static_cast<std::uint32_t>(v.array().size()));
        for (const auto& item : v.array())
            str(item);
        break;
    // A type with no encoding writes the tag alone; Reader::variant rejects such a tag with
    // DISP_E_BADVARTYPE.
    default: break;
    }
    return *this;
}

std::string_view Reader::bytes(std::size_t count)
{
    // Comparing the remainder against count, rather than m_pos + count against the size, cannot
    // overflow for a huge count.
    if (!m_ok || m_data.size() - m_pos < count) {
        m_ok = false;
        return {};
    }
    std::string_view out = m_data.substr(m_pos, count);
    m_pos += count;
    return out;
}

std::uint8_t Reader::u8()
{
    auto b = bytes(1);
    return b.empty() ? 0 : static_cast<std::uint8_t>(b[0]);
}

std::uint16_t Reader::u16()
{
    // The low byte is read in its own statement so the two reads happen in wire order.
    const std::uint16_t lo = u8();
    return static_cast<std::uint16_t>(lo | (u8() << 8));
}

std::uint32_t Reader::u32()
{
    const std::uint32_t lo = u16();
    return lo | (static_cast<std::uint32_t>(u16()) << 16);
}

std::uint64_t Reader::u64()
{
    const std::uint64_t lo = u32();
    return lo | (static_cast<std::uint64_t>(u32()) << 32);
}

double Reader::f64()
{
    const std::uint64_t bits = u64();
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

std::string Reader::str()
{
    const std::uint32_t size = u32();
    // The null text (all ones) reads as the empty text: names and values never distinguish them.
    if (size == 0xFFFFFFFFu)
        return std::string();
    // A size beyond the remainder fails in bytes(), leaving an empty text with ok() false.
    return std::string(bytes(size));
}

Guid Reader::guid()
{
    Guid g;
    auto b = bytes(g.bytes.size());
    // On a short payload the Guid stays as constructed.
    if (!b.empty())
        std::memcpy(g.bytes.data(), b.data(), g.bytes.size());
    return g;
}

HRESULT Reader::variant(Variant& out)
{
    const std::uint16_t vt = u16();
    switch (vt) {
    case VT_EMPTY: out = Variant(); break;
    case VT_NULL: out = Variant::null(); break;
    case VT_I2: out = Variant::fromI2(static_cast<std::int16_t>(u16())); break;
    case VT_BOOL: out = Variant::fromBoolRaw(static_cast<std::int16_t>(u16())); break;
    case VT_I4: out = Variant::fromI4(i32()); break;
    case VT_ERROR: out = Variant::fromError(i32()); break;
    case VT_DISPATCH: out = Variant::fromDispatch(u32()); break;
    case VT_R4: {
        const std::uint32_t bits = u32();
        float f;
        std::memcpy(&f, &bits, sizeof f);
        out = Variant::fromR4(f);
        break;
    }
    case VT_R8: out = Variant::fromR8(f64()); break;
    case VT_DATE: out = Variant::fromDate(f64()); break;
    case VT_CY: out = Variant::fromCy(static_cast<std::int64_t>(u64())); break;
    case VT_BSTR: out = Variant::fromBstr(str()); break;
    case VT_UI1: out = Variant::fromUi1(u8()); break;
    case VT_ARRAY_BSTR: {
        const std::int32_t lower = i32();
        const std::uint32_t count = u32();
        std::vector<std::string> items;
        // Each item takes at least its 4-byte length, so the count cannot claim more than the
        // payload holds; this stops a forged count from reserving memory.
        if (!m_ok || count > (m_data.size() - m_pos) / 4) {
            m_ok = false;
            return E_INVALIDARG;
        }
        items.reserve(count);
        // The loop stops at the first failed item, so a truncated payload does not keep adding
        // empty texts.
        for (std::uint32_t i = 0; i < count && m_ok; ++i)
            items.push_back(str());
        out = Variant::fromBstrArray(std::move(items), lower);
        break;
    }
    default:
        // A tag read after the reader has already failed is not a bad type; it falls through to
        // E_INVALIDARG below.
        if (m_ok) {
            m_ok = false;
            return DISP_E_BADVARTYPE;
        }
        break;
    }
    return m_ok ? S_OK : E_INVALIDARG;
}

std::string encodeFrame(std::uint16_t type, std::uint32_t seq, std::string_view payload)
{
    Writer w;
    // A 5-byte payload of type kInvoke with seq 7 gives the header 05 00 00 00 04 00 00 00 07 00
    // 00 00; flags are always written as 0.
    w.u32(static_cast<std::uint32_t>(payload.size())).u16(type).u16(0).u32(seq).bytes(payload);
    return std::move(w.data());
}

FrameBuffer::Result FrameBuffer::next(Frame& out)
{
    if (buffered() < kHeaderSize)
        return kNeedMore;
    Reader header(std::string_view(m_data).substr(m_start, kHeaderSize));
    const std::uint32_t length = header.u32();
    // Length is checked before waiting for the payload, so an oversized frame is refused as soon
    // as its header is in; on kTooLarge nothing is consumed.
    if (length > kMaxPayload)
        return kTooLarge;
    // kHeaderSize + length cannot overflow because length is at most kMaxPayload here.
    if (buffered() < kHeaderSize + length)
        return kNeedMore;
    out.type = header.u16();
    out.flags = header.u16();
    out.seq = header.u32();
    // Frames are taken from m_start instead of being erased one by one, so consuming a frame does
    // not shift the bytes behind it.
    out.payload.assign(m_data, m_start + kHeaderSize, length);
    m_start += kHeaderSize + length;
    // Compact once the consumed part dominates, so the buffer does not grow without bound.
    if (m_start == m_data.size()) {
        m_data.clear();
        m_start = 0;
    } else if (m_start > 65536 && m_start * 2 > m_data.size()) {
        m_data.erase(0, m_start);
        m_start = 0;
    }
    return kComplete;
}

} // namespace vantor::com::wire
