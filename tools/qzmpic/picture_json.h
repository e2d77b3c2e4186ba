// The JSON form of a picture record stream: a list of records in stream order, each an object with
// "type" (the opcode as a number, or its name) and one member per field, or {"raw": "hex bytes"}.
//
//   nop; a drawing primitive (type 1-4, 6, 7, 9, 10, 13-16): optional "bytes" (hex of the body);
//   call: "dx", "dy", and "target" (the 32-bit field, relative to itself) or "target record" (the
//     index of the record it calls in this list);
//   parameter, short parameter: "parameter type", "parameter data", "left", "top", "width",
//     "height" ("unused 1", "unused 2" for the two last fields of a parameter);
//   emf, tiff (embedded, main stream) and block emf, block tiff: "x", "y", "width", "height",
//     "data": {"file": PATH} (relative to the list's folder) or {"hex": "..."};
//   extended block: "version" (2), "length" (by default the bytes through its "block end"),
//     "unused" (four numbers); block end: 0x64 and seven zero bytes;
//   nested header (a 0x15 inside a block): "version", "length";
//   external image: "x", "y", "width", "height", "file name", "sub-folder" (or "data");
//   hotspot: "SubID", "hotspot type", "shape", "left", "top", "width", "height",
//     "selected look" and "deselected look" ({"text style", "fill brush": {"style", "colour",
//     "hatch"}, "text size", "border pen": {"style", "width", "second width", "colour"},
//     "text colour"}), "selected font name", "deselected font name", "display text", "ID" (or "data"
//     for the text part).
// Numbers are decimal; sizes and coordinates in tenths of a millimetre as the records store them.
#pragma once

#include "viewer/picture_records.h"

#include <QJsonArray>

#include <stdexcept>
#include <string>

namespace vantor::qzmpic {

struct RecordsError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The code bytes of a record list; `folder` is where {"file": PATH} names are looked for. Throws RecordsError.
viewer::records::Bytes encodeRecords(const QJsonArray& records, const std::string& folder);

// The record list of code bytes: every record that encodes back to exactly its bytes as an object, the
// rest as raw bytes, so that encodeRecords(printRecords(code)) == code.
QJsonArray printRecords(const viewer::records::Bytes& code);

} // namespace vantor::qzmpic
