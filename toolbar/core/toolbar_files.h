// The toolbar's INI file, its log book, its registry settings (keys whose default value holds the
// text) and the legacy code page it converts bytes with.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace wexo {

inline constexpr const char* kNotFound = "Not Found!!!";
inline constexpr const char* kToolbarRegistryPath = "Software\\Wexo\\Toolbar";

// "WexoBar.INI" through the profile calls: values of at most 99 bytes are read and of at most 100
// written.
class ToolbarIni {
public:
    explicit ToolbarIni(std::string path) : m_path(std::move(path)) {}
    const std::string& path() const { return m_path; }

    // The value, or "Not Found!!!" when the file, section or key is missing.
    std::string read(const std::string& section, const std::string& key) const;
    // False when the file could not be written.
    bool write(const std::string& section, const std::string& key, const std::string& value) const;
    // Rewrites a file of at least 2 bytes as its non-blank lines, trimmed, each ended by CR LF. A
    // missing, tiny or blank file is left alone. Throws vantor::Error when the file cannot be read
    // or written.
    void tidy() const;
    // A file larger than the INI reader takes (vantor::kMaxIniFileBytes) can be neither read nor
    // written: it is renamed to "<name>.old" (replacing an older one) so that the toolbar starts
    // with a fresh file. Returns the new name when it was set aside.
    std::optional<std::string> setAsideWhenTooLarge() const;

private:
    std::string m_path;
};

// "LOGBOOK.TXT": "<short date> <short time> - <message>" per line. Failures are ignored.
class LogBook {
public:
    explicit LogBook(std::filesystem::path path) : m_path(std::move(path)) {}
    const std::filesystem::path& path() const { return m_path; }
    void write(const std::string& message) const;

private:
    std::filesystem::path m_path;
};

// Settings below HKEY_LOCAL_MACHINE\Software\Wexo\Toolbar: `name` is a key path below it ("About/Run",
// "Clients\KVO\About/AppPath") whose default value holds the text. Registry failures are not
// reported: a read gives nothing, a write or delete does nothing.
namespace settings {
std::optional<std::string> read(const std::string& name);
void write(const std::string& name, const std::string& text);
std::vector<std::string> subkeys(const std::string& name);
// Deletes the key with everything below it.
void removeTree(const std::string& name);
} // namespace settings

// The legacy ("ANSI") code page of a locale name such as "ja_JP.UTF-8": CP932 for Japanese, CP936
// for simplified Chinese, Big5-HKSCS for traditional Chinese (glibc's CP950 lacks the
// lead bytes 0x81 to 0xA0 of Windows' code page 950), CP949 for Korean, CP874 for Thai, CP1251 for
// Russian, Ukrainian, Belarusian, Bulgarian and Serbian, CP1250 for central European languages,
// CP1252 otherwise.
std::string legacyCodePage(const std::string& localeName);
// The code page of this process's locale (LC_ALL, LC_CTYPE, LANG); VANTOR_CODEPAGE overrides it.
std::string systemCodePage();

// Bytes of the code page as UTF-8 text; bytes that do not convert become U+FFFD.
std::string StrConvFromBytes(const std::string& bytes, const std::string& codePage);
// Each character's low byte, in order, as one byte of text in the code page.
std::string ConvToUnicode(const std::string& text, const std::string& codePage);
// 1 when the bytes 130 and 233 form one character in the code page (a double-byte code page).
int CheckDoubleByte(const std::string& codePage);

// A text as VB's IsNumeric and Val see it: the number when the trimmed text is one, else nothing.
std::optional<double> numberOf(const std::string& text);

} // namespace wexo
