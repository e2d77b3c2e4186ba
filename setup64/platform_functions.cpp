#include "platform_functions.h"

#include "base/error.h"
#include "base/prefix.h"
#include "base/text.h"
#include "ini/ini.h"
#include "path/path.h"
#include "process/process.h"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>

namespace rendex {

using namespace vantor;

namespace {

constexpr long kPathFileAccessError = 75;
constexpr long kPathNotFound = 76;
constexpr std::uint32_t kIniBufferSize = 100;

struct FolderError {
    long number = 0;
    std::string text;
};

FolderError folderError(long number)
{
    return {number, number == kPathNotFound ? "Path not found" : "Path/File access error"};
}

// ChDir's answer for the folder, without changing the current folder: 0 when it could be entered.
long enterError(std::string_view folder)
{
    std::filesystem::path native;
    try {
        native = nativePath(folder);
    } catch (const Error&) {
        return kPathNotFound;
    }
    struct stat st {};
    if (::stat(native.c_str(), &st) != 0)
        return errno == ENOENT ? kPathNotFound : kPathFileAccessError;
    if (!S_ISDIR(st.st_mode) || ::access(native.c_str(), X_OK) != 0)
        return kPathFileAccessError;
    return 0;
}

// MkDir's answer: 0 when the folder was made.
long makeError(std::string_view folder)
{
    std::filesystem::path native;
    try {
        native = nativePath(folder);
    } catch (const Error&) {
        return kPathNotFound;
    }
    if (::mkdir(native.c_str(), 0777) == 0)
        return 0;
    return errno == ENOENT ? kPathNotFound : kPathFileAccessError;
}

} // namespace

std::int32_t ShellAndWait(std::string_view commandLine, std::int32_t timeoutMs, std::string_view, bool)
{
    try {
        std::vector<std::string> args = process::splitWindowsCommandLine(commandLine);
        if (args.empty() || args[0].empty())
            return kNotStarted;
        std::filesystem::path program;
        if (iequalsAscii(args[0], "regsvr32") || iequalsAscii(args[0], "regsvr32.exe")) {
            program = executablePath().parent_path() / "regsvr32";
        } else {
            try {
                program = nativePath(args[0]);
            } catch (const Error&) {
                return kNotStarted;
            }
        }
        process::Command command(program, std::vector<std::string>(args.begin() + 1, args.end()));
        command.withArgv0(args[0]).unattached();
        const auto bound = timeoutMs < 0 ? std::chrono::milliseconds(std::chrono::hours(24 * 365))
                                         : std::chrono::milliseconds(timeoutMs);
        const process::RunResult result = process::runAndWait(command, bound, process::OnTimeout::LeaveRunning);
        switch (result.outcome) {
        case process::Outcome::Exited:
        case process::Outcome::Signalled: return kWaitEnded;
        case process::Outcome::TimedOut: return kWaitTimedOut;
        case process::Outcome::NotStarted: return kNotStarted;
        }
        return kInternalFailure;
    } catch (...) {
        return kInternalFailure;
    }
}

bool CreatePath(InstallerState& state, std::string_view pathText)
{
    std::string path(pathText);
    if (path.empty() || path.back() != '\\')
        path += '\\';
    // The first separator is not a folder of its own: the root after "C:", or the end of the
    // server name of "\\server\share".
    std::size_t start = path.find('\\');
    if (path.starts_with("\\\\"))
        start = path.find('\\', 2);
    long kept = 0;
    for (std::size_t at = path.find('\\', start + 1); at != std::string::npos; at = path.find('\\', at + 1)) {
        const std::string folder = path.substr(0, at);
        const long entered = enterError(folder);
        if (entered == 0)
            continue;
        FolderError error = folderError(entered);
        state.LastErrorNumber = error.number;
        state.LastErrorText = error.text;
        kept = error.number;
        if (entered == kPathFileAccessError)
            return false;
        const long made = makeError(folder);
        kept = made;
        if (made != 0) {
            error = folderError(made);
            state.LastErrorNumber = error.number;
            state.LastErrorText = error.text;
        }
    }
    return kept == 0;
}

std::string ReadINI(const InstallerState& state, std::string_view section, std::string_view key)
{
    std::array<char, kIniBufferSize> buffer{};
    const std::string s(section), k(key), notFound(kIniNotFound);
    const std::uint32_t n = GetPrivateProfileString(s.c_str(), k.c_str(), notFound.c_str(), buffer.data(),
                                                    kIniBufferSize, state.IniFile.c_str());
    return std::string(buffer.data(), n);
}

void WriteINI(const InstallerState& state, std::string_view section, std::string_view key, std::string_view value)
{
    const std::string s(section), k(key), v(value);
    WritePrivateProfileString(s.c_str(), k.c_str(), v.c_str(), state.IniFile.c_str());
}

LONG RegSetKeyValue(HKEY root, std::string_view subKey, std::string_view text)
{
    registry::Key key;
    const std::string path(subKey);
    LONG status =
        RegCreateKeyEx(root, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr, key.out(), nullptr);
    if (status != ERROR_SUCCESS)
        return status;
    const std::string data = std::string(text) + '\0';
    return RegSetValueEx(key.get(), nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(data.data()),
                         static_cast<DWORD>(data.size()));
}

std::string RegReadString(HKEY root, std::string_view keyPath, std::string_view valueName, std::string_view defaultText)
{
    registry::Key key;
    const std::string path(keyPath), name(valueName);
    if (RegCreateKeyEx(root, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, key.out(),
                       nullptr) != ERROR_SUCCESS)
        return std::string(defaultText);
    DWORD type = REG_NONE;
    DWORD size = 0;
    if (RegQueryValueEx(key.get(), name.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS ||
        (type != REG_SZ && type != REG_EXPAND_SZ))
        return std::string(defaultText);
    std::string data(size, ' ');
    if (RegQueryValueEx(key.get(), name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &size) !=
        ERROR_SUCCESS)
        return std::string(defaultText);
    data.resize(size);
    return data.substr(0, data.find('\0'));
}

void RegWriteString(HKEY root, std::string_view keyPath, std::string_view valueName, std::string_view text,
                    bool asNumber)
{
    registry::Key key;
    const std::string path(keyPath), name(valueName);
    if (RegCreateKeyEx(root, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr, key.out(),
                       nullptr) != ERROR_SUCCESS)
        return;
    if (asNumber) {
        const std::string data = registry::dwordBytes(static_cast<DWORD>(ini::parseLeadingInt(text).value_or(0)));
        RegSetValueEx(key.get(), name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(data.data()), 4);
    } else {
        const std::string data = std::string(text) + '\0';
        RegSetValueEx(key.get(), name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(data.data()),
                      static_cast<DWORD>(data.size()));
    }
}

} // namespace rendex
