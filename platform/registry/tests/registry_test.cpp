// The registry calls: byte-exact values of every type, names without case, "/" inside key names,
// enumeration order, deletion, HKEY_CLASSES_ROOT, handles, limits and damaged files.
#include "registry/registry.h"

#include "base/error.h"
#include "testing/test_prefix.h"

#include <fstream>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <random>
#include <sqlite3.h>

namespace vantor {
namespace {

using namespace std::string_literals;
using registry::Key;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

const BYTE* bytes(const std::string& s)
{
    return reinterpret_cast<const BYTE*>(s.data());
}

Key create(HKEY root, const char* path)
{
    Key key;
    EXPECT_EQ(ERROR_SUCCESS, RegCreateKeyEx(root, path, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                                            key.out(), nullptr));
    return key;
}

std::vector<std::string> enumKeys(HKEY key)
{
    std::vector<std::string> names;
    for (DWORD i = 0;; ++i) {
        char name[256];
        DWORD size = sizeof name;
        const LONG status = RegEnumKeyEx(key, i, name, &size, nullptr, nullptr, nullptr, nullptr);
        if (status == ERROR_NO_MORE_ITEMS)
            break;
        EXPECT_EQ(ERROR_SUCCESS, status);
        names.emplace_back(name, size);
    }
    return names;
}

std::vector<std::string> enumValueNames(HKEY key)
{
    std::vector<std::string> names;
    for (DWORD i = 0;; ++i) {
        char name[256];
        DWORD size = sizeof name;
        const LONG status = RegEnumValue(key, i, name, &size, nullptr, nullptr, nullptr, nullptr);
        if (status == ERROR_NO_MORE_ITEMS)
            break;
        EXPECT_EQ(ERROR_SUCCESS, status);
        names.emplace_back(name, size);
    }
    return names;
}

struct TypedCase {
    const char* name;
    DWORD type;
    std::string data;
};

TEST(Registry, ValuesOfEveryTypeComeBackByteExact)
{
    const TypedCase cases[] = {
        {"Data Path", REG_SZ, "C:\\TOVI\\KVO\\DATA\0"s},
        {"Expand", REG_EXPAND_SZ, "%SystemRoot%\\x\0"s},
        {"Count", REG_DWORD, "\x2a\x00\x00\x00"s},
        {"Blob", REG_BINARY, "\x00\xff\x10\x00\x7f"s},
        {"List", REG_MULTI_SZ, "one\0two words\0\0"s},
        {"Nothing", REG_NONE, ""s},
        {"Umlaut \xc3\xbc", REG_SZ,
         "gr\xc3\xb6\xc3\x9f"
         "e\0"s},
    };
    {
        Key key = create(HKEY_LOCAL_MACHINE, "Software\\Vantor\\KVO\\Settings");
        for (const auto& c : cases)
            ASSERT_EQ(ERROR_SUCCESS,
                      RegSetValueEx(key.get(), c.name, 0, c.type, bytes(c.data), static_cast<DWORD>(c.data.size())));
    }
    Key key;
    ASSERT_EQ(ERROR_SUCCESS,
              RegOpenKeyEx(HKEY_LOCAL_MACHINE, "Software\\Vantor\\KVO\\Settings", 0, KEY_READ, key.out()));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DWORD type = 99;
        DWORD size = 0;
        ASSERT_EQ(ERROR_SUCCESS, RegQueryValueEx(key.get(), c.name, nullptr, &type, nullptr, &size));
        EXPECT_EQ(c.type, type);
        EXPECT_EQ(c.data.size(), size);
        std::string buffer(size + 3, '#');
        size = static_cast<DWORD>(buffer.size());
        ASSERT_EQ(ERROR_SUCCESS,
                  RegQueryValueEx(key.get(), c.name, nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()), &size));
        EXPECT_EQ(c.data, buffer.substr(0, size));
        EXPECT_EQ("###", buffer.substr(size)) << "wrote past the data";
    }
    EXPECT_EQ(std::optional<std::string>("C:\\TOVI\\KVO\\DATA"),
              registry::readString(HKEY_LOCAL_MACHINE, "Software\\Vantor\\KVO\\Settings", "data path"));
    EXPECT_EQ(std::optional<DWORD>(42),
              registry::readDword(HKEY_LOCAL_MACHINE, "Software\\Vantor\\KVO\\Settings", "COUNT"));
}

