// Pick-list files (".epl"): a flat run of self-describing fields, each the digit count of its hex
// id, the hex id, the digit count of its hex length, the hex length and the value bytes. A file is
// field 255, the version (field 0 = 1), the language (field 1), one record per item (fields 2-15
// then 253) and field 254.
#pragma once

#include "core/textline.h"
#include "core/textline_reloader.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace kvo {

class CKVOPickList;

enum PickFieldId : std::uint32_t {
    kPickVersion = 0,
    kPickLanguage = 1,
    kPickCatNo = 2,
    kPickGroupNo = 3,
    kPickGroupName = 4,
    kPickSectionNo = 5,
    kPickLineNo = 6,
    kPickPos = 7,
    kPickPartNo = 8,
    kPickQuantity = 9,
    kPickDots = 10,
    kPickDescription = 11,
    kPickUsage = 12,
    kPickSupplDesc = 13,
    kPickAllNotes = 14,
    kPickOrderQuantity = 15,
    kPickEndOfRecord = 253,
    kPickEndOfFile = 254,
    kPickBeginOfFile = 255,
};

// Values longer than this are refused on reading; the writer never produces one from a part line.
constexpr std::size_t kMaxPickValueBytes = 65535;
// Files larger than this are refused before they are read.
constexpr std::size_t kMaxPickFileBytes = std::size_t(16) << 20;

// The whole value is written with its byte length, however long.
std::string EncodePickField(std::uint32_t id, std::string_view value);
// The integer's upper-case hex text; negative numbers as their 32-bit two's complement.
std::string EncodePickIntField(std::uint32_t id, std::int32_t value);

// Hex digits right to left, modulo 2^32; any other byte counts as its code minus '0' (callers
// that read files check the digits first).
std::uint32_t ParsePickHex(std::string_view text);

// The header length of the field at the start of text, with its id, its value length and where
// its value begins; 0 when the header is not well formed (digit counts '1'-'8', hex digits only).
std::size_t DecodePickFieldHeader(std::string_view text, std::uint32_t& id, std::uint32_t& length,
                                  std::size_t& valuePos);

struct PickFileContents {
    std::string language;
    // Each record as the file gives it; integers missing from a record are -1, texts empty.
    std::vector<CKVOTextline> lines;
};

// Parses a whole file's bytes. Throws vantor::Error naming the fault and its offset when the file
// is not a complete, well-formed pick-list file.
PickFileContents ParsePickListFile(std::string_view bytes);

std::string BuildPickListFile(const CKVOPickList& list, const std::string& language);

// Writes through a temporary file and a rename: on failure the old file is kept, error holds the
// reason and the result is false.
bool SavePickListFile(const std::filesystem::path& file, const CKVOPickList& list, const std::string& language,
                      std::string* error = nullptr);

// Adds parsed lines to the list: each is refreshed through the reloader (when one is given), keeps
// the file's supplementary description, and is merged into an equal item already picked (its
// order quantity added) or published as a new one.
void MergePickFileContents(PickFileContents& contents, CKVOPickList& list, ITextlineReloader* reloader);

// Reads and checks the whole file first; a bad file changes neither the list nor its mirror. Each
// line is refreshed through the reloader (when one is given), keeps the file's supplementary
// description, and is merged into an item already picked or published as a new one.
bool OpenPickListFile(const std::filesystem::path& file, CKVOPickList& list, ITextlineReloader* reloader,
                      std::string* error = nullptr);

} // namespace kvo
