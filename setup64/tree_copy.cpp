#include "tree_copy.h"

#include "base/checked_file.h"
#include "base/error.h"
#include "base/text.h"
#include "copy_temporary.h"
#include "install_settings.h"
#include "messages/messages.h"
#include "path/path.h"
#include "pdf_languages.h"
#include "platform_functions.h"
#include "registry/registry.h"
#include "rendex.h"
#include "version_stamp.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

namespace rendex {

namespace fs = std::filesystem;
using vantor::matchesPattern;
using vantor::toUpperAscii;

namespace {

constexpr std::int32_t kRegServerWait = 1000;

// --- Copying one file ---

// A failure of one file-system step, with the number and text the message shows, and the file and
// the reason that the number alone does not tell.
class CopyFailure : public std::runtime_error {
public:
    CopyFailure(long number, const std::string& text, const fs::path& file, const std::string& reason)
        : std::runtime_error(text), m_number(number), m_detail(file.string() + ": " + reason)
    {}
    long number() const { return m_number; }
    const std::string& detail() const { return m_detail; }

private:
    long m_number;
    std::string m_detail;
};

[[noreturn]] void fail(int error, const fs::path& file)
{
    const std::string reason = std::strerror(error);
    switch (error) {
    case ENOENT: throw CopyFailure(53, "File not found", file, reason);
    case EACCES:
    case EPERM:
    case EROFS: throw CopyFailure(70, "Permission denied", file, reason);
    case ENOSPC:
    case EDQUOT: throw CopyFailure(61, "Disk full", file, reason);
    default: throw CopyFailure(75, "Path/File access error", file, reason);
    }
}

[[noreturn]] void refuse(const fs::path& file, mode_t mode)
{
    throw CopyFailure(75, "Path/File access error", file, std::string("it ") + vantor::fileKindText(mode));
}

fs::path native(std::string_view path)
{
    try {
        return vantor::nativePath(path);
    } catch (const vantor::Error& e) {
        throw CopyFailure(52, "Bad file name or number", std::string(path), e.what());
    }
}

struct Entry {
    std::string name;
    bool folder = false;
    bool regular = false;
    mode_t mode = 0; // as lstat gives it
};

// The folder's entries in byte order of their names, links not followed. A name holding "\" would
// read as folders in a path from data: such an entry is left out.
std::vector<Entry> listFolder(const fs::path& folder)
{
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        fail(errno, folder);
    std::vector<Entry> entries;
    while (const dirent* d = ::readdir(dir)) {
        const std::string name = d->d_name;
        if (name == "." || name == ".." || name.find('\\') != std::string::npos)
            continue;
        struct stat st {};
        if (::fstatat(::dirfd(dir), d->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        entries.push_back({name, S_ISDIR(st.st_mode), S_ISREG(st.st_mode), st.st_mode});
    }
    ::closedir(dir);
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
    return entries;
}

bool entryExists(const fs::path& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

// A copy goes only over a regular file of its name, or where there is none: a device node, FIFO,
// socket, symbolic link or folder at a target's name is refused with the copy-failure message and
// stays as it is (the installer neither replaces it nor writes through it).
void refuseUnlessRegularOrAbsent(const fs::path& path)
{
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
        if (errno == ENOENT)
            return;
        fail(errno, path);
    }
    if (!S_ISREG(st.st_mode))
        refuse(path, st.st_mode);
}

// "Attributes normal": the owner may write; set-user and set-group bits go.
void clearAttributes(const fs::path& path)
{
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode))
        ::chmod(path.c_str(), (st.st_mode & 0777) | S_IWUSR);
}

// With VANTOR_RENDEX_HOLD_COPY naming a file, a copy stops after its first block until that file
// exists (at most a minute), so that a test can end the installer while a temporary is half written.
void holdForTest()
{
    const char* release = std::getenv("VANTOR_RENDEX_HOLD_COPY");
    if (!release || !*release)
        return;
    const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    struct stat st {};
    while (::stat(release, &st) != 0 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

// Copies a regular file over `to` through a temporary file in the same folder that is renamed over
// it (so a running program's file can be replaced), keeping the source's modification time. The
// temporary is removed on failure and on SIGINT, SIGTERM and SIGHUP (copy_temporary.h).
void copyFileOver(const fs::path& from, const fs::path& to)
{
    refuseUnlessRegularOrAbsent(to);
    const int in = ::open(from.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (in < 0)
        fail(errno, from);
    struct stat st {};
    if (::fstat(in, &st) != 0) {
        const int error = errno;
        ::close(in);
        fail(error, from);
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(in);
        refuse(from, st.st_mode);
    }
    const mode_t mode = (st.st_mode & 0111) ? 0755 : 0644;
    std::optional<CopyTemporary> temporary;
    int out = -1;
    for (int attempt = 0; out < 0 && attempt < 100; ++attempt) {
        const fs::path candidate = to.parent_path() / CopyTemporaryName(to.filename().string(), ::getpid(), attempt);
        // Registered before it exists: a signal between the open and the registration would
        // otherwise leave it behind.
        temporary.emplace(candidate);
        out = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (out < 0) {
            const int error = errno;
            temporary->keep(); // not ours: an existing file of that name stays
            temporary.reset();
            errno = error;
            if (error != EEXIST)
                break;
        }
    }
    if (out < 0) {
        const int error = errno;
        ::close(in);
        fail(error, to);
    }
    int error = 0;
    bool plain = false;
    bool held = false;
    for (;;) {
        ssize_t n = 0;
        if (!plain) {
            n = ::copy_file_range(in, nullptr, out, nullptr, std::size_t(1) << 20, 0);
            if (n < 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP)) {
                plain = true;
                continue;
            }
        } else {
            char buffer[1 << 16];
            n = ::read(in, buffer, sizeof buffer);
            for (ssize_t done = 0; n > 0 && done < n;) {
                const ssize_t w = ::write(out, buffer + done, static_cast<std::size_t>(n - done));
                if (w < 0) {
                    n = -1;
                    break;
                }
                done += w;
            }
        }
        if (n == 0)
            break;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            error = errno;
            break;
        }
        if (!held) {
            held = true;
            holdForTest();
        }
    }
    const timespec times[2] = {st.st_atim, st.st_mtim};
    if (!error && (::fchmod(out, mode) != 0 || ::futimens(out, times) != 0))
        error = errno;
    if (::close(out) != 0 && !error)
        error = errno;
    ::close(in);
    if (!error) {
        // Checked again at the rename: what took the target's name meanwhile is not replaced.
        struct stat there {};
        if (::lstat(to.c_str(), &there) == 0 && !S_ISREG(there.st_mode))
            refuse(to, there.st_mode); // the temporary goes with `temporary`
    }
    if (!error && ::rename(temporary->path().c_str(), to.c_str()) != 0)
        error = errno;
    if (error)
        fail(error, to); // the temporary goes with `temporary`
    temporary->keep();
}

// --- Folder names and placements ---

// "C:\A\\B\" with doubled separators made single, except at the start ("\\server\share").
std::string normalised(std::string path)
{
    for (std::size_t at = path.find("\\\\", 2); at != std::string::npos; at = path.find("\\\\", at))
        path.erase(at, 1);
    return path;
}

// base (ending in "\") followed by a relative folder and "\", or base alone for the top folder.
std::string under(const std::string& base, const std::string& relative)
{
    return normalised(relative.empty() ? base : base + relative + "\\");
}

std::string replaceAllNoCase(std::string text, std::string_view from, std::string_view to)
{
    const std::string upperFrom = toUpperAscii(from);
    for (std::size_t at = toUpperAscii(text).find(upperFrom); at != std::string::npos;
         at = toUpperAscii(text).find(upperFrom, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

enum class Kind { Skip, Plain, Program };

// Where the rules put one file.
struct Placement {
    Kind kind = Kind::Skip;
    std::string folder;       // destination folder, ending in "\"
    std::string sourceFolder; // empty: the file's own folder on the media
    bool setupCopy = false;   // the setup copy of INSTALL.INI, rewritten after the copy
};

Placement skip()
{
    return {};
}

Placement plain(std::string folder)
{
    return {Kind::Plain, std::move(folder), {}, false};
}

Placement program(std::string folder)
{
    return {Kind::Program, std::move(folder), {}, false};
}

// The programs whose toolbar client keys each member writes.
bool registersProgram(TreeMember member, std::string_view name)
{
    switch (member) {
    case TreeMember::XNP: return name == "ZUB32.EXE" || name == "VALMAR.EXE";
    case TreeMember::DAX: return name == "DAX.EXE";
    case TreeMember::QEL: return name == "QEL.EXE";
    case TreeMember::KVO: return name == "KVO.EXE" || name == "YRN.EXE";
    }
    return false;
}

// --- The tree walk ---

class TreeWalk {
public:
    TreeWalk(InstallerState& state, InstallerUi& ui, TreeMember member) : m_state(state), m_ui(ui), m_member(member) {}

    void walk(const std::string& folder)
    {
        std::vector<Entry> entries;
        try {
            entries = listFolder(native(folder));
            const std::string relative = relativeFolder(folder);
            for (const Entry& entry : entries)
                if (!entry.folder)
                    file(folder, relative, entry);
        } catch (const CopyFailure& failure) {
            report(failure.number(), failure.what(), failure.detail());
            return;
        } catch (const std::exception& failure) {
            report(75, "Path/File access error", failure.what());
            return;
        }
        for (const Entry& entry : entries)
            if (entry.folder)
                walk(vantor::pathJoin(folder, entry.name));
    }

private:
    std::string relativeFolder(const std::string& folder) const
    {
        const std::string& root = m_state.MediaRootPath;
        if (folder.size() >= root.size() && vantor::iequalsAscii(folder.substr(0, root.size()), root)) {
            std::string relative = folder.substr(root.size());
            while (!relative.empty() && relative.front() == '\\')
                relative.erase(0, 1);
            return relative;
        }
        return folder;
    }

    // The member's message, its number and text, then the file and the reason in brackets.
    void report(long number, const std::string& text, const std::string& detail)
    {
        m_state.LastErrorNumber = number;
        m_state.LastErrorText = text;
        ++m_state.CopyFailures;
        const std::string system = m_member == TreeMember::XNP   ? std::string("XNP")
                                   : m_member == TreeMember::DAX ? std::string("DAX")
                                                                 : m_state.SystemType;
        vantor::messages::messageBox("An Error occured. Please restart your computer and try the install of " + system +
                                         " again. " + std::to_string(number) + " " + text + " (" + detail + ")",
                                     kCaption, vantor::messages::Buttons::Ok);
    }

    void file(const std::string& folder, const std::string& relative, const Entry& entry)
    {
        ++m_state.FilesDone;
        const long long percent =
            m_state.FilesTotal > 0 ? static_cast<long long>(m_state.FilesDone) * 100 / m_state.FilesTotal : 100;
        m_ui.DrawProgress(static_cast<int>(std::min<long long>(percent, 32767)));
        m_ui.Pump();
        const std::string name = toUpperAscii(entry.name);
        const std::string source = vantor::pathJoin(folder, entry.name);
        // A link, pipe or device on the medium is never read nor copied. Where a step would copy
        // it, that copy fails as any other does; where the rules skip its name, it goes unnoticed.
        const bool toolbarProgram = name == "WEXOBAR.EXE" || name == "KAPLO.EXE";
        if (!entry.regular && toolbarProgram)
            refuse(native(source), entry.mode);
        if (toolbarProgram)
            toolbarPair(source, entry.name);
        if (m_member == TreeMember::QEL && entry.regular)
            QueuePdfReaderInstaller(m_state, folder, entry.name);
        if (name == "WEXOBAR.EXE")
            WriteToolbarClientKeys(m_state, name, {});

        const std::string upperRelative = toUpperAscii(relative);
        const Placement placement = m_state.ServerCopyMode ? serverCopyRule(upperRelative, name)
                                                           : mediaRule(folder, relative, upperRelative, name);
        if (placement.kind == Kind::Skip)
            return;
        if (!entry.regular && placement.sourceFolder.empty())
            refuse(native(source), entry.mode);
        const std::string destination = placement.folder + entry.name;
        const std::string from = placement.sourceFolder.empty() ? source : placement.sourceFolder + entry.name;
        if (placement.kind == Kind::Program)
            programCopy(from, placement.folder, destination, name);
        else
            plainCopy(from, placement.folder, destination, name);
        if (placement.setupCopy)
            WriteServerSetupCopy(m_state, destination);
        if (registersProgram(m_member, name))
            WriteToolbarClientKeys(m_state, name, destination);
        if (m_member == TreeMember::KVO && matchesPattern("*.OCX", name) &&
            vantor::iequalsAscii(placement.folder, m_state.TargetFolderPath))
            m_state.CopiedControls.push_back(destination);
    }

    Placement serverCopyRule(const std::string& relative, const std::string& name) const
    {
        if (!relative.empty() && relative != "\\")
            return skip();
        if (matchesPattern("*.EXE", name))
            return program(m_state.TargetFolderPath);
        static const std::vector<std::string> xnp = {"*.LDB", "DEALER.MDB", "*.INI", "LOCALXNP.MDB"};
        static const std::vector<std::string> dax = {"*.LDB", "CDDAX.MDB", "*.INI", "LOCALXNP.MDB"};
        static const std::vector<std::string> other = {"*.LDB"};
        const auto& kept = m_member == TreeMember::XNP ? xnp : m_member == TreeMember::DAX ? dax : other;
        for (const std::string& pattern : kept)
            if (matchesPattern(pattern, name))
                return skip();
        return plain(m_state.TargetFolderPath);
    }

    Placement mediaRule(const std::string& folder, const std::string& relative, const std::string& upperRelative,
                        const std::string& name) const
    {
        switch (m_member) {
        case TreeMember::KVO: return kvoRule(folder, relative, upperRelative, name);
        case TreeMember::XNP: return xnpRule(folder, relative, upperRelative, name);
        case TreeMember::DAX: return daxRule(folder, relative, upperRelative, name);
        case TreeMember::QEL: return qelRule(relative, upperRelative, name);
        }
        return skip();
    }

    // The top folder and ENGLISH of a server installation go into the setup folder.
    Placement setupRule(const std::string& upperRelative, const std::string& name, const std::string& setupFolder) const
    {
        if (!m_state.ServerInstall || (!upperRelative.empty() && upperRelative != "ENGLISH"))
            return skip();
        Placement placement = plain(setupFolder);
        placement.setupCopy = upperRelative == "ENGLISH" && name == "INSTALL.INI";
        return placement;
    }

    Placement programFolderRule(const std::string& name) const
    {
        return matchesPattern("*.EXE", name) ? program(m_state.TargetFolderPath) : plain(m_state.TargetFolderPath);
    }

    Placement kvoRule(const std::string& folder, const std::string& relative, const std::string& upperRelative,
                      const std::string& name) const
    {
        const std::string& target = m_state.TargetFolderPath;
        if (matchesPattern("KVO*", upperRelative)) {
            if (upperRelative == "KVO") {
                if (!matchesPattern("YRN*", name) && !matchesPattern("KVO*", name))
                    return matchesPattern("*DLL", name) ? skip() : plain(target);
                return programFolderRule(name);
            }
            const std::string upperFolder = toUpperAscii(folder);
            const std::string folded = FoldedFolder(under(target, relative), "KVO");
            if (matchesPattern("*\\IE5*", upperFolder) || matchesPattern("*IMAGES*", upperFolder) ||
                matchesPattern("*NEWS*", upperFolder) || m_state.ServerInstall)
                return plain(folded);
            return skip();
        }
        if (matchesPattern("*QRT DEALER UTILITY*", upperRelative))
            return plain(under(target, relative));
        return setupRule(upperRelative, name, target + m_state.SystemType + "SETUP\\");
    }

    Placement xnpRule(const std::string&, const std::string& relative, const std::string& upperRelative,
                      const std::string& name) const
    {
        if (upperRelative == "ZUB")
            return programFolderRule(name);
        if (matchesPattern("ZUB*", upperRelative)) {
            if (name == "DEALER.MDB")
                return entryExists(native(m_state.DataPath + name)) ? skip() : plain(m_state.DataPath);
            return m_state.ServerInstall ? plain(FoldedFolder(under(m_state.TargetFolderPath, relative), "ZUB"))
                                         : skip();
        }
        return setupRule(upperRelative, name, m_state.TargetFolderPath + "SETUP\\");
    }

    Placement daxRule(const std::string& folder, const std::string& relative, const std::string& upperRelative,
                      const std::string& name) const
    {
        if (upperRelative == "DAX")
            return programFolderRule(name);
        if (matchesPattern("DAX*", upperRelative)) {
            const std::string folded = FoldedFolder(under(m_state.TargetFolderPath, relative), "DAX");
            if (matchesPattern("*IMAGES*", toUpperAscii(folder)))
                return plain(folded);
            if (name == "CDDAX.MDB")
                return plain(m_state.DataPath);
            return m_state.ServerInstall ? plain(folded) : skip();
        }
        return setupRule(upperRelative, name, m_state.TargetFolderPath + "SETUP\\");
    }

    Placement qelRule(const std::string& relative, const std::string& upperRelative, const std::string& name) const
    {
        const std::string& target = m_state.TargetFolderPath;
        if (matchesPattern("DATA\\PROGRAM FILES*", upperRelative)) {
            if (name == "LANGUAGES.INI" || name == "QEL.INI")
                return skip();
            return programFolderRule(name);
        }
        if (m_state.ServerInstall) {
            for (const char* pattern : {"TOOLBAR*", "IE5*", "ACROBAT*", "ENGLISH*", "RESTART*"})
                if (matchesPattern(pattern, upperRelative))
                    return plain(under(target + "PDF\\CLIENT SETUP\\", relative));
            if (matchesPattern("DATA\\CLIENT SETUP*", upperRelative)) {
                Placement placement =
                    plain(under(target, replaceAllNoCase(relative, "DATA\\CLIENT SETUP", "PDF\\CLIENT SETUP")));
                if (name == "LANGUAGES.INI" || name == "QEL.INI")
                    placement.sourceFolder = target; // the files this installation generated
                return placement;
            }
        }
        if (!matchesPattern("PDF*", upperRelative))
            return name == "SETUP FOR WINDOWS7.EXE" ? plain(target + "PDF\\CLIENT SETUP\\") : skip();
        for (int k = 1; k <= kMaxLanguages; ++k) {
            const std::string& extension = m_state.LanguageExtension[static_cast<std::size_t>(k)];
            if (!extension.empty() && upperRelative.ends_with(extension))
                return plain(under(target, relative));
        }
        return skip();
    }

    // The dealer's notes databases are never replaced by a copy from the media.
    static bool isNotesDatabase(const std::string& name)
    {
        return matchesPattern("KVONOTES*.MDB", name) || matchesPattern("YRNNOTES*.MDB", name);
    }

    void plainCopy(const std::string& source, const std::string& folder, const std::string& destination,
                   const std::string& name)
    {
        m_ui.ShowFileName(destination);
        m_ui.Pump();
        createFolder(folder);
        const fs::path to = destinationFile(folder, destination.substr(folder.size()));
        if (entryExists(to)) {
            if (isNotesDatabase(name))
                return;
            refuseUnlessRegularOrAbsent(to);
            clearAttributes(to);
        }
        // The copy is made with the owner's write permission and no set-id bits: its attributes
        // are normal already.
        copyFileOver(native(source), to);
        ResetEquivalentsOfReplacedDatabase(m_state, name, folder);
    }

    void programCopy(const std::string& source, const std::string& folder, const std::string& destination,
                     const std::string& name)
    {
        m_ui.ShowFileName(destination);
        createFolder(folder);
        const fs::path to = destinationFile(folder, destination.substr(folder.size()));
        // Before the version stamps are compared: reading a FIFO's would wait for good.
        refuseUnlessRegularOrAbsent(to);
        const bool there = entryExists(to);
        if (there)
            clearAttributes(to);
        EndProgram(m_state, name);
        if (!there || SourceIsNewer(source, destination)) {
            copyFileOver(native(source), to);
            clearAttributes(to);
        }
    }

    void toolbarPair(const std::string& source, const std::string& fileName)
    {
        const std::string destination = m_state.ToolbarFolder + fileName;
        CreatePath(m_state, m_state.ToolbarFolder);
        sweepStaleTemporaries(m_state.ToolbarFolder);
        const fs::path to = native(destination);
        refuseUnlessRegularOrAbsent(to);
        const bool there = entryExists(to);
        if (there)
            clearAttributes(to);
        m_ui.ShowFileName(destination);
        for (const char* program :
             {"WEXOBAR.EXE", "VALMAR.EXE", "ZUB32.EXE", "DAX.EXE", "KVO.EXE", "YRN.EXE", "QEL.EXE", "KAPLO.EXE"})
            EndProgram(m_state, program);
        if (!there || SourceIsNewer(source, destination)) {
            copyFileOver(native(source), to);
            clearAttributes(to);
        }
        const std::string command = "\"" + destination + "\" /RegServer";
        LogCommand(command, std::to_string(ShellAndWait(command, kRegServerWait)));
    }

    // Makes the destination folder once per walk: a folder of many files is not walked up again
    // for each of them. A folder that could not be made is tried again with its next file.
    void createFolder(const std::string& folder)
    {
        if (!m_createdFolders.contains(folder) && CreatePath(m_state, folder))
            m_createdFolders.insert(folder);
        sweepStaleTemporaries(folder);
    }

    // The first copy into a folder removes what an installer killed there before left behind.
    void sweepStaleTemporaries(const std::string& folder)
    {
        if (!m_sweptFolders.insert(folder).second)
            return;
        try {
            RemoveStaleCopyTemporaries(native(folder));
        } catch (const CopyFailure&) {
            // A folder of no native path gets no copy either.
        }
    }

    // The native path of a file in a destination folder (a path from data), resolved as nativePath
    // resolves it - the exact name, else the byte-wise smallest name that matches without regard
    // to case, else the name as given - from one listing of the folder, kept up to date with the
    // files created in it: an image folder of tens of thousands of files is not scanned per file.
    fs::path destinationFile(const std::string& folder, const std::string& fileName)
    {
        auto it = m_folders.find(folder);
        if (it == m_folders.end()) {
            FolderIndex index;
            index.native = native(folder);
            if (DIR* dir = ::opendir(index.native.c_str())) {
                while (const dirent* d = ::readdir(dir)) {
                    const std::string name = d->d_name;
                    auto [at, inserted] = index.byUpperName.emplace(toUpperAscii(name), name);
                    if (!inserted && name < at->second)
                        at->second = name;
                }
                ::closedir(dir);
            }
            it = m_folders.emplace(folder, std::move(index)).first;
        }
        FolderIndex& index = it->second;
        if (entryExists(index.native / fileName))
            return index.native / fileName;
        const std::string key = toUpperAscii(fileName);
        if (const auto found = index.byUpperName.find(key);
            found != index.byUpperName.end() && entryExists(index.native / found->second))
            return index.native / found->second;
        index.byUpperName[key] = fileName; // created under this name
        return index.native / fileName;
    }

    struct FolderIndex {
        fs::path native;
        std::map<std::string, std::string> byUpperName;
    };

    InstallerState& m_state;
    InstallerUi& m_ui;
    TreeMember m_member;
    std::map<std::string, FolderIndex> m_folders;
    std::set<std::string> m_createdFolders;
    std::set<std::string> m_sweptFolders;
};

void countFolder(InstallerState& state, const fs::path& folder)
{
    for (const Entry& entry : listFolder(folder)) {
        if (entry.folder)
            countFolder(state, folder / entry.name);
        else
            ++state.FilesTotal;
    }
}

} // namespace

// --- Entry points ---

void CountFiles(InstallerState& state, std::string_view folder)
{
    try {
        countFolder(state, vantor::nativePath(folder));
    } catch (const CopyFailure& failure) {
        throw vantor::Error(ENOENT, "cannot count the files of " + std::string(folder) + ": " + failure.what() + " (" +
                                        failure.detail() + ")");
    }
}

void InstallTree(InstallerState& state, InstallerUi& ui, TreeMember member)
{
    TreeWalk(state, ui, member).walk(state.MediaRootPath);
}

std::string FoldedFolder(std::string_view folder, std::string_view system)
{
    const std::string doubled = std::string(system) + "\\" + std::string(system);
    return replaceAllNoCase(std::string(folder), doubled, system);
}

bool SourceIsNewer(std::string_view source, std::string_view destination)
{
    return GetVersionStamp(source) > GetVersionStamp(destination);
}

} // namespace rendex
