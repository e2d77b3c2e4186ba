// Frames between client and server: a 12-byte header (u32 payload length, u16 type, u16 flags,
// u32 sequence number, all little-endian) and a payload whose size is capped. Values inside a
// payload use the encoders below; a reader never reads past its buffer.
#pragma once

#include "com/guid.h"
#include "com/hresult.h"
#include "com/variant.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vantor::com::wire {

constexpr std::size_t kHeaderSize = 12;
// A frame larger than this closes its connection; it bounds what one peer can make us buffer.
constexpr std::uint32_t kMaxPayload = 4u << 20;
constexpr std::uint8_t kMaxArguments = 32;
constexpr std::uint16_t kProtocolVersion = 1;
constexpr std::size_t kCookieSize = 16;

// Frame types; requests go client to server, replies carry the request's sequence number.
enum FrameType : std::uint16_t {
    kHello = 0x01,      // u16 protocol, u8 kind (1 call, 2 event), u32 pid; event: u32 conn id, cookie
    kCreate = 0x02,     // guid class id, guid interface id
    kRelease = 0x03,    // u32 handle, u32 count
    kInvoke = 0x04,     // u32 handle, i32 dispid, u8 kind, u8 argc, argc x VARIANT
    kAdvise = 0x05,     // u32 handle, u32 sink token
    kUnadvise = 0x06,   // u32 handle, u32 cookie
    kLockServer = 0x07, // u8 lock
    kIdOfName = 0x08,   // u32 handle, str member name; reply i32 hr, i32 dispid
    kEvent = 0x10,      // server to client on the event connection: u32 token, i32 dispid, u8 argc, args
    kReply = 0x80,      // i32 hr, then by request: handle / cookie / invoke results
    kWelcome = 0x81,    // call: u32 conn id, cookie; event: empty
    kRefused = 0x8F,    // i32 hr
    kEventResult = 0x90 // i32 hr
};

enum ConnectionKind : std::uint8_t { kCallConnection = 1, kEventConnection = 2 };

// Invoke kinds, as COM's DISPATCH_METHOD / PROPERTYGET / PROPERTYPUT.
enum InvokeKind : std::uint8_t { kMethod = 1, kPropertyGet = 2, kPropertyPut = 4 };

struct Frame {
    std::uint16_t type = 0;
    std::uint16_t flags = 0;
    std::uint32_t seq = 0;
    std::string payload;
};

// Appends encoded values to a payload.
class Writer {
public:
    Writer& u8(std::uint8_t v);
    Writer& u16(std::uint16_t v);
    Writer& u32(std::uint32_t v);
    Writer& i32(std::int32_t v) { return u32(static_cast<std::uint32_t>(v)); }
    Writer& u64(std::uint64_t v);
    Writer& f64(double v);
    Writer& bytes(std::string_view v);
    // u32 byte count and the UTF-8 bytes.
    Writer& str(std::string_view v);
    Writer& guid(const Guid& v);
    // u16 vt and the value by type; only the types Variant carries.
    Writer& variant(const Variant& v);

    std::string& data() { return m_data; }

private:
    std::string m_data;
};

// Reads values from a payload. Every read checks the remaining length; after a failure ok() is
// false and later reads give zeros, so a caller checks once at the end.
class Reader {
public:
    explicit Reader(std::string_view data) : m_data(data) {}

    std::uint8_t u8();
    std::uint16_t u16();
    std::uint32_t u32();
    std::int32_t i32() { return static_cast<std::int32_t>(u32()); }
    std::uint64_t u64();
    double f64();
    std::string_view bytes(std::size_t count);
    std::string str();
    Guid guid();
    // S_OK; DISP_E_BADVARTYPE for a type that is not carried (the rest of the payload is then not
    // readable); E_INVALIDARG when the payload ends inside the value.
    HRESULT variant(Variant& out);

    bool ok() const { return m_ok; }
    bool atEnd() const { return m_ok && m_pos == m_data.size(); }
    void fail() { m_ok = false; }

private:
    std::string_view m_data;
    std::size_t m_pos = 0;
    bool m_ok = true;
};

std::string encodeFrame(std::uint16_t type, std::uint32_t seq, std::string_view payload);

// Collects bytes from a stream and cuts them into frames.
class FrameBuffer {
public:
    enum Result { kNeedMore, kComplete, kTooLarge };

    void append(const char* data, std::size_t size) { m_data.append(data, size); }
    // Takes the next whole frame out of the buffer.
    Result next(Frame& out);
    std::size_t buffered() const { return m_data.size() - m_start; }
    // Gives back the room of a large frame once it has been taken out.
    void shrinkIfEmpty()
    {
        if (buffered() == 0 && m_data.capacity() > 65536) {
            m_data = std::string();
            m_start = 0;
        }
    }

private:
    std::string m_data;
    std::size_t m_start = 0;
};

} // namespace vantor::com::wire