TEST(Registry, SmallBufferGetsMoreDataAndTheSizeNeeded)
{
    registry::writeString(HKEY_LOCAL_MACHINE, "Software\\T", "v", "abcdef");
    Key key;
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyEx(HKEY_LOCAL_MACHINE, "Software\\T", 0, KEY_READ, key.out()));
    BYTE buffer[4] = {1, 1, 1, 1};
    DWORD size = sizeof buffer;
    DWORD type = 0;
    EXPECT_EQ(ERROR_MORE_DATA, RegQueryValueEx(key.get(), "v", nullptr, &type, buffer, &size));
    EXPECT_EQ(7u, size);
    EXPECT_EQ(REG_SZ, type);
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegQueryValueEx(key.get(), "missing", nullptr, &type, buffer, &size));

    char name[1];
    DWORD nameSize = sizeof name;
    EXPECT_EQ(ERROR_MORE_DATA, RegEnumValue(key.get(), 0, name, &nameSize, nullptr, nullptr, nullptr, nullptr))
        << "a one-letter name needs two bytes with its NUL";
}

TEST(Registry, NamesIgnoreCaseAndKeepTheFirstSpelling)
{
    DWORD disposition = 0;
    Key first;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyEx(HKEY_LOCAL_MACHINE, "Software\\Vantor\\KVO\\Settings", 0, nullptr, 0,
                                            KEY_ALL_ACCESS, nullptr, first.out(), &disposition));
    EXPECT_EQ(REG_CREATED_NEW_KEY, disposition);
    Key second;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyEx(HKEY_LOCAL_MACHINE, "software\\vantor\\kvo\\SETTINGS", 0, nullptr, 0,
                                            KEY_ALL_ACCESS, nullptr, second.out(), &disposition));
    EXPECT_EQ(REG_OPENED_EXISTING_KEY, disposition);

    registry::writeString(HKEY_LOCAL_MACHINE, "software\\VANTOR\\kvo\\settings", "Version", "1");
    registry::writeString(HKEY_LOCAL_MACHINE, "Software\\Vantor\\KVO\\Settings", "VERSION", "2");
    EXPECT_THAT(registry::subkeys(HKEY_LOCAL_MACHINE, "SOFTWARE\\VANTOR"), ElementsAre("KVO"));
    EXPECT_THAT(registry::subkeys(HKEY_LOCAL_MACHINE, "software\\vantor\\kvo"), ElementsAre("Settings"));
    const auto list = registry::values(HKEY_LOCAL_MACHINE, "Software\\Vantor\\KVO\\Settings");
    ASSERT_EQ(1u, list.size());
    EXPECT_EQ("Version", list[0].name);
    EXPECT_EQ("2\0"s, list[0].data);

    // Beyond ASCII: accented Latin, Greek and Cyrillic letters fold too.
    registry::createKey(HKEY_CURRENT_USER, "\xc3\xa9t\xc3\xa9\\\xce\xb1\xce\xb2\\\xd0\xb6"); // été\αβ\ж
    EXPECT_TRUE(registry::keyExists(HKEY_CURRENT_USER, "\xc3\x89T\xc3\x89\\\xce\x91\xce\x92\\\xd0\x96")); // ÉTÉ\ΑΒ\Ж
}

TEST(Registry, OnlyBackslashSeparatesKeys)
{
    registry::writeString(HKEY_LOCAL_MACHINE, "Software\\Wexo\\Toolbar\\About/Left", "", "1200");
    registry::writeString(HKEY_LOCAL_MACHINE, "Software\\Wexo\\Toolbar\\About/run", "", "0");
    registry::writeString(HKEY_LOCAL_MACHINE, "Software\\Wexo\\Toolbar\\About/Run", "", "1");
    EXPECT_THAT(registry::subkeys(HKEY_LOCAL_MACHINE, "Software\\Wexo\\Toolbar"),
                ElementsAre("About/Left", "About/run"));
    EXPECT_FALSE(registry::keyExists(HKEY_LOCAL_MACHINE, "Software\\Wexo\\Toolbar\\About"));
    EXPECT_EQ(std::optional<std::string>("1"),
              registry::readString(HKEY_LOCAL_MACHINE, "Software\\Wexo\\Toolbar\\ABOUT/RUN", ""));
}

