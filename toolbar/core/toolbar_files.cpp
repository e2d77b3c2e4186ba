/*
 * Implements the toolbar's file and registry helpers: the INI wrapper over the profile calls with
 * its tidy and set-aside steps, the appending log book, the settings calls that keep text in the
 * default value of keys below the toolbar's registry path, and the code-page conversions built on
 * iconv. The settings calls turn a vantor::Error into an empty result or no action, while the INI
 * tidy throws. Each conversion opens a descriptor to UTF-8 from the code page, falls back or gives
 * up when iconv does not know the code page, and closes the descriptor before it returns.
 */
#include "toolbar/core/toolbar_files.h"

#include "base/atomic_file.h"
#include "base/error.h"
#include "base/text.h"
#include "ini/ini.h"
#include "path/path.h"
#include "registry/registry.h"

#include <iconv.h>
#include <sys/stat.h>

#include <cerrno>
#include <charconv>
#include <clocale>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>

namespace wexo {

namespace {

// The read buffer size, which also bounds what is written: a read returns at most 99 bytes plus
// the terminator.
constexpr std::uint32_t kIniBufferSize = 100;

// Cut to at most `bytes` bytes without splitting a UTF-8 character.
std::string cutUtf8(const std::string& text, std::size_t bytes)
{
    if (text.size() <= bytes)
        return text;
    // `end` starts at the first byte that is dropped; while that byte is a UTF-8 continuation
    // byte, the cut moves back onto the lead byte so that the whole character is dropped. Example:
    // "aé" (61 C3 A9) cut to 2 bytes meets A9 at index 2, backs up to 1 and keeps "a".
    std::size_t end = bytes;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return text.substr(0, end);
}

std::string toolbarKey(const std::string& name)
{
    return std::string(kToolbarRegistryPath) + "\\" + name;
}

} // namespace

std::string ToolbarIni::read(const std::string& section, const std::string& key) const
{
    char buffer[kIniBufferSize];
    // A missing file, section or key fills the buffer with kNotFound, so the caller always
    // receives text and compares it with that marker.
    vantor::GetPrivateProfileString(section.c_str(), key.c_str(), kNotFound, buffer, kIniBufferSize, m_path.c_str());
    return buffer;
}

bool ToolbarIni::write(const std::string& section, const std::string& key, const std::string& value) const
{
    // The value is cut on a character boundary so that a long UTF-8 value is never stored with
    // half a character.
    return vantor::WritePrivateProfileString(section.c_str(), key.c_str(), cutUtf8(value, kIniBufferSize).c_str(),
                                             m_path.c_str());
}

void ToolbarIni::tidy() const
{
    const std::filesystem::path file = vantor::nativePath(m_path);
    std::error_code error;
    const auto size = std::filesystem::file_size(file, error);
    // A missing file (error) or one of 0 or 1 bytes is left as it is.
    if (error || size < 2)
        return;
    if (size > vantor::kMaxIniFileBytes)
        throw vantor::Error(EFBIG, "the INI file is too large to tidy", file.string());
    std::ifstream in(file, std::ios::binary);
    if (!in)
        throw vantor::Error(EACCES, "cannot read the INI file", file.string());
    std::string kept;
    std::string line;
    while (std::getline(in, line)) {
        // Blank lines are dropped and each kept line is trimmed of spaces, tabs, CR and LF, so
        // CRLF and LF files both come out with CRLF endings.
        const std::string trimmed = vantor::trimmed(line, " \t\r\n");
        if (!trimmed.empty())
            kept += trimmed + "\r\n";
    }
    if (in.bad())
        throw vantor::Error(EIO, "cannot read the INI file", file.string());
    // A file whose lines are all blank is not rewritten, so it is never replaced by an empty file.
    if (!kept.empty())
        vantor::writeFileAtomically(file, kept);
}

std::optional<std::string> ToolbarIni::setAsideWhenTooLarge() const
{
    std::filesystem::path file;
    try {
        file = vantor::nativePath(m_path);
    } catch (const vantor::Error&) {
        return std::nullopt;
    }
    struct stat st {};
    // lstat does not follow links, so a link or any other non-regular file fails S_ISREG and is
    // left in place, as is a file within the size limit.
    if (::lstat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
        static_cast<std::uintmax_t>(st.st_size) <= vantor::kMaxIniFileBytes)
        return std::nullopt;
    std::filesystem::path aside = file;
    aside += ".old";
    // Only a file (or nothing) is replaced by the rename.
    if (::lstat(aside.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
        return std::nullopt;
    // A failed rename reports nothing set aside, and the caller then goes on with the large file.
    if (::rename(file.c_str(), aside.c_str()) != 0)
        return std::nullopt;
    return aside.string();
}

void LogBook::write(const std::string& message) const
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[64];
    // %x gives the locale's short date; the 64-byte buffer holds it together with the hour and
    // minute.
    std::strftime(stamp, sizeof stamp, "%x %H:%M", &local);
    // The file is opened in append mode on each call and closed when `out` goes out of scope; a
    // failed open is not checked, so the line is lost without notice.
    std::ofstream out(m_path, std::ios::binary | std::ios::app);
    out << stamp << " - " << message << "\r\n";
}

namespace settings {

std::optional<std::string> read(const std::string& name)
{
    try {
        auto text = vantor::registry::readString(vantor::HKEY_LOCAL_MACHINE, toolbarKey(name), "");
        // Registry text is cut to at most 1023 bytes on a character boundary.
        if (text && text->size() > 1023)
            text = cutUtf8(*text, 1023);
        return text;
    } catch (const vantor::Error&) {
        return std::nullopt;
    }
}

void write(const std::string& name, const std::string& text)
{
    try {
        vantor::registry::writeString(vantor::HKEY_LOCAL_MACHINE, toolbarKey(name), "", text);
    } catch (const vantor::Error&) {
    }
}

std::vector<std::string> subkeys(const std::string& name)
{
    try {
        return vantor::registry::subkeys(vantor::HKEY_LOCAL_MACHINE, toolbarKey(name));
    } catch (const vantor::Error&) {
        return {};
    }
}

void removeTree(const std::string& name)
{
    try {
        vantor::registry::deleteTree(vantor::HKEY_LOCAL_MACHINE, toolbarKey(name));
    } catch (const vantor::Error&) {
    }
}

} // namespace settings

std::string legacyCodePage(const std::string& localeName)
{
    const std::string lower = vantor::toLowerAscii(localeName);
    // The language is the part before the first '_', '.' or '@'. Example: "zh_TW.UTF-8" lowers to
    // "zh_tw.utf-8", gives "zh", starts with "zh_tw" and maps to BIG5-HKSCS.
    const auto language = lower.substr(0, lower.find_first_of("_.@"));
    if (language == "ja")
        return "CP932";
    if (language == "zh")
        return lower.rfind("zh_tw", 0) == 0 || lower.rfind("zh_hk", 0) == 0 || lower.rfind("zh_mo", 0) == 0
                   ? "BIG5-HKSCS"
                   : "CP936";
    if (language == "ko")
        return "CP949";
    if (language == "th")
        return "CP874";
    if (language == "ru" || language == "uk" || language == "be" || language == "bg" || language == "sr")
        return "CP1251";
    if (language == "pl" || language == "cs" || language == "sk" || language == "hu" || language == "sl" ||
        language == "hr" || language == "ro")
        return "CP1250";
    return "CP1252";
}

std::string systemCodePage()
{
    if (const char* forced = std::getenv("VANTOR_CODEPAGE"); forced && *forced)
        return forced;
    // The variables are tried in the POSIX order of precedence; an unset or empty one is skipped,
    // and with none of them set the "C" locale gives CP1252.
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"})
        if (const char* value = std::getenv(name); value && *value)
            return legacyCodePage(value);
    return legacyCodePage("C");
}

std::string StrConvFromBytes(const std::string& bytes, const std::string& codePage)
{
    iconv_t cd = iconv_open("UTF-8", codePage.c_str());
    // When iconv does not know the code page, the bytes are read as CP1252.
    if (cd == reinterpret_cast<iconv_t>(-1))
        return vantor::cp1252ToUtf8(bytes);
    std::string out;
    // The bytes are copied because iconv advances a pointer to non-const input.
    std::string input = bytes;
    char* in = input.data();
    std::size_t inLeft = input.size();
    char buffer[256];
    while (inLeft > 0) {
        char* outPtr = buffer;
        std::size_t outLeft = sizeof buffer;
        const std::size_t result = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
        out.append(buffer, static_cast<std::size_t>(outPtr - buffer));
        // E2BIG only means the 256-byte buffer is full: what fits was appended above and the loop
        // goes on. Other errors, such as an invalid or incomplete sequence, get the replacement
        // below.
        if (result == static_cast<std::size_t>(-1) && errno != E2BIG) {
            // An unconvertible or incomplete sequence: one replacement character for its first byte.
            out += "\xEF\xBF\xBD";
            ++in;
            --inLeft;
            // Resets the descriptor's shift state so that the next byte is decoded as the start of
            // a character.
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
    iconv_close(cd);
    return out;
}

std::string ConvToUnicode(const std::string& text, const std::string& codePage)
{
    std::string bytes;
    for (std::size_t pos = 0; pos < text.size();) {
        char32_t cp = 0;
        std::size_t length = vantor::decodeUtf8At(text, pos, cp);
        // A byte that does not begin valid UTF-8 is passed through as it is, so no input is lost.
        if (length == 0) {
            cp = static_cast<unsigned char>(text[pos]);
            length = 1;
        }
        // Only the low byte of each code point is kept. Example: "é" (U+00E9) becomes byte E9,
        // which the code page then decodes.
        bytes.push_back(static_cast<char>(cp & 0xFF));
        pos += length;
    }
    return StrConvFromBytes(bytes, codePage);
}

int CheckDoubleByte(const std::string& codePage)
{
    // Byte 130 opens a two-byte character exactly when, alone, it is an incomplete one; so 130 and
    // 233 make one character even where the pair has no mapping of its own.
    iconv_t cd = iconv_open("UTF-8", codePage.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1))
        return 0;
    char input[] = {static_cast<char>(130)};
    char* in = input;
    std::size_t inLeft = 1;
    char output[16];
    char* out = output;
    std::size_t outLeft = sizeof output;
    // EINVAL is iconv's report of an incomplete sequence at the end of the input; an invalid byte
    // (EILSEQ) or a completed conversion counts as single-byte.
    const bool incomplete = iconv(cd, &in, &inLeft, &out, &outLeft) == static_cast<std::size_t>(-1) && errno == EINVAL;
    iconv_close(cd);
    return incomplete ? 1 : 0;
}

std::optional<double> numberOf(const std::string& text)
{
    const std::string trimmed = vantor::trimmed(text, " \t\r\n");
    if (trimmed.empty())
        return std::nullopt;
    const char* begin = trimmed.data();
    // std::from_chars does not accept a leading '+', so it is skipped here.
    if (*begin == '+')
        ++begin;
    double value = 0;
    const auto [end, error] = std::from_chars(begin, trimmed.data() + trimmed.size(), value);
    // The whole trimmed text must parse: " 12 " gives 12, while "12a" gives nothing.
    if (error != std::errc() || end != trimmed.data() + trimmed.size())
        return std::nullopt;
    return value;
}

} // namespace wexo
