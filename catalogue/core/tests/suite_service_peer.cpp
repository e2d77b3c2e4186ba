// suite_service_peer: plays the QEL program or the price server Valmar on the value store, for
// tests of the catalogue's part-number exchanges. It offers its service key ("/READY"), takes the
// first claim (a client's request-key name), answers "/NEW" in the client's reply key, then answers
// each part number written into the request key from a script table, until the client writes
// "/END"; then it exits. Every step is printed on standard output, one line each, so that a test
// can follow and check the exchange:
//   ready | claimed <request key> | busy <text> | asked <part number>\t<answer> | ended
//
// usage: suite_service_peer --service QEL|Valmar [--script FILE] [--answer PART=TEXT]...
//                           [--default TEXT] [--reoffer] [--timeout SECONDS] [--server PATH]
// With --reoffer the service says "/READY" again after "/END", as a service that stays up would.
// The script file holds one "PART<TAB>ANSWER" line per part number; blank lines and lines
// beginning with "#" are skipped. A part number missing from the table gets the default answer
// ("FALSE" for QEL, the empty text for Valmar). Exit status: 0 after "/END", 1 when the store
// fails, 2 for a bad command line or script, 3 when the time-out passes first.
#include "base/program_usage.h"
#include "valuestore/client/value_store_client.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <string>

using namespace vantor;
using namespace vantor::valuestore;

namespace {

constexpr std::int32_t kAdviseFlags = vsAdviseContinuous | vsAdviseOnWrite | vsAdviseOnChange | vsAdviseCreate;

struct Options {
    std::string serviceKey;
    // Appended to the client's request key to give the key the answers go to.
    std::string replySuffix;
    std::string defaultAnswer;
    std::map<std::string, std::string> answers;
    bool reoffer = false;
    double timeout = 30;
    std::optional<std::filesystem::path> server;
};

int usage(const std::string& why)
{
    std::cerr << "suite_service_peer: " << why << "\n"
              << "usage: suite_service_peer --service QEL|Valmar [--script FILE] [--answer PART=TEXT]...\n"
                 "                          [--default TEXT] [--reoffer] [--timeout SECONDS] [--server PATH]\n";
    return 2;
}

bool readScript(const std::string& file, std::map<std::string, std::string>& answers, std::string& why)
{
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        why = "cannot read " + file;
        return false;
    }
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line.front() == '#')
            continue;
        const auto tab = line.find('\t');
        if (tab == std::string::npos || tab == 0) {
            why = file + ":" + std::to_string(number) + ": expected PART<TAB>ANSWER";
            return false;
        }
        answers[line.substr(0, tab)] = line.substr(tab + 1);
    }
    return true;
}

std::optional<Options> parse(int argc, char** argv, std::string& why)
{
    Options o;
    std::optional<std::string> defaultAnswer;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--reoffer") {
            o.reoffer = true;
            continue;
        }
        if (i + 1 >= argc) {
            why = "missing value after " + arg;
            return std::nullopt;
        }
        const std::string value = argv[++i];
        if (arg == "--service") {
            if (value != "QEL" && value != "Valmar") {
                why = "unknown service " + value;
                return std::nullopt;
            }
            o.serviceKey = value + "/Service/QueryPartsNum";
            o.replySuffix = "/" + o.serviceKey;
            o.defaultAnswer = value == "QEL" ? "FALSE" : "";
        } else if (arg == "--script") {
            if (!readScript(value, o.answers, why))
                return std::nullopt;
        } else if (arg == "--answer") {
            const auto eq = value.find('=');
            if (eq == std::string::npos || eq == 0) {
                why = "expected PART=TEXT after --answer";
                return std::nullopt;
            }
            o.answers[value.substr(0, eq)] = value.substr(eq + 1);
        } else if (arg == "--default") {
            defaultAnswer = value;
        } else if (arg == "--timeout") {
            char* end = nullptr;
            o.timeout = std::strtod(value.c_str(), &end);
            if (value.empty() || *end || !(o.timeout > 0)) {
                why = "bad time-out " + value;
                return std::nullopt;
            }
        } else if (arg == "--server") {
            o.server = value;
        } else {
            why = "unknown option " + arg;
            return std::nullopt;
        }
    }
    if (o.serviceKey.empty()) {
        why = "--service is required";
        return std::nullopt;
    }
    if (defaultAnswer)
        o.defaultAnswer = *defaultAnswer;
    return o;
}