TEST(Registry, SubkeysAndValuesEnumerateByUpperCasedName)
{
    // Plain byte order would put "_under" before "beta"; upper-cased, "_" (0x5F) sorts after letters.
    const char* names[] = {"zeta", "_under", "Alpha", "beta", "\xc3\xa9t\xc3\xa9", "a1"};
    Key key = create(HKEY_LOCAL_MACHINE, "Software\\Order");
    for (const char* name : names) {
        Key child = create(key.get(), name);
        const std::string data = "x";
        ASSERT_EQ(ERROR_SUCCESS, RegSetValueEx(key.get(), name, 0, REG_SZ, bytes(data), 1));
    }
    ASSERT_EQ(ERROR_SUCCESS, RegSetValueEx(key.get(), nullptr, 0, REG_SZ, bytes("d"s), 1));
    const std::vector<std::string> expected = {"a1", "Alpha", "beta", "zeta", "_under", "\xc3\xa9t\xc3\xa9"};
    EXPECT_EQ(expected, enumKeys(key.get()));
    std::vector<std::string> expectedValues = {""};
    expectedValues.insert(expectedValues.end(), expected.begin(), expected.end());
    EXPECT_EQ(expectedValues, enumValueNames(key.get()));
    EXPECT_EQ(expected, registry::subkeys(HKEY_LOCAL_MACHINE, "software\\order"));

    DWORD subKeys = 0, maxSubKey = 0, values = 0, maxValueName = 0, maxValue = 0;
    ASSERT_EQ(ERROR_SUCCESS, RegQueryInfoKey(key.get(), nullptr, nullptr, nullptr, &subKeys, &maxSubKey, nullptr,
                                             &values, &maxValueName, &maxValue, nullptr, nullptr));
    EXPECT_EQ(6u, subKeys);
    EXPECT_EQ(6u, maxSubKey); // "_under" and the five UTF-8 bytes of "été" are the longest
    EXPECT_EQ(7u, values);
    EXPECT_EQ(6u, maxValueName);
    EXPECT_EQ(1u, maxValue);
}

TEST(Registry, DeleteKeyRefusesSubkeysDeleteTreeTakesAll)
{
    registry::writeDword(HKEY_LOCAL_MACHINE, "Software\\Wexo\\Toolbar\\Clients\\KVO\\About/ToolBarOrder", "", 3);
    registry::writeString(HKEY_LOCAL_MACHINE, "Software\\Wexo\\Toolbar\\Clients\\KVO", "kept", "x");

    EXPECT_EQ(ERROR_ACCESS_DENIED, RegDeleteKey(HKEY_LOCAL_MACHINE, "Software\\Wexo\\Toolbar\\Clients\\KVO"));
    EXPECT_TRUE(registry::readString(HKEY_LOCAL_MACHINE, "Software\\Wexo\\Toolbar\\Clients\\KVO", "kept"));

    EXPECT_EQ(ERROR_SUCCESS,
              RegDeleteKey(HKEY_LOCAL_MACHINE, "Software\\Wexo\\Toolbar\\Clients\\kvo\\about/toolbarorder"));
    EXPECT_EQ(ERROR_FILE_NOT_FOUND,
              RegDeleteKey(HKEY_LOCAL_MACHINE, "Software\\Wexo\\Toolbar\\Clients\\KVO\\About/ToolBarOrder"));
    EXPECT_EQ(ERROR_SUCCESS, RegDeleteKey(HKEY_LOCAL_MACHINE, "Software\\Wexo\\Toolbar\\Clients\\KVO"));
    EXPECT_FALSE(registry::keyExists(HKEY_LOCAL_MACHINE, "Software\\Wexo\\Toolbar\\Clients\\KVO"));

    registry::writeDword(HKEY_LOCAL_MACHINE, "Software\\A\\B\\C", "v", 1);
    registry::writeDword(HKEY_LOCAL_MACHINE, "Software\\A", "v", 1);
    EXPECT_EQ(ERROR_SUCCESS, RegDeleteTree(HKEY_LOCAL_MACHINE, "Software\\A"));
    EXPECT_FALSE(registry::keyExists(HKEY_LOCAL_MACHINE, "Software\\A"));
    EXPECT_THAT(registry::subkeys(HKEY_LOCAL_MACHINE, "Software"), ElementsAre("Wexo"));

    // Without a subkey, the tree below the key goes and the key stays.
    registry::writeDword(HKEY_LOCAL_MACHINE, "Software\\A\\B", "v", 1);
    registry::writeDword(HKEY_LOCAL_MACHINE, "Software\\A", "v", 1);
    Key a;
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyEx(HKEY_LOCAL_MACHINE, "Software\\A", 0, KEY_ALL_ACCESS, a.out()));
    EXPECT_EQ(ERROR_SUCCESS, RegDeleteTree(a.get(), nullptr));
    EXPECT_TRUE(registry::keyExists(HKEY_LOCAL_MACHINE, "Software\\A"));
    EXPECT_TRUE(registry::values(HKEY_LOCAL_MACHINE, "Software\\A").empty());
    EXPECT_TRUE(registry::subkeys(HKEY_LOCAL_MACHINE, "Software\\A").empty());

    EXPECT_EQ(ERROR_ACCESS_DENIED, RegDeleteKey(HKEY_LOCAL_MACHINE, ""));
    EXPECT_TRUE(registry::deleteValue(HKEY_LOCAL_MACHINE, "Software\\Wexo\\Toolbar\\Clients", "nothing") == false);
}

