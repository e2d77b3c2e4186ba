#include "pdf_languages.h"

#include "base/atomic_file.h"
#include "base/error.h"
#include "base/text.h"
#include "messages/messages.h"
#include "path/path.h"
#include "registry/registry.h"

#include <charconv>

namespace rendex {

using vantor::matchesPattern;
using vantor::toUpperAscii;

namespace {

constexpr std::size_t kLanguageFileLimit = std::size_t(16) << 20;

// The pieces of "a=b=c" at "=": {"a", "b"} (the second piece ends at a second "=").
std::pair<std::string, std::string> splitAtEquals(const std::string& line)
{
    const auto first = line.find('=');
    if (first == std::string::npos)
        return {line, {}};
    const auto second = line.find('=', first + 1);
    return {line.substr(0, first),
            line.substr(first + 1, second == std::string::npos ? std::string::npos : second - first - 1)};
}

// The language number of "LangName<n>", 0 when it is not a number from 1 to 50.
int languageNumber(const std::string& key)
{
    int n = 0;
    const char* begin = key.data() + std::min<std::size_t>(8, key.size());
    const char* end = key.data() + key.size();
    const auto [ptr, ec] = std::from_chars(begin, end, n);
    return ec == std::errc() && ptr == end && n >= 1 && n <= kMaxLanguages ? n : 0;
}

// The file's lines without their line ends ("\r\n" or "\n"); what follows the last line end is a
// line too, so that the file is written back as it was.
std::vector<std::string> splitLines(const std::string& text)
{
    std::vector<std::string> lines = vantor::split(text, '\n');
    for (std::string& line : lines)
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
    return lines;
}

} // namespace

std::vector<std::string> LanguageNames(const std::vector<std::string>& source)
{
    std::vector<std::string> names;
    for (const std::string& line : source) {
        if (line.empty())
            break;
        if (matchesPattern("LANGNAME*", line))
            names.push_back(splitAtEquals(line).second);
    }
    return names;
}

std::vector<std::string> BuildLanguageLines(InstallerState& state, const std::vector<std::string>& source,
                                            const LanguageSelection& chosen, std::vector<std::string>& dropped)
{
    std::array<int, kMaxLanguages + 1> number{};
    int count = 0;
    for (int k = 1; k <= kMaxLanguages; ++k)
        number[static_cast<std::size_t>(k)] = chosen[static_cast<std::size_t>(k)] ? ++count : 0;
    for (std::string& extension : state.LanguageExtension)
        extension.clear();

    std::vector<std::string> lines = {"[init]", "numberofLangs=" + std::to_string(count), "numberofResStrings=1"};
    for (int k = 1; k <= kMaxLanguages; ++k) {
        if (!chosen[static_cast<std::size_t>(k)])
            continue;
        const std::string header = "[LANGUAGE" + std::to_string(k) + "]";
        bool inSection = false;
        for (const std::string& line : source) {
            const std::string upper = toUpperAscii(line);
            if (!inSection) {
                if (upper != header)
                    continue;
                inSection = true;
                lines.push_back("[Language" + std::to_string(number[static_cast<std::size_t>(k)]) + "]");
                continue;
            }
            if (line.empty())
                break;
            if (matchesPattern("LANGNAME*", upper)) {
                const auto [key, name] = splitAtEquals(line);
                const int n = languageNumber(key);
                if (n == 0)
                    dropped.push_back(line);
                else if (chosen[static_cast<std::size_t>(n)])
                    lines.push_back("LangName" + std::to_string(number[static_cast<std::size_t>(n)]) + "=" + name);
                continue;
            }
            lines.push_back(line);
            if (matchesPattern("EXTENS*", upper))
                state.LanguageExtension[static_cast<std::size_t>(k)] = toUpperAscii(splitAtEquals(line).second);
        }
    }
    return lines;
}

bool SelectPdfLanguages(InstallerState& state, InstallerUi& ui)
{
    state.IniFile = state.MediaRootPath + "Data\\Program Files\\languages.ini";
    std::string text;
    try {
        text = vantor::readWholeFile(vantor::nativePath(state.IniFile), kLanguageFileLimit);
    } catch (const vantor::Error& e) {
        vantor::messages::messageBox("The language file " + state.IniFile + " cannot be read: " + e.message(), kCaption,
                                     vantor::messages::Buttons::Ok, vantor::messages::Icon::Error);
        return false;
    }
    const std::vector<std::string> source = splitLines(text);
    std::vector<std::string> names = LanguageNames(source);
    if (names.size() > static_cast<std::size_t>(kMaxLanguages)) {
        vantor::messages::messageBox("The language file " + state.IniFile +
                                         " names more than 50 languages; the first 50 are offered.",
                                     kCaption, vantor::messages::Buttons::Ok);
        names.resize(kMaxLanguages);
    }
    const LanguageSelection chosen = ui.ChooseLanguages(names);
    std::vector<std::string> dropped;
    const std::vector<std::string> lines = BuildLanguageLines(state, source, chosen, dropped);
    if (!dropped.empty())
        vantor::messages::messageBox("The language file " + state.IniFile +
                                         " numbers a language outside 1 to 50; left out: " + dropped.front(),
                                     kCaption, vantor::messages::Buttons::Ok);
    std::string out;
    for (const std::string& line : lines)
        out += line + "\r\n";
    try {
        vantor::writeFileAtomically(vantor::nativePath(state.TargetFolderPath + "LANGUAGES.INI"), out);
    } catch (const vantor::Error& e) {
        vantor::messages::messageBox("LANGUAGES.INI cannot be written: " + e.message(), kCaption,
                                     vantor::messages::Buttons::Ok, vantor::messages::Icon::Error);
        return false;
    }
    return true;
}

void QueuePdfReaderInstaller(InstallerState& state, std::string_view folder, std::string_view fileName)
{
    static const std::pair<const char*, const char*> installers[] = {
        {"AdbeRdr707_en_US.exe", "68AB67CA7DA73301B7447A7000000020"},
        {"CEFonts.exe", "68AB67CA7DA700EC6F86E7A85400007A"},
        {"alf_chs.exe", "68AB67CA7DA77442A546E7A854000010"},
        {"alf_cht.exe", "68AB67CA7DA78442A546E7A854000010"},
        {"alf_jpn.exe", "68AB67CA7DA767A5A546E7A854000010"},
        {"alf_kor.exe", "68AB67CA7DA76765A546E7A854000010"},
    };
    for (const auto& [installer, product] : installers) {
        if (!vantor::iequalsAscii(fileName, installer))
            continue;
        std::optional<std::string> name;
        try {
            name = vantor::registry::readString(vantor::HKEY_CLASSES_ROOT,
                                                std::string("Installer\\Products\\") + product, "ProductName");
        } catch (const vantor::Error&) {
        }
        if (name && !name->empty())
            return;
        state.AcrobatQueued = true;
        try {
            // Appended by rewriting the queue through the checked writer: a link, FIFO or
            // device of the name is left alone rather than written through.
            const std::filesystem::path queue = vantor::nativePath(state.TargetFolderPath + "acrobat.txt");
            std::string entries;
            if (std::filesystem::exists(std::filesystem::symlink_status(queue)))
                entries = vantor::readWholeFile(queue);
            entries.append(folder).append("\\").append(fileName).append("\r\n");
            vantor::writeFileAtomically(queue, entries);
        } catch (const std::exception&) {
            // A queue file that cannot be written is ignored.
        }
        return;
    }
}

} // namespace rendex
