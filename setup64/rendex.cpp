/*
 * Runs one installer invocation: the command line is parsed, the prefix and target drive folder
 * are checked, and then the named system is removed or installed. Removal looks the system up in a
 * fixed table, ends its programs in order through EndProgram and deletes one program file.
 * EndProgram only ends processes started from the target or toolbar folder. It logs a
 * taskkill-style command line through LogCommand, so the log reads as commands even though nothing
 * is spawned.
 */
#include "rendex.h"

#include "base/error.h"
#include "base/prefix.h"
#include "base/writable_folder.h"
#include "command_line.h"
#include "install_flow.h"
#include "messages/messages.h"
#include "path/path.h"
#include "process/process.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <vector>

namespace rendex {

namespace {

// The longest wait for the ended programs to exit, per image name.
constexpr auto kEndWait = std::chrono::milliseconds(3000);

struct Removal {
    const char* system;
    std::vector<const char*> ended; // in this order
    const char* deleted;
};

const std::vector<Removal>& removals()
{
    // For XNP both VALMAR.EXE and ZUB32.EXE are ended, VALMAR.EXE first, but only ZUB32.EXE is
    // deleted. A system not in the table is neither ended nor deleted.
    static const std::vector<Removal> table = {
        {"DAX", {"DAX.EXE"}, "DAX.EXE"},
        {"XNP", {"VALMAR.EXE", "ZUB32.EXE"}, "ZUB32.EXE"},
        {"YRN", {"YRN.EXE"}, "YRN.EXE"},
        {"KVO", {"KVO.EXE"}, "KVO.EXE"},
    };
    return table;
}

std::vector<std::filesystem::path> programFolders(const InstallerState& state)
{
    std::vector<std::filesystem::path> folders;
    // A folder that cannot be turned into a native path is left out, so programs are matched
    // against fewer folders, possibly none.
    for (const std::string* folder : {&state.TargetFolderPath, &state.ToolbarFolder}) {
        try {
            folders.push_back(vantor::nativePath(*folder));
        } catch (const vantor::Error&) {
        }
    }
    return folders;
}

// Deletes the file itself (never a link's target), and only a regular file or a link.
void deleteProgramFile(const std::string& path)
{
    try {
        const std::filesystem::path native = vantor::nativePath(path);
        struct stat st {};
        // lstat does not follow a link, so a link is removed and its target kept. Folders and
        // other file kinds are left alone, and a failed unlink is ignored.
        if (::lstat(native.c_str(), &st) == 0 && (S_ISREG(st.st_mode) || S_ISLNK(st.st_mode)))
            ::unlink(native.c_str());
    } catch (const vantor::Error&) {
        // A deletion that fails is ignored.
    }
}

} // namespace

std::optional<std::string> UnusableInstallationFolder(const InstallerState& state)
{
    const std::filesystem::path prefix = vantor::prefixDir();
    if (const auto why = vantor::whyNotWritableFolder(prefix))
        return "The installation cannot use the folder " + prefix.string() + " (VANTOR_PREFIX): " + *why + ".";
    try {
        // at(0) throws on an empty target, and that exception falls into the catch below as well.
        const std::filesystem::path drive = vantor::driveFolder(state.TargetFolder.at(0));
        if (const auto why = vantor::whyNotWritableFolder(drive))
            return "The installation cannot use the folder " + drive.string() + " of drive " +
                   state.TargetFolder.substr(0, 1) + ": " + *why + ".";
    } catch (const std::exception&) {
        // A target not on a drive letter ("/opt/...") has no drive folder of its own.
    }
    return std::nullopt;
}

void LogCommand(std::string_view commandText, std::string_view result)
{
    // %.*s is used because a string_view need not be NUL-terminated; the tab separates command
    // from result.
    std::fprintf(stderr, "rendex: %.*s\t%.*s\n", static_cast<int>(commandText.size()), commandText.data(),
                 static_cast<int>(result.size()), result.data());
    std::fflush(stderr);
}

void EndProgram(const InstallerState& state, std::string_view imageName)
{
    const int ended = vantor::process::endProcessesByImageName(imageName, programFolders(state), kEndWait);
    // Example: target "C:\TOVI\KVO\" and "KVO.EXE" log "C:\TOVI\KVO\taskkill.exe" /F /IM "KVO.EXE"
    // followed by a tab and "ended", or "none" when no process was ended.
    LogCommand("\"" + state.TargetFolder + "taskkill.exe\" /F /IM \"" + std::string(imageName) + "\"",
               ended > 0 ? "ended" : "none");
}

void RemoveSystem(const InstallerState& state)
{
    for (const Removal& removal : removals()) {
        // An exact, case-sensitive match on the system name.
        if (state.SystemType != removal.system)
            continue;
        for (const char* program : removal.ended)
            EndProgram(state, program);
        // The file name is appended to TargetFolderPath with no separator added.
        deleteProgramFile(state.TargetFolderPath + removal.deleted);
        return;
    }
}

int RunRendex(std::string_view commandLine, InstallerUi& ui)
{
    InstallerState state;
    Operation operation = Operation::Install;
    if (const auto failure = ParseCommandLine(commandLine, state, operation)) {
        vantor::messages::messageBox(failure->message, kCaption, vantor::messages::Buttons::Ok,
                                     failure->stopIcon ? vantor::messages::Icon::Error : vantor::messages::Icon::None);
        return 1;
    }
    // Before any program is ended: a run on folders it cannot write would end programs, then fail
    // at every step.
    if (const auto failure = UnusableInstallationFolder(state)) {
        vantor::messages::messageBox(*failure, kCaption, vantor::messages::Buttons::Ok, vantor::messages::Icon::Error);
        return 1;
    }
    if (operation == Operation::Remove) {
        RemoveSystem(state);
        // Removal returns 0 whatever the ending and the deletion achieved.
        return 0;
    }
    return RunInstall(state, ui);
}

} // namespace rendex
