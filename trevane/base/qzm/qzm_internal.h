// Records behind the opaque module, symbol, debug, frame and entry handles, and helpers shared by
// the module, debug-frame and raw-layout code.
#pragma once

#include "base/byte_order.h"
#include "trevane/qzm.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <list>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vantor {
class FileReplacement;
} // namespace vantor

namespace vantor::qzm {

// Header field offsets (keep in step with the layout described in qzmr.h's callers).
inline constexpr std::size_t kMagic = 0;
inline constexpr std::size_t kVersion = 4;
inline constexpr std::size_t kModuleName = 8;
inline constexpr std::size_t kTime = 40;
inline constexpr std::size_t kTool = 44;
inline constexpr std::size_t kToolVersion = 46;
inline constexpr std::size_t kFlags = 78;
inline constexpr std::size_t kCodeOffset = 82;
inline constexpr std::size_t kCodeSize = 86;
inline constexpr std::size_t kStaticOffset = 94;
inline constexpr std::size_t kStaticCount = 98;
inline constexpr std::size_t kStaticSize = 102;
inline constexpr std::size_t kSymbolOffset = 106;
inline constexpr std::size_t kSymbolCount = 110;
inline constexpr std::size_t kFrameOffset = 114;
inline constexpr std::size_t kFrameCount = 118;
inline constexpr std::size_t kReserved122 = 122;
inline constexpr std::size_t kCapacity = 126;  // little-endian, writer only
inline constexpr std::size_t kLength = 130;    // little-endian, writer only
inline constexpr std::size_t kLastFrame = 134; // little-endian, writer only
inline constexpr std::size_t kHeaderSize = 162;
inline constexpr std::size_t kNameField = 32;
inline constexpr std::size_t kFrameSize = 40;
inline constexpr std::size_t kEntrySize = 70;
inline constexpr int kMaxTypes = 256;

// Multi-byte fields are read byte by byte: sections start at odd offsets.
using vantor::be16;
using vantor::be32;
using vantor::le32;
inline std::int16_t getSigned16(const unsigned char* p)
{
    return std::int16_t(be16(p));
}
inline void putBE32(unsigned char* p, std::uint32_t v)
{
    p[0] = std::uint8_t(v >> 24);
    p[1] = std::uint8_t(v >> 16);
    p[2] = std::uint8_t(v >> 8);
    p[3] = std::uint8_t(v);
}
inline void putBE16(unsigned char* p, std::uint32_t v)
{
    p[0] = std::uint8_t(v >> 8);
    p[1] = std::uint8_t(v);
}
inline void putLE32(unsigned char* p, std::uint32_t v)
{
    p[0] = std::uint8_t(v);
    p[1] = std::uint8_t(v >> 8);
    p[2] = std::uint8_t(v >> 16);
    p[3] = std::uint8_t(v >> 24);
}

// A text cut to at most `limit` characters (the fixed name fields hold 31).
inline std::string_view cut(const char* text, std::size_t limit = 31)
{
    std::string_view s = text ? text : "";
    return s.substr(0, std::min(s.size(), limit));
}

// Frees a block of the library's heap (records, images) when the owner goes.
struct BlockFree {
    void operator()(unsigned char* p) const noexcept { std::free(p); }
};
using Block = std::unique_ptr<unsigned char, BlockFree>;

} // namespace vantor::qzm

inline constexpr std::uint32_t kModuleTag = 0x515a4d4d; // "QZMM"

struct QzmSymbol {
    unsigned char* record = nullptr; // in the image (opened) or m_own (declared)
    vantor::qzm::Block own;
    QzmSymbol* type = nullptr; // its TYPE symbol; null for TYPE symbols
};

struct QzmEntry {
    unsigned char* record = nullptr;
    vantor::qzm::Block own;
};

// Entries stay sorted by offset for declared frames (file order for opened ones); the name map
// holds names as stored (cut to 31 characters).
struct QzmFrame {
    unsigned char* record = nullptr;
    vantor::qzm::Block own;
    std::list<std::unique_ptr<QzmEntry>> entries;
    std::unordered_map<std::string, QzmEntry*> names;
};

// Frames newest first for a module being written; an opened module's frames are put at the front
// in file order, which gives the writer's declaration order.
struct QzmDebug {
    QzmModule* module = nullptr;
    std::deque<std::unique_ptr<QzmFrame>> frames;
    std::unordered_map<std::string, QzmFrame*> names;
    int count = 0;
};

// A module being written owns its growing image buffer and the temporary that replaces its target;
// an opened module owns a private copy of the file. Symbol handles are owned by the two lists.
struct QzmModule {
    std::uint32_t tag = kModuleTag;
    unsigned char* image = nullptr;
    std::size_t imageSize = 0; // bytes of an opened module's file
    bool forReading = false;
    bool closed = false;
    std::string path;                                // target of a module being written, as the caller gave it
    std::unique_ptr<vantor::FileReplacement> output; // the temporary that becomes the target at close
    std::unordered_map<std::string, QzmSymbol*> globals;
    std::unordered_map<std::string, QzmSymbol*> types;
    std::unordered_map<std::string, std::string> sources; // start symbol name -> source name
    int typeCount = 0;
    QzmSymbol* typeTable[vantor::qzm::kMaxTypes] = {};
    std::vector<std::unique_ptr<QzmSymbol>> symbols;
    std::vector<std::unique_ptr<QzmSymbol>> codeVars;
    QzmSymbol* country = nullptr;
    QzmSymbol* currentStart = nullptr;
    std::vector<std::uint32_t> statics;
    std::unique_ptr<QzmDebug> debug;
    std::uint32_t moduleFlags = 0;

    ~QzmModule();
};

namespace vantor::qzm {

// Checks an image of `size` bytes: header check, then every offset, count, record length, type
// index, class and name terminator against the size. Returns 0, or the header status (1, 2, 9),
// or 7 for any other fault; `reason` (may be null) receives a one-line description.
int checkImage(const unsigned char* image, std::size_t size, std::string* reason);

// Makes an opened module from a private buffer (taken over, freed on failure). Used by
// QZM_OpenModule once the file has been read, and by the fuzz target.
int openImage(QzmModule** handle, unsigned char* buffer, std::size_t size, std::string* reason);

// The configuration value naming the module search path, or empty.
std::string moduleSearchPath();

} // namespace vantor::qzm
