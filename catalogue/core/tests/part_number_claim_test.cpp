// Claims of the part-number services by what the service key holds, and what counts as a service's
// answer on a reply key, against the in-memory store.
#include "core/kvo_value_store_client.h"

#include "fake_value_store.h"

#include <gtest/gtest.h>

#include <optional>

namespace kvo {
namespace {

using testing::FakeValueStore;

const std::string kQelService = "QEL/Service/QueryPartsNum";
const std::string kQelRequest = "KVO/Request/QELQueryPartsNum";
const std::string kQelReply = "KVO/Request/QELQueryPartsNum/QEL/Service/QueryPartsNum";
const std::string kPriceService = "Valmar/Service/QueryPartsNum";
const std::string kPriceReply = "KVO/Request/KWQueryPartsNum/Valmar/Service/QueryPartsNum";

struct AnswerHost : ISuiteHost {
    std::vector<std::string> calls;
    bool IsFirstEdition() const override { return true; }
    bool IsAutomationStart() const override { return false; }
    std::int32_t GetMainHwnd() override { return 1; }
    std::string GetAppDirectory() override { return "/"; }
    std::string GetAppName() override { return "KVO"; }
    std::string GetResourceString(int) override { return ""; }
    std::string GetRegistryVersion() override { return ""; }
    bool SetLanguage(const std::string&) override { return false; }
    void SetModel(const std::string&) override {}
    void SetYear(std::int16_t) override {}
    std::int16_t SetServcat(const std::string&) override { return 0; }
    void Navigate() override {}
    void Hide(bool) override {}
    void BringToForeground() override {}
    int GetWindowLeft() override { return 0; }
    void RestoreWindowPosition() override {}
    void QuitApplication() override {}
    void ApplyContext(const std::string&) override {}
    void ClearPickList() override {}
    void ReportBadKey(const std::string& key) override { calls.push_back("BadKey " + key); }
    void SendNextQelRequest(bool fromStart) override { calls.push_back(fromStart ? "NextQel start" : "NextQel"); }
    void OnQelAnswer(bool found) override { calls.push_back(found ? "Qel found" : "Qel not found"); }
    void SendNextPriceRequest(bool fromStart) override { calls.push_back(fromStart ? "NextPrice start" : "NextPrice"); }
    void OnPriceAnswer(const std::string& price) override { calls.push_back("Price " + price); }
    bool StartProgram(const std::string&) override { return false; }
};

struct ClaimFixture : ::testing::Test {
    std::shared_ptr<FakeValueStore> store = std::make_shared<FakeValueStore>();
    AnswerHost host;
    CKVOValueStoreClient client{"KVO"};
    void SetUp() override
    {
        client.AttachStore(store);
        client.SetHost(&host);
        client.OnConnected(3);
    }
};

TEST_F(ClaimFixture, AClaimTakesTheServiceUnlessAnotherClientsTextHoldsIt)
{
    struct Case {
        const char* what;
        std::optional<Variant> held;
        bool claims;
    };
    const Case cases[] = {
        {"no value: no service runs yet", std::nullopt, true},
        {"the service is free", Variant::fromBstr("/READY"), true},
        {"a value that is no text", Variant::fromI4(7), true},
        {"another client holds it", Variant::fromBstr("YRN/Request/QELQueryPartsNum"), false},
        {"case matters", Variant::fromBstr("/ready"), false},
        {"an empty text", Variant::fromBstr(""), false},
        {"our own claim left by a run that never ended it", Variant::fromBstr(kQelRequest), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        store = std::make_shared<FakeValueStore>();
        CKVOValueStoreClient fresh("KVO");
        fresh.AttachStore(store);
        fresh.OnConnected(3);
        if (c.held)
            store->values[kQelService] = *c.held;
        fresh.RequestQelPartNumbers();
        if (c.claims) {
            EXPECT_EQ(fresh.GetQelRequestKey(), kQelRequest);
            EXPECT_EQ(store->advised.count(kQelReply), 1u);
            EXPECT_EQ(store->log, std::vector<std::string>{"put " + kQelService + "=" + kQelRequest});
        } else {
            EXPECT_EQ(fresh.GetQelRequestKey(), "");
            EXPECT_TRUE(store->advised.empty());
            EXPECT_TRUE(store->log.empty());
        }
    }
}

TEST_F(ClaimFixture, OnlyTextsOnAReplyKeyAreTheServicesWords)
{
    store->values[kQelService] = Variant::fromBstr("/READY");
    store->values[kPriceService] = Variant::fromBstr("/READY");
    client.RequestQelPartNumbers();
    client.RequestPricePartNumbers();

    struct Case {
        std::string key;
        Variant value;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        // A renewed advice of our own rewrites the placeholder, and a deletion tells an empty value.
        {kQelReply, Variant::fromError(0), {}},
        {kQelReply, Variant(), {}},
        {kPriceReply, Variant::fromError(0), {}},
        {kQelReply, Variant::fromBstr("/NEW"), {"NextQel start"}},
        {kQelReply, Variant::fromBstr("TRUE"), {"Qel found"}},
        {kQelReply, Variant::fromBstr("true"), {"Qel not found"}},
        {kQelReply, Variant::fromBstr(""), {"Qel not found"}},
        {kQelReply, Variant::fromI4(1), {}},
        {kPriceReply, Variant::fromBstr("/NEW"), {"NextPrice start"}},
        {kPriceReply, Variant::fromBstr(""), {"Price "}},
        {kPriceReply, Variant::fromBstr("/new"), {"Price /new"}},
    };
    for (const Case& c : cases) {
        host.calls.clear();
        client.OnValueChanged(c.key, c.value, 7);
        EXPECT_EQ(host.calls, c.calls) << c.key << " " << vantor::com::toText(c.value);
    }
}

TEST_F(ClaimFixture, EndingWritesEndToHeldRequestKeysAndNeverClaimsAnOpenServiceAgain)
{
    store->values[kQelService] = Variant::fromBstr("/READY");
    client.RequestQelPartNumbers();
    client.OnValueChanged(kQelReply, Variant::fromBstr("/NEW"), 5);
    // The price service was never claimed: only the QEL request key hears "/END".
    store->log.clear();
    client.EndPartNumberRequests();
    EXPECT_EQ(store->log, std::vector<std::string>{"put " + kQelRequest + "=/END"});
    EXPECT_EQ(store->advised.count(kQelReply), 0u);

    // The service frees itself while the program closes.
    store->log.clear();
    store->values[kQelService] = Variant::fromBstr("/READY");
    client.OnValueChanged(kQelService, Variant::fromBstr("/READY"), 5);
    EXPECT_TRUE(store->log.empty());
}

} // namespace
} // namespace kvo
