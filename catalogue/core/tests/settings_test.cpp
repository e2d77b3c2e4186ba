#include "core/settings.h"

#include "core/language_texts.h"
#include "messages/testing/fake_message_service.h"
#include "testing/test_prefix.h"

#include <gtest/gtest.h>

namespace {

using vantor::HKEY_LOCAL_MACHINE;
using vantor::messages::Answer;
constexpr const char* kKey = "Software\\Vantor\\KVO\\Settings";

TEST(RegistrySettingsTest, StringsAndDwordsRoundTripWithTheirLimits)
{
    EXPECT_EQ(kvo::GetRegistryString(HKEY_LOCAL_MACHINE, kKey, "Data Path"), "");
    EXPECT_EQ(kvo::GetRegistryDword(HKEY_LOCAL_MACHINE, kKey, "Market Code ID"), -1);

    ASSERT_TRUE(kvo::SetRegistryString(HKEY_LOCAL_MACHINE, kKey, "Data Path", "C:\\TOVI\\KVO\\DATA"));
    EXPECT_EQ(kvo::GetRegistryString(HKEY_LOCAL_MACHINE, kKey, "Data Path"), "C:\\TOVI\\KVO\\DATA");
    const std::string longest(199, 'x');
    ASSERT_TRUE(kvo::SetRegistryString(HKEY_LOCAL_MACHINE, kKey, "Long", longest));
    EXPECT_EQ(kvo::GetRegistryString(HKEY_LOCAL_MACHINE, kKey, "Long"), longest);
    ASSERT_TRUE(kvo::SetRegistryString(HKEY_LOCAL_MACHINE, kKey, "Longer", std::string(200, 'x')));
    EXPECT_EQ(kvo::GetRegistryString(HKEY_LOCAL_MACHINE, kKey, "Longer"), "");

    ASSERT_TRUE(kvo::SetRegistryDword(HKEY_LOCAL_MACHINE, kKey, "Market Code ID", 12));
    EXPECT_EQ(kvo::GetRegistryDword(HKEY_LOCAL_MACHINE, kKey, "Market Code ID"), 12);
    // The string reader takes whatever bytes a value holds, up to the first zero.
    EXPECT_EQ(kvo::GetRegistryString(HKEY_LOCAL_MACHINE, kKey, "Market Code ID"), "\x0c");
}

class AdminPasswordTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(kvo::SetRegistryDword(HKEY_LOCAL_MACHINE, kKey, "Password Hash Cost", 0)); }

    std::shared_ptr<vantor::messages::FakeMessageService> m_fake =
        std::make_shared<vantor::messages::FakeMessageService>();
    vantor::messages::ScopedMessageService m_scoped{m_fake};
};

TEST_F(AdminPasswordTest, NoPasswordAsksNothing)
{
    std::string stored;
    EXPECT_TRUE(kvo::CheckAdminPassword(stored));
    EXPECT_TRUE(m_fake->records().empty());
}

TEST_F(AdminPasswordTest, StoredHashAcceptsOnlyTheExactPassword)
{
    ASSERT_TRUE(kvo::StorePassword("Secret1"));
    std::string stored = kvo::GetRegistryString(HKEY_LOCAL_MACHINE, kKey, "Password");
    ASSERT_TRUE(kvo::IsPasswordHash(stored));
    EXPECT_EQ(stored.find("Secret1"), std::string::npos);

    m_fake->answerPrompt("Secret1");
    EXPECT_TRUE(kvo::CheckAdminPassword(stored));
    m_fake->answerPrompt("secret1"); // case matters
    m_fake->answer(Answer::Ok);
    EXPECT_FALSE(kvo::CheckAdminPassword(stored));
    m_fake->answerPrompt(std::nullopt); // cancel
    EXPECT_FALSE(kvo::CheckAdminPassword(stored));
    ASSERT_EQ(m_fake->boxTexts().size(), 1u);
    EXPECT_TRUE(m_fake->records()[0].masked);
}

TEST_F(AdminPasswordTest, ThePromptCarriesThePasswordTemplatesCaptionAndLabel)
{
    auto bundle = vantor::resources::loadLanguageBundle("KVO", "ENG",
                                                        vantor::testing::sourceDir() / "platform/resources/bundles");
    ASSERT_EQ(bundle.status, vantor::resources::LoadStatus::Loaded);
    kvo::SetLanguageBundle(bundle.bundle);
    ASSERT_TRUE(kvo::StorePassword("Secret1"));
    std::string stored = kvo::GetRegistryString(HKEY_LOCAL_MACHINE, kKey, "Password");
    m_fake->answerPrompt(std::nullopt);
    EXPECT_FALSE(kvo::CheckAdminPassword(stored));
    kvo::SetLanguageBundle(nullptr);
    ASSERT_EQ(m_fake->records().size(), 1u);
    EXPECT_EQ(m_fake->records()[0].text, "Administrator password:");
    EXPECT_EQ(m_fake->records()[0].caption, "Password");
}

TEST_F(AdminPasswordTest, ClearPasswordOfAnOlderInstallationIsReplacedByItsHash)
{
    ASSERT_TRUE(kvo::SetRegistryString(HKEY_LOCAL_MACHINE, kKey, "Password", "Old"));
    std::string stored = "Old";
    m_fake->answerPrompt("Old");
    EXPECT_TRUE(kvo::CheckAdminPassword(stored));
    EXPECT_TRUE(kvo::IsPasswordHash(stored));
    EXPECT_EQ(kvo::GetRegistryString(HKEY_LOCAL_MACHINE, kKey, "Password"), stored);
    EXPECT_TRUE(kvo::PasswordMatches(stored, "Old"));
    EXPECT_FALSE(kvo::PasswordMatches(stored, "old"));
}

TEST(DriveChoicesTest, TwoFillsListSixEntries)
{
    std::vector<std::string> choices;
    kvo::FillDriveChoices(choices);
    kvo::FillDriveChoices(choices);
    EXPECT_EQ(choices.size(), 6u);
}

} // namespace
