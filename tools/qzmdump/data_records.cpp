// Decoding of DATA sections by the record layouts the compiler lays down (16- and 32-bit values
// big-endian, no padding inside a record; a record that starts a new section may follow one zero
// byte that evens its address).
#include "data_records.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>
#include <set>

#include "trevane/qzm.h"

namespace vantor::qzmdump {
namespace {

constexpr int kMaxWaveform = 2048;

// Reads records from [from, end) of the code; any read past end makes the decoding fail.
class Reader {
public:
    Reader(const unsigned char* code, uint32_t at, uint32_t end) : code_(code), at_(at), end_(end) {}

    uint32_t at() const { return at_; }
    bool more() const { return at_ < end_; }
    std::optional<int> peek(uint32_t ahead = 0) const
    {
        if (at_ + ahead >= end_)
            return std::nullopt;
        return code_[at_ + ahead];
    }
    std::optional<uint32_t> peek32() const
    {
        if (end_ - at_ < 4 || at_ >= end_)
            return std::nullopt;
        return (uint32_t(code_[at_]) << 24) | (uint32_t(code_[at_ + 1]) << 16) | (uint32_t(code_[at_ + 2]) << 8) |
               code_[at_ + 3];
    }

    // A record of the given fields (sizes by kind), or none when it runs past the end.
    bool record(const char* label, std::initializer_list<std::pair<DataField::Kind, const char*>> fields,
                DataRecord& out)
    {
        out = DataRecord{at_, 0, label, "", {}};
        uint32_t p = at_;
        for (auto [kind, name] : fields) {
            const uint32_t size = kind == DataField::Byte                              ? 1
                                  : kind == DataField::Word || kind == DataField::Jump ? 2
                                                                                       : 4;
            if (p + size > end_ || p + size < p)
                return false;
            int32_t value = 0;
            if (size == 1)
                value = code_[p];
            else if (size == 2)
                value = kind == DataField::Jump ? int16_t(uint16_t((code_[p] << 8) | code_[p + 1]))
                                                : int32_t((code_[p] << 8) | code_[p + 1]);
            else
                value = int32_t((uint32_t(code_[p]) << 24) | (uint32_t(code_[p + 1]) << 16) |
                                (uint32_t(code_[p + 2]) << 8) | code_[p + 3]);
            out.fields.push_back({kind, name, p, value});
            p += size;
        }
        out.length = p - at_;
        at_ = p;
        return true;
    }

    // One zero byte at an odd address, which evens the next record's start.
    bool align(DataRecord& out)
    {
        if ((at_ & 1) == 0 || peek() != 0)
            return false;
        out = DataRecord{at_, 1, "ALIGN", "", {}};
        ++at_;
        return true;
    }

