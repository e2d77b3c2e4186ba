// The catalogue's part-number exchanges against a running KAPLO, with scripted QEL and Valmar
// programs (suite_service_peer) on the other side and vsctl's monitor taking the log of writes.
// The part-line list is a fake host that asks one part number at a time, as the list does.
#include "kaplo_suite_fixture.h"

#include "testing/test_prefix.h"

#include <algorithm>
#include <fstream>
#include <map>

namespace kvo::testing {
namespace {

using namespace std::chrono_literals;
using vantor::valuestore::testing::Child;

const std::string kQelService = "QEL/Service/QueryPartsNum";
const std::string kPriceService = "Valmar/Service/QueryPartsNum";
const std::string kQelRequest = "KVO/Request/QELQueryPartsNum";
const std::string kQelReply = "KVO/Request/QELQueryPartsNum/QEL/Service/QueryPartsNum";
const std::string kPriceRequest = "KVO/Request/KWQueryPartsNum";
const std::string kPriceReply = "KVO/Request/KWQueryPartsNum/Valmar/Service/QueryPartsNum";

// The illustration page's part-line list as far as the exchanges go: a queue per service, one
// question outstanding, the answer stored for the line asked last, then the next line.
struct PartListHost : FakeSuiteHost {
    struct Queue {
        std::vector<std::string> parts;
        std::size_t cursor = 0;
        std::map<std::size_t, std::string> answers;
        int starts = 0;
        bool outstanding = false;
        bool done() const { return starts > 0 && cursor >= parts.size(); }
    };

    CKVOValueStoreClient* client = nullptr;
    Queue qel;
    Queue price;
    // Answers that came while no question was outstanding.
    std::vector<std::string> unasked;

    void SendNextQelRequest(bool fromStart) override { ask(qel, fromStart, &CKVOValueStoreClient::SendQelPartNumber); }
    void OnQelAnswer(bool found) override
    {
        if (answer(qel, found ? "found" : "not found", "QEL"))
            SendNextQelRequest(false);
    }
    void SendNextPriceRequest(bool fromStart) override
    {
        ask(price, fromStart, &CKVOValueStoreClient::SendPricePartNumber);
    }
    void OnPriceAnswer(const std::string& text) override
    {
        if (answer(price, text, "price"))
            SendNextPriceRequest(false);
    }

    void ask(Queue& queue, bool fromStart, void (CKVOValueStoreClient::*send)(const std::string&))
    {
        if (fromStart) {
            ++queue.starts;
            queue.cursor = 0;
            queue.answers.clear();
        }
        queue.outstanding = queue.cursor < queue.parts.size();
        if (queue.outstanding)
            (client->*send)(queue.parts[queue.cursor]);
    }
    // An answer when no question is outstanding is a fault of the exchange; it is noted, not stored.
    bool answer(Queue& queue, const std::string& text, const std::string& service)
    {
        if (!queue.outstanding) {
            unasked.push_back(service + " " + text);
            return false;
        }
        queue.outstanding = false;
        queue.answers[queue.cursor++] = text;
        return true;
    }
};

class PartNumberExchange : public KaploSuiteTest {
protected:
    void TearDown() override
    {
        // The peers end with their exchange; one that did not is killed and waited for.
        peers.clear();
        KaploSuiteTest::TearDown();
    }

    static std::filesystem::path writeScript(const std::string& name, const std::string& text)
    {
        const auto file = vantor::testing::prefix() / name;
        std::ofstream(file, std::ios::binary) << text;
        return file;
    }

    Child& startPeer(const std::vector<std::string>& args)
    {
        peers.push_back(std::make_unique<Child>(vantor::testing::program("suite_service_peer"), args));
        return *peers.back();
    }

    // The catalogue's client with the part-line list as its host.
    void connectLineList()
    {
        connectClient();
        lines.client = &*client;
        client->SetHost(&lines);
    }

    // The monitor's rows of each service's keys (its service key, its request key and the reply
    // key below that) up to the write of the sentinel, by service key.
    std::map<std::string, std::vector<std::string>> exchangeRows(const std::string& sentinel)
    {
        std::map<std::string, std::vector<std::string>> rows;
        for (const std::string& line : monitorLinesUntil(sentinel)) {
            const std::string name = line.substr(0, line.find('\t'));
            if (name == kQelService || name.rfind(kQelRequest, 0) == 0)
                rows[kQelService].push_back(line);
            if (name == kPriceService || name.rfind(kPriceRequest, 0) == 0)
                rows[kPriceService].push_back(line);
        }
        return rows;
    }

