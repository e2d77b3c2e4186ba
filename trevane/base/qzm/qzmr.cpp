// Raw layout of module images: building an image in a buffer that grows in steps of 524288 bytes,
// and reading the fields of an image, its symbol records, frames and entries.
#include "qzm_internal.h"
#include "trevane/sm.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

using namespace vantor::qzm;

namespace {

// Zero-filled blocks give every builder below zero for unset fields, NUL terminators for names,
// and a starting entry count of 0 for new frames.
unsigned char* allocateBlock(std::size_t size)
{
    auto* p = static_cast<unsigned char*>(std::calloc(size, 1));
    if (!p) {
        // Out of memory while building a module: nothing sensible can follow.
        SM_Exception("QZM : Out of memory");
    }
    return p;
}

// Copies at most 31 bytes and no terminator. The 32-byte fields come zeroed from allocateBlock, so
// their last byte stays NUL.
void putText(unsigned char* field, const char* text)
{
    std::string_view s = cut(text);
    std::memcpy(field, s.data(), s.size());
}

// Makes room for n more bytes and returns where they go. The buffer grows whenever the new length
// would reach the capacity, and always to a capacity above the new length, so at least one zero
// byte lies behind the data: the byte that an odd code size adds to the written module.
unsigned char* reserve(unsigned char** image, std::uint32_t n)
{
    unsigned char* p = *image;
    std::uint64_t length = le32(p + kLength);
    std::uint64_t capacity = le32(p + kCapacity);
    std::uint64_t needed = length + n;
    // The buffer also grows when needed equals capacity. Capacity 524288 with length 524280 and n
    // 8 gives needed 524288, so the block grows to 1048576.
    if (needed >= capacity) {
        std::uint64_t grown = capacity + QZMR_GROWTH;
        while (grown <= needed)
            grown += QZMR_GROWTH;
        if (grown > UINT32_MAX) {
            SM_Exception("QZM : Module too large");
        }
        // Only the used bytes are copied; the rest of the new block stays zero. The old block is
        // freed, so callers must re-read *image after every call.
        unsigned char* q = allocateBlock(std::size_t(grown));
        std::memcpy(q, p, std::size_t(length));
        putLE32(q + kCapacity, std::uint32_t(grown));
        std::free(p);
        *image = p = q;
    }
    putLE32(p + kLength, std::uint32_t(needed));
    return p + length;
}

// The first element of a section opens it: an odd code size is rounded up to even (the section
// still starts right after the last code byte) and the section's offset is the current length.
void openSection(unsigned char* p, std::size_t offsetField, std::size_t countField)
{
    // Only the first element of a section sets its offset; later ones append at the end. Readers
    // walk a section from its offset by its count, so one section's elements must not be
    // interleaved with another's.
    if (be32(p + countField) != 0)
        return;
    std::uint32_t codeSize = be32(p + kCodeSize);
    // Suppose 5 code bytes follow the 162-byte header, making the length 167. The first static
    // offset then sets the code size to 6 and the static offset to 167. QZMR_ModuleSize counts the
    // spare zero byte that reserve keeps behind the data.
    if (codeSize & 1)
        putBE32(p + kCodeSize, codeSize + 1);
    putBE32(p + offsetField, le32(p + kLength));
}

void countOne(unsigned char* p, std::size_t countField)
{
    putBE32(p + countField, be32(p + countField) + 1);
}

} // namespace

