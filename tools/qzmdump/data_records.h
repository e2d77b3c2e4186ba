// The records of a module's DATA sections (connectors with their views, pins, points and variable
// locations, components, converters, help screens and waveforms), which the compiler lays down
// among the constants. A section is found by its function's symbol (typed CODE, before the code)
// and decoded by the layout of its kind; its records are self-delimiting, and the section must end
// where the next section, other data or the code begins.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vantor::qzmdump {

// A field of a record: a byte, a 16-bit or 32-bit number, a 32-bit term (a displacement from the
// term's own position to a string or another record, 0 for none or an outside symbol's place) or
// a 16-bit jump to another record (a displacement from its own position).
struct DataField {
    enum Kind { Byte, Word, Long, Term, Jump } kind;
    const char* name;
    uint32_t at;   // position in the code area
    int32_t value; // the number, or the displacement
};

struct DataRecord {
    uint32_t at;
    uint32_t length;
    std::string label;  // "CONNECTOR", "VIEW", ..., "ALIGN" for a padding byte
    std::string symbol; // the symbol defined at the record, if any
    std::vector<DataField> fields;
};

struct DataSection {
    std::string name; // the section's symbol
    uint32_t at;
    uint32_t end;     // after its last record (and padding)
    std::string kind; // "CONNECTOR", "COMPONENT", "CONVERTER", "HELPSCREEN", "WAVEFORM"
    std::vector<DataRecord> records;
};

struct DataSymbol {
    int symbolClass;
    std::string name;
    std::string type;
    int32_t value;
};

// Finds and decodes every DATA section of the area [0, dataEnd) of code. A section that no kind's
// layout decodes gives false and the reason (its symbol and place).
bool decodeDataSections(const unsigned char* code, uint32_t dataEnd, const std::vector<DataSymbol>& symbols,
                        std::vector<DataSection>& sections, std::string* reason);

} // namespace vantor::qzmdump
