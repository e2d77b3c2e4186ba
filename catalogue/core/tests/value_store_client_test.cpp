/*
 * Checks CKVOValueStoreClient against an in-memory FakeValueStore. The fake exposes its value map,
 * a call counter, the set of advised keys and a dead switch that makes its calls fail. The tests
 * pin down several behaviours: how key paths are built, which variant types the typed writers
 * store, that missing keys read as defaults, and that a lost connection turns the client into a
 * lasting no-op. They also cover the upper-cased application key, when advices reach the store,
 * and how the comma-separated context list is edited.
 */
#include "core/kvo_value_store_client.h"

#include "fake_value_store.h"

#include <gtest/gtest.h>

namespace kvo {
namespace {

using testing::FakeValueStore;
using vantor::com::VT_BOOL;
using vantor::com::VT_BSTR;
using vantor::com::VT_I2;
using vantor::com::VT_I4;

// Before each test the client gets a fresh fake store and client id 7, so it is usable and advices
// are not held back by the -1 id.
struct ClientFixture : ::testing::Test {
    std::shared_ptr<FakeValueStore> store = std::make_shared<FakeValueStore>();
    CKVOValueStoreClient client{"KVO"};
    void SetUp() override
    {
        client.AttachStore(store);
        client.OnConnected(7);
    }
};

// MakeKeyPath always keeps p1 and adds "/" only before non-empty later parts. For example "", "a",
// "", "b", "" gives "/a/b", because the empty p1 still comes first, and five empty parts give "".
TEST(ValueStoreClientKeys, MakeKeyPathKeepsTheFirstPartAndDropsLaterEmptyOnes)
{
    struct Case {
        const char* p1;
        const char* p2;
        const char* p3;
        const char* p4;
        const char* p5;
        const char* key;
    };
    const Case cases[] = {
        {"KVO", "About", "Hwnd", "", "", "KVO/About/Hwnd"},
        {"KVO", "", "Hwnd", "", "", "KVO/Hwnd"},
        {"", "a", "", "b", "", "/a/b"},
        {"", "", "", "", "", ""},
        {"KVO", "Picklist[3]", "", "", "Qty", "KVO/Picklist[3]/Qty"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CValueStoreClient::MakeKeyPath(c.p1, c.p2, c.p3, c.p4, c.p5), c.key);
}

// The writers prefix the application key "KVO". PutAppBool stores a VT_BOOL whose 16-bit value is
// exactly 1, read here through i2().
TEST_F(ClientFixture, TypedWritersStoreTheirTypeAndBoolStoresOne)
{
    client.PutAppString("x", "About", "IsServer");
    client.PutAppShort(-2, "PickList", "Length");
    client.PutAppLong(65536, "About", "Hwnd");
    client.PutAppBool(true, "About", "Running");
    EXPECT_EQ(store->values["KVO/About/IsServer"].type(), VT_BSTR);
    EXPECT_EQ(store->values["KVO/PickList/Length"].type(), VT_I2);
    EXPECT_EQ(store->values["KVO/PickList/Length"].i2(), -2);
    EXPECT_EQ(store->values["KVO/About/Hwnd"].type(), VT_I4);
    EXPECT_EQ(store->values["KVO/About/Hwnd"].i4(), 65536);
    EXPECT_EQ(store->values["KVO/About/Running"].type(), VT_BOOL);
    EXPECT_EQ(store->values["KVO/About/Running"].i2(), 1);
}

TEST_F(ClientFixture, MissingKeysReadAsEmptyDefaultsAndTextIsNeverReinterpreted)
{
    // Each default comes from readPresent finding no key type, so no value is fetched.
    EXPECT_EQ(client.GetAppString("Action", "Hide"), "");
    EXPECT_FALSE(client.GetAppBool("Action", "Quit"));
    EXPECT_EQ(client.GetAppShort("PickList", "Length"), 0);
    // A sibling writing the action as text must not make it true.
    store->values["KVO/Action/Quit"] = Variant::fromBstr("False");
    // Text stored where a bool is expected must read as false, and reading it must not break the
    // client.
    EXPECT_FALSE(client.GetAppBool("Action", "Quit"));
    EXPECT_FALSE(client.IsBroken());
}

// A failed write marks the client broken even after the store recovers. The unchanged call counter
// shows that later reads, writes, deletions and advices never reach the store. Reads give the
// empty default, writes report S_OK, and the earlier value stays.
TEST_F(ClientFixture, AFailedWriteMakesTheClientSilentForGood)
{
    store->values["KVO/Context"] = Variant::fromBstr("Nav/Program");
    store->dead = true;
    EXPECT_TRUE(vantor::com::failed(client.PutAppString("a", "Context")));
    EXPECT_TRUE(client.IsBroken());
    store->dead = false;
    const int before = store->calls;
    EXPECT_EQ(client.GetAppString("Context"), "");
    EXPECT_EQ(client.PutAppString("b", "Context"), vantor::com::S_OK);
    client.DeleteAppKey("Context");
    client.SetupAdvise("Wexo/RequestedApp");
    EXPECT_EQ(store->calls, before);
    EXPECT_EQ(store->text("KVO/Context"), "Nav/Program");
}

TEST_F(ClientFixture, TheApplicationKeyIsTheGivenNameInUpperCase)
{
    // SetAppKey upper-cases the name, so "Yrn" writes under "YRN/…".
    client.SetAppKey("Yrn");
    client.PutAppString("x", "Context");
    EXPECT_EQ(store->text("YRN/Context"), "x");
    EXPECT_EQ(store->values.count("KVO/Context"), 0u);
    // A broken client stays silent under its new key.
    store->dead = true;
    EXPECT_TRUE(vantor::com::failed(client.PutAppString("y", "Context")));
    store->dead = false;
    // The client is already broken, so even the key switched back to "KVO" receives nothing.
    client.SetAppKey("kvo");
    client.PutAppString("z", "Context");
    EXPECT_EQ(store->values.count("KVO/Context"), 0u);
    EXPECT_EQ(store->text("YRN/Context"), "x");
}

TEST_F(ClientFixture, AStoreRefusalOnAReadDoesNotBreakTheClientButALostServerDoes)
{
    Variant out = Variant::fromI2(5);
    // The fake's refusal for an unknown key lies in the store-refusal range. GetValue returns it
    // but leaves out unchanged (still 5) and keeps the client usable.
    EXPECT_EQ(client.GetValue("nothing", out), vantor::com::hr(0x80041002));
    EXPECT_EQ(out.i2(), 5);
    EXPECT_FALSE(client.IsBroken());
    store->dead = true;
    // The dead store's failure lies outside that range, so the read breaks the client.
    EXPECT_EQ(client.GetAppString("Context"), "");
    EXPECT_TRUE(client.IsBroken());
}

TEST(ValueStoreClientState, AdvicesWaitForTheClientIdAndAClientWithoutStoreDoesNothing)
{
    auto store = std::make_shared<FakeValueStore>();
    CKVOValueStoreClient client("KVO");
    // With no store attached the client is unusable: writes report S_OK and reads give "" without
    // error.
    EXPECT_EQ(client.PutAppString("x", "Context"), vantor::com::S_OK);
    EXPECT_EQ(client.GetAppString("Context"), "");
    client.AttachStore(store);
    // With a store but client id still -1, SetupAdvise returns before calling the store. It only
    // registers the advice after OnConnected hands out id 3.
    client.SetupAdvise("Wexo/RequestedApp");
    EXPECT_TRUE(store->advised.empty());
    EXPECT_FALSE(client.IsConnected());
    client.OnConnected(3);
    EXPECT_TRUE(client.IsConnected());
    EXPECT_EQ(client.GetClientId(), 3);
    client.SetupAdvise("Wexo/RequestedApp");
    EXPECT_EQ(store->advised.count("Wexo/RequestedApp"), 1u);
}

TEST_F(ClientFixture, ContextItemsKeepACommaListAndTheirValues)
{
    struct Case {
        const char* list;
        const char* remove;
        const char* result;
    };
    const Case removals[] = {
        {"A,B,C", "B", "A,C"}, {"A,B,C", "C", "A,B"}, {"A,B,C", "A", "B,C"},
        {"A", "A", ""},        {"A,B", "X", "A,B"},   {"Nav/ObjectX,Nav/Object", "Nav/Object", "X,Nav/Object"},
    };
    // Each removal case seeds the list and the item's value key. It then expects the given list
    // and the value key gone, covering middle, last, first, sole and absent names.
    for (const Case& c : removals) {
        store->values["KVO/Context"] = Variant::fromBstr(c.list);
        store->values[std::string("KVO/Context/") + c.remove] = Variant::fromBstr("v");
        client.RemoveContextItem(c.remove);
        EXPECT_EQ(store->text("KVO/Context"), c.result) << c.list << " - " << c.remove;
        EXPECT_EQ(store->values.count(std::string("KVO/Context/") + c.remove), 0u);
    }

    store->values["KVO/Context"] = Variant::fromBstr("Vehicle/Model");
    // SetContextItem appends a new name once and only rewrites the value when the name is
    // repeated. On a missing list it creates the list with that name alone.
    client.SetContextItem("Vehicle/Year", "2001");
    EXPECT_EQ(store->text("KVO/Context"), "Vehicle/Model,Vehicle/Year");
    client.SetContextItem("Vehicle/Year", "2002");
    EXPECT_EQ(store->text("KVO/Context"), "Vehicle/Model,Vehicle/Year");
    EXPECT_EQ(store->text("KVO/Context/Vehicle/Year"), "2002");
    store->values.erase("KVO/Context");
    client.SetContextItem("Nav/Program", "KVOKVO");
    EXPECT_EQ(store->text("KVO/Context"), "Nav/Program");
}

} // namespace
} // namespace kvo