extern "C" {

unsigned char* QZMR_NewModule(const char* moduleName, int toolId, const char* toolVersion, uint32_t time) noexcept
{
    unsigned char* p = allocateBlock(QZMR_GROWTH);
    // Copies four bytes, the three letters and their NUL, and QZMR_CheckModule compares all four.
    std::memcpy(p + kMagic, "QZM", 4);
    putBE32(p + kVersion, QZMR_VERSION);
    putText(p + kModuleName, moduleName);
    putBE32(p + kTime, time);
    putBE16(p + kTool, std::uint32_t(toolId));
    putText(p + kToolVersion, toolVersion);
    putLE32(p + kCapacity, QZMR_GROWTH);
    putLE32(p + kLength, kHeaderSize);
    return p;
}

// Keeps the magic, version, names, time and tool fields. Writing zero as big-endian also clears
// the little-endian kLastFrame.
unsigned char* QZMR_ResetModule(unsigned char* image) noexcept
{
    for (std::size_t field : {kFlags, kCodeOffset, kCodeSize, kStaticOffset, kStaticCount, kStaticSize, kSymbolOffset,
                              kSymbolCount, kFrameOffset, kFrameCount, kReserved122, kLastFrame})
        putBE32(image + field, 0);
    // With capacity 0, the next reserve always moves the image to a new block, copying the header
    // and freeing this one.
    putLE32(image + kCapacity, 0);
    putLE32(image + kLength, kHeaderSize);
    return image;
}

unsigned char* QZMR_NewSymbol(const char* name, int symbolClass, unsigned typeIndex, int32_t value) noexcept
{
    std::string_view n = cut(name); // longer names would not fit the record's length byte
    // The record length is 8 fixed bytes plus the name and its NUL, rounded up to even. "ABC"
    // gives 12, "ABCD" gives 14, and a 31-character name gives 40, which fits the length byte.
    std::size_t length = (8 + n.size() + 1 + 1) & ~std::size_t(1);
    unsigned char* r = allocateBlock(length);
    putBE32(r, std::uint32_t(value));
    putBE16(r + 4, typeIndex);
    r[6] = std::uint8_t(length);
    r[7] = std::uint8_t(symbolClass);
    std::memcpy(r + 8, n.data(), n.size());
    return r;
}

unsigned char* QZMR_NewFrame(const char* name, int frameClass, int size, int lineNumber) noexcept
{
    // Class, size and line number are stored as big-endian 16-bit values at 32, 34 and 36, and
    // byte 38 holds the entry count. Values lose their high bits and read back signed, so 40000
    // reads back as -25536.
    unsigned char* r = allocateBlock(kFrameSize);
    putText(r, name);
    putBE16(r + 32, std::uint32_t(frameClass));
    putBE16(r + 34, std::uint32_t(size));
    putBE16(r + 36, std::uint32_t(lineNumber));
    return r;
}

unsigned char* QZMR_NewEntry(const char* name, const char* typeText, int flags, int dimension, int offset) noexcept
{
    // The name and type text occupy two 32-byte fields, followed by flags, dimension and offset as
    // 16-bit values at 64, 66 and 68.
    unsigned char* r = allocateBlock(kEntrySize);
    putText(r, name);
    putText(r + 32, typeText);
    putBE16(r + 64, std::uint32_t(flags));
    putBE16(r + 66, std::uint32_t(dimension));
    putBE16(r + 68, std::uint32_t(offset));
    return r;
}

void QZMR_DeleteSymbol(void* block) noexcept
{
    std::free(block);
}
void QZMR_DeleteFrame(void* block) noexcept
{
    std::free(block);
}
void QZMR_DeleteEntry(void* block) noexcept
{
    std::free(block);
}
void QZMR_DeleteModule(void* block) noexcept
{
    std::free(block);
}

// Returns the code size before the new bytes, which is where they start within the code area. With
// 10 bytes present, adding 6 returns 10 and leaves a size of 16.
uint32_t QZMR_PutCode(unsigned char** image, const void* bytes, uint32_t count) noexcept
{
    unsigned char* p = *image;
    std::uint32_t before = be32(p + kCodeSize);
    if (before == 0)
        putBE32(p + kCodeOffset, le32(p + kLength));
    unsigned char* at = reserve(image, count);
    if (count)
        std::memcpy(at, bytes, count);
    // *image is read again because reserve may have moved the block.
    putBE32(*image + kCodeSize, before + count);
    return before;
}

void QZMR_PutStaticOffset(unsigned char** image, uint32_t offset) noexcept
{
    openSection(*image, kStaticOffset, kStaticCount);
    putBE32(reserve(image, 4), offset);
    countOne(*image, kStaticCount);
}

void QZMR_PutSymbol(unsigned char** image, const unsigned char* record) noexcept
{
    openSection(*image, kSymbolOffset, kSymbolCount);
    std::memcpy(reserve(image, record[6]), record, record[6]);
    countOne(*image, kSymbolCount);
}

void QZMR_PutFrame(unsigned char** image, const unsigned char* frame) noexcept
{
    openSection(*image, kFrameOffset, kFrameCount);
    // The length before reserving is the new frame's position, which is kept in kLastFrame for
    // QZMR_PutEntry.
    std::uint32_t at = le32(*image + kLength);
    std::memcpy(reserve(image, kFrameSize), frame, kFrameSize);
    putLE32(*image + kLastFrame, at);
    countOne(*image, kFrameCount);
}

void QZMR_PutEntry(unsigned char** image, const unsigned char* entry) noexcept
{
    std::uint32_t frame = le32(*image + kLastFrame);
    // Offset 0 holds the header, so it never marks a frame: an entry put before any frame is
    // dropped.
    if (frame == 0)
        return;
    std::memcpy(reserve(image, kEntrySize), entry, kEntrySize);
    // Raises the 16-bit count of the frame put most recently, locating it through *image after
    // reserve.
    unsigned char* count = *image + frame + 38;
    putBE16(count, be16(count) + 1u);
}

void QZMR_SetStaticSize(unsigned char* image, uint32_t size) noexcept
{
    putBE32(image + kStaticSize, size);
}

// Hands back the same buffer without copying, together with its size from QZMR_ModuleSize.
uint32_t QZMR_CompleteModule(unsigned char* image, uint32_t flags, unsigned char** buffer, uint32_t* size) noexcept
{
    putBE32(image + kFlags, flags);
    std::uint32_t moduleSize = QZMR_ModuleSize(image);
    if (buffer)
        *buffer = image;
    if (size)
        *size = moduleSize;
    return moduleSize;
}

int QZMR_GetQZMVersion(void) noexcept
{
    return QZMR_VERSION;
}
int QZMR_HeaderSize(void) noexcept
{
    return QZMR_HEADER_SIZE;
}
const unsigned char* QZMR_HeaderStart(const unsigned char* image) noexcept
{
    return image;
}

// Reads 8 bytes, which checkImage ensures exist. An older version gives QZM_OUT_OF_DATE and a
// newer one QZM_TOO_NEW.
int QZMR_CheckModule(const unsigned char* image) noexcept
{
    if (std::memcmp(image, "QZM", 4) != 0)
        return QZM_NOT_QZM;
    std::uint32_t version = be32(image + kVersion);
    if (version < QZMR_VERSION)
        return QZM_OUT_OF_DATE;
    if (version > QZMR_VERSION)
        return QZM_TOO_NEW;
    return QZM_SUCCESS;
}

// The image is stored in the module only when it passes the header check.
int QZMR_SetUpModule(QzmModule* module, unsigned char* image) noexcept
{
    int status = QZMR_CheckModule(image);
    if (status == 0 && module)
        module->image = image;
    return status;
}

// The readers from here on do no bounds checks of their own; offsets, counts and lengths must
// already lie within the image.
uint32_t QZMR_Timestamp(const unsigned char* image) noexcept
{
    return be32(image + kTime);
}
uint32_t QZMR_Flags(const unsigned char* image) noexcept
{
    return be32(image + kFlags);
}
uint32_t QZMR_CodeSize(const unsigned char* image) noexcept
{
    return be32(image + kCodeSize);
}
uint32_t QZMR_StaticSize(const unsigned char* image) noexcept
{
    return be32(image + kStaticSize);
}
int QZMR_Tool(const unsigned char* image) noexcept
{
    return getSigned16(image + kTool);
}
const char* QZMR_ToolVersion(const unsigned char* image) noexcept
{
    return reinterpret_cast<const char*>(image + kToolVersion);
}
const unsigned char* QZMR_CodeStart(const unsigned char* image) noexcept
{
    return image + be32(image + kCodeOffset);
}

// offset counts from the start of the code area, not from the start of the image.
void QZMR_ReadCode(const unsigned char* image, void* destination, uint32_t offset, uint32_t count) noexcept
{
    if (count)
        std::memcpy(destination, QZMR_CodeStart(image) + offset, count);
}

const unsigned char* QZMR_SymbolTableStart(const unsigned char* image) noexcept
{
    return image + be32(image + kSymbolOffset);
}

// Walks the records by their length bytes and sums them. The result is 0 when there are no
// symbols, whatever the symbol offset holds.
uint32_t QZMR_SymbolTableSize(const unsigned char* image) noexcept
{
    std::uint32_t count = be32(image + kSymbolCount);
    if (count == 0)
        return 0;
    const unsigned char* r = QZMR_SymbolTableStart(image);
    std::uint32_t total = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        total += r[6];
        r += r[6];
    }
    return total;
}

