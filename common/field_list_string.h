// Splitting a delimited list ("C:\IMAGES;D:\IMAGES") into its fields, with double quotes protecting
// separators, and cleaning a single field. Used by the catalogue and both viewer controls.
#pragma once

#include <string>
#include <string_view>
#include <vector>

class CFieldListString {
public:
    // Clean flags; the steps run in this order.
    enum CleanFlags {
        TrimLeading = 1,
        TrimTrailing = 2,
        StripQuotes = 4,
        RemoveCharacter = 8,
    };

    explicit CFieldListString(char separator = ',');
    CFieldListString(std::string_view text, char separator);
    CFieldListString(const char* text, char separator);
    CFieldListString(const unsigned char* text, char separator);
    // Wide text is converted to UTF-8, the program's character set.
    CFieldListString(const wchar_t* text, char separator);

    // Fields exactly as they stand in the source: quotes kept, white space not trimmed. A separator
    // at the very end gives no empty trailing field; one at the start gives an empty first field.
    std::vector<std::string> m_fields;

    int GetSize() const { return static_cast<int>(m_fields.size()); }
    const std::string& operator[](int index) const { return m_fields.at(static_cast<std::size_t>(index)); }
    const std::string& GetSource() const { return m_source; }

    // Cleans `field` in place by the steps that `flags` selects; `character` is the one removed by
    // RemoveCharacter. Returns 1 when the field changed, 0 otherwise (also for an empty field).
    static int CleanString(std::string* field, int flags, char character = '\0');

private:
    void InitVars(char separator);

    std::string m_source;
};