TEST(Registry, ClassesRootIsLocalMachineSoftwareClasses)
{
    registry::writeString(HKEY_CLASSES_ROOT, "CLSID\\{C32B8B02}\\LocalServer32", "", "/opt/kaplo");
    EXPECT_EQ(std::optional<std::string>("/opt/kaplo"),
              registry::readString(HKEY_LOCAL_MACHINE, "SOFTWARE\\CLASSES\\CLSID\\{C32B8B02}\\LocalServer32", ""));
    registry::writeString(HKEY_LOCAL_MACHINE, "Software\\Classes\\KAPLO.StoreManager", "", "x");
    EXPECT_THAT(registry::subkeys(HKEY_CLASSES_ROOT, ""), ElementsAre("CLSID", "KAPLO.StoreManager"));
    EXPECT_FALSE(registry::keyExists(HKEY_CURRENT_USER, "Software\\Classes\\CLSID"));
}

TEST(Registry, RootsLiveInTheirFilesAndAreMadeByTheFirstWrite)
{
    const auto dir = testing::prefix() / "registry";
    EXPECT_FALSE(registry::readString(HKEY_LOCAL_MACHINE, "Software", "x"));
    EXPECT_TRUE(registry::subkeys(HKEY_CURRENT_USER, "").empty());
    EXPECT_FALSE(std::filesystem::exists(dir)) << "a read must not create the registry";

    registry::writeString(HKEY_USERS, ".DEFAULT\\Environment", "QzmInclude", "C:\\a;D:\\b");
    EXPECT_TRUE(std::filesystem::exists(dir / "machine.db"));
    EXPECT_FALSE(std::filesystem::exists(dir / "user.db"));
    registry::writeString(HKEY_CURRENT_USER, "Environment", "QzmInclude", "C:\\u");
    EXPECT_TRUE(std::filesystem::exists(dir / "user.db"));
    EXPECT_EQ(std::optional<std::string>("C:\\a;D:\\b"),
              registry::readString(HKEY_USERS, ".DEFAULT\\Environment", "QzmInclude"));
    EXPECT_EQ(std::optional<std::string>("C:\\u"),
              registry::readString(HKEY_CURRENT_USER, "Environment", "QzmInclude"));
    EXPECT_FALSE(registry::keyExists(HKEY_LOCAL_MACHINE, "Environment"));
}

TEST(Registry, NameLimitsAreThoseOfWindows)
{
    struct Case {
        std::string keyName;
        LONG status;
    } keyCases[] = {
        {std::string(255, 'k'), ERROR_SUCCESS},
        {std::string(256, 'k'), ERROR_INVALID_PARAMETER},
        {[] {
             std::string s;
             for (int i = 0; i < 255; ++i)
                 s += "\xc3\xa9";
             return s;
         }(),
         ERROR_SUCCESS},
        {"a\\\\b", ERROR_BAD_PATHNAME},
        {"\\a", ERROR_BAD_PATHNAME},
        {"trailing\\", ERROR_SUCCESS},
    };
    for (const auto& c : keyCases) {
        Key key;
        EXPECT_EQ(c.status, RegCreateKeyEx(HKEY_CURRENT_USER, c.keyName.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                           key.out(), nullptr))
            << c.keyName.size();
    }
    Key key = create(HKEY_CURRENT_USER, "Limits");
    const std::string data = "1";
    EXPECT_EQ(ERROR_SUCCESS, RegSetValueEx(key.get(), std::string(16383, 'v').c_str(), 0, REG_SZ, bytes(data), 1));
    EXPECT_EQ(ERROR_INVALID_PARAMETER,
              RegSetValueEx(key.get(), std::string(16384, 'v').c_str(), 0, REG_SZ, bytes(data), 1));
    EXPECT_EQ(1u, registry::values(HKEY_CURRENT_USER, "Limits").size());
    EXPECT_THROW(registry::writeString(HKEY_CURRENT_USER, "Limits\\" + std::string(256, 'k'), "", "x"), Error);
}