// Adds the header, the code, 4 bytes per static offset and the symbol records, then 40 bytes per
// frame plus 70 per entry. One frame with 2 entries adds 180.
uint32_t QZMR_ModuleSize(const unsigned char* image) noexcept
{
    std::uint32_t size =
        kHeaderSize + be32(image + kCodeSize) + 4 * be32(image + kStaticCount) + QZMR_SymbolTableSize(image);
    std::uint32_t frames = be32(image + kFrameCount);
    if (frames) {
        const unsigned char* f = image + be32(image + kFrameOffset);
        for (std::uint32_t i = 0; i < frames; ++i) {
            std::uint32_t bytes = kFrameSize + kEntrySize * std::uint32_t(be16(f + 38));
            size += bytes;
            f += bytes;
        }
    }
    return size;
}

void QZMR_AllStaticOffsets(const unsigned char* image, QZMR_StaticOffsetCallback callback, void* context) noexcept
{
    std::uint32_t count = be32(image + kStaticCount);
    if (count == 0 || !callback)
        return;
    const unsigned char* p = image + be32(image + kStaticOffset);
    for (std::uint32_t i = 0; i < count; ++i)
        callback(context, be32(p + 4 * i));
}

void QZMR_AllSymbols(const unsigned char* image, QZMR_SymbolCallback callback, void* context) noexcept
{
    std::uint32_t count = be32(image + kSymbolCount);
    if (count == 0 || !callback)
        return;
    const unsigned char* r = QZMR_SymbolTableStart(image);
    for (std::uint32_t i = 0; i < count; ++i, r += r[6])
        callback(context, r, QZMR_SymbolName(r));
}