    PartListHost lines;
    std::vector<std::unique_ptr<Child>> peers;
};

TEST_F(PartNumberExchange, ScriptedQelAndValmarAnswerEveryLineAndEndOnEnd)
{
    const auto qelScript = writeScript("qel.txt", "# known part numbers\n"
                                                  "12345-678\tTRUE\n"
                                                  "555-1\tTRUE\n"
                                                  "777-2\ttrue\n"
                                                  "888-3\tFALSE\n");
    const auto priceScript = writeScript("valmar.txt", "12345-678\t12,50 \xE2\x82\xAC\n"
                                                       "555-1\t  3,00 EUR\n"
                                                       "888-3\t\n");
    Child& qel = startPeer({"--service", "QEL", "--script", qelScript.string(), "--timeout", "60"});
    Child& valmar =
        startPeer({"--service", "Valmar", "--script", priceScript.string(), "--default", "?", "--timeout", "60"});
    ASSERT_EQ(qel.readLine(15s), "ready");
    ASSERT_EQ(valmar.readLine(15s), "ready");
    startMonitor();

    // One part number asked twice in a row: the same question and the same answer are rewrites
    // of their keys, which both sides must still hear.
    lines.qel.parts = {"12345-678", "555-1", "555-1", "777-2", "999-9", "888-3"};
    lines.price.parts = {"12345-678", "555-1", "999-9", "888-3"};
    connectLineList();
    client->RegisterClient();
    // Both services were free: registration claimed them at once.
    EXPECT_EQ(client->GetQelRequestKey(), kQelRequest);
    EXPECT_EQ(client->GetPriceRequestKey(), kPriceRequest);

    ASSERT_TRUE(store->pumpUntil(30s, [&] { return lines.qel.done() && lines.price.done(); }))
        << "QEL asked " << lines.qel.cursor << ", Valmar asked " << lines.price.cursor;
    EXPECT_TRUE(client->IsQelOpen());
    EXPECT_TRUE(client->IsPriceOpen());
    client->EndPartNumberRequests();
    std::optional<int> qelExit;
    std::optional<int> valmarExit;
    EXPECT_TRUE(store->pumpUntil(15s, [&] {
        qelExit = qelExit ? qelExit : qel.wait(0ms);
        valmarExit = valmarExit ? valmarExit : valmar.wait(0ms);
        return qelExit && valmarExit;
    }));
    EXPECT_EQ(qelExit, 0);
    EXPECT_EQ(valmarExit, 0);

    const std::map<std::size_t, std::string> found = {{0, "found"},     {1, "found"},     {2, "found"},
                                                      {3, "not found"}, {4, "not found"}, {5, "not found"}};
    const std::map<std::size_t, std::string> prices = {{0, "12,50 \xE2\x82\xAC"}, {1, "  3,00 EUR"}, {2, "?"}, {3, ""}};
    EXPECT_EQ(lines.qel.answers, found);
    EXPECT_EQ(lines.price.answers, prices);
    EXPECT_EQ(lines.qel.starts, 1);
    EXPECT_EQ(lines.price.starts, 1);
    EXPECT_EQ(lines.unasked, std::vector<std::string>{});
    EXPECT_EQ(qel.readRest(5s), "claimed KVO/Request/QELQueryPartsNum\n"
                                "asked 12345-678\tTRUE\n"
                                "asked 555-1\tTRUE\n"
                                "asked 555-1\tTRUE\n"
                                "asked 777-2\ttrue\n"
                                "asked 999-9\tFALSE\n"
                                "asked 888-3\tFALSE\n"
                                "ended\n");

    // The writes of each exchange: the client advises its reply key (a placeholder appears) and
    // writes its request key's name into the service key; the service advises the request key
    // (a placeholder) and says "/NEW"; then question, answer, ..., "/END". A repeated text is a
    // rewrite.
    vsctl({"set", "sentinel", "1"});
    const auto rows = exchangeRows("sentinel");
    const std::vector<std::string> qelRows = {
        kQelReply + "\tUndefined\t\tcreated",         kQelService + "\tstring\t" + kQelRequest + "\tchanged",
        kQelRequest + "\tUndefined\t\tcreated",       kQelReply + "\tstring\t/NEW\tchanged",
        kQelRequest + "\tstring\t12345-678\tchanged", kQelReply + "\tstring\tTRUE\tchanged",
        kQelRequest + "\tstring\t555-1\tchanged",     kQelReply + "\tstring\tTRUE\trewritten",
        kQelRequest + "\tstring\t555-1\trewritten",   kQelReply + "\tstring\tTRUE\trewritten",
        kQelRequest + "\tstring\t777-2\tchanged",     kQelReply + "\tstring\ttrue\tchanged",
        kQelRequest + "\tstring\t999-9\tchanged",     kQelReply + "\tstring\tFALSE\tchanged",
        kQelRequest + "\tstring\t888-3\tchanged",     kQelReply + "\tstring\tFALSE\trewritten",
        kQelRequest + "\tstring\t/END\tchanged",
    };
    const std::vector<std::string> priceRows = {
        kPriceReply + "\tUndefined\t\tcreated",         kPriceService + "\tstring\t" + kPriceRequest + "\tchanged",
        kPriceRequest + "\tUndefined\t\tcreated",       kPriceReply + "\tstring\t/NEW\tchanged",
        kPriceRequest + "\tstring\t12345-678\tchanged", kPriceReply + "\tstring\t12,50 \xE2\x82\xAC\tchanged",
        kPriceRequest + "\tstring\t555-1\tchanged",     kPriceReply + "\tstring\t  3,00 EUR\tchanged",
        kPriceRequest + "\tstring\t999-9\tchanged",     kPriceReply + "\tstring\t?\tchanged",
        kPriceRequest + "\tstring\t888-3\tchanged",     kPriceReply + "\tstring\t\tchanged",
        kPriceRequest + "\tstring\t/END\tchanged",
    };
    EXPECT_EQ(rows.count(kQelService) ? rows.at(kQelService) : std::vector<std::string>{}, qelRows);
    EXPECT_EQ(rows.count(kPriceService) ? rows.at(kPriceService) : std::vector<std::string>{}, priceRows);
}

TEST_F(PartNumberExchange, AServiceStartedLaterIsClaimedOnReadyAndNotAgainAfterTheEnd)
{
    startMonitor();
    lines.qel.parts = {"A-1", "B-2"};
    connectLineList();
    client->RegisterClient();
    EXPECT_EQ(client->GetQelRequestKey(), "");

    // The illustration page claims before it loads its lines; with no service running the claim
    // waits in the service key and nothing answers.
    client->RequestQelPartNumbers();
    EXPECT_EQ(client->GetString(kQelService), kQelRequest);

    // The service starts and says "/READY" over the waiting claim; the client claims anew, which
    // renews its advice on the reply key's placeholder (a rewrite the client is told of). The
    // client pumps its events all the while, as the program's event loop does.
    Child& qel = startPeer({"--service", "QEL", "--answer", "A-1=TRUE", "--reoffer", "--timeout", "60"});
    ASSERT_TRUE(store->pumpUntil(20s, [&] { return lines.qel.done(); }));
    EXPECT_EQ(lines.qel.answers, (std::map<std::size_t, std::string>{{0, "found"}, {1, "not found"}}));
    EXPECT_EQ(lines.qel.starts, 1);
    EXPECT_EQ(lines.unasked, std::vector<std::string>{});

    // After "/END" this service offers itself again before it exits; the closing client must
    // leave it free. Another program's write, told after that "/READY", shows the client has seen it.
    client->EndPartNumberRequests();
    std::optional<int> exit;
    EXPECT_TRUE(store->pumpUntil(15s, [&] { return (exit = qel.wait(0ms)).has_value(); }));
    EXPECT_EQ(exit, 0);
    vsctl({"set", "KVO/Action/ClearPicklist", "1"});
    ASSERT_TRUE(store->pumpUntil(
        10s, [&] { return std::find(lines.calls.begin(), lines.calls.end(), "ClearPickList") != lines.calls.end(); }));
    EXPECT_EQ(client->GetString(kQelService), "/READY");
    EXPECT_EQ(qel.readRest(5s), "ready\n"
                                "claimed KVO/Request/QELQueryPartsNum\n"
                                "asked A-1\tTRUE\n"
                                "asked B-2\tFALSE\n"
                                "ended\n");

    vsctl({"set", "sentinel", "1"});
    EXPECT_EQ(exchangeRows("sentinel")[kQelService],
              (std::vector<std::string>{
                  // Registration advises the service key; the page's claim waits in it.
                  kQelService + "\tUndefined\t\tcreated",
                  kQelReply + "\tUndefined\t\tcreated",
                  kQelService + "\tstring\t" + kQelRequest + "\tchanged",
                  // The service starts.
                  kQelService + "\tstring\t/READY\tchanged",
                  kQelReply + "\tUndefined\t\trewritten",
                  kQelService + "\tstring\t" + kQelRequest + "\tchanged",
                  kQelRequest + "\tUndefined\t\tcreated",
                  kQelReply + "\tstring\t/NEW\tchanged",
                  kQelRequest + "\tstring\tA-1\tchanged",
                  kQelReply + "\tstring\tTRUE\tchanged",
                  kQelRequest + "\tstring\tB-2\tchanged",
                  kQelReply + "\tstring\tFALSE\tchanged",
                  kQelRequest + "\tstring\t/END\tchanged",
                  kQelService + "\tstring\t/READY\tchanged",
              }));
}

} // namespace
} // namespace kvo::testing