    // Raw bytes (waveform values), in rows of 16.
    bool bytes(uint32_t count, std::vector<DataRecord>& out)
    {
        if (count > end_ - at_)
            return false;
        for (uint32_t done = 0; done < count; done += 16) {
            const uint32_t n = std::min<uint32_t>(16, count - done);
            out.push_back(DataRecord{at_, n, "VALUES", "", {}});
            at_ += n;
        }
        return true;
    }

private:
    const unsigned char* code_;
    uint32_t at_;
    uint32_t end_;
};

using Records = std::vector<DataRecord>;
using F = DataField;

// A VARLOC: 11, 0, Name, Location, Attributes.
bool varloc(Reader& r, DataRecord& rec)
{
    return r.record(
        "VARLOC",
        {{F::Byte, "Kind"}, {F::Byte, "Fixed"}, {F::Term, "Name"}, {F::Term, "Location"}, {F::Word, "Attributes"}},
        rec);
}

// Keeps the zero byte that may even the next record's address as its ALIGN record.
void takeAlign(Reader& r, Records& out)
{
    DataRecord pad;
    if (r.align(pad))
        out.push_back(pad);
}

bool end(Reader& r, Records& out)
{
    DataRecord rec;
    if (!r.record("END", {{F::Byte, "Kind"}, {F::Byte, "Fixed"}}, rec))
        return false;
    out.push_back(rec);
    return true;
}

// CONNECTOR 1, 1 and its VIEW, PIN, POINT and VARLOC records, up to the END record 2, 0.
bool connector(Reader& r, Records& out)
{
    if (r.peek() != 1 || r.peek(1) != 1)
        return false;
    DataRecord rec;
    if (!r.record("CONNECTOR",
                  {{F::Byte, "Kind"},
                   {F::Byte, "Fixed"},
                   {F::Term, "Name"},
                   {F::Term, "Mnemonic"},
                   {F::Term, "Location"},
                   {F::Word, "Cable"},
                   {F::Term, "Helpscreen"}},
                  rec))
        return false;
    out.push_back(rec);
    for (;;) {
        takeAlign(r, out);
        const std::optional<int> kind = r.peek();
        if (!kind)
            return false;
        bool good = false;
        switch (*kind) {
        case 2: return r.peek(1) == 0 && end(r, out);
        case 3:
        case 10:
            if (*kind == 3)
                good = r.record("VIEW",
                                {{F::Byte, "Kind"},
                                 {F::Byte, "Flags"},
                                 {F::Term, "Name"},
                                 {F::Jump, "Connector"},
                                 {F::Term, "Shell"},
                                 {F::Term, "Component"}},
                                rec);
            else
                good = r.record("VIEW",
                                {{F::Byte, "Kind"},
                                 {F::Byte, "Flags"},
                                 {F::Term, "Name"},
                                 {F::Jump, "Connector"},
                                 {F::Term, "Shell"},
                                 {F::Term, "Component"},
                                 {F::Term, "Helpscreen"}},
                                rec);
            break;
        case 4:
            good =
                r.record("PIN", {{F::Byte, "Kind"}, {F::Byte, "Fixed"}, {F::Term, "Name"}, {F::Jump, "Parent"}}, rec);
            break;
        case 5:
            good = r.record("POINT",
                            {{F::Byte, "Kind"},
                             {F::Byte, "Sex"},
                             {F::Term, "Name"},
                             {F::Jump, "Pin"},
                             {F::Jump, "View"},
                             {F::Term, "Location"},
                             {F::Term, "SignalName"},
                             {F::Word, "Line"}},
                            rec);
            break;
        case 11: good = varloc(r, rec); break;
        default: return false;
        }
        if (!good)
            return false;
        out.push_back(rec);
    }
}

// COMPONENT 6, 0, its VARLOC records and the END record.
bool component(Reader& r, Records& out)
{
    if (r.peek() != 6 || r.peek(1) != 0)
        return false;
    DataRecord rec;
    if (!r.record("COMPONENT",
                  {{F::Byte, "Kind"},
                   {F::Byte, "Fixed"},
                   {F::Term, "Name"},
                   {F::Term, "Parent"},
                   {F::Term, "Location"},
                   {F::Term, "Helpscreen"}},
                  rec))
        return false;
    out.push_back(rec);
    for (;;) {
        takeAlign(r, out);
        const std::optional<int> kind = r.peek();
        if (kind == 2)
            return r.peek(1) == 0 && end(r, out);
        if (kind != 11 || !varloc(r, rec))
            return false;
        out.push_back(rec);
    }
}

// CONVERTER 7 with its fixed part, then its states and map points.
bool converter(Reader& r, Records& out)
{
    if (r.peek() != 7)
        return false;
    DataRecord rec;
    if (!r.record("CONVERTER",
                  {{F::Byte, "Kind"},
                   {F::Byte, "Flags"},
                   {F::Byte, "QuantityType"},
                   {F::Byte, "OldType"},
                   {F::Term, "Name"},
                   {F::Term, "Next"},
                   {F::Long, "Offset"},
                   {F::Long, "Multiplier"},
                   {F::Long, "Divisor"},
                   {F::Term, "TransferLibrary"},
                   {F::Byte, "FuncId"},
                   {F::Byte, "Fixed"},
                   {F::Word, "States"},
                   {F::Word, "Points"}},
                  rec))
        return false;
    const int32_t states = rec.fields[12].value, points = rec.fields[13].value;
    out.push_back(rec);
    for (int32_t i = 0; i < states; ++i) {
        if (!r.record("STATE", {{F::Long, "Low"}, {F::Long, "High"}, {F::Term, "Text"}}, rec))
            return false;
        out.push_back(rec);
    }
    for (int32_t i = 0; i < points; ++i) {
        if (!r.record("MAP", {{F::Long, "X"}, {F::Long, "Y"}}, rec))
            return false;
        out.push_back(rec);
    }
    return true;
}

// HELPSCREEN: pairs of a 32-bit code and a term, up to the item of code 0 that ends the list.
bool helpscreen(Reader& r, Records& out)
{
    for (;;) {
        takeAlign(r, out);
        const std::optional<uint32_t> code = r.peek32();
        if (!code)
            return false;
        static const std::map<uint32_t, std::pair<const char*, const char*>> kinds{
            {0x0, {"END", "Reference"}},     {0x1, {"TITLE", "Title"}},     {0x2, {"MESSAGE", "Reference"}},
            {0x3, {"PICTURE", "Reference"}}, {0x4, {"HELPSCREEN", "Help"}}, {0x5, {"POPUP", "Title"}},
            {0x6, {"HELP", "Help"}}};
        auto kind = kinds.find(*code >> 28);
        if (kind == kinds.end())
            return false;
        // The fixed words (Popup, Fullscreen title, further help screen, HELP reference) carry no
        // flags; an item's code may.
        const uint32_t low = *code & 0x0FFFFFFF;
        if (low != 0 && (*code >> 28) != 2 && (*code >> 28) != 3)
            return false;
        DataRecord rec;
        if (!r.record(kind->second.first, {{F::Long, "Code"}, {F::Term, kind->second.second}}, rec))
            return false;
        out.push_back(rec);
        if (*code == 0)
            return true;
    }
}

// WAVEFORM: the number of values (at most 2048) as 16 bits and one byte a value.
bool waveform(Reader& r, Records& out)
{
    DataRecord rec;
    if (!r.record("WAVEFORM", {{F::Word, "Count"}}, rec) || rec.fields[0].value > kMaxWaveform)
        return false;
    out.push_back(rec);
    return r.bytes(uint32_t(rec.fields[0].value), out);
}

struct Kind {
    const char* name;
    bool (*decode)(Reader&, Records&);
};

// In this order: the kinds with a distinctive first record first, the waveform (any count) last.
const Kind kKinds[] = {{"CONNECTOR", connector},
                       {"COMPONENT", component},
                       {"CONVERTER", converter},
                       {"HELPSCREEN", helpscreen},
                       {"WAVEFORM", waveform}};

std::string hex(uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof text, "%08X", value);
    return text;
}

} // namespace

