// Settings an installation writes, worked out by hand: the catalogue's registry settings, the
// sibling programs' INI files, the server's setup copy and the toolbar's client keys.
#include "install_settings.h"

#include "registry/registry.h"
#include "testing/child_process.h"
#include "testing/test_prefix.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>
#include <sstream>

namespace rendex {
namespace {

namespace fs = std::filesystem;
using vantor::testing::prefix;
using vantor::testing::writeFile;

using vantor::testing::readFile;

// Exports the key and all below it with vreg to prefix()/export.reg and returns the file's text; a
// nonzero exit fails the calling test but the file is still read.
std::string exportKey(const std::string& key)
{
    const fs::path file = prefix() / "export.reg";
    vantor::testing::ChildProcess vreg({vantor::testing::program("vreg").string(), "export", key, file.string(), "/y"});
    EXPECT_EQ(vreg.finish(), 0) << vreg.err;
    return readFile(file);
}

// Builds the state an installation from media has: for "C:\TOVI\KVO\", substr(0, 3) gives "C:\" so
// the toolbar folder is "C:\WEXOBAR\", and the source is "D:\KVO\SYSTEM\WINDOWS64\". The target
// must start with a drive letter and backslash.
InstallerState mediaInstall(const char* system, const char* target)
{
    InstallerState state;
    state.SystemType = system;
    state.TargetFolder = target;
    state.TargetFolderPath = target;
    state.ToolbarFolder = std::string(target).substr(0, 3) + "WEXOBAR\\";
    state.SourceFolder = "D:\\" + std::string(system) + "\\SYSTEM\\WINDOWS64\\";
    state.MediaRoot = "D:\\";
    // D: resolves under prefix()/drive_d; this INSTALL.INI gives the version 5.1 and the Tovi
    // values seen in the expected texts.
    writeFile(prefix() / "drive_d" / "ENGLISH" / "INSTALL.INI",
              "[Customer_info]\r\nVersion=5.1\r\nTOVI_NAME=Vantor Cars AB\r\nTOVI_ADDRESS=Box 100, 40508 Goteborg\r\n"
              "TOVI_PHONE=+46 31 590100\r\nTOVI_FAX=+46 31 590101\r\n");
    return state;
}

// A first install: Data Path and Notes Path are the target, the Image, News and Foreword paths are
// subfolders of it, Language is ENG, and the phone fills both Tovi Phone and Tovi Tel. The export
// is compared whole, so any extra value or key fails the test.
TEST(CatalogueSettingsTest, AFirstInstallWritesTheDefaultsAndTheMakersContact)
{
    InstallerState state = mediaInstall("KVO", "C:\\TOVI\\KVO\\");
    WriteCatalogueSettings(state);
    EXPECT_EQ(exportKey("HKLM\\Software\\Vantor"), "Windows Registry Editor Version 5.00\r\n\r\n"
                                                   "[HKEY_LOCAL_MACHINE\\Software\\Vantor]\r\n\r\n"
                                                   "[HKEY_LOCAL_MACHINE\\Software\\Vantor\\KVO]\r\n\r\n"
                                                   "[HKEY_LOCAL_MACHINE\\Software\\Vantor\\KVO\\Settings]\r\n"
                                                   "\"Customer Version\"=\"5.1\"\r\n"
                                                   "\"Data Path\"=\"C:\\\\TOVI\\\\KVO\\\\\"\r\n"
                                                   "\"Foreword Path\"=\"C:\\\\TOVI\\\\KVO\\\\FOREWARD\\\\\"\r\n"
                                                   "\"Image Path\"=\"C:\\\\TOVI\\\\KVO\\\\IMAGES\\\\\"\r\n"
                                                   "\"Language\"=\"ENG\"\r\n"
                                                   "\"News Path\"=\"C:\\\\TOVI\\\\KVO\\\\NEWS\\\\\"\r\n"
                                                   "\"Notes Path\"=\"C:\\\\TOVI\\\\KVO\\\\\"\r\n"
                                                   "\"Tovi Address\"=\"Box 100, 40508 Goteborg\"\r\n"
                                                   "\"Tovi Fax\"=\"+46 31 590101\"\r\n"
                                                   "\"Tovi Name\"=\"Vantor Cars AB\"\r\n"
                                                   "\"Tovi Phone\"=\"+46 31 590100\"\r\n"
                                                   "\"Tovi Tel\"=\"+46 31 590100\"\r\n\r\n");
}

// The values are read back one by one, so the test checks what survives a reinstall rather than
// the whole key.
TEST(CatalogueSettingsTest, AReinstallKeepsCustomisedPathsAndLanguageButResetsTheDataPath)
{
    const std::string key = "Software\\Vantor\\YRN\\Settings";
    const std::pair<const char*, const char*> customised[] = {
        {"Data Path", "E:\\OLD\\"},    {"Image Path", "E:\\PICTURES\\"}, {"News Path", "E:\\NEWS\\"},
        {"Notes Path", "E:\\NOTES\\"}, {"Foreword Path", "E:\\FW\\"},    {"Language", "DEU"},
    };
    // These values are in the key before WriteCatalogueSettings runs, as after an earlier
    // installation.
    for (const auto& [name, value] : customised)
        vantor::registry::writeString(vantor::HKEY_LOCAL_MACHINE, key, name, value);
    InstallerState state = mediaInstall("YRN", "C:\\TOVI\\YRN\\");
    WriteCatalogueSettings(state);
    const auto text = [&](const char* name) {
        return vantor::registry::readString(vantor::HKEY_LOCAL_MACHINE, key, name).value_or("<none>");
    };
    // Only Data Path is replaced by the target; the other paths and DEU stay.
    EXPECT_EQ(text("Data Path"), "C:\\TOVI\\YRN\\");
    EXPECT_EQ(text("Image Path"), "E:\\PICTURES\\");
    EXPECT_EQ(text("News Path"), "E:\\NEWS\\");
    EXPECT_EQ(text("Notes Path"), "E:\\NOTES\\");
    EXPECT_EQ(text("Foreword Path"), "E:\\FW\\");
    EXPECT_EQ(text("Language"), "DEU");
    EXPECT_EQ(text("Tovi Phone"), "+46 31 590100");
    // The catalogue reads the maker's contact from the first edition's key.
    EXPECT_EQ(vantor::registry::readString(vantor::HKEY_LOCAL_MACHINE, "Software\\Vantor\\KVO\\Settings", "Tovi Tel"),
              "+46 31 590100");
}

// A new DAX.INI gets every section in a fixed order; with DATABASE and IMAGE already set, only the
// missing LOCALDATABASE and CDDRIVE are added at the end of Paths, and no other section is added.
TEST(SiblingIniTest, NewFilesGetEveryEntryAndExistingOnesKeepTheirPaths)
{
    InstallerState dax = mediaInstall("DAX", "C:\\DAX\\");
    fs::create_directories(prefix() / "drive_c" / "DAX");
    WriteDaxIni(dax);
    // Paths holds DATABASE and LOCALDATABASE as the target, IMAGE as its IMAGES subfolder and
    // CDDRIVE on the D: media; MessageDisplay=1 and setup=GB are fixed.
    EXPECT_EQ(readFile(prefix() / "drive_c" / "DAX" / "DAX.INI"),
              "[Parameters]\r\nMessageDisplay=1\r\n[Language]\r\nsetup=GB\r\n[Version]\r\nRelease=5.1\r\n"
              "[Paths]\r\nDATABASE=C:\\DAX\\\r\nLOCALDATABASE=C:\\DAX\\\r\nIMAGE=C:\\DAX\\IMAGES\\\r\n"
              "CDDRIVE=D:\\DAX\\DATA\\\r\n");

    InstallerState again = mediaInstall("DAX", "C:\\DAX2\\");
    writeFile(prefix() / "drive_c" / "DAX2" / "DAX.INI", "[Paths]\r\nDATABASE=E:\\DB\\\r\nIMAGE=E:\\IMG\\\r\n");
    WriteDaxIni(again);
    EXPECT_EQ(
        readFile(prefix() / "drive_c" / "DAX2" / "DAX.INI"),
        "[Paths]\r\nDATABASE=E:\\DB\\\r\nIMAGE=E:\\IMG\\\r\nLOCALDATABASE=C:\\DAX2\\\r\nCDDRIVE=D:\\DAX\\DATA\\\r\n");

    // SystemType is XNP, yet the file is ZUB.INI and CDDRIVE is D:\ZUB\DATA\; Release and Customer
    // both take 5.1.
    InstallerState zub = mediaInstall("XNP", "C:\\ZUB\\");
    fs::create_directories(prefix() / "drive_c" / "ZUB");
    WriteZubIni(zub);
    EXPECT_EQ(readFile(prefix() / "drive_c" / "ZUB" / "ZUB.INI"),
              "[Parameters]\r\nRetrieve=False\r\nprogram=False\r\n[Language]\r\nsetup=GB\r\n[Version]\r\n"
              "Release=5.1\r\nCustomer=5.1\r\n[Paths]\r\nDATABASE=C:\\ZUB\\\r\nCDDRIVE=D:\\ZUB\\DATA\\\r\n");
}

// QEL.INI is written only when absent: the second call leaves x=5 as it is. With ServerCopyMode
// the media's own DAX.INI is the start: its setup=SE and IMAGE survive and only DATABASE,
// LOCALDATABASE and CDDRIVE are added.
TEST(SiblingIniTest, QelIniIsWrittenOnceAndAServerCopyTakesTheMediasFiles)
{
    InstallerState qel = mediaInstall("QEL", "C:\\QEL\\");
    fs::create_directories(prefix() / "drive_c" / "QEL");
    WriteQelIni(qel);
    // Window place and size are fixed numbers, and pdf_dir is the target's PDF subfolder.
    const std::string expected = "[Main]\r\nx=1\r\ny=1\r\ncx=947\r\ncy=669\r\npdf_dir=C:\\QEL\\PDF\\\r\n";
    EXPECT_EQ(readFile(prefix() / "drive_c" / "QEL" / "QEL.INI"), expected);
    writeFile(prefix() / "drive_c" / "QEL" / "QEL.INI", "[Main]\r\nx=5\r\n");
    WriteQelIni(qel);
    EXPECT_EQ(readFile(prefix() / "drive_c" / "QEL" / "QEL.INI"), "[Main]\r\nx=5\r\n");

    InstallerState server = mediaInstall("DAX", "C:\\DAXWS\\");
    server.ServerCopyMode = true;
    // With this MediaRoot, CDDRIVE comes out as D:\SERVER\DAX\DATA\.
    server.MediaRoot = "D:\\SERVER\\DAX\\";
    fs::create_directories(prefix() / "drive_c" / "DAXWS");
    writeFile(prefix() / "drive_d" / "SERVER" / "DAX" / "DAX.INI",
              "[Language]\r\nsetup=SE\r\n[Paths]\r\nIMAGE=F:\\IMG\\\r\n");
    WriteDaxIni(server);
    EXPECT_EQ(readFile(prefix() / "drive_c" / "DAXWS" / "DAX.INI"),
              "[Language]\r\nsetup=SE\r\n[Paths]\r\nIMAGE=F:\\IMG\\\r\nDATABASE=C:\\DAXWS\\\r\n"
              "LOCALDATABASE=C:\\DAXWS\\\r\nCDDRIVE=D:\\SERVER\\DAX\\DATA\\\r\n");
}

// WriteQelIni leaves both a link and a FIFO at QEL.INI as they are and writes nothing through
// either.
TEST(SiblingIniTest, QelIniIsNotWrittenThroughALinkNorIntoAFifo)
{
    InstallerState qel = mediaInstall("QEL", "C:\\QEL\\");
    const fs::path file = prefix() / "drive_c" / "QEL" / "QEL.INI";
    fs::create_directories(file.parent_path());
    // A link to a file not there yet: no file of the name exists, yet writing would make one outside.
    const fs::path outside = prefix() / "outside" / "QEL.INI";
    fs::create_directories(outside.parent_path());
    fs::create_symlink(outside, file);
    WriteQelIni(qel);
    // symlink_status, so the check sees any entry at outside, even a link, without following it.
    EXPECT_FALSE(fs::exists(fs::symlink_status(outside)));
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(file)));
    // A FIFO is refused at once; opening it to write would wait for a reader for ever.
    fs::remove(file);
    ASSERT_EQ(::mkfifo(file.c_str(), 0666), 0);
    WriteQelIni(qel);
    EXPECT_TRUE(fs::is_fifo(fs::symlink_status(file)));
}

