/*
 * Turns a JSON list of picture records into the byte stream of a module's code area, and turns
 * such a stream back into that list. Encoding runs every record through encodeRecord twice: the
 * first pass only collects each record's byte offset, and the second writes "target record" calls
 * with those offsets. Printing walks the stream by recordSize and uses parseRecord for each record
 * it can size. A parsed object is kept only if encodeRecord writes exactly the original bytes
 * again; otherwise the record is printed as "raw" hex. The body after a 0x15 header is walked as a
 * block by printBlock, where sizes are read little-endian and 0x15 means a nested header.
 */
#include "picture_json.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace vantor::qzmpic {

using viewer::records::Bytes;
using viewer::records::StreamWriter;
namespace rec = viewer::records;

namespace {

// 0x15 inside a block: a nested header, told apart from a new block by its name.
constexpr int kNestedHeader = 0x115;

// Pairs a record type with the name used in the JSON "type" field; typeValue and typeOf both read
// it, in opposite directions.
struct TypeName {
    int code;
    const char* name;
};
constexpr TypeName kNames[] = {
    {0x00, "nop"},
    {0x05, "call"},
    {0x08, "parameter"},
    {0x0B, "end"},
    {0x11, "short parameter"},
    {0x13, "emf"},
    {0x14, "tiff"},
    {0x15, "extended block"},
    {0x64, "block end"},
    {0x65, "block emf"},
    {0x66, "block tiff"},
    {0x67, "external image"},
    {0x68, "hotspot"},
    {kNestedHeader, "nested header"},
};

// A record quoted in one compact line, used in every RecordsError message so the faulty record can
// be found.
std::string text(const QJsonObject& o)
{
    return QJsonDocument(o).toJson(QJsonDocument::Compact).toStdString();
}

// Known types print as their name, and others as their number; for example 0x64 gives "block end"
// and 0x30 gives 48.
QJsonValue typeValue(int code)
{
    for (const TypeName& t : kNames)
        if (t.code == code)
            return QString::fromLatin1(t.name);
    return code;
}

// A number is accepted only when it is whole and within 0..255, so 0x115 (277) is refused. A
// nested header can therefore be asked for only by its name.
int typeOf(const QJsonObject& o)
{
    const QJsonValue v = o.value("type");
    if (v.isDouble() && v.toDouble() >= 0 && v.toDouble() <= 255 && v.toDouble() == std::floor(v.toDouble()))
        return v.toInt();
    if (v.isString())
        for (const TypeName& t : kNames)
            if (v.toString() == QLatin1String(t.name))
                return t.code;
    throw RecordsError("a record has no type this tool knows: " + text(o));
}

// Fields missing from the record take the fallback. A present value must be whole and at most
// 4294967295 in magnitude, so both negative int32 and full uint32 values pass, and callers narrow
// the result to their field's width.
std::int64_t number(const QJsonObject& o, const char* key, std::int64_t fallback = 0)
{
    const QJsonValue v = o.value(key);
    if (v.isUndefined())
        return fallback;
    if (!v.isDouble() || v.toDouble() != std::floor(v.toDouble()) || std::fabs(v.toDouble()) > 4294967295.0)
        throw RecordsError(std::string("\"") + key + "\" must be a whole number: " + text(o));
    return std::int64_t(v.toDouble());
}

// A missing key gives an empty string, so optional texts need no check by the caller.
std::string string(const QJsonObject& o, const char* key)
{
    const QJsonValue v = o.value(key);
    if (v.isUndefined())
        return {};
    if (!v.isString())
        throw RecordsError(std::string("\"") + key + "\" must be a text: " + text(o));
    return v.toString().toStdString();
}

Bytes fromHex(const QString& hex, const std::string& context)
{
    QByteArray digits = hex.toLatin1();
    // Spaces and newlines are dropped first, so the spaced hex that "raw" output uses reads back.
    digits.replace(' ', "").replace('\n', "");
    if (digits.size() % 2 != 0)
        throw RecordsError("odd number of hex digits: " + context);
    const QByteArray bytes = QByteArray::fromHex(digits);
    // QByteArray::fromHex skips characters that are not hex digits, so any such character makes
    // the result shorter than half the digits; for example "zz" passes the odd-count test but
    // yields 0 bytes and fails here.
    if (bytes.size() * 2 != digits.size())
        throw RecordsError("not hex bytes: " + context);
    return Bytes(bytes.begin(), bytes.end());
}

QString toHex(const std::uint8_t* p, std::size_t n, char separator = 0)
{
    const QByteArray bytes(reinterpret_cast<const char*>(p), qsizetype(n));
    return QString::fromLatin1(separator ? bytes.toHex(separator) : bytes.toHex());
}

// A relative "file" path is resolved against folder, which is the records file's folder when
// called from the tool, and the whole file becomes the data. "file" wins over "hex" when both are
// given.
Bytes dataOf(const QJsonObject& o, const char* key, const std::string& folder)
{
    const QJsonObject data = o.value(key).toObject();
    if (data.contains("file")) {
        std::filesystem::path path = data.value("file").toString().toStdString();
        if (path.is_relative())
            path = std::filesystem::path(folder) / path;
        std::ifstream in(path, std::ios::binary);
        if (!in)
            throw RecordsError("cannot read " + path.string());
        return Bytes(std::istreambuf_iterator<char>(in), {});
    }
    if (data.contains("hex"))
        return fromHex(data.value("hex").toString(), text(o));
    throw RecordsError(std::string("\"") + key + "\" must be {\"file\": PATH} or {\"hex\": BYTES}: " + text(o));
}

// Missing look fields are 0, because number() falls back to 0 and toObject() of a missing value is
// empty.
rec::HotspotLook lookOf(const QJsonObject& o)
{
    const QJsonObject brush = o.value("fill brush").toObject(), pen = o.value("border pen").toObject();
    rec::HotspotLook l;
    l.textStyle = std::int16_t(number(o, "text style"));
    l.brushStyle = std::uint32_t(number(brush, "style"));
    l.brushColour = std::uint32_t(number(brush, "colour"));
    l.brushHatch = std::int32_t(number(brush, "hatch"));
    l.textSize = std::int16_t(number(o, "text size"));
    l.penStyle = std::uint32_t(number(pen, "style"));
    l.penWidth = std::int32_t(number(pen, "width"));
    l.penSecondWidth = std::int32_t(number(pen, "second width"));
    l.penColour = std::uint32_t(number(pen, "colour"));
    l.textColour = std::uint32_t(number(o, "text colour"));
    return l;
}

// Unsigned fields go out as qint64, so values of 2^31 and above stay positive in the JSON.
QJsonObject lookJson(const rec::HotspotLook& l)
{
    return {{"text style", l.textStyle},
            {"fill brush",
             QJsonObject{{"style", qint64(l.brushStyle)}, {"colour", qint64(l.brushColour)}, {"hatch", l.brushHatch}}},
            {"text size", l.textSize},
            {"border pen", QJsonObject{{"style", qint64(l.penStyle)},
                                       {"width", l.penWidth},
                                       {"second width", l.penSecondWidth},
                                       {"colour", qint64(l.penColour)}}},
            {"text colour", qint64(l.textColour)}};
}

// Writes one record; `offsets` are the records' offsets (for "target record"), empty on the first
// pass.
void encodeRecord(const QJsonObject& o, StreamWriter& w, const std::vector<std::size_t>& offsets,
                  const std::string& folder)
{
    // "raw" takes precedence over every other key, including "type".
    if (o.contains("raw")) {
        w.raw(fromHex(o.value("raw").toString(), text(o)));
        return;
    }
    const int type = typeOf(o);
    const auto i16 = [&o](const char* key) { return std::int16_t(number(o, key)); };
    const auto i32 = [&o](const char* key) { return std::int32_t(number(o, key)); };
    switch (type) {
    case 0x05:
        if (o.contains("target record")) {
            const std::int64_t index = number(o, "target record");
            // On the first pass offsets is empty, so only a negative index fails there; an index
            // past the end is caught on the second pass. Until then the call is written with
            // offset 0.
            if (index < 0 || (!offsets.empty() && std::size_t(index) >= offsets.size()))
                throw RecordsError("\"target record\" names no record: " + text(o));
            w.callTo(i16("dx"), i16("dy"), offsets.empty() ? 0 : offsets[std::size_t(index)]);
        } else {
            w.call(i16("dx"), i16("dy"), std::uint32_t(number(o, "target")));
        }
        return;
    case 0x08:
        w.parameter(i16("parameter type"), i16("parameter data"), i16("left"), i16("top"), i16("width"), i16("height"),
                    i16("unused 1"), i16("unused 2"));
        return;
    case 0x11: {
        // The body starts with one zero byte, followed by the two big-endian 16-bit values.
        Bytes body{0};
        rec::putBE16(body, std::uint16_t(i16("parameter type")));
        rec::putBE16(body, std::uint16_t(i16("parameter data")));
        w.fixed(0x11, body);
        return;
    }
    case 0x0B: w.end(); return;
    case 0x13:
    case 0x14:
        w.embedded(std::uint8_t(type), i16("x"), i16("y"), i16("width"), i16("height"), dataOf(o, "data", folder));
        return;
    case 0x15: {
        std::uint32_t unused[4] = {0, 0, 0, 0};
        const QJsonArray values = o.value("unused").toArray();
        for (int i = 0; i < 4 && i < values.size(); ++i)
            unused[i] = std::uint32_t(values[i].toInteger());
        // The version defaults to 2 and the length to -1 when not given; up to four "unused"
        // values are taken, and the rest stay 0.
        w.beginBlock(std::uint16_t(number(o, "version", 2)), number(o, "length", -1), unused);
        return;
    }
    case kNestedHeader:
        w.nestedHeader(std::uint16_t(number(o, "version", 2)), std::uint32_t(number(o, "length")));
        return;
    case 0x64: w.endBlock(); return;
    case 0x65:
    case 0x66:
        w.blockImage(std::uint8_t(type), i32("x"), i32("y"), i32("width"), i32("height"), dataOf(o, "data", folder));
        return;
    case 0x67:
        // With "data" the record's bytes after its coordinates come as given. Without it, they are
        // written from the file name and sub-folder texts.
        if (o.contains("data"))
            w.blockImage(0x67, i32("x"), i32("y"), i32("width"), i32("height"), dataOf(o, "data", folder));
        else
            w.externalImage(i32("x"), i32("y"), i32("width"), i32("height"), string(o, "file name"),
                            string(o, "sub-folder"));
        return;
    case 0x68: {
        rec::HotspotRecord r;
        r.subId = std::uint8_t(number(o, "SubID"));
        r.type = std::uint32_t(number(o, "hotspot type"));
        r.shape = std::uint32_t(number(o, "shape"));
        r.left = i32("left");
        r.top = i32("top");
        r.width = i32("width");
        r.height = i32("height");
        r.selected = lookOf(o.value("selected look").toObject());
        r.deselected = lookOf(o.value("deselected look").toObject());
        r.selectedFont = string(o, "selected font name");
        r.deselectedFont = string(o, "deselected font name");
        r.displayText = string(o, "display text");
        r.id = string(o, "ID");
        // The hotspot is written on its own so its bytes can be changed before they join the
        // stream.
        StreamWriter one;
        one.hotspot(r);
        Bytes bytes = one.bytes();
        if (o.contains("data")) {
            const Bytes texts = dataOf(o, "data", folder);
            // With "data", everything after byte 100 is replaced by a little-endian length and the
            // data itself. This is the layout recordSize reads as 104 plus the length at 100.
            bytes.resize(100);
            rec::putLE32(bytes, std::uint32_t(texts.size()));
            bytes.insert(bytes.end(), texts.begin(), texts.end());
        }
        w.raw(bytes);
        return;
    }
    default:
        // Only types whose fixed size is known can be written here; their body is "bytes" or an
        // empty one.
        if (rec::fixedMainSize(std::uint8_t(type)) == 0)
            throw RecordsError("no record of this type can be written (use \"raw\"): " + text(o));
        w.fixed(std::uint8_t(type), o.contains("bytes") ? fromHex(o.value("bytes").toString(), text(o)) : Bytes{});
        return;
    }
}

} // namespace