TEST(Registry, HandlesAreChecked)
{
    Key writable = create(HKEY_LOCAL_MACHINE, "Software\\H");
    const HKEY raw = writable.get();
    Key readOnly;
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyEx(HKEY_LOCAL_MACHINE, "Software\\H", 0, KEY_READ, readOnly.out()));
    EXPECT_EQ(ERROR_ACCESS_DENIED, RegSetValueEx(readOnly.get(), "v", 0, REG_SZ, bytes("x"s), 2));
    EXPECT_EQ(ERROR_ACCESS_DENIED, RegDeleteValue(readOnly.get(), "v"));

    ASSERT_EQ(ERROR_SUCCESS, RegDeleteKey(HKEY_LOCAL_MACHINE, "Software\\H"));
    EXPECT_EQ(ERROR_KEY_DELETED, RegSetValueEx(raw, "v", 0, REG_SZ, bytes("x"s), 2));
    registry::createKey(HKEY_LOCAL_MACHINE, "Software\\H");
    EXPECT_EQ(ERROR_KEY_DELETED, RegSetValueEx(raw, "v", 0, REG_SZ, bytes("x"s), 2))
        << "a new key of the same name is not the deleted one";

    writable.close();
    EXPECT_EQ(ERROR_INVALID_HANDLE, RegCloseKey(raw));
    EXPECT_EQ(ERROR_INVALID_HANDLE, RegQueryValueEx(raw, "v", nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(ERROR_INVALID_HANDLE, RegQueryValueEx(HKEY{}, "v", nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(ERROR_SUCCESS, RegCloseKey(HKEY_LOCAL_MACHINE));
}

TEST(Registry, TransactionRollsBackUnlessCommitted)
{
    {
        registry::Transaction transaction;
        registry::writeString(HKEY_LOCAL_MACHINE, "Software\\T", "a", "1");
        registry::writeString(HKEY_CURRENT_USER, "Software\\T", "a", "1");
    }
    EXPECT_FALSE(registry::keyExists(HKEY_LOCAL_MACHINE, "Software\\T"));
    EXPECT_FALSE(registry::keyExists(HKEY_CURRENT_USER, "Software\\T"));
    {
        registry::Transaction transaction;
        registry::writeString(HKEY_LOCAL_MACHINE, "Software\\T", "a", "1");
        registry::writeString(HKEY_CURRENT_USER, "Software\\T", "a", "2");
        transaction.commit();
    }
    EXPECT_EQ(std::optional<std::string>("1"), registry::readString(HKEY_LOCAL_MACHINE, "Software\\T", "a"));
    EXPECT_EQ(std::optional<std::string>("2"), registry::readString(HKEY_CURRENT_USER, "Software\\T", "a"));
}

TEST(Registry, DamagedFileGivesAnErrorNamingItAndTheOtherFileStillWorks)
{
    const auto dir = testing::prefix() / "registry";
    std::filesystem::create_directories(dir);
    {
        std::mt19937 random(7);
        std::ofstream out(dir / "machine.db", std::ios::binary);
        for (int i = 0; i < 8192; ++i)
            out.put(static_cast<char>(random()));
    }
    Key key;
    EXPECT_EQ(ERROR_BADDB, RegOpenKeyEx(HKEY_LOCAL_MACHINE, "Software", 0, KEY_READ, key.out()));
    EXPECT_THAT(registryErrorText(), HasSubstr((dir / "machine.db").string()));
    EXPECT_EQ(ERROR_BADDB, RegSetValueEx(HKEY_LOCAL_MACHINE, "v", 0, REG_SZ, bytes("x"s), 2));
    try {
        registry::readString(HKEY_LOCAL_MACHINE, "Software\\Vantor", "x");
        ADD_FAILURE() << "no error";
    } catch (const Error& e) {
        EXPECT_EQ(ERROR_BADDB, e.code());
        EXPECT_THAT(e.what(), HasSubstr("machine.db"));
    }
    registry::writeString(HKEY_CURRENT_USER, "Software", "v", "ok");
    EXPECT_EQ(std::optional<std::string>("ok"), registry::readString(HKEY_CURRENT_USER, "Software", "v"));
}

TEST(Registry, FileDeletedOrReplacedWhileOpenIsNoticed)
{
    const auto dir = testing::prefix() / "registry";
    registry::writeString(HKEY_LOCAL_MACHINE, "Software", "v", "1");
    Key key;
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyEx(HKEY_LOCAL_MACHINE, "Software", 0, KEY_READ, key.out()));
    std::filesystem::remove_all(dir);
    EXPECT_FALSE(registry::readString(HKEY_LOCAL_MACHINE, "Software", "v")) << "still reading the deleted file";
    EXPECT_EQ(ERROR_KEY_DELETED, RegQueryValueEx(key.get(), "v", nullptr, nullptr, nullptr, nullptr));
    registry::writeString(HKEY_LOCAL_MACHINE, "Software", "v", "2");
    EXPECT_EQ(ERROR_KEY_DELETED, RegQueryValueEx(key.get(), "v", nullptr, nullptr, nullptr, nullptr))
        << "the new file's key is another key";
    EXPECT_TRUE(std::filesystem::exists(dir / "machine.db"));

    std::filesystem::remove(dir / "machine.db-wal");
    std::filesystem::remove(dir / "machine.db-shm");
    {
        std::ofstream out(dir / "machine.db.new", std::ios::binary);
        out << std::string(4096, 'x');
    }
    std::filesystem::rename(dir / "machine.db.new", dir / "machine.db");
    EXPECT_EQ(ERROR_BADDB, RegQueryValueEx(HKEY_LOCAL_MACHINE, "v", nullptr, nullptr, nullptr, nullptr));
}

TEST(Registry, AnotherSqliteDatabaseIsNotARegistry)
{
    const auto dir = testing::prefix() / "registry";
    std::filesystem::create_directories(dir);
    sqlite3* db = nullptr;
    ASSERT_EQ(SQLITE_OK, sqlite3_open((dir / "user.db").c_str(), &db));
    ASSERT_EQ(SQLITE_OK,
              sqlite3_exec(db, "CREATE TABLE keys(x); INSERT INTO keys VALUES(1)", nullptr, nullptr, nullptr));
    sqlite3_close(db);
    EXPECT_EQ(ERROR_BADDB, RegSetValueEx(HKEY_CURRENT_USER, "v", 0, REG_SZ, bytes("x"s), 2));
    EXPECT_THAT(registryErrorText(), HasSubstr("user.db is not a registry file"));
}

TEST(Registry, MultiStringHelpers)
{
    EXPECT_EQ("a\0bc\0\0"s, registry::joinMultiString({"a", "bc"}));
    EXPECT_EQ("\0"s, registry::joinMultiString({}));
    EXPECT_THAT(registry::splitMultiString("a\0bc\0\0"s), ElementsAre("a", "bc"));
    EXPECT_THAT(registry::splitMultiString("a\0bc"s), ElementsAre("a", "bc")) << "missing final NULs";
    EXPECT_EQ("\x78\x56\x34\x12"s, registry::dwordBytes(0x12345678));
}

TEST(Registry, RootNames)
{
    const std::pair<const char*, HKEY> cases[] = {
        {"HKLM", HKEY_LOCAL_MACHINE}, {"hkey_local_machine", HKEY_LOCAL_MACHINE},
        {"HkCu", HKEY_CURRENT_USER},  {"HKEY_CURRENT_USER", HKEY_CURRENT_USER},
        {"hkcr", HKEY_CLASSES_ROOT},  {"HKEY_CLASSES_ROOT", HKEY_CLASSES_ROOT},
        {"HKU", HKEY_USERS},          {"HKEY_USERS", HKEY_USERS}};
    for (const auto& [name, root] : cases)
        EXPECT_EQ(std::optional<HKEY>(root), registry::rootFromName(name)) << name;
    EXPECT_FALSE(registry::rootFromName("HKLMX"));
    EXPECT_FALSE(registry::splitRootedPath("Software\\x"));
    const auto split = registry::splitRootedPath("hklm\\Software\\About/Left");
    ASSERT_TRUE(split);
    EXPECT_EQ(HKEY_LOCAL_MACHINE, split->first);
    EXPECT_EQ("Software\\About/Left", split->second);
}

} // namespace
} // namespace vantor
