/*
 * Finds the installed and the medium's build files from the edition's traits and the registry's
 * "Image Path". It compares their "CDBuildID" numbers and, when the medium is newer, marks the
 * installed file, asks the user and starts the medium's setup program detached. LocateReleaseFiles
 * feeds ReadBuildNumber and StartSetupProgram, and CheckRelease drives them in that order; only
 * CheckRelease shows messages. StartSetupProgram checks the folder first, then the program, by
 * owner and write bits, and returns the reason rather than throwing.
 */
#include "core/release_check.h"

#include "core/settings.h"
#include "base/error.h"
#include "ini/ini.h"
#include "messages/messages.h"
#include "path/path.h"
#include "process/process.h"
#include "resources/string_ids.h"

#include <sys/stat.h>
#include <unistd.h>

namespace kvo {

namespace {

// A medium file name in data form, or the empty text when the medium's path cannot be mapped.
std::string mediumFile(const std::string& medium, std::string_view name)
{
    return vantor::pathJoin(medium, name);
}

// Gives the reason text when the entry cannot be stat'ed, is owned by a user other than root and
// the effective user, or has the group or other write bit set; otherwise no value. stat follows
// symbolic links, so the target's owner and mode are what count.
std::optional<std::string> refuseUnsafe(const std::filesystem::path& entry)
{
    struct stat st {};
    if (::stat(entry.c_str(), &st) != 0)
        return "cannot be found: " + entry.string();
    if (st.st_uid != 0 && st.st_uid != ::geteuid())
        return "is owned by another user: " + entry.string();
    if (st.st_mode & (S_IWGRP | S_IWOTH))
        return "is writable by others: " + entry.string();
    return std::nullopt;
}

} // namespace

ReleaseFiles LocateReleaseFiles(Edition edition, const std::filesystem::path& programFolder)
{
    const auto& traits = Traits(edition);
    ReleaseFiles files;
    // Without a program folder the installed build file stays empty, ReadBuildNumber gives -1 for
    // it, and any medium build counts as newer.
    if (!programFolder.empty())
        files.installedBuildFile = (programFolder / std::string(traits.buildFile)).string();
    const std::string imagePath = GetRegistryString(vantor::HKEY_LOCAL_MACHINE, traits.settingsKey, "Image Path");
    files.medium = vantor::pathParent(imagePath);
    if (!files.medium.empty()) {
        files.mediumBuildFile = mediumFile(files.medium, traits.buildFile);
        files.setupFolder = mediumFile(files.medium, traits.setupFolder);
        files.setupProgram = mediumFile(files.setupFolder, "setup.exe");
    }
    return files;
}

int ReadBuildNumber(const std::string& buildFile)
{
    if (buildFile.empty())
        return -1;
    try {
        return vantor::ini::readInt(buildFile, "Version", "CDBuildID", -1);
    } catch (const vantor::Error&) {
        return -1;
    }
}

std::optional<std::string> StartSetupProgram(const std::filesystem::path& program, const std::filesystem::path& folder)
{
    if (auto refused = refuseUnsafe(folder))
        return "The setup folder " + *refused;
    if (auto refused = refuseUnsafe(program))
        return "The setup program " + *refused;
    std::string error;
    if (!vantor::process::startDetached(vantor::process::Command(program).inFolder(folder), &error))
        return error.empty() ? std::string("The setup program could not be started") : error;
    return std::nullopt;
}

ReleaseCheck CheckRelease(Edition edition, const std::filesystem::path& programFolder)
{
    const ReleaseFiles files = LocateReleaseFiles(edition, programFolder);
    const int mediumBuild = ReadBuildNumber(files.mediumBuildFile);
    const int installedBuild = ReadBuildNumber(files.installedBuildFile);
    // Example: medium 121 with installed 120 goes on to the question; medium 121 with installed
    // 121, or a missing medium file (-1), is Current.
    if (mediumBuild == -1 || installedBuild >= mediumBuild)
        return ReleaseCheck::Current;

    if (!files.installedBuildFile.empty()) {
        // An installed file the catalogue may not write (a shared program folder) is no reason
        // to stop: the mark only tells the setup program that the client asked for the update.
        (void)vantor::WritePrivateProfileString("STATUS", "ClientUpdateActivated", "1",
                                                files.installedBuildFile.c_str());
    }
    using vantor::messages::Answer;
    using vantor::messages::Buttons;
    using vantor::messages::Icon;
    if (vantor::messages::messageBoxId(vantor::resources::ids::kNewerReleaseQuestion, Buttons::YesNo, Icon::Warning) ==
        Answer::Yes) {
        std::optional<std::string> refused;
        // Errors thrown while the paths are converted or the process is started become a refusal
        // like the returned reasons, so both show the same message and the result is still
        // Closing.
        try {
            refused = StartSetupProgram(vantor::nativePath(files.setupProgram), vantor::nativePath(files.setupFolder));
        } catch (const vantor::Error& e) {
            refused = e.what();
        }
        if (refused)
            vantor::messages::messageBoxId(vantor::resources::ids::kSetupCannotStart, Buttons::Ok, Icon::Warning);
    }
    return ReleaseCheck::Closing;
}

} // namespace kvo