// The offsets record where each list entry starts, counting "raw" entries too, so "target record"
// 3 means the fourth JSON entry. The first pass also rejects non-objects before the second pass
// calls toObject.
Bytes encodeRecords(const QJsonArray& records, const std::string& folder)
{
    // The first pass finds each record's offset for calls by record index.
    std::vector<std::size_t> offsets;
    {
        StreamWriter w;
        for (const QJsonValue& v : records) {
            if (!v.isObject())
                throw RecordsError("every record must be a JSON object");
            offsets.push_back(w.size());
            encodeRecord(v.toObject(), w, {}, folder);
        }
    }
    StreamWriter w;
    for (const QJsonValue& v : records)
        encodeRecord(v.toObject(), w, offsets, folder);
    return w.bytes();
}

namespace {

using rec::be16;
using rec::be32;
using rec::le16;
using rec::le32;

// Both helpers reinterpret an unsigned read as signed; for example be16 FF FE gives -2.
std::int16_t s16(const std::uint8_t* p)
{
    return std::int16_t(be16(p));
}
std::int32_t sle32(const std::uint8_t* p)
{
    return std::int32_t(le32(p));
}

// The record as an object (without checking that it encodes back).
QJsonObject parseRecord(const std::uint8_t* p, std::size_t n, bool inBlock)
{
    // A 0x15 inside a block is typed as the nested header (0x115), so encoding it back takes the
    // nestedHeader path.
    const int op = p[0];
    QJsonObject o{{"type", typeValue(inBlock && op == 0x15 ? kNestedHeader : op)}};
    switch (op) {
    case 0x05:
        o["dx"] = s16(p + 2);
        o["dy"] = s16(p + 4);
        o["target"] = qint64(be32(p + 6));
        break;
    case 0x08:
        o["parameter type"] = s16(p + 2);
        o["parameter data"] = s16(p + 4);
        o["left"] = s16(p + 6);
        o["top"] = s16(p + 8);
        o["width"] = s16(p + 10);
        o["height"] = s16(p + 12);
        // Zero unused fields are left out, because number() restores them as 0 when the record is
        // encoded again.
        if (s16(p + 14) != 0)
            o["unused 1"] = s16(p + 14);
        if (s16(p + 16) != 0)
            o["unused 2"] = s16(p + 16);
        break;
    case 0x11:
        o["parameter type"] = s16(p + 2);
        o["parameter data"] = s16(p + 4);
        break;
    case 0x13:
    case 0x14:
        o["x"] = s16(p + 1);
        o["y"] = s16(p + 3);
        o["width"] = s16(p + 5);
        o["height"] = s16(p + 7);
        // The big-endian length at 9 is not printed; the data is everything from 13 to the
        // record's end, as recordSize sized it.
        o["data"] = QJsonObject{{"hex", toHex(p + 13, n - 13)}};
        break;
    case 0x15:
        o["version"] = be16(p + 2);
        o["length"] = qint64(be32(p + 20));
        // The four unused words are printed only for a top-level header and only when one of them
        // is non-zero.
        if (!inBlock && (be32(p + 4) | be32(p + 8) | be32(p + 12) | be32(p + 16)))
            o["unused"] =
                QJsonArray{qint64(be32(p + 4)), qint64(be32(p + 8)), qint64(be32(p + 12)), qint64(be32(p + 16))};
        break;
    case 0x65:
    case 0x66:
    case 0x67: {
        // Block records use little-endian coordinates at 4..19, followed by the data length at 20
        // and the data from 24.
        o["x"] = sle32(p + 4);
        o["y"] = sle32(p + 8);
        o["width"] = sle32(p + 12);
        o["height"] = sle32(p + 16);
        const std::uint8_t* data = p + 24;
        const std::size_t length = n - 24;
        if (op == 0x67) {
            const auto* end = static_cast<const std::uint8_t*>(std::memchr(data, 0, length));
            // Names are printed only when both the file name and the sub-folder end in a zero
            // byte. Otherwise the name is removed again and the whole data is printed as hex.
            if (end) {
                const std::size_t first = std::size_t(end - data) + 1;
                o["file name"] = QString::fromStdString(std::string(reinterpret_cast<const char*>(data), first - 1));
                const auto* end2 = static_cast<const std::uint8_t*>(std::memchr(data + first, 0, length - first));
                if (end2)
                    o["sub-folder"] = QString::fromStdString(
                        std::string(reinterpret_cast<const char*>(data + first), std::size_t(end2 - data - first)));
            }
            if (!o.contains("sub-folder")) {
                o.remove("file name");
                o["data"] = QJsonObject{{"hex", toHex(data, length)}};
            }
        } else {
            o["data"] = QJsonObject{{"hex", toHex(data, length)}};
        }
        break;
    }
    case 0x68: {
        o["SubID"] = p[1];
        o["hotspot type"] = qint64(le32(p + 4));
        o["shape"] = qint64(le32(p + 8));
        // The fields are read in the order top, left, height, width, which is not the order
        // encodeRecord fills them.
        o["top"] = sle32(p + 12);
        o["left"] = sle32(p + 16);
        o["height"] = sle32(p + 20);
        o["width"] = sle32(p + 24);
        // Each look takes 36 bytes, so the selected look at 28 ends at 64 and the deselected one
        // ends at 100, where the data length sits.
        const auto look = [](const std::uint8_t* q) {
            rec::HotspotLook l;
            l.textStyle = std::int16_t(le16(q));
            l.brushStyle = le32(q + 2);
            l.brushColour = le32(q + 6);
            l.brushHatch = sle32(q + 10);
            l.textSize = std::int16_t(le16(q + 14));
            l.penStyle = le32(q + 16);
            l.penWidth = sle32(q + 20);
            l.penSecondWidth = sle32(q + 24);
            l.penColour = le32(q + 28);
            l.textColour = le32(q + 32);
            return l;
        };
        o["selected look"] = lookJson(look(p + 28));
        o["deselected look"] = lookJson(look(p + 64));
        const char* keys[] = {"selected font name", "deselected font name", "display text", "ID"};
        std::size_t at = 104;
        // Texts are zero-terminated from 104; reading stops at the first text without a
        // terminator, and the later keys are left out.
        for (const char* key : keys) {
            const auto* end = at < n ? static_cast<const std::uint8_t*>(std::memchr(p + at, 0, n - at)) : nullptr;
            if (!end)
                break;
            o[key] =
                QString::fromStdString(std::string(reinterpret_cast<const char*>(p + at), std::size_t(end - p - at)));
            at = std::size_t(end - p) + 1;
        }
        break;
    }
    default:
        // "bytes" is printed only when a byte after the type is non-zero, so an all-zero record
        // prints as its type alone.
        if (n > 1 && std::any_of(p + 1, p + n, [](std::uint8_t b) { return b != 0; }))
            o["bytes"] = toHex(p + 1, n - 1);
        break;
    }
    return o;
}

// The size of the record at p within n bytes, 0 when it is unknown or does not fit.
std::size_t recordSize(const std::uint8_t* p, std::size_t n, bool inBlock)
{
    // Only p[0] is read before a size check; callers keep at below n, so n is at least 1.
    const int op = p[0];
    std::uint64_t size = 0;
    if (inBlock) {
        switch (op) {
        case 0x05: size = 10; break;
        case 0x08: size = 18; break;
        case 0x15: size = 24; break;
        case 0x65:
        case 0x66:
        // Sizes are summed in 64 bits, so a length near 2^32 cannot wrap. For example, with n=30
        // and a length of 10, 34 exceeds n and the result is 0.
        case 0x67: size = n >= 24 ? 24 + std::uint64_t(le32(p + 20)) : 0; break;
        case 0x68: size = n >= 104 ? 104 + std::uint64_t(le32(p + 100)) : 0; break;
        default: size = 0;
        }
    } else if (op == 0x0B) {
        size = 1;
    } else if (op == 0x13 || op == 0x14) {
        // The length is read only once 13 bytes are known to exist; for example a length of 4
        // gives a 17-byte record.
        size = n >= 13 ? 13 + std::uint64_t(be32(p + 9)) : 0;
    } else if (op == 0x15) {
        size = 24; // the header; the body is walked as a block
    } else {
        // Any other top-level type, including 0x05 and 0x08 outside a block, takes its fixed size,
        // which is 0 when unknown.
        size = rec::fixedMainSize(std::uint8_t(op));
    }
    return size <= n ? std::size_t(size) : 0;
}

// The record as its object when that writes exactly its bytes, else as raw bytes.
QJsonObject printRecord(const std::uint8_t* p, std::size_t n, bool inBlock)
{
    const QJsonObject o = parseRecord(p, n, inBlock);
    try {
        StreamWriter w;
        // An empty folder is passed because parsed objects carry data as "hex" only. Any
        // RecordsError, as well as a byte mismatch, ends in "raw".
        encodeRecord(o, w, {}, {});
        if (w.bytes() == Bytes(p, p + n))
            return o;
    } catch (const RecordsError&) {
    }
    return QJsonObject{{"raw", toHex(p, n, ' ')}};
}

void printBlock(const std::uint8_t* p, std::size_t n, QJsonArray& out)
{
    std::size_t at = 0;
    while (at < n) {
        // A block end takes the rest of the body. It prints as "block end" only when exactly eight
        // bytes remain and all after the type are zero; otherwise the rest is printed raw.
        if (p[at] == 0x64) {
            const bool canonical = n - at == 8 && std::all_of(p + at + 1, p + n, [](std::uint8_t b) { return b == 0; });
            out.append(canonical ? QJsonObject{{"type", "block end"}}
                                 : QJsonObject{{"raw", toHex(p + at, n - at, ' ')}});
            return;
        }
        const std::size_t size = recordSize(p + at, n - at, true);
        // A record that cannot be sized takes the rest of the body as one raw entry, and the walk
        // stops.
        if (size == 0) {
            out.append(QJsonObject{{"raw", toHex(p + at, n - at, ' ')}});
            return;
        }
        out.append(printRecord(p + at, size, true));
        at += size;
    }
}

} // namespace

