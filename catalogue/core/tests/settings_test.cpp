/*
 * Tests the settings helpers that keep strings and numbers under one registry key, the
 * administrator password check, and the list of drive choices. The registry tests write values,
 * read them back, and compare the key's last write time to tell a real write from a skipped one.
 * The password tests put a fake message service in place for each test and queue its answers
 * before calling CheckAdminPassword. They then read back the prompts and boxes the fake recorded.
 * StorePassword keeps a hash under "Password", and a clear text found there is replaced by its
 * hash after the first correct check.
 */
#include "core/settings.h"

#include "core/language_texts.h"
#include "messages/testing/fake_message_service.h"
#include "testing/test_prefix.h"

#include "registry/registry.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <thread>

namespace {

using vantor::HKEY_LOCAL_MACHINE;
using vantor::messages::Answer;
// Every test in this file reads and writes values under this one key below HKEY_LOCAL_MACHINE.
constexpr const char* kKey = "Software\\Vantor\\KVO\\Settings";

TEST(RegistrySettingsTest, StringsAndDwordsRoundTripWithTheirLimits)
{
    // Before any write, a missing string reads as empty and a missing number as -1.
    EXPECT_EQ(kvo::GetRegistryString(HKEY_LOCAL_MACHINE, kKey, "Data Path"), "");
    EXPECT_EQ(kvo::GetRegistryDword(HKEY_LOCAL_MACHINE, kKey, "Market Code ID"), -1);

    ASSERT_TRUE(kvo::SetRegistryString(HKEY_LOCAL_MACHINE, kKey, "Data Path", "C:\\TOVI\\KVO\\DATA"));
    EXPECT_EQ(kvo::GetRegistryString(HKEY_LOCAL_MACHINE, kKey, "Data Path"), "C:\\TOVI\\KVO\\DATA");
    // 199 characters round-trip intact.
    const std::string longest(199, 'x');
    ASSERT_TRUE(kvo::SetRegistryString(HKEY_LOCAL_MACHINE, kKey, "Long", longest));
    EXPECT_EQ(kvo::GetRegistryString(HKEY_LOCAL_MACHINE, kKey, "Long"), longest);
    // A 200-character write reports success but reads back as empty, so the reader's limit lies
    // between 199 and 200 characters.
    ASSERT_TRUE(kvo::SetRegistryString(HKEY_LOCAL_MACHINE, kKey, "Longer", std::string(200, 'x')));
    EXPECT_EQ(kvo::GetRegistryString(HKEY_LOCAL_MACHINE, kKey, "Longer"), "");

    ASSERT_TRUE(kvo::SetRegistryDword(HKEY_LOCAL_MACHINE, kKey, "Market Code ID", 12));
    // Stored as a DWORD, 12 is the bytes 0x0C, 0, 0, 0, so the string read below stops after the
    // single byte 0x0C.
    EXPECT_EQ(kvo::GetRegistryDword(HKEY_LOCAL_MACHINE, kKey, "Market Code ID"), 12);
    // The string reader takes whatever bytes a value holds, up to the first zero.
    EXPECT_EQ(kvo::GetRegistryString(HKEY_LOCAL_MACHINE, kKey, "Market Code ID"), "\x0c");
}

// The key's last write time as the registry reports it, once the clock has moved on from it: a
// write after this call gives the key another time.
std::uint64_t lastWrittenThenTick(const char* path)
{
    vantor::registry::Key key;
    EXPECT_EQ(vantor::RegOpenKeyEx(HKEY_LOCAL_MACHINE, path, 0, vantor::KEY_READ, key.out()), vantor::ERROR_SUCCESS);
    vantor::FILETIME time{};
    EXPECT_EQ(vantor::RegQueryInfoKey(key.get(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                      nullptr, nullptr, &time),
              vantor::ERROR_SUCCESS);
    const auto start = std::chrono::system_clock::now();
    while (std::chrono::system_clock::now() - start < std::chrono::milliseconds(2))
        std::this_thread::yield();
    // The high and low halves are joined into one 64-bit count, so two times can be compared with
    // < and >.
    return (std::uint64_t{time.dwHighDateTime} << 32) | time.dwLowDateTime;
}

// A value that holds what is written already is left alone: the start-up writes the same version
// and classes at every start.
TEST(RegistrySettingsTest, AWriteOfWhatIsStoredAlreadyWritesNothing)
{
    ASSERT_TRUE(kvo::SetRegistryString(HKEY_LOCAL_MACHINE, kKey, "Version", "4.1.0.0"));
    ASSERT_TRUE(kvo::SetRegistryDword(HKEY_LOCAL_MACHINE, kKey, "Market Code ID", 12));
    // The time taken after the first writes is the baseline that the identical rewrites must leave
    // unchanged.
    const std::uint64_t first = lastWrittenThenTick(kKey);
    EXPECT_TRUE(kvo::SetRegistryString(HKEY_LOCAL_MACHINE, kKey, "Version", "4.1.0.0"));
    EXPECT_TRUE(kvo::SetRegistryDword(HKEY_LOCAL_MACHINE, kKey, "Market Code ID", 12));
    EXPECT_EQ(lastWrittenThenTick(kKey), first);

    // Another text, the same text as another type, another number: each is written.
    const struct {
        const char* what;
        std::function<bool()> write;
    } changes[] = {
        {"text", [] { return kvo::SetRegistryString(HKEY_LOCAL_MACHINE, kKey, "Version", "4.1.0.1"); }},
        {"type", [] { return kvo::SetRegistryString(HKEY_LOCAL_MACHINE, kKey, "Market Code ID", "\x0c"); }},
        {"number", [] { return kvo::SetRegistryDword(HKEY_LOCAL_MACHINE, kKey, "Market Code ID", 13); }},
    };
    std::uint64_t before = lastWrittenThenTick(kKey);
    // Each change must move the key's write time strictly forward from the time taken after the
    // previous one.
    for (const auto& change : changes) {
        SCOPED_TRACE(change.what);
        EXPECT_TRUE(change.write());
        const std::uint64_t after = lastWrittenThenTick(kKey);
        EXPECT_GT(after, before);
        before = after;
    }
    EXPECT_EQ(kvo::GetRegistryString(HKEY_LOCAL_MACHINE, kKey, "Version"), "4.1.0.1");
    EXPECT_EQ(kvo::GetRegistryDword(HKEY_LOCAL_MACHINE, kKey, "Market Code ID"), 13);
}

class AdminPasswordTest : public ::testing::Test {
protected:
    // Each password test starts with 0 stored under "Password Hash Cost".
    void SetUp() override { ASSERT_TRUE(kvo::SetRegistryDword(HKEY_LOCAL_MACHINE, kKey, "Password Hash Cost", 0)); }

    std::shared_ptr<vantor::messages::FakeMessageService> m_fake =
        std::make_shared<vantor::messages::FakeMessageService>();
    // The fake service stays in place for the whole test, so prompts and boxes are recorded
    // instead of shown.
    vantor::messages::ScopedMessageService m_scoped{m_fake};
};

TEST_F(AdminPasswordTest, NoPasswordAsksNothing)
{
    std::string stored;
    // An empty stored password passes without any prompt or box.
    EXPECT_TRUE(kvo::CheckAdminPassword(stored));
    EXPECT_TRUE(m_fake->records().empty());
}

TEST_F(AdminPasswordTest, StoredHashAcceptsOnlyTheExactPassword)
{
    ASSERT_TRUE(kvo::StorePassword("Secret1"));
    std::string stored = kvo::GetRegistryString(HKEY_LOCAL_MACHINE, kKey, "Password");
    ASSERT_TRUE(kvo::IsPasswordHash(stored));
    // The registry holds a hash, not the clear text.
    EXPECT_EQ(stored.find("Secret1"), std::string::npos);

    m_fake->answerPrompt("Secret1");
    EXPECT_TRUE(kvo::CheckAdminPassword(stored));
    m_fake->answerPrompt("secret1"); // case matters
    // The wrong-case answer gets a box, answered Ok here, while a cancel gets none. So exactly one
    // box is recorded over the three checks.
    m_fake->answer(Answer::Ok);
    EXPECT_FALSE(kvo::CheckAdminPassword(stored));
    m_fake->answerPrompt(std::nullopt); // cancel
    EXPECT_FALSE(kvo::CheckAdminPassword(stored));
    ASSERT_EQ(m_fake->boxTexts().size(), 1u);
    // The first record is the password prompt, and its input is masked.
    EXPECT_TRUE(m_fake->records()[0].masked);
}

TEST_F(AdminPasswordTest, ThePromptCarriesThePasswordTemplatesCaptionAndLabel)
{
    auto bundle = vantor::resources::loadLanguageBundle("KVO", "ENG",
                                                        vantor::testing::sourceDir() / "platform/resources/bundles");
    ASSERT_EQ(bundle.status, vantor::resources::LoadStatus::Loaded);
    // The bundle is cleared again below so later tests don't see its texts.
    kvo::SetLanguageBundle(bundle.bundle);
    ASSERT_TRUE(kvo::StorePassword("Secret1"));
    std::string stored = kvo::GetRegistryString(HKEY_LOCAL_MACHINE, kKey, "Password");
    m_fake->answerPrompt(std::nullopt);
    EXPECT_FALSE(kvo::CheckAdminPassword(stored));
    kvo::SetLanguageBundle(nullptr);
    // A cancelled prompt records only the prompt itself.
    ASSERT_EQ(m_fake->records().size(), 1u);
    EXPECT_EQ(m_fake->records()[0].text, "Administrator password:");
    EXPECT_EQ(m_fake->records()[0].caption, "Password");
}

TEST_F(AdminPasswordTest, ClearPasswordOfAnOlderInstallationIsReplacedByItsHash)
{
    ASSERT_TRUE(kvo::SetRegistryString(HKEY_LOCAL_MACHINE, kKey, "Password", "Old"));
    std::string stored = "Old";
    m_fake->answerPrompt("Old");
    // A correct check rewrites the caller's string in place with the hash and stores that same
    // hash in the registry.
    EXPECT_TRUE(kvo::CheckAdminPassword(stored));
    EXPECT_TRUE(kvo::IsPasswordHash(stored));
    EXPECT_EQ(kvo::GetRegistryString(HKEY_LOCAL_MACHINE, kKey, "Password"), stored);
    EXPECT_TRUE(kvo::PasswordMatches(stored, "Old"));
    EXPECT_FALSE(kvo::PasswordMatches(stored, "old"));
}

TEST(DriveChoicesTest, TwoFillsListSixEntries)
{
    std::vector<std::string> choices;
    // After two calls on the same vector it holds six entries.
    kvo::FillDriveChoices(choices);
    kvo::FillDriveChoices(choices);
    EXPECT_EQ(choices.size(), 6u);
}

} // namespace
