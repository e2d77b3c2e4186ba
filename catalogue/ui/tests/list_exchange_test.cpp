// The part-line list's QEL and price queues against a running KAPLO, with QEL and the price
// server Valmar played by suite_service_peer from scripts: the keys asked in list order, one at a
// time, the restart while an answer is awaited, the QEL buttons of the answers and a button's
// show-in-QEL request. The catalogue's client relays the services' answers to the list as the
// main window does.
#include "lists/list_ctrl.h"
#include "lists/list_text.h"
#include "ui_test_app.h"

#include "core/textline.h"
#include "kaplo_suite_fixture.h"
#include "qtui/testing/test_application.h"
#include "testing/test_prefix.h"

#include <QPushButton>
#include <QTest>

#include <fstream>
#include <sstream>

namespace kvo::ui {
namespace {

using namespace std::chrono_literals;
using vantor::valuestore::testing::Child;

const std::string kQelRequest = "KVO/Request/QELQueryPartsNum";
const std::string kQelReply = "KVO/Request/QELQueryPartsNum/QEL/Service/QueryPartsNum";

// The host's relay of the services' answers to the registered request list.
struct RelayHost : kvo::testing::FakeSuiteHost {
    CKVOListCtrl* list = nullptr;
    // Restarts made at once after the next start: the page filled again while the first
    // question was out.
    int extraRestarts = 0;
    void SendNextQelRequest(bool restart) override
    {
        list->SendNextQelRequest(restart);
        for (; extraRestarts > 0; --extraRestarts)
            list->SendNextQelRequest(true);
    }
    void OnQelAnswer(bool found) override { list->OnQelAnswer(found); }
    void SendNextPriceRequest(bool restart) override { list->SendNextPriceRequest(restart); }
    void OnPriceAnswer(const std::string& text) override { list->OnPriceAnswer(text); }
};

class ListExchange : public kvo::testing::KaploSuiteTest {
protected:
    void SetUp() override
    {
        vantor::qtui::testApplication();
        KaploSuiteTest::SetUp();
        window.resize(900, 700);
        list = new CKVOListCtrl(&window);
        list->SetBundle(testing::testBundle());
        list->setGeometry(0, 30, 860, 600);
        list->CreateHeader();
        const int widths[] = {60, 300, 180, 50, 120};
        for (int c = 0; c < 5; ++c)
            list->AddColumn(c, QString::number(c), widths[c]);
        relay.list = list;
    }
    void TearDown() override
    {
        peers.clear();
        KaploSuiteTest::TearDown();
    }