QJsonArray printRecords(const Bytes& code)
{
    QJsonArray out;
    const std::uint8_t* p = code.data();
    const std::size_t n = code.size();
    std::size_t at = 0;
    while (at < n) {
        // The same rule holds at top level: the first record that cannot be sized ends the list
        // with all remaining bytes as raw.
        const std::size_t size = recordSize(p + at, n - at, false);
        if (size == 0) {
            out.append(QJsonObject{{"raw", toHex(p + at, n - at, ' ')}});
            break;
        }
        if (p[at] == 0x15) {
            const std::uint64_t body = be32(p + at + 20);
            // recordSize has already made sure 24 bytes fit, so n - at - 24 cannot underflow. For
            // example, with 40 bytes left and a body length of 20, only 16 follow the header, so
            // the rest goes out raw.
            if (body > n - at - 24) {
                out.append(QJsonObject{{"raw", toHex(p + at, n - at, ' ')}});
                break;
            }
            out.append(printRecord(p + at, 24, false));
            printBlock(p + at + 24, std::size_t(body), out);
            // The walk goes on after the body whether or not printBlock met a block end inside it.
            at += 24 + std::size_t(body);
            continue;
        }
        out.append(printRecord(p + at, size, false));
        at += size;
    }
    return out;
}

} // namespace vantor::qzmpic
