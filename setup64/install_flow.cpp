#include "install_flow.h"

#include "base/text.h"
#include "install_settings.h"
#include "messages/messages.h"
#include "path/path.h"
#include "pdf_languages.h"
#include "platform_functions.h"
#include "rendex.h"
#include "tree_copy.h"

#include <chrono>
#include <filesystem>
#include <thread>

namespace rendex {

namespace {

constexpr std::int32_t kStartWait = 1000;

// Waits for `ms`, letting window messages run.
void pause(InstallerUi& ui, int ms)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
        ui.Pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

void cutMediaRoot(InstallerState& state, std::size_t length)
{
    state.MediaRoot = state.MediaRoot.substr(0, length);
    state.MediaRootPath = state.MediaRootPath.substr(0, length);
}

// The source up to the backslash that begins `marker` (searched upper-cased); empty without it.
void mediaRootBefore(InstallerState& state, std::string_view marker)
{
    const auto at = state.SourceFolder.find(marker);
    state.MediaRoot = state.SourceFolder;
    state.MediaRootPath = state.SourceFolderPath;
    cutMediaRoot(state, at == std::string::npos ? 0 : at + 1);
}

bool exists(const std::string& path)
{
    return vantor::pathExists(path);
}

void runLogged(const std::string& command, std::int32_t waitMs)
{
    LogCommand(command, std::to_string(ShellAndWait(command, waitMs)));
}

// Counts the files of the tree under MediaRoot for the progress display. Done before a block
// writes any setting, so that a medium that cannot be read (missing, a network share, a folder
// that cannot be listed) ends the run with a message and leaves everything as it was.
bool countMedia(InstallerState& state)
{
    state.FilesTotal = 0;
    state.FilesDone = 0;
    try {
        CountFiles(state, state.MediaRootPath);
        return true;
    } catch (const std::exception& failure) {
        vantor::messages::messageBox("The installation media cannot be read from " + state.MediaRootPath + "\r\n" +
                                         failure.what(),
                                     kCaption, vantor::messages::Buttons::Ok, vantor::messages::Icon::Error);
        return false;
    }
}

// The progress window and the tree copy of one block, its files counted.
void copyTree(InstallerState& state, InstallerUi& ui, TreeMember member)
{
    ui.OpenProgress("TOVI " + state.SystemType);
    InstallTree(state, ui, member);
    pause(ui, 2000);
    ui.CloseProgress();
}

// The catalogue's image and news folders are where the tree copy folds the media's
// "KVO\IMAGES" and "KVO\NEWS" to, also for a target that does not end in "KVO\".
void pointSettingsAtCopiedFolders(InstallerState& state)
{
    const std::string key = catalogueSettingsKey(state.SystemType);
    const std::string images = FoldedFolder(state.TargetFolder + "KVO\\IMAGES\\", "KVO");
    const std::string news = FoldedFolder(state.TargetFolder + "KVO\\NEWS\\", "KVO");
    if (state.ImagePath == state.TargetFolder + "IMAGES\\" && images != state.ImagePath) {
        state.ImagePath = images;
        RegWriteString(vantor::HKEY_LOCAL_MACHINE, key, "Image Path", images);
    }
    if (state.NewsPath == state.TargetFolder + "NEWS\\" && news != state.NewsPath) {
        state.NewsPath = news;
        RegWriteString(vantor::HKEY_LOCAL_MACHINE, key, "News Path", news);
    }
}

// The medium's program folder carries both catalogue editions and the tree copy installs both
// with their toolbar buttons: the edition not named on the command line needs its settings too,
// or it starts without a catalogue.
void writeOtherEditionSettings(const InstallerState& state)
{
    const std::string other = state.SystemType == "KVO" ? "YRN" : "KVO";
    if (!exists(state.MediaRootPath + "KVO\\" + other + ".EXE") || !EditionSettingsFree(state, other))
        return;
    InstallerState edition = state;
    edition.SystemType = other;
    WriteEditionSettings(edition);
    pointSettingsAtCopiedFolders(edition);
}

int catalogueBlock(InstallerState& state, InstallerUi& ui)
{
    state.ServerCopyMode = exists(state.MediaRootPath + state.SystemType + "SETUP\\INSTALL.INI");
    if (!state.ServerCopyMode && state.MediaRoot.ends_with("\\KVO\\"))
        cutMediaRoot(state, state.MediaRoot.size() - 4);
    if (!countMedia(state))
        return 1;
    if (!state.ServerCopyMode) {
        WriteCatalogueSettings(state);
        pointSettingsAtCopiedFolders(state);
        writeOtherEditionSettings(state);
        state.ServerInstall = ui.ChooseServerInstall();
    }
    copyTree(state, ui, TreeMember::KVO);
    // No step of the media registers the controls the catalogue hosts: register those copied.
    for (const std::string& control : state.CopiedControls)
        runLogged("regsvr32 /s  \"" + control + "\"", kStartWait);
    return 0;
}

int qelBlock(InstallerState& state, InstallerUi& ui)
{
    state.ServerCopyMode = !exists(state.MediaRootPath + "Data\\Client Setup\\Data\\Program Files\\qel.exe");
    if (state.ServerCopyMode)
        ui.Beep();
    if (!countMedia(state))
        return 1;
    if (!state.ServerCopyMode && !SelectPdfLanguages(state, ui))
        return 1;
    WriteQelIni(state);
    if (!state.ServerCopyMode)
        state.ServerInstall = ui.ChooseServerInstall();
    copyTree(state, ui, TreeMember::QEL);
    if (exists(state.TargetFolderPath + "QEL.EXE"))
        runLogged("regsvr32 /s  \"" + state.TargetFolder + "QEL.EXE\"", kStartWait);
    WriteInstallAcrobat();
    if (state.AcrobatQueued)
        runLogged("\"" + state.TargetFolder + "InstallAcrobat.EXE\"", kStartWait);
    return 0;
}

// DAX and XNP: the program folder "<word>\SYSTEM\WINDOWS64" on the media, INI files of their own.
int siblingBlock(InstallerState& state, InstallerUi& ui, TreeMember member, std::string_view folderWord)
{
    state.ServerCopyMode = exists(state.MediaRootPath + "SETUP\\INSTALL.INI");
    if (!state.ServerCopyMode)
        mediaRootBefore(state, "\\" + std::string(folderWord) + "\\SYSTEM\\WINDOWS64");
    if (state.MediaRoot.empty()) {
        vantor::messages::messageBox("No installation media found from " + state.SourceFolderPath, kCaption,
                                     vantor::messages::Buttons::Ok, vantor::messages::Icon::Error);
        return 1;
    }
    if (!countMedia(state))
        return 1;
    if (member == TreeMember::DAX)
        WriteDaxIni(state);
    else
        WriteZubIni(state);
    if (!state.ServerCopyMode)
        state.ServerInstall = ui.ChooseServerInstall();
    copyTree(state, ui, member);
    return 0;
}

} // namespace

void FindMediaRoot(InstallerState& state)
{
    state.MediaRoot = state.SourceFolder;
    state.MediaRootPath = state.SourceFolderPath;
    if (state.SystemType != "QEL") {
        mediaRootBefore(state, "\\SYSTEM\\WINDOWS64");
        return;
    }
    // The shortest leading path that holds SETUP.EXE.
    std::string built, builtPath;
    std::size_t start = 0;
    while (start < state.SourceFolder.size()) {
        std::size_t end = state.SourceFolder.find('\\', start);
        if (end == std::string::npos)
            end = state.SourceFolder.size();
        if (end > start) {
            built += state.SourceFolder.substr(start, end - start) + "\\";
            builtPath += state.SourceFolderPath.substr(start, end - start) + "\\";
            if (exists(builtPath + "SETUP.EXE")) {
                state.MediaRoot = built;
                state.MediaRootPath = builtPath;
                return;
            }
        }
        start = end + 1;
    }
    state.MediaRoot = built;
    state.MediaRootPath = builtPath;
}

int RunInstall(InstallerState& state, InstallerUi& ui)
{
    // A drive's root always exists on Windows; here the target drive's folder may not yet.
    try {
        std::filesystem::create_directories(vantor::driveFolder(state.TargetFolder.front()));
    } catch (const std::exception&) {
        // CreatePath below meets the same failure and keeps it.
    }
    CreatePath(state, state.TargetFolderPath);
    CreatePath(state, state.ToolbarFolder);
    for (const char* program : {"WEXOBAR.EXE", "VALMAR.EXE", "ZUB32.EXE", "DAX.EXE", "KVO.EXE", "YRN.EXE", "QEL.EXE"})
        EndProgram(state, program);
    pause(ui, 300);
    EndProgram(state, "KAPLO.EXE");

    FindMediaRoot(state);
    const bool known = state.SystemType == "QEL" || state.SystemType == "KVO" || state.SystemType == "YRN" ||
                       state.SystemType == "DAX" || state.SystemType == "XNP";
    if (known && state.MediaRoot.empty()) {
        vantor::messages::messageBox("No installation media found from " + state.SourceFolderPath, kCaption,
                                     vantor::messages::Buttons::Ok, vantor::messages::Icon::Error);
        return 1;
    }
    int result = 0;
    if (state.SystemType == "QEL")
        result = qelBlock(state, ui);
    else if (state.SystemType == "KVO" || state.SystemType == "YRN")
        result = catalogueBlock(state, ui);
    else if (state.SystemType == "DAX")
        result = siblingBlock(state, ui, TreeMember::DAX, "DAX");
    else if (state.SystemType == "XNP")
        result = siblingBlock(state, ui, TreeMember::XNP, "ZUB");
    if (result != 0)
        return result;

    for (const char* library : {"C:\\Program Files\\Common Files\\Microsoft Shared\\DAO\\Dao3032.dll",
                                "C:\\Program Files (x86)\\Common Files\\Microsoft Shared\\DAO\\Dao3032.dll"})
        if (exists(library))
            runLogged("regsvr32 /s  \"" + std::string(library) + "\"", kStartWait);
    runLogged("\"" + state.ToolbarFolder + "WEXOBAR.EXE\"", kStartWait);
    // The run went on after each failed folder, as the dealer was told; its status says so.
    return state.CopyFailures > 0 ? 1 : 0;
}

} // namespace rendex
