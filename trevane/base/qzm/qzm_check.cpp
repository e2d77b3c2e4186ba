// Checking a module image against its size before anything reads it: the reader indexes tables by
// values from the file (type indexes, classes, counts), so every one of them is checked first.
#include "qzm_internal.h"

#include <cstdio>

namespace vantor::qzm {

namespace {

// Each helper assumes its caller has already kept the bytes it reads within `size`.
struct Checker {
    const unsigned char* p;
    std::uint64_t size;
    std::string* reason;

    // Formats up to two numbers, passed as unsigned long long to match the %llu conversions, into
    // a 160-byte buffer. Longer text is cut. The text is stored only when a reason string was
    // given, and the function returns QZM_OPEN_FAILED so callers can return its result directly.
    int fail(const char* format, std::uint64_t a = 0, std::uint64_t b = 0)
    {
        if (reason) {
            char text[160];
            std::snprintf(text, sizeof text, format, static_cast<unsigned long long>(a),
                          static_cast<unsigned long long>(b));
            *reason = text;
        }
        return QZM_OPEN_FAILED;
    }

    // memchr reads every byte of the range, so the caller must already know that at + length lies
    // within the file.
    bool terminated(std::uint64_t at, std::uint64_t length) const
    {
        return std::memchr(p + at, 0, std::size_t(length)) != nullptr;
    }

    // A section of `count` elements of at least `unit` bytes at `offset`: within the file and
    // clear of the header.
    bool sectionFits(std::uint64_t offset, std::uint64_t count, std::uint64_t unit) const
    {
        // offset <= size is tested before size - offset is formed, so the subtraction cannot wrap.
        // Counts are 32-bit header values, so count * unit stays well inside 64 bits.
        return offset >= kHeaderSize && offset <= size && count * unit <= size - offset;
    }
};

} // namespace

int checkImage(const unsigned char* image, std::size_t fileSize, std::string* reason)
{
    Checker c{image, fileSize, reason};
    // QZMR_CheckModule reads the four-byte magic and the four-byte version, so 8 bytes must exist
    // first. The full header size is checked only afterwards, so a wrong magic or version still
    // gets its own status.
    if (fileSize < 8)
        return c.fail("file of %llu bytes is too short for a module", fileSize);
    if (int status = QZMR_CheckModule(image)) {
        if (reason)
            *reason = QZM_Message(status);
        return status;
    }
    if (fileSize < kHeaderSize)
        return c.fail("file of %llu bytes is shorter than the module header", fileSize);
    if (!c.terminated(kModuleName, kNameField))
        return c.fail("module name is not terminated");
    if (!c.terminated(kToolVersion, kNameField))
        return c.fail("tool version is not terminated");

    // A code offset of 0 means there is no code area. Otherwise the area must start after the
    // header and end inside the file: offset 162 with size 100 needs at least 262 bytes.
    std::uint64_t codeOffset = be32(image + kCodeOffset);
    std::uint64_t codeSize = be32(image + kCodeSize);
    if (codeOffset != 0 && (codeOffset < kHeaderSize || codeOffset > fileSize || codeSize > fileSize - codeOffset))
        return c.fail("code area (offset %llu, size %llu) is outside the file", codeOffset, codeSize);
    if (codeOffset == 0 && codeSize != 0)
        return c.fail("code size %llu without a code area", codeSize);

    std::uint64_t statics = be32(image + kStaticCount);
    if (statics && !c.sectionFits(be32(image + kStaticOffset), statics, 4))
        return c.fail("static-offset table (offset %llu, %llu entries) is outside the file",
                      be32(image + kStaticOffset), statics);

    std::uint64_t symbols = be32(image + kSymbolCount);
    std::uint64_t symbolBytes = 0;
    if (symbols) {
        std::uint64_t at = be32(image + kSymbolOffset);
        if (!c.sectionFits(at, 1, 8))
            return c.fail("symbol table offset %llu is outside the file", at);
        // Marks the type indexes defined so far, so a symbol may refer only to a TYPE symbol that
        // comes before it in the table.
        bool typeSeen[kMaxTypes] = {};
        for (std::uint64_t i = 0; i < symbols; ++i) {
            if (at + 8 > fileSize)
                return c.fail("symbol %llu at %llu runs past the end of the file", i, at);
            const unsigned char* r = image + at;
            unsigned length = r[6];
            // A record needs its 8 fixed bytes plus at least one name byte for the terminator. A
            // length of 0 would also leave `at` where it is.
            if (length < 9 || at + length > fileSize)
                return c.fail("symbol %llu has a bad record length %llu", i, length);
            if (!c.terminated(at + 8, length - 8))
                return c.fail("symbol %llu at %llu has an unterminated name", i, at);
            if (r[7] >= QZM_CLASS_COUNT)
                return c.fail("symbol %llu has an unknown class %llu", i, r[7]);
            // A TYPE symbol's value field is its index. A TYPE with value 3 marks index 3; after
            // it, a symbol with type field 3 passes, while one with 4 fails until some TYPE
            // defines 4.
            if (r[7] == QZM_TYPE) {
                std::uint32_t index = be32(r);
                if (index >= kMaxTypes)
                    return c.fail("TYPE symbol %llu has an index %llu above 255", i, index);
                typeSeen[index] = true;
            } else {
                unsigned type = be16(r + 4);
                if (type >= kMaxTypes || !typeSeen[type])
                    return c.fail("symbol %llu refers to type %llu, which no earlier TYPE symbol defines", i, type);
            }
            at += length;
            symbolBytes += length;
        }
    }

    std::uint64_t frames = be32(image + kFrameCount);
    std::uint64_t frameBytes = 0;
    if (frames) {
        std::uint64_t at = be32(image + kFrameOffset);
        if (!c.sectionFits(at, 1, kFrameSize))
            return c.fail("frame table offset %llu is outside the file", at);
        for (std::uint64_t i = 0; i < frames; ++i) {
            if (at + kFrameSize > fileSize)
                return c.fail("frame %llu at %llu runs past the end of the file", i, at);
            const unsigned char* f = image + at;
            if (!c.terminated(at, kNameField))
                return c.fail("frame %llu at %llu has an unterminated name", i, at);
            // The entry count is the signed 16-bit field at byte 38. A frame with 2 entries spans
            // 40 + 2 * 70 = 180 bytes, and that whole span is checked before any entry text is
            // read.
            int entries = getSigned16(f + 38);
            if (entries < 0)
                return c.fail("frame %llu has a negative entry count", i);
            std::uint64_t bytes = kFrameSize + kEntrySize * std::uint64_t(entries);
            if (at + bytes > fileSize)
                return c.fail("frame %llu at %llu: its entries run past the end of the file", i, at);
            for (int e = 0; e < entries; ++e) {
                std::uint64_t entry = at + kFrameSize + kEntrySize * std::uint64_t(e);
                if (!c.terminated(entry, kNameField) || !c.terminated(entry + 32, kNameField))
                    return c.fail("entry %llu of frame %llu has an unterminated text", std::uint64_t(e), i);
            }
            at += bytes;
            frameBytes += bytes;
        }
    }

    // Sums the same parts that QZMR_ModuleSize adds up, so the size later computed from this
    // header is known to fit in the file.
    std::uint64_t moduleSize = kHeaderSize + codeSize + 4 * statics + symbolBytes + frameBytes;
    if (moduleSize > fileSize)
        return c.fail("module size %llu is larger than the file (%llu bytes)", moduleSize, fileSize);
    return QZM_SUCCESS;
}

} // namespace vantor::qzm