// The existing INSTALL.INI keeps its lines and gets SOURCE and Paths appended; NOTES DIR and the
// database paths are the target, SOURCE TYPE is Disk, and CDDRIVE is the MediaRoot, D:\.
TEST(SetupCopyTest, AServerInstallationWritesItsSetupCopyForTheWorkstations)
{
    InstallerState state = mediaInstall("KVO", "C:\\TOVI\\KVO\\");
    WriteCatalogueSettings(state);
    writeFile(prefix() / "drive_c" / "TOVI" / "KVO" / "SETUP" / "INSTALL.INI", "[Customer_info]\r\nVersion=5.1\r\n");
    WriteServerSetupCopy(state, "C:\\TOVI\\KVO\\SETUP\\INSTALL.INI");
    EXPECT_EQ(readFile(prefix() / "drive_c" / "TOVI" / "KVO" / "SETUP" / "INSTALL.INI"),
              "[Customer_info]\r\nVersion=5.1\r\n[SOURCE]\r\nTYPE=Disk\r\nNOTES DIR=C:\\TOVI\\KVO\\\r\n[Paths]\r\n"
              "DATABASE=C:\\TOVI\\KVO\\\r\nLOCALDATABASE=C:\\TOVI\\KVO\\\r\nIMAGE=C:\\TOVI\\KVO\\IMAGES\\\r\n"
              "CDDRIVE=D:\\\r\n");
}