void say(const std::string& line)
{
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

class Peer : public ValueStoreEvents {
public:
    Peer(ValueStore& store, const Options& options) : m_store(store), m_options(options) {}

    void connected(std::int32_t id) override { m_id = id; }

    void valueChanged(const std::string& name, const Variant& value, Status change) override
    {
        if (failed())
            return;
        const std::string text = value.type() == com::VT_BSTR ? value.bstr() : std::string();
        if (name == m_options.serviceKey)
            onServiceKey(text);
        else if (!m_requestKey.empty() && name == m_requestKey && change != vsDeleted)
            onRequest(text);
    }

    // Offers the service: every write of the service key is watched, then it says "/READY".
    bool offer()
    {
        if (!check(m_store.setupAdvise(m_id, m_options.serviceKey, kAdviseFlags)))
            return false;
        if (!check(m_store.putValue(m_id, m_options.serviceKey, Variant::fromBstr("/READY"))))
            return false;
        say("ready");
        return true;
    }

    std::int32_t id() const { return m_id; }
    bool ended() const { return m_ended; }
    bool failed() const { return m_failed; }

private:
    void onServiceKey(const std::string& text)
    {
        // Our own "/READY" comes back to us too; anything else is a client's request-key name.
        if (text == "/READY" || text.empty())
            return;
        if (!m_requestKey.empty()) {
            if (text != m_requestKey)
                say("busy " + text);
            return;
        }
        m_requestKey = text;
        m_replyKey = text + m_options.replySuffix;
        // The create flag makes the request key exist, so the client's first question, a first
        // write over the placeholder, is told to us.
        if (!check(m_store.setupAdvise(m_id, m_requestKey, kAdviseFlags)))
            return;
        say("claimed " + m_requestKey);
        check(m_store.putValue(m_id, m_replyKey, Variant::fromBstr("/NEW")));
    }

    void onRequest(const std::string& partNo)
    {
        if (m_ended)
            return;
        if (partNo == "/END") {
            check(m_store.removeAdviseOnChange(m_id, m_requestKey));
            // Without --reoffer the service leaves with its client and so does not say it is free.
            if (m_options.reoffer)
                check(m_store.putValue(m_id, m_options.serviceKey, Variant::fromBstr("/READY")));
            m_ended = true;
            say("ended");
            return;
        }
        const auto it = m_options.answers.find(partNo);
        const std::string& answer = it == m_options.answers.end() ? m_options.defaultAnswer : it->second;
        say("asked " + partNo + "\t" + answer);
        check(m_store.putValue(m_id, m_replyKey, Variant::fromBstr(answer)));
    }

    bool check(HRESULT hr)
    {
        if (com::failed(hr)) {
            std::cerr << "suite_service_peer: store call failed: " << com::hresultText(hr) << '\n';
            m_failed = true;
        }
        return !m_failed;
    }

    ValueStore& m_store;
    const Options& m_options;
    std::int32_t m_id = -1;
    std::string m_requestKey;
    std::string m_replyKey;
    bool m_ended = false;
    bool m_failed = false;
};

// Pumps the store's events until `done` holds, the server goes or the deadline passes.
template <typename Done>
bool pumpUntil(com::Session& session, std::chrono::steady_clock::time_point deadline, Done done)
{
    while (!done()) {
        if (!session.eventsConnected())
            return false;
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline)
            return false;
        const auto slice =
            std::min<std::chrono::steady_clock::duration>(deadline - now, std::chrono::milliseconds(100));
        session.pumpEvents(std::chrono::duration_cast<std::chrono::milliseconds>(slice) + std::chrono::milliseconds(1));
    }
    return true;
}

int run(const Options& options)
{
    const auto deadline =
        std::chrono::steady_clock::now() +
        std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(options.timeout));
    ValueStore store;
    if (HRESULT hr = ValueStore::create(store, options.server); com::failed(hr)) {
        std::cerr << "suite_service_peer: cannot open the value store: " << com::hresultText(hr) << '\n';
        return 1;
    }
    Peer peer(store, options);
    std::uint32_t cookie = 0;
    if (HRESULT hr = store.advise(peer, cookie); com::failed(hr)) {
        std::cerr << "suite_service_peer: advise failed: " << com::hresultText(hr) << '\n';
        return 1;
    }
    if (!pumpUntil(*store.session(), deadline, [&] { return peer.id() > 0; })) {
        std::cerr << "suite_service_peer: the store never sent Connected\n";
        return 1;
    }
    if (!peer.offer())
        return 1;
    const bool ended = pumpUntil(*store.session(), deadline, [&] { return peer.ended() || peer.failed(); });
    store.unadvise(cookie);
    if (peer.failed() || !store.session()->connected())
        return 1;
    if (!ended) {
        std::cerr << "suite_service_peer: no \"/END\" before the time-out\n";
        return 3;
    }
    return 0;
}

} // namespace

static int programMain(int argc, char** argv)
{
    std::string why;
    const auto options = parse(argc, argv, why);
    if (!options)
        return usage(why);
    return run(*options);
}

int main(int argc, char** argv)
{
    static const vantor::ProgramUsage usage{
        "suite_service_peer", R"(usage: suite_service_peer --service QEL|Valmar [--script FILE] [--answer PART=TEXT]...
                          [--default TEXT] [--reoffer] [--timeout SECONDS] [--server PATH]

Plays the QEL program or the price server Valmar on the value store, for the tests of the
catalogue's part-number exchanges, and prints each step of the exchange on standard output.
  -h, --help    print this help
)"};
    return vantor::guardedMain(usage, argc, argv, programMain);
}