bool decodeDataSections(const unsigned char* code, uint32_t dataEnd, const std::vector<DataSymbol>& symbols,
                        std::vector<DataSection>& sections, std::string* reason)
{
    sections.clear();
    // Section starts: the data functions' symbols; boundaries: every defined place and the end.
    std::map<uint32_t, std::string> starts;
    std::set<uint32_t> boundaries{dataEnd};
    for (const DataSymbol& s : symbols) {
        const bool defined = s.symbolClass == QZM_GLOBAL || s.symbolClass == QZM_LOCAL ||
                             s.symbolClass == QZM_ENTRY_POINT || s.symbolClass == QZM_CODE_VAR_START;
        if (!defined || s.value < 0 || uint32_t(s.value) > dataEnd)
            continue;
        boundaries.insert(uint32_t(s.value));
        if (s.type == "CODE" && (s.symbolClass == QZM_GLOBAL || s.symbolClass == QZM_LOCAL) &&
            uint32_t(s.value) < dataEnd)
            starts.emplace(uint32_t(s.value), s.name);
    }
    std::map<uint32_t, std::string> names(starts);
    uint32_t consumed = 0;
    for (const auto& [at, name] : starts) {
        if (at < consumed)
            continue; // a record inside the section before (a VIEW names its record)
        bool found = false;
        for (const Kind& kind : kKinds) {
            Reader r(code, at, dataEnd);
            Records records;
            if (!kind.decode(r, records))
                continue;
            uint32_t end = r.at();
            DataRecord pad;
            if (r.align(pad) && boundaries.count(end) == 0) {
                records.push_back(pad);
                end = r.at();
            }
            // The section ends at a boundary, and the places named inside it are its records.
            if (boundaries.count(end) == 0)
                continue;
            std::set<uint32_t> recordStarts;
            for (const DataRecord& record : records)
                recordStarts.insert(record.at);
            bool inside = true;
            for (auto b = boundaries.upper_bound(at); b != boundaries.end() && *b < end; ++b)
                inside = inside && recordStarts.count(*b) != 0;
            if (!inside)
                continue;
            for (DataRecord& record : records)
                if (auto n = names.find(record.at); n != names.end() && record.label != "ALIGN")
                    record.symbol = n->second;
            sections.push_back(DataSection{name, at, end, kind.name, std::move(records)});
            consumed = end;
            found = true;
            break;
        }
        if (!found) {
            if (reason != nullptr)
                *reason = "data section '" + name + "' at " + hex(at) + " has the layout of no DATA kind";
            return false;
        }
    }
    return true;
}

} // namespace vantor::qzmdump