// Returns the first exact match. Names written by QZMR_NewSymbol hold at most 31 characters, so a
// longer search name never matches them.
const unsigned char* QZMR_FindSymbol(const unsigned char* image, const char* name) noexcept
{
    std::uint32_t count = be32(image + kSymbolCount);
    if (count == 0 || !name)
        return nullptr;
    const unsigned char* r = QZMR_SymbolTableStart(image);
    for (std::uint32_t i = 0; i < count; ++i, r += r[6])
        if (std::strcmp(QZMR_SymbolName(r), name) == 0)
            return r;
    return nullptr;
}

const char* QZMR_Name(const unsigned char* record) noexcept
{
    return reinterpret_cast<const char*>(record + 8);
}
const char* QZMR_SymbolName(const unsigned char* record) noexcept
{
    return reinterpret_cast<const char*>(record + 8);
}
int QZMR_SymbolClass(const unsigned char* record) noexcept
{
    return record[7];
}
unsigned QZMR_SymbolType(const unsigned char* record) noexcept
{
    return be16(record + 4);
}
int32_t QZMR_SymbolValue(const unsigned char* record) noexcept
{
    return std::int32_t(be32(record));
}

void QZMR_AllFrames(const unsigned char* image, QZMR_FrameCallback callback, void* context) noexcept
{
    std::uint32_t count = be32(image + kFrameCount);
    if (count == 0 || !callback)
        return;
    const unsigned char* f = image + be32(image + kFrameOffset);
    for (std::uint32_t i = 0; i < count; ++i) {
        // The frame record is passed both as the handle and as its name, because the name is its
        // first field.
        callback(context, f, f);
        f += kFrameSize + kEntrySize * std::size_t(be16(f + 38));
    }
}

const char* QZMR_FrameName(const unsigned char* frame) noexcept
{
    return reinterpret_cast<const char*>(frame);
}
int QZMR_FrameClass(const unsigned char* frame) noexcept
{
    return getSigned16(frame + 32);
}
int QZMR_FrameSize(const unsigned char* frame) noexcept
{
    return getSigned16(frame + 34);
}
int QZMR_FrameLineNumber(const unsigned char* frame) noexcept
{
    return getSigned16(frame + 36);
}

// Returns the last callback's result, or 0 when there are no entries. Callback results never stop
// the walk, and a negative count makes no calls.
int QZMR_AllEntries(const unsigned char* frame, QZMR_EntryCallback callback, void* context) noexcept
{
    int count = getSigned16(frame + 38);
    int result = 0;
    if (!callback)
        return result;
    const unsigned char* e = frame + kFrameSize;
    for (int i = 0; i < count; ++i, e += kEntrySize)
        result = callback(context, e, e);
    return result;
}

const char* QZMR_EntryName(const unsigned char* entry) noexcept
{
    return reinterpret_cast<const char*>(entry);
}
const char* QZMR_EntryType(const unsigned char* entry) noexcept
{
    return reinterpret_cast<const char*>(entry + 32);
}
int QZMR_EntryFlags(const unsigned char* entry) noexcept
{
    // Entry fields are read as signed 16-bit values, so stored values from 32768 to 65535 come
    // back negative.
    return getSigned16(entry + 64);
}
int QZMR_EntryDimension(const unsigned char* entry) noexcept
{
    return getSigned16(entry + 66);
}
int QZMR_EntryOffset(const unsigned char* entry) noexcept
{
    return getSigned16(entry + 68);
}

void QZMR_Initialise(void) noexcept {}

} // extern "C"
