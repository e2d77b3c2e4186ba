/*
 * Builds the shared, read-only Metafile data from raw enhanced-metafile bytes. The header record
 * is validated and its fields are copied into EmfHeader. Then an index of record offsets and sizes
 * is built, so forEachRecord can slice the bytes with no further checks.
 */
#include "gdi/metafile/metafile.h"

#include "gdi/metafile/emf_records.h"

#include <algorithm>
#include <cmath>

namespace vantor::gdi {

using emf::ByteReader;

Metafile Metafile::fromBytes(std::vector<std::uint8_t> bytes)
{
    auto data = std::make_shared<Data>();
    data->bytes = std::move(bytes);
    const ByteReader r(data->bytes);
    const std::uint32_t firstType = r.u32(0), firstSize = r.u32(4);
    // The first record must be a header at least kMinHeaderSize bytes long, a multiple of 4,
    // inside the buffer and carrying the signature; any miss returns none.
    if (!r.has(0, emf::kMinHeaderSize) || firstType != emf::EMR_HEADER || firstSize < emf::kMinHeaderSize ||
        firstSize % 4 != 0 || firstSize > r.size() || r.u32(40) != emf::kEmfSignature)
        return {};
    EmfHeader& h = data->header;
    h.bounds = {r.i32(8), r.i32(12), r.i32(16), r.i32(20)};
    h.frame = {r.i32(24), r.i32(28), r.i32(32), r.i32(36)};
    h.version = r.u32(44);
    h.bytes = r.u32(48);
    h.records = r.u32(52);
    h.handles = r.u16(56);
    h.device = {r.i32(72), r.i32(76)};
    h.millimeters = {r.i32(80), r.i32(84)};
    if (h.device.cx <= 0 || h.device.cy <= 0 || h.millimeters.cx <= 0 || h.millimeters.cy <= 0)
        return {};
    // The description is read only when it lies wholly inside the header record, so a bad offset
    // or count leaves it empty rather than failing the parse.
    const std::uint32_t nDescription = r.u32(60), offDescription = r.u32(64);
    if (nDescription > 0 && offDescription >= emf::kMinHeaderSize &&
        r.has(offDescription, std::uint64_t(nDescription) * 2) &&
        offDescription + std::uint64_t(nDescription) * 2 <= firstSize) {
        for (std::uint32_t i = 0; i < nDescription; ++i)
            h.description.push_back(char16_t(r.u16(offDescription + std::uint64_t(i) * 2)));
    }

    // The index starts at offset 0, so the header is the first indexed record; bytes after the EOF
    // record are not indexed and do not set truncated.
    std::uint64_t at = 0;
    while (at < r.size()) {
        if (!r.has(at, 8)) {
            data->truncated = true;
            break;
        }
        const std::uint32_t type = r.u32(at), size = r.u32(at + 4);
        if (size < 8 || size % 4 != 0 || !r.has(at, size)) {
            data->truncated = true;
            break;
        }
        data->records.emplace_back(std::uint32_t(at), size);
        at += size;
        if (type == emf::EMR_EOF)
            break;
    }
    Metafile m;
    m.m_data = std::move(data);
    return m;
}

void Metafile::forEachRecord(const std::function<bool(const Record&)>& visit) const
{
    if (!m_data)
        return;
    const std::span<const std::uint8_t> all(m_data->bytes);
    for (const auto& [offset, size] : m_data->records) {
        const auto bytes = all.subspan(offset, size);
        if (!visit(Record{ByteReader(bytes).u32(0), bytes}))
            break;
    }
}

// For example, a frame 2540 wide at 26.4583 hundredths per pixel gives 96 pixels. Results are
// clamped to 0..2^30, and a missing metafile gives 0 by 0.
Size Metafile::pixelSize(float hundredthsPerPixelX, float hundredthsPerPixelY) const
{
    if (!m_data)
        return {};
    const Rect f = m_data->header.frame.normalized();
    const double w = (double(f.right) - f.left) / hundredthsPerPixelX;
    const double h = (double(f.bottom) - f.top) / hundredthsPerPixelY;
    const auto clampInt = [](double v) { return int(std::clamp(std::round(v), 0.0, double(1 << 30))); };
    return {clampInt(w), clampInt(h)};
}

} // namespace vantor::gdi