    void addLine(const std::string& partNo)
    {
        auto line = std::make_unique<CKVOTextline>();
        line->m_lineNo = static_cast<std::int16_t>(lines.size() + 1);
        line->m_position = std::to_string(lines.size() + 1);
        line->m_partNo = partNo;
        line->m_description = "Bolt";
        line->m_quantity = "1";
        const int index = list->AddItem(line.get());
        list->AddPartRequest(PartKey(partNo), index);
        lines.push_back(std::move(line));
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

    // Connects the catalogue's client with the relay as its host and the list's store.
    void connectList()
    {
        connectClient();
        client->SetHost(&relay);
        list->SetValueStoreClient(&*client);
        client->RegisterClient();
    }

    // The peer's "asked" lines until its exchange ends.
    static std::vector<std::string> askedLines(Child& peer)
    {
        std::vector<std::string> asked;
        std::istringstream rest(peer.readRest(10s));
        for (std::string line; std::getline(rest, line);)
            if (line.rfind("asked ", 0) == 0)
                asked.push_back(line.substr(6));
        return asked;
    }

    bool endExchange(Child& peer)
    {
        client->EndPartNumberRequests();
        std::optional<int> exit;
        return store->pumpUntil(15s, [&] { return (exit = peer.wait(0ms)).has_value(); }) && exit == 0;
    }

    QWidget window;
    CKVOListCtrl* list = nullptr;
    RelayHost relay;
    std::vector<std::unique_ptr<CKVOTextline>> lines;
    std::vector<std::unique_ptr<Child>> peers;
};

TEST_F(ListExchange, QelIsAskedEachKeyInListOrderAfterThePreviousAnswerAndTrueShowsTheButton)
{
    // Part numbers with blanks and an "X", a heading without one, and answers that only "TRUE" of
    // all spellings counts as found.
    const auto script = writeScript("qel.txt", "1234567\tTRUE\n"
                                               "2345678\ttrue\n"
                                               "3456789\tFALSE\n"
                                               "4567890\t\n"
                                               "5678901\tTRUE\n");
    Child& qel = startPeer({"--service", "QEL", "--script", script.string(), "--timeout", "60"});
    ASSERT_EQ(qel.readLine(15s), "ready");
    startMonitor();
    for (const char* partNo : {"X 123 45 67", "", "234 56 78", "X3456789", "4567890", "56 789 01"})
        addLine(partNo);
    // The service's "/NEW" starts the round; a restart while the first answer is awaited starts
    // it again on that answer.
    relay.extraRestarts = 1;
    connectList();
    ASSERT_TRUE(store->pumpUntil(20s, [&] { return list->GetQelFlag("5678901"); }));
    ASSERT_TRUE(endExchange(qel));
    EXPECT_EQ(askedLines(qel), (std::vector<std::string>{"1234567\tTRUE", "1234567\tTRUE", "2345678\ttrue",
                                                         "3456789\tFALSE", "4567890\t", "5678901\tTRUE"}))
        << "blanks and X removed, the empty key never asked, the first asked again after the restart";

    // Every question waited for the answer before it: request and reply keys alternate.
    vsctl({"set", "sentinel", "1"});
    std::vector<std::string> order;
    for (const std::string& row : monitorLinesUntil("sentinel")) {
        const std::string name = row.substr(0, row.find('\t'));
        const bool request = name == kQelRequest;
        const bool reply = name == kQelReply && row.find("\tstring\t/NEW\t") == std::string::npos &&
                           row.find("\tUndefined\t") == std::string::npos;
        if ((request && row.find("\tUndefined\t") == std::string::npos) || reply)
            order.push_back(request ? "ask" : "answer");
    }
    std::vector<std::string> expected;
    for (int i = 0; i < 6; ++i) {
        expected.push_back("ask");
        expected.push_back("answer");
    }
    expected.push_back("ask"); // "/END"
    EXPECT_EQ(order, expected);

    // Buttons for "TRUE" only, over the lines of those keys.
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    list->viewport()->repaint();
    const bool visible[] = {true, false, false, false, false, true};
    for (std::size_t k = 0; k < 6; ++k) {
        QPushButton* button = list->QelButton(k);
        ASSERT_NE(button, nullptr) << k;
        EXPECT_EQ(button->isVisible(), visible[k]) << "entry " << k;
        if (visible[k]) {
            EXPECT_TRUE(list->visualRect(list->Model().index(static_cast<int>(k))).intersects(button->geometry()));
        }
    }
}

TEST_F(ListExchange, PricesAreAskedInTurnAndAZeroAnswerShowsNoPrice)
{
    const auto script = writeScript("valmar.txt", "1111111\t12,50 EUR\n"
                                                  "2222222\t0\n"
                                                  "3333333\t7,00 EUR\n");
    Child& valmar = startPeer({"--service", "Valmar", "--script", script.string(), "--timeout", "60"});
    ASSERT_EQ(valmar.readLine(15s), "ready");
    for (const char* partNo : {"1111111", "2222222", "", "3333333"})
        addLine(partNo);
    std::vector<int> before;
    for (int i = 0; i < 4; ++i)
        before.push_back(list->GetItemHeight(i));
    connectList();
    ASSERT_TRUE(store->pumpUntil(20s, [&] { return list->FindPriceText("3333333") == "7,00 EUR"; }));
    ASSERT_TRUE(endExchange(valmar));
    EXPECT_EQ(askedLines(valmar), (std::vector<std::string>{"1111111\t12,50 EUR", "2222222\t0", "3333333\t7,00 EUR"}));
    EXPECT_GT(list->GetItemHeight(0), before[0]) << "a price adds its line";
    EXPECT_EQ(list->GetItemHeight(1), before[1]) << "\"0\" is no price";
    EXPECT_EQ(list->GetItemHeight(2), before[2]);
    EXPECT_GT(list->GetItemHeight(3), before[3]);
}

TEST_F(ListExchange, TheButtonOfLineSixtyAsksQelToShowThatLinesPart)
{
    // More entries than the old button-id range held: the button is found by its entry.
    std::string script;
    for (int i = 0; i < 61; ++i) {
        const std::string partNo = std::to_string(7000000 + i);
        addLine(partNo);
        script += partNo + "\t" + (i == 60 ? "TRUE" : "FALSE") + "\n";
    }
    Child& qel =
        startPeer({"--service", "QEL", "--script", writeScript("qel.txt", script).string(), "--timeout", "60"});
    ASSERT_EQ(qel.readLine(15s), "ready");
    connectList();
    ASSERT_TRUE(store->pumpUntil(30s, [&] { return list->GetQelFlag("7000060"); }));

    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    list->scrollTo(list->Model().index(60));
    list->viewport()->repaint();
    QPushButton* button = list->QelButton(60);
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->isVisible());
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_TRUE(store->pumpUntil(10s, [&] { return client->GetString("QEL/Action/NavPartNum") == "7000060"; }));
    ASSERT_TRUE(endExchange(qel));
}

} // namespace
} // namespace kvo::ui
