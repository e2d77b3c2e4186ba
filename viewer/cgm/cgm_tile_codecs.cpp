#include "viewer/cgm/cgm_tile_codecs.h"

#include "viewer/memory_tiff.h"

#include <algorithm>
#include <csetjmp>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>
#include <tiffio.h>

namespace vantor::viewer::cgm {

namespace {

// libjpeg reports a fatal error through error_exit, which must not return: it jumps back to the
// decoding function, whose locals all live in the caller's JpegTile (nothing to unwind here).
struct TileJpegFailure {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

[[noreturn]] void tileJpegFail(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<TileJpegFailure*>(info->err)->jump, 1);
}
void tileJpegQuietMessage(j_common_ptr, int) {} // corrupt-data warnings: decoding goes on
void tileJpegNoOutput(j_common_ptr) {}

// A fax tile wrapped as a one-strip little-endian TIFF, so that libtiff's fax decoder reads it.
std::vector<std::uint8_t> tileFaxAsTiff(std::span<const std::uint8_t> stream, int width, int height, FaxCoding coding)
{
    struct Entry {
        std::uint16_t tag, type;
        std::uint32_t value;
    };
    constexpr std::uint16_t kShort = 3, kLong = 4;
    std::vector<Entry> entries = {
        {256, kLong, static_cast<std::uint32_t>(width)},
        {257, kLong, static_cast<std::uint32_t>(height)},
        {258, kShort, 1},                                        // bits per sample
        {259, kShort, coding == FaxCoding::T6 ? 4u : 3u},        // CCITT T.6 or T.4
        {262, kShort, 0},                                        // 0 is white
        {273, kLong, 0},                                         // strip offset, set below
        {277, kShort, 1},                                        // samples per pixel
        {278, kLong, static_cast<std::uint32_t>(height)},        // rows per strip
        {279, kLong, static_cast<std::uint32_t>(stream.size())}, // strip byte count
    };
    if (coding != FaxCoding::T6)
        entries.push_back({292, kLong, coding == FaxCoding::T4TwoDimensional ? 1u : 0u}); // T4 options
    const std::uint32_t dataOffset = static_cast<std::uint32_t>(8 + 2 + entries.size() * 12 + 4);
    entries[5].value = dataOffset;
    std::vector<std::uint8_t> out;
    out.reserve(dataOffset + stream.size());
    auto put16 = [&](std::uint32_t v) {
        out.push_back(static_cast<std::uint8_t>(v));
        out.push_back(static_cast<std::uint8_t>(v >> 8));
    };
    auto put32 = [&](std::uint32_t v) {
        put16(v & 0xFFFF);
        put16(v >> 16);
    };
    out.insert(out.end(), {'I', 'I', 42, 0});
    put32(8);
    put16(static_cast<std::uint32_t>(entries.size()));
    for (const Entry& e : entries) {
        put16(e.tag);
        put16(e.type);
        put32(1);
        if (e.type == kShort) {
            put16(e.value);
            put16(0);
        } else {
            put32(e.value);
        }
    }
    put32(0); // no further directory
    out.insert(out.end(), stream.begin(), stream.end());
    return out;
}

// Damaged fax data is expected here: libtiff's messages are dropped, the decoded rows kept.
int tileTiffQuiet(TIFF*, void*, const char*, const char*, va_list)
{
    return 1;
}

} // namespace

bool decodeJpegTile(std::span<const std::uint8_t> stream, int maxWidth, int maxHeight, JpegTile& out)
{
    out.width = out.height = 0;
    out.cells.clear();
    if (stream.size() < 4 || maxWidth <= 0 || maxHeight <= 0)
        return false;
    jpeg_decompress_struct info;
    TileJpegFailure failure;
    info.err = jpeg_std_error(&failure.manager);
    failure.manager.error_exit = tileJpegFail;
    failure.manager.emit_message = tileJpegQuietMessage;
    failure.manager.output_message = tileJpegNoOutput;
    if (setjmp(failure.jump)) {
        // A fatal error part-way: the rows already stored stay, the rest is white.
        jpeg_destroy_decompress(&info);
        return !out.cells.empty();
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, stream.data(), static_cast<unsigned long>(stream.size()));
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK || info.progressive_mode || info.image_width == 0 ||
        info.image_height == 0 || info.image_width > static_cast<unsigned>(maxWidth) ||
        info.image_height > static_cast<unsigned>(maxHeight) ||
        (info.num_components != 1 && info.num_components != 3)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    if (info.output_components != 3) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    out.width = static_cast<int>(info.output_width);
    out.height = static_cast<int>(info.output_height);
    out.cells.assign(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height), Rgb{255, 255, 255});
    out.scratch.assign(static_cast<std::size_t>(out.width) * 3, 0);
    while (info.output_scanline < info.output_height) {
        const std::size_t y = info.output_scanline;
        JSAMPROW row = out.scratch.data();
        if (jpeg_read_scanlines(&info, &row, 1) != 1)
            break;
        Rgb* to = out.cells.data() + y * static_cast<std::size_t>(out.width);
        for (int x = 0; x < out.width; ++x) {
            const std::uint8_t* px = out.scratch.data() + 3 * static_cast<std::size_t>(x);
            to[x] = Rgb{px[0], px[1], px[2]};
        }
    }
    // A stream cut short ends with libjpeg's own end marker: the missing rows were decoded as grey
    // by libjpeg, always the same way.
    jpeg_abort_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

bool decodeFaxTile(std::span<const std::uint8_t> stream, int width, int height, FaxCoding coding,
                   std::vector<std::uint8_t>& rows)
{
    rows.clear();
    if (width <= 0 || height <= 0 || stream.empty() || stream.size() > 0xFFFFFF00u)
        return false;
    const std::vector<std::uint8_t> tiff = tileFaxAsTiff(stream, width, height, coding);
    MemoryTiffSource source{tiff.data(), tiff.size(), 0};
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    if (!options)
        return false;
    TIFFOpenOptionsSetMaxSingleMemAlloc(options, tmsize_t(64) << 20);
    TIFFOpenOptionsSetErrorHandlerExtR(options, tileTiffQuiet, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(options, tileTiffQuiet, nullptr);
    TIFF* tif = openMemoryTiff("tile", source, options);
    TIFFOpenOptionsFree(options);
    if (!tif)
        return false;
    rows.assign((static_cast<std::size_t>(width) + 7) / 8 * static_cast<std::size_t>(height), 0);
    // A damaged stream fails part-way with the rows before the damage in the buffer; the rest stays 0.
    (void)TIFFReadEncodedStrip(tif, 0, rows.data(), static_cast<tmsize_t>(rows.size()));
    TIFFClose(tif);
    return true;
}

} // namespace vantor::viewer::cgm
