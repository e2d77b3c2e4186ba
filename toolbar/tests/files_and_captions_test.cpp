// The INI routines, the caption table with its INI override, and the code-page routines.
#include "toolbar_fixture.h"

#include "toolbar/core/captions.h"
#include "toolbar/core/toolbar_files.h"
#include "ini/ini.h"

namespace wexo::testing {
namespace {

TEST_F(ToolbarTest, IniReadsGiveNotFoundAndTidyKeepsTrimmedLines)
{
    const ToolbarIni file(iniPath);
    EXPECT_EQ(file.read("Crash", "Time"), "Not Found!!!");
    EXPECT_NO_THROW(file.tidy());

    struct Case {
        const char* before;
        const char* after;
    } cases[] = {
        {"  [Crash]  \r\n\r\n\r\n", "[Crash]\r\n"},
        {"[Crash]\nTime=1\n   \nCount = 2  \n", "[Crash]\r\nTime=1\r\nCount = 2\r\n"},
        {"\r\n  \r\n", "\r\n  \r\n"},
        {"x", "x"},
    };
    for (const auto& c : cases) {
        vantor::testing::writeFile(iniPath, c.before);
        file.tidy();
        EXPECT_EQ(ini(), c.after);
    }
    EXPECT_TRUE(file.write("Translations", "Close", std::string(150, 'c')));
    EXPECT_EQ(file.read("Translations", "Close"), std::string(99, 'c'));
}

TEST_F(ToolbarTest, BinaryJunkInTheIniFileStartsNormally)
{
    std::string junk;
    for (int i = 0; i < 4096; ++i)
        junk.push_back(static_cast<char>((i * 131 + 7) % 256));
    vantor::testing::writeFile(iniPath, junk);
    startToolbar();
    EXPECT_TRUE(host.restarts.empty());
    EXPECT_TRUE(host.endStatus.empty());
    EXPECT_EQ(toolbar->ini().read("Crash", "Count"), "0");
}

// A file over the INI reader's bound can be neither read nor written: it is set aside and the
// toolbar starts on a fresh one, as it does on the next start too.
TEST_F(ToolbarTest, AnIniFileTooLargeToReadIsSetAsideAndTheToolbarStarts)
{
    const std::string tooLarge = "[Crash]\r\nCount=2\r\n" + std::string(vantor::kMaxIniFileBytes, ';');
    vantor::testing::writeFile(iniPath, tooLarge);
    vantor::testing::writeFile(iniPath + ".old", "an older one");
    startToolbar();
    EXPECT_TRUE(host.endStatus.empty());
    EXPECT_EQ(toolbar->ini().read("Crash", "Count"), "0");
    EXPECT_LT(std::filesystem::file_size(iniPath), 100u);
    EXPECT_EQ(std::filesystem::file_size(iniPath + ".old"), tooLarge.size());
    EXPECT_NE(logBook().find("WexoBar.INI too large: set aside as " + iniPath + ".old"), std::string::npos)
        << logBook();
}

TEST_F(ToolbarTest, CaptionsFollowTheLanguageAndTheIni)
{
    const ToolbarIni file(iniPath);
    Captions captions(file);
    captions.fill();
    struct Case {
        const char* language;
        int index;
        const char* caption;
    } cases[] = {
        {"ENG", 2, "Minimize"},
        {"ENU", 2, "Minimise"},
        {"eng", 3, "Close"},
        {"XXX", 1, "Cancel"},
        {"ITA", 2, " Riduzione a icona"},
        {"CHS", 3, "关 闭"},
        {"DEU", 5, "Große Symbole"},
        {"ENG", 0, ""},
        {"ENG", 7, ""},
        {"", 6, "About"},
    };
    for (const auto& c : cases) {
        captions.setLanguage(c.language);
        EXPECT_EQ(captions.xlate(c.index), c.caption) << c.language << " " << c.index;
    }
    file.write("Translations", "Close", "");
    file.write("Translations", "About", "Info");
    for (const char* language : {"ENG", "JPN", "THA"}) {
        captions.setLanguage(language);
        EXPECT_EQ(captions.xlate(kCaptionClose), "") << language;
        EXPECT_EQ(captions.xlate(kCaptionAbout), "Info") << language;
    }
}

TEST(CodePage, DoubleByteCodePagesAndConversion)
{
    struct Case {
        const char* locale;
        const char* codePage;
        int doubleByte;
    } cases[] = {{"ja_JP.UTF-8", "CP932", 1}, {"zh_CN.UTF-8", "CP936", 1},  {"zh_TW", "BIG5-HKSCS", 1},
                 {"ko_KR.UTF-8", "CP949", 1}, {"en_GB.UTF-8", "CP1252", 0}, {"ru_RU", "CP1251", 0},
                 {"C", "CP1252", 0},          {"th_TH", "CP874", 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(legacyCodePage(c.locale), c.codePage) << c.locale;
        EXPECT_EQ(CheckDoubleByte(c.codePage), c.doubleByte) << c.locale;
    }
    // U+00E9 and U+00FC keep their low bytes 0xE9 and 0xFC: é and ü in Windows-1252.
    EXPECT_EQ(ConvToUnicode("\xC3\xA9\xC3\xBC", "CP1252"), "\xC3\xA9\xC3\xBC");
    // The same two bytes in Windows-1251 are й and ь.
    EXPECT_EQ(ConvToUnicode("\xC3\xA9\xC3\xBC", "CP1251"), "\xD0\xB9\xD1\x8C");
    // A lone lead byte of a double-byte code page does not convert.
    EXPECT_EQ(StrConvFromBytes("\x82", "CP932"), "\xEF\xBF\xBD");
}

} // namespace
} // namespace wexo::testing
