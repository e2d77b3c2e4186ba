// Configuration values, environment symbols and version records.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "base/atomic_file.h"
#include "registry/registry.h"
#include "testing/test_prefix.h"
#include "trevane/c.h"
#include "trevane/ostrelreg.h"
#include "trevane/sld.h"
#include "trevane/vtv.h"

namespace {

namespace fs = std::filesystem;
namespace reg = vantor::registry;

// Key under the current user where most tests write the values they look up.
constexpr const char* kToolKey = "Software\\Vantor\\Ostrel";

// Each test starts without callback and with the variable of the look-up unset.
class ConfigValues : public testing::Test {
protected:
    // Each test must start with TrevaneSetting absent from the environment, or the environment
    // step of the look-up order would answer early.
    void SetUp() override { unsetenv("TrevaneSetting"); }
    void TearDown() override
    {
        // Clean-up also removes any callback set by a test (shown in CallbackComesFirst), so no
        // test inherits another test's callback.
        OSTRELREG_CleanUp();
        unsetenv("TrevaneSetting");
    }
};

std::string lookUp(const char* name)
{
    const char* text = OSTRELREG_GetOstrelKeyValue(name);
    return text != nullptr ? text : "<none>";
}

TEST_F(ConfigValues, LookUpOrder)
{
    // One value is placed in each of four sources. The deletes below then remove them one by one,
    // from the first source consulted to the last.
    reg::writeString(vantor::HKEY_CURRENT_USER, kToolKey, "TrevaneSetting", "user key");
    reg::writeString(vantor::HKEY_USERS, ".DEFAULT\\Software\\Vantor\\Ostrel", "TrevaneSetting", "default key");
    setenv("TrevaneSetting", "user environment", 1);
    reg::writeString(vantor::HKEY_USERS, ".DEFAULT\\Environment", "TrevaneSetting", "default environment");

    EXPECT_EQ(lookUp("TrevaneSetting"), "user key");
    // Value names match without regard to case, as registry value names do.
    EXPECT_EQ(lookUp("trevanesetting"), "user key") << "value names ignore case in the registry";
    reg::deleteValue(vantor::HKEY_CURRENT_USER, kToolKey, "TrevaneSetting");
    // With the user's key gone, the default user's key under HKEY_USERS answers next. The process
    // environment comes after that, and the default user's Environment key last.
    EXPECT_EQ(lookUp("TrevaneSetting"), "default key");
    reg::deleteValue(vantor::HKEY_USERS, ".DEFAULT\\Software\\Vantor\\Ostrel", "TrevaneSetting");
    EXPECT_EQ(lookUp("TrevaneSetting"), "user environment");
    unsetenv("TrevaneSetting");
    EXPECT_EQ(lookUp("TrevaneSetting"), "default environment");
    // OSTRELREG_GetSymbol gives the same answer as OSTRELREG_GetOstrelKeyValue at this stage.
    EXPECT_STREQ(OSTRELREG_GetSymbol("TrevaneSetting"), "default environment");
    reg::deleteValue(vantor::HKEY_USERS, ".DEFAULT\\Environment", "TrevaneSetting");
    // With all four sources empty, the look-up returns nullptr.
    EXPECT_EQ(OSTRELREG_GetOstrelKeyValue("TrevaneSetting"), nullptr);
}

TEST_F(ConfigValues, DataWithoutTerminatorReadsAsText)
{
    // The REG_BINARY data "abc" has no terminating zero, yet it reads back as the text "abc".
    reg::writeValue(vantor::HKEY_CURRENT_USER, kToolKey, "Raw", vantor::REG_BINARY, "abc");
    EXPECT_EQ(lookUp("Raw"), "abc");
}

// Answers only the name "TrevaneSetting", by handing back the context pointer as text. Any other
// name gets nullptr.
const char* answerFromContext(void* context, const char* name)
{
    const std::string wanted = "TrevaneSetting";
    return wanted == name ? static_cast<const char*>(context) : nullptr;
}

TEST_F(ConfigValues, CallbackComesFirst)
{
    reg::writeString(vantor::HKEY_CURRENT_USER, kToolKey, "TrevaneSetting", "registry");
    reg::writeString(vantor::HKEY_CURRENT_USER, kToolKey, "Other", "registry other");
    // The callback returns a pointer into this array, so the array must outlive every look-up that
    // uses it.
    char text[] = "from callback";
    OSTRELREG_SetExternalValueCallback(text, answerFromContext);
    EXPECT_EQ(lookUp("TrevaneSetting"), "from callback");
    EXPECT_EQ(lookUp("Other"), "registry other") << "a null answer lets the registry answer";
    OSTRELREG_SetExternalValueCallback(nullptr, nullptr);
    EXPECT_EQ(lookUp("TrevaneSetting"), "registry");
    OSTRELREG_SetExternalValueCallback(text, answerFromContext);
    // Clean-up runs while a callback is set, to show that it removes the callback.
    OSTRELREG_CleanUp();
    EXPECT_EQ(lookUp("TrevaneSetting"), "registry") << "clean-up removes the callback";
}

// Item callback for OSTRELREG_AllSymbols and SLD_AllSymbols. It appends each item in the order it
// is reported.
void collectItem(void* context, const char* item)
{
    static_cast<std::vector<std::string>*>(context)->push_back(item);
}

TEST_F(ConfigValues, ListItems)
{
    // Both ';' and ',' separate items, and an empty item between two separators is reported. So
    // "a;;b,c" gives a, "", b, c.
    reg::writeString(vantor::HKEY_CURRENT_USER, kToolKey, "TrevaneSetting", "a;;b,c");
    std::vector<std::string> items;
    EXPECT_EQ(OSTRELREG_AllSymbols("TrevaneSetting", collectItem, &items), 0);
    EXPECT_EQ(items, (std::vector<std::string>{"a", "", "b", "c"}));
    // A value found in no source returns -1.
    EXPECT_EQ(OSTRELREG_AllSymbols("Missing", collectItem, &items), -1);

    setenv("TrevaneSetting", "x,y;", 1);
    items.clear();
    // SLD_AllSymbols reads the environment variable. The trailing ';' in "x,y;" yields a final
    // empty item.
    EXPECT_EQ(SLD_AllSymbols("TrevaneSetting", collectItem, &items), 0);
    EXPECT_EQ(items, (std::vector<std::string>{"x", "y", ""}));
    unsetenv("TrevaneSetting");
    // Once the variable is unset, SLD_AllSymbols returns -1.
    EXPECT_EQ(SLD_AllSymbols("TrevaneSetting", collectItem, &items), -1);
}

// Folders in Windows form through the drive folders of the prefix; only the file's name and
// extension count.
TEST_F(ConfigValues, OpenThroughSearchPath)
{
    const fs::path driveD = vantor::testing::prefix() / "drive_d";
    fs::create_directories(vantor::testing::prefix() / "drive_c" / "a");
    fs::create_directories(driveD / "b");
    vantor::writeFileAtomically(driveD / "b" / "pic.qzm", "in D");
    // The folders use drive letters. The requested name below carries a different folder, X:\old,
    // yet "pic.qzm" is found in D:\b.
    reg::writeString(vantor::HKEY_CURRENT_USER, kToolKey, "QzmInclude", "C:\\a;D:\\b");

    BF_Handle mapped = 0;
    ASSERT_EQ(OSTRELREG_OpenBFContextFile(&mapped, "QzmInclude", "X:\\old\\pic.qzm", BF_MODE_MAP), BF_OK);
    void* address = nullptr;
    long size = 0;
    BF_GetMappedAddress(mapped, &address, &size);
    EXPECT_EQ(std::string(static_cast<char*>(address), static_cast<size_t>(size)), "in D");
    BF_UnmapFile(mapped);

    FILE* stream = nullptr;
    // A POSIX folder is dropped as well. "PIC.QZM" matches the lowercase file, so the name matches
    // without regard to case.
    ASSERT_EQ(OSTRELREG_OpenFContextFile(&stream, "QzmInclude", "/elsewhere/PIC.QZM", F_MODE_READ), F_OK);
    std::fclose(stream);
    // No listed folder holds none.qzm, so opening it for reading fails.
    EXPECT_EQ(OSTRELREG_OpenFContextFile(&stream, "QzmInclude", "none.qzm", F_MODE_READ), F_ERR_OPEN);
    ASSERT_EQ(OSTRELREG_OpenFContextFile(&stream, "QzmInclude", "new.txt", F_MODE_WRITE), F_OK);
    std::fclose(stream);
    EXPECT_TRUE(fs::exists(driveD / "b" / "new.txt")) << "none has it: the last folder";
    // In map mode the same missing file reports BF_ERR_ACCESS instead.
    EXPECT_EQ(OSTRELREG_OpenBFContextFile(&mapped, "QzmInclude", "none.qzm", BF_MODE_MAP), BF_ERR_ACCESS);

    const fs::path direct = vantor::testing::prefix() / "direct.qzm";
    vantor::writeFileAtomically(direct, "direct");
    BF_Handle h = 0;
    // When the named value does not exist, the given path is opened as it stands.
    ASSERT_EQ(OSTRELREG_OpenBFContextFile(&h, "NoSuchValue", direct.c_str(), BF_MODE_READ), BF_OK)
        << "without the value the name itself";
    BF_CloseFile(h);
    // 304 characters. Opening this name through the search path fails with F_ERR_OPEN.
    const std::string longName = std::string(300, 'n') + ".qzm";
    EXPECT_EQ(OSTRELREG_OpenFContextFile(&stream, "QzmInclude", longName.c_str(), F_MODE_READ), F_ERR_OPEN);
}

TEST_F(ConfigValues, EnvironmentSymbols)
{
    // The buffer holds 8 bytes, prefilled so a write would show.
    char buffer[8] = "keep";
    // An unset variable returns -2 and leaves the buffer as it was.
    EXPECT_EQ(SLD_GetSymbol("TrevaneSetting", buffer, sizeof buffer), -2);
    EXPECT_STREQ(buffer, "keep");
    setenv("TrevaneSetting", "a long value", 1);
    // "a long value" has 12 characters. Only 7 fit with the terminator, giving "a long ". The cut
    // is still reported as 0.
    EXPECT_EQ(SLD_GetSymbol("TrevaneSetting", buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "a long ");
}

// The test program carries a version record: FileVersion "2.1", InternalName "TrevaneTests",
// LegalCopyright "Vantor"; the library's own FileVersion is "2.3".
TEST(VersionRecords, ProgramVersionStoredAndCompared)
{
    // The key ends in the test program's file name without extension, as versionKey in vtv.cpp
    // builds it.
    const std::string key = "Software\\Vantor\\Ostrel\\trevane_base_tests\\Version";
    // Nothing is stored yet, so the stored part is the empty text. Since "" differs from the
    // library's "2.3", the result is "" + "/" + "2.3".
    EXPECT_STREQ(VTV_GetFileVersion(), "/2.3") << "nothing stored yet";
    // Each call refills the static buffer from the stored value, so the library version is not
    // appended twice.
    EXPECT_STREQ(VTV_GetFileVersion(), "/2.3") << "a second call gives the same text";

    VTV_GetVersionInfo();
    EXPECT_EQ(reg::readString(vantor::HKEY_CURRENT_USER, key, "Internal"), "TrevaneTests");
    EXPECT_EQ(reg::readString(vantor::HKEY_CURRENT_USER, key, "File"), "2.1");
    EXPECT_EQ(reg::readString(vantor::HKEY_CURRENT_USER, key, "Product"), "2.1.0.0");
    EXPECT_EQ(reg::readString(vantor::HKEY_CURRENT_USER, key, "Copyright"), "Vantor");
    // The stored "2.1" differs from the library's "2.3", so both are joined with '/'.
    EXPECT_STREQ(VTV_GetFileVersion(), "2.1/2.3");

    reg::writeString(vantor::HKEY_CURRENT_USER, key, "File", "2.3");
    // The stored value equals the library's, so no suffix is added.
    EXPECT_STREQ(VTV_GetFileVersion(), "2.3");
    reg::writeString(vantor::HKEY_CURRENT_USER, key, "File", "10.20.30.40-beta");
    // The buffer is 20 bytes: 19 characters and a terminator. After 16 characters and the '/',
    // only two library characters fit: "2.".
    EXPECT_STREQ(VTV_GetFileVersion(), "10.20.30.40-beta/2.") << "bounded to 19 characters";
}

TEST(Locale, CharacterTypeFromUserSetting)
{
    // EXPECT_EXIT runs the body in a child process, so the locale that C_Initialise sets cannot
    // leak into other tests. The child exits 0 only when LC_CTYPE matches.
    EXPECT_EXIT(
        {
            reg::writeString(vantor::HKEY_CURRENT_USER, "Control Panel\\International", "sLanguage", "C.UTF-8");
            C_Initialise();
            const char* now = std::setlocale(LC_CTYPE, nullptr);
            std::fprintf(stderr, "%s", now);
            std::exit(std::string(now) == "C.UTF-8" ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
    // "ENU" is not a locale name that setlocale accepts here, so LC_CTYPE stays at "C".
    EXPECT_EXIT(
        {
            reg::writeString(vantor::HKEY_CURRENT_USER, "Control Panel\\International", "sLanguage", "ENU");
            C_Initialise();
            std::exit(std::string(std::setlocale(LC_CTYPE, nullptr)) == "C" ? 0 : 1);
        },
        testing::ExitedWithCode(0), "")
        << "a Windows language name leaves the locale";
}

} // namespace
