/*
 * Writes the installer's settings: registry values under "Software\Vantor\<system>\Settings" for
 * the catalogue editions, INI files in the target for DAX, XNP and QEL, and the toolbar's client
 * keys. ReadINI and WriteINI take only the state, and each writer sets state.IniFile before it
 * reads or writes, so that assignment decides which file a call touches. Values read from the
 * media, the existing settings and the INI files are kept in the state, and later writers such as
 * WriteServerSetupCopy write them out again. A failed file write is caught and the run goes on.
 */
#include "install_settings.h"

#include "base/atomic_file.h"
#include "base/error.h"
#include "base/text.h"
#include "path/path.h"
#include "platform_functions.h"
#include "registry/registry.h"

#include <filesystem>

namespace rendex {

using vantor::HKEY_LOCAL_MACHINE;

namespace {

// KVO's settings key: WriteCatalogueSettings writes the maker's contact here whichever edition is
// being installed.
constexpr std::string_view kFirstEditionKey = "Software\\Vantor\\KVO\\Settings";
// The trailing backslash lets sub-keys be appended directly, as in
// "Software\Wexo\ToolBar\About/AppPath".
constexpr std::string_view kToolbarKey = "Software\\Wexo\\ToolBar\\";

// An INI value, with "Not Found!!!" read as missing.
std::string readOrEmpty(const InstallerState& state, std::string_view section, std::string_view key)
{
    std::string value = ReadINI(state, section, key);
    // Turning the kIniNotFound value into an empty string makes a missing key and an empty value
    // look the same to readOr.
    return value == kIniNotFound ? std::string() : value;
}

std::string readOr(const InstallerState& state, std::string_view section, std::string_view key,
                   const std::string& fallback)
{
    const std::string value = readOrEmpty(state, section, key);
    // For example, readOr(state, "PATHS", "DATABASE", target) returns target when DATABASE is
    // missing or empty.
    return value.empty() ? fallback : value;
}

bool fileExists(const std::string& path)
{
    try {
        // If the path cannot be converted or its status cannot be read, the file counts as
        // missing.
        return std::filesystem::is_regular_file(vantor::nativePath(path));
    } catch (const std::exception&) {
        return false;
    }
}

// The media's release: "Version" of "Customer_info" in ENGLISH\INSTALL.INI.
void readCustomerVersion(InstallerState& state)
{
    // Points IniFile at the media's file so the read below uses it; the writers that call this set
    // IniFile again before writing.
    state.IniFile = state.MediaRoot + "ENGLISH\\INSTALL.INI";
    state.CustomerVersion = readOrEmpty(state, "Customer_info", "Version");
}

// Copies the media's INI file into the target when the target has none (server-copy mode).
void copyFromMediaWhenMissing(const InstallerState& state, const std::string& name)
{
    const std::string target = state.TargetFolder + name;
    // A target file that already exists, even one that was edited, is left untouched.
    if (fileExists(target))
        return;
    try {
        // Checked both ways: the medium's file is read only when it is one, and the target is
        // written only where nothing or a regular file is (a link or FIFO of the name stays).
        vantor::writeFileAtomically(vantor::nativePath(target),
                                    vantor::readWholeFile(vantor::nativePath(state.MediaRoot + name)));
    } catch (const std::exception&) {
        // As every write of these settings: a failure leaves the run going on.
    }
}

// Two folders given as paths from data are the same folder: the same text without regard to case
// and to a final "\", or the same folder on disk.
bool sameFolder(std::string a, std::string b)
{
    // Trailing backslashes are stripped, so "C:\DATA\" and "c:\data" are equal at the text
    // comparison.
    for (std::string* path : {&a, &b})
        while (!path->empty() && path->back() == '\\')
            path->pop_back();
    // An empty side never matches, so an unset path is never taken for the target.
    if (a.empty() || b.empty())
        return false;
    if (vantor::iequalsAscii(a, b))
        return true;
    try {
        std::error_code ec;
        // With the error_code overload, a folder that does not exist gives false instead of
        // throwing; the catch covers the path conversion.
        return std::filesystem::equivalent(vantor::nativePath(a), vantor::nativePath(b), ec);
    } catch (const std::exception&) {
        return false;
    }
}

// The stored "Data Path" of an edition, read without creating its key.
std::string storedDataPath(std::string_view edition)
{
    try {
        // A value that is absent gives an empty string, as a failed read does.
        return vantor::registry::readString(HKEY_LOCAL_MACHINE, catalogueSettingsKey(edition), "Data Path")
            .value_or(std::string());
    } catch (const vantor::Error&) {
        return {};
    }
}

} // namespace

void ResetEquivalentsOfReplacedDatabase(const InstallerState& state, std::string_view fileName,
                                        std::string_view destinationFolder)
{
    // In server-copy mode no "Equivalents" value is reset.
    if (state.ServerCopyMode)
        return;
    const std::string name = vantor::toUpperAscii(fileName);
    // The upper-cased file name is checked against "KVO-*.MDB" and "YRN-*.MDB"; an edition whose
    // pattern does not match is skipped.
    for (const std::string edition : {"KVO", "YRN"}) {
        if (!vantor::matchesPattern(edition + "-*.MDB", name))
            continue;
        const bool installed = state.SystemType == edition;
        // For the edition being installed, the data path comes from the state
        // (writeEditionSettings set it to the target); for the other edition it is the stored
        // registry value.
        const std::string dataPath = installed ? state.DataPath : storedDataPath(edition);
        // "Equivalents" is set to "0" only when the replaced database lies in that edition's data
        // folder.
        if (sameFolder(dataPath, std::string(destinationFolder)))
            RegWriteString(HKEY_LOCAL_MACHINE, catalogueSettingsKey(edition), "Equivalents", "0", true);
    }
}

std::string catalogueSettingsKey(std::string_view system)
{
    // For example, catalogueSettingsKey("YRN") gives "Software\Vantor\YRN\Settings".
    return "Software\\Vantor\\" + std::string(system) + "\\Settings";
}

namespace {

// One edition's settings under `key`: customised paths and the language are kept, "Data Path"
// becomes the target; the paths written are left in `state`.
void writeEditionSettings(InstallerState& state, const std::string& key)
{
    // The existing values are read first so that customised paths and the language survive; an
    // empty one falls back to a folder under the target below.
    state.DataPath = RegReadString(HKEY_LOCAL_MACHINE, key, "Data Path");
    state.ImagePath = RegReadString(HKEY_LOCAL_MACHINE, key, "Image Path");
    state.NewsPath = RegReadString(HKEY_LOCAL_MACHINE, key, "News Path");
    state.NotesPath = RegReadString(HKEY_LOCAL_MACHINE, key, "Notes Path");
    state.ForewordPath = RegReadString(HKEY_LOCAL_MACHINE, key, "Foreword Path");
    state.LanguageCode = RegReadString(HKEY_LOCAL_MACHINE, key, "Language");

    // "Data Path" is always replaced by the target, whatever was stored.
    state.DataPath = state.TargetFolder;
    if (state.ImagePath.empty())
        state.ImagePath = state.TargetFolder + "IMAGES\\";
    if (state.NewsPath.empty())
        state.NewsPath = state.TargetFolder + "NEWS\\";
    if (state.NotesPath.empty())
        state.NotesPath = state.TargetFolder;
    if (state.ForewordPath.empty())
        state.ForewordPath = state.TargetFolder + "FOREWARD\\";
    // The language is not in the list written below, so its default is written here; a stored
    // language is kept and not written again.
    if (state.LanguageCode.empty()) {
        state.LanguageCode = "ENG";
        RegWriteString(HKEY_LOCAL_MACHINE, key, "Language", "ENG");
    }

    // The list holds pointers into the state, so the loop writes the current values, including the
    // version and dealer fields the caller has already put in the state.
    const std::pair<const char*, const std::string*> values[] = {
        {"Customer Version", &state.CustomerVersion},
        {"Data Path", &state.DataPath},
        {"Image Path", &state.ImagePath},
        {"News Path", &state.NewsPath},
        {"Notes Path", &state.NotesPath},
        {"Foreword Path", &state.ForewordPath},
        {"Tovi Name", &state.DealerName},
        {"Tovi Address", &state.DealerAddress},
        {"Tovi Phone", &state.DealerPhone},
        {"Tovi Fax", &state.DealerFax},
    };
    for (const auto& [name, value] : values)
        RegWriteString(HKEY_LOCAL_MACHINE, key, name, *value);
}

} // namespace

void WriteEditionSettings(InstallerState& state)
{
    writeEditionSettings(state, catalogueSettingsKey(state.SystemType));
}

// An edition is free when it has no stored data path, or that path is the target folder; a stored
// "D:\KVO\" with target "C:\KVO\" is not free unless both are the same folder on disk.
bool EditionSettingsFree(const InstallerState& state, std::string_view edition)
{
    const std::string stored = storedDataPath(edition);
    return stored.empty() || sameFolder(stored, state.TargetFolder);
}

void WriteCatalogueSettings(InstallerState& state)
{
    // The version and contact come from the media's INI and must be in the state before
    // writeEditionSettings writes them.
    readCustomerVersion(state);
    state.DealerName = readOrEmpty(state, "Customer_info", "TOVI_NAME");
    state.DealerAddress = readOrEmpty(state, "Customer_info", "TOVI_ADDRESS");
    state.DealerPhone = readOrEmpty(state, "Customer_info", "TOVI_PHONE");
    state.DealerFax = readOrEmpty(state, "Customer_info", "TOVI_FAX");
    writeEditionSettings(state, catalogueSettingsKey(state.SystemType));

    // Where and under which names the catalogue reads the maker's contact.
    const std::pair<const char*, const std::string*> contact[] = {
        {"Tovi Name", &state.DealerName},
        {"Tovi Address", &state.DealerAddress},
        {"Tovi Tel", &state.DealerPhone},
        {"Tovi Fax", &state.DealerFax},
    };
    for (const auto& [name, value] : contact)
        RegWriteString(HKEY_LOCAL_MACHINE, kFirstEditionKey, name, *value);
}

void WriteDaxIni(InstallerState& state)
{
    // In server-copy mode the media's DAX.INI is copied in when the target has none; otherwise the
    // release version is read from the media.
    if (state.ServerCopyMode) {
        copyFromMediaWhenMissing(state, "DAX.INI");
    } else {
        readCustomerVersion(state);
    }
    state.IniFile = state.TargetFolder + "DAX.INI";
    // Taken before any WriteINI, since a write could create the file; the first-time defaults
    // depend on it.
    const bool existed = fileExists(state.IniFile);
    state.DataPath = readOr(state, "PATHS", "DATABASE", state.TargetFolder);
    state.ImagePath = readOr(state, "PATHS", "IMAGE", state.TargetFolder + "IMAGES\\");
    state.LocalDatabasePath = readOr(state, "PATHS", "LOCALDATABASE", state.TargetFolder);
    // The defaults and the release are written only when a fresh, non-server installation finds no
    // DAX.INI.
    if (!state.ServerCopyMode && !existed) {
        state.LanguageCode = "GB";
        WriteINI(state, "Parameters", "MessageDisplay", "1");
        WriteINI(state, "Language", "setup", state.LanguageCode);
        WriteINI(state, "Version", "Release", state.CustomerVersion);
    }
    WriteINI(state, "Paths", "DATABASE", state.DataPath);
    WriteINI(state, "Paths", "LOCALDATABASE", state.LocalDatabasePath);
    WriteINI(state, "Paths", "IMAGE", state.ImagePath);
    // With MediaRoot "E:\" this writes "E:\DAX\DATA\" for a normal installation, and "E:\DATA\" in
    // server-copy mode.
    WriteINI(state, "Paths", "CDDRIVE", state.MediaRoot + (state.ServerCopyMode ? "DATA\\" : "DAX\\DATA\\"));
}

void WriteZubIni(InstallerState& state)
{
    if (state.ServerCopyMode) {
        copyFromMediaWhenMissing(state, "ZUB.INI");
    } else {
        readCustomerVersion(state);
    }
    // As in WriteDaxIni: the reads and writes below go to the target's ZUB.INI, and its existence
    // is taken before anything is written.
    state.IniFile = state.TargetFolder + "ZUB.INI";
    const bool existed = fileExists(state.IniFile);
    state.DataPath = readOr(state, "PATHS", "DATABASE", state.TargetFolder);
    if (!state.ServerCopyMode && !existed) {
        state.LanguageCode = "GB";
        WriteINI(state, "Parameters", "Retrieve", "False");
        WriteINI(state, "Parameters", "program", "False");
        WriteINI(state, "Language", "setup", state.LanguageCode);
        WriteINI(state, "Version", "Release", state.CustomerVersion);
        WriteINI(state, "Version", "Customer", state.CustomerVersion);
    }
    WriteINI(state, "Paths", "DATABASE", state.DataPath);
    WriteINI(state, "Paths", "CDDRIVE", state.MediaRoot + (state.ServerCopyMode ? "DATA\\" : "ZUB\\DATA\\"));
}

void WriteQelIni(const InstallerState& state)
{
    // An existing QEL.INI is never overwritten.
    const std::string file = state.TargetFolder + "QEL.INI";
    if (fileExists(file))
        return;
    // In server-copy mode the PDF folder is the source folder, otherwise the target: with target
    // "C:\QEL\" the file gets "pdf_dir=C:\QEL\PDF\".
    const std::string folder = state.ServerCopyMode ? state.SourceFolder : state.TargetFolder;
    try {
        vantor::writeFileAtomically(vantor::nativePath(file),
                                    "[Main]\r\nx=1\r\ny=1\r\ncx=947\r\ncy=669\r\npdf_dir=" + folder + "PDF\\\r\n");
    } catch (const std::exception&) {
    }
}

void WriteServerSetupCopy(InstallerState& state, const std::string& iniFile)
{
    // Writes into the given file the paths and language the earlier writers left in the state; a
    // system not listed below gets nothing written.
    state.IniFile = iniFile;
    const std::string& system = state.SystemType;
    if (system == "XNP") {
        WriteINI(state, "SOURCE", "TYPE", "Disk");
        WriteINI(state, "Paths", "DATABASE", state.DataPath);
        WriteINI(state, "Paths", "CDDRIVE", state.MediaRoot + "ZUB\\DATA\\");
        WriteINI(state, "Language", "SETUP", state.LanguageCode);
    } else if (system == "DAX") {
        WriteINI(state, "SOURCE", "TYPE", "Disk");
        WriteINI(state, "Paths", "LOCALDATABASE", state.LocalDatabasePath);
        WriteINI(state, "Paths", "IMAGE", state.ImagePath);
        WriteINI(state, "Paths", "CDDRIVE", state.MediaRoot + "DAX\\DATA\\");
        WriteINI(state, "Language", "SETUP", state.LanguageCode);
    } else if (system == "KVO" || system == "YRN") {
        WriteINI(state, "SOURCE", "TYPE", "Disk");
        WriteINI(state, "SOURCE", "NOTES DIR", state.TargetFolder);
        WriteINI(state, "Paths", "DATABASE", state.DataPath);
        WriteINI(state, "Paths", "LOCALDATABASE", state.DataPath);
        WriteINI(state, "Paths", "IMAGE", state.ImagePath);
        WriteINI(state, "Paths", "CDDRIVE", state.MediaRoot);
    }
}

void WriteToolbarClientKeys(const InstallerState& state, std::string_view fileName, std::string_view programPath)
{
    struct Client {
        const char* file;
        const char* key;
        const char* icon; // null: none
        const char* order;
        const char* kind;
        const char* tip; // null: none
    };
    // Keep in step with the toolbar's client table: order, kind, icon and tip of each program.
    static const Client clients[] = {
        {"ZUB32.EXE", "XNP", nullptr, "4", "App", "XNP"},     {"VALMAR.EXE", "Valmar", nullptr, "6", "Server", nullptr},
        {"DAX.EXE", "DAX", nullptr, "3", "App", "DAX"},       {"QEL.EXE", "QEL", "qelicon.ico", "9", "Both", "QEL"},
        {"KVO.EXE", "KVO", "kvoicon.ico", "1", "App", "KVO"}, {"YRN.EXE", "YRN", "yrnicon.ico", "2", "App", "YRN"},
    };
    const std::string root(kToolbarKey);
    // The toolbar's own entry always points at the toolbar folder and ignores programPath.
    if (vantor::iequalsAscii(fileName, "WEXOBAR.EXE")) {
        RegSetKeyValue(HKEY_LOCAL_MACHINE, root + "About/AppPath", state.ToolbarFolder + "WEXOBAR.EXE");
        return;
    }
    // The table is searched without regard to ASCII case; a name it does not hold writes nothing.
    for (const Client& c : clients) {
        if (!vantor::iequalsAscii(fileName, c.file))
            continue;
        const std::string about = root + "Clients\\" + c.key + "\\About/";
        RegSetKeyValue(HKEY_LOCAL_MACHINE, about + "AppPath", programPath);
        // An icon and a tip are written only where the table has one: VALMAR gets neither, and
        // ZUB32 and DAX get no icon.
        if (c.icon)
            RegSetKeyValue(HKEY_LOCAL_MACHINE, about + "IconPath", c.icon);
        RegSetKeyValue(HKEY_LOCAL_MACHINE, about + "ToolBarOrder", c.order);
        RegSetKeyValue(HKEY_LOCAL_MACHINE, about + "IsServer", c.kind);
        if (c.tip)
            RegSetKeyValue(HKEY_LOCAL_MACHINE, about + "ToolTipText", c.tip);
        return;
    }
}

void WriteInstallAcrobat()
{
    // Sets "InstallAcrobat" to "1" under "Software\QEL".
    RegWriteString(HKEY_LOCAL_MACHINE, "Software\\QEL", "InstallAcrobat", "1", true);
}

} // namespace rendex