// The client key is named by program, not by the case of the file name: kvo.exe gives Clients\KVO.
// Valmar gets no IconPath or ToolTipText and is a Server at order 6; WEXOBAR.EXE sets ToolBar's
// own About/AppPath, and README.TXT writes no key.
TEST(ToolbarKeysTest, EachProgramFileGivesItsClientKeys)
{
    InstallerState state = mediaInstall("KVO", "C:\\TOVI\\KVO\\");
    WriteToolbarClientKeys(state, "kvo.exe", "C:\\TOVI\\KVO\\KVO.EXE");
    WriteToolbarClientKeys(state, "VALMAR.EXE", "C:\\XNP\\VALMAR.EXE");
    WriteToolbarClientKeys(state, "WEXOBAR.EXE", "C:\\WEXOBAR\\WEXOBAR.EXE");
    WriteToolbarClientKeys(state, "README.TXT", "C:\\TOVI\\KVO\\README.TXT");
    // Writes under Software\QEL, outside the exported tree, so it is checked on its own below.
    WriteInstallAcrobat();
    EXPECT_EQ(
        exportKey("HKLM\\Software\\Wexo"),
        "Windows Registry Editor Version 5.00\r\n\r\n"
        "[HKEY_LOCAL_MACHINE\\Software\\Wexo]\r\n\r\n"
        "[HKEY_LOCAL_MACHINE\\Software\\Wexo\\ToolBar]\r\n\r\n"
        "[HKEY_LOCAL_MACHINE\\Software\\Wexo\\ToolBar\\About/AppPath]\r\n@=\"C:\\\\WEXOBAR\\\\WEXOBAR.EXE\"\r\n\r\n"
        "[HKEY_LOCAL_MACHINE\\Software\\Wexo\\ToolBar\\Clients]\r\n\r\n"
        "[HKEY_LOCAL_MACHINE\\Software\\Wexo\\ToolBar\\Clients\\KVO]\r\n\r\n"
        "[HKEY_LOCAL_MACHINE\\Software\\Wexo\\ToolBar\\Clients\\KVO\\About/AppPath]\r\n"
        "@=\"C:\\\\TOVI\\\\KVO\\\\KVO.EXE\"\r\n\r\n"
        "[HKEY_LOCAL_MACHINE\\Software\\Wexo\\ToolBar\\Clients\\KVO\\About/IconPath]\r\n@=\"kvoicon.ico\"\r\n\r\n"
        "[HKEY_LOCAL_MACHINE\\Software\\Wexo\\ToolBar\\Clients\\KVO\\About/IsServer]\r\n@=\"App\"\r\n\r\n"
        "[HKEY_LOCAL_MACHINE\\Software\\Wexo\\ToolBar\\Clients\\KVO\\About/ToolBarOrder]\r\n@=\"1\"\r\n\r\n"
        "[HKEY_LOCAL_MACHINE\\Software\\Wexo\\ToolBar\\Clients\\KVO\\About/ToolTipText]\r\n@=\"KVO\"\r\n\r\n"
        "[HKEY_LOCAL_MACHINE\\Software\\Wexo\\ToolBar\\Clients\\Valmar]\r\n\r\n"
        "[HKEY_LOCAL_MACHINE\\Software\\Wexo\\ToolBar\\Clients\\Valmar\\About/AppPath]\r\n"
        "@=\"C:\\\\XNP\\\\VALMAR.EXE\"\r\n\r\n"
        "[HKEY_LOCAL_MACHINE\\Software\\Wexo\\ToolBar\\Clients\\Valmar\\About/IsServer]\r\n@=\"Server\"\r\n\r\n"
        "[HKEY_LOCAL_MACHINE\\Software\\Wexo\\ToolBar\\Clients\\Valmar\\About/ToolBarOrder]\r\n@=\"6\"\r\n\r\n");
    EXPECT_EQ(vantor::registry::readDword(vantor::HKEY_LOCAL_MACHINE, "Software\\QEL", "InstallAcrobat"), 1u);
}

} // namespace
} // namespace rendex
