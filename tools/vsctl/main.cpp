// vsctl: reads, writes and watches the value store from the command line. Like any client it
// starts the server KAPLO on first use, through the server's registration.
#include "base/program_usage.h"
#include "valuestore/client/value_store_client.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

using namespace vantor;
using namespace vantor::valuestore;

namespace {

const vantor::ProgramUsage kUsage{"vsctl", R"(usage: vsctl [--store NAME] get KEY
       vsctl [--store NAME] set KEY VALUE [--type I2|I4|BOOL|BSTR|R8]
       vsctl [--store NAME] delete KEY
       vsctl [--store NAME] type KEY
       vsctl [--store NAME] list
       vsctl [--store NAME] watch KEY... [--flags N] [--count N] [--timeout S]
       vsctl stores
       vsctl [--store NAME] monitor [--count N] [--timeout S]

Reads, writes and watches the value store (KAPLO.EXE), starting the server through its
registration as any client does.
  --store NAME   the store to use (default DEFAULT)
  --type T       the type of the value set (default BSTR)
  --flags N      watch flags (default: continuous, on write, on change, on create)
  --count N      end after N notices
  --timeout S    end after S seconds
  -h, --help     print this help
)"};

// Each command line that matches no form of the usage ends here, with whatever reportUsageError
// returns as the exit status.
int usage()
{
    return vantor::reportUsageError(kUsage, "unexpected command line");
}

// Turns the Status of a notice into the word printed in the last column; any status other than
// these four prints as "unknown".
const char* changeName(Status change)
{
    switch (change) {
    case vsCreated: return "created";
    case vsChanged: return "changed";
    case vsDeleted: return "deleted";
    case vsRewritten: return "rewritten";
    default: return "unknown";
    }
}

// Prints "vsctl: WHAT failed: " and the HRESULT text. It then adds, in parentheses, the server's
// description when there is one that is not empty, or otherwise errorText(hr) when that yields
// text. Every call returns exit status 1.
int fail(const char* what, HRESULT hr, const std::optional<com::ErrorInfo>& info = std::nullopt)
{
    std::cerr << "vsctl: " << what << " failed: " << com::hresultText(hr);
    if (info && !info->description.empty())
        std::cerr << " (" << info->description << ")";
    else if (const char* text = errorText(hr))
        std::cerr << " (" << text << ")";
    std::cerr << '\n';
    return 1;
}

// The defaults are store DEFAULT, type BSTR and the four advise flags. An empty count or timeout
// means no limit of that kind.
struct Options {
    std::string store = "DEFAULT";
    std::string command;
    std::vector<std::string> operands;
    std::string type = "BSTR";
    std::int32_t flags = vsAdviseContinuous | vsAdviseOnWrite | vsAdviseOnChange | vsAdviseCreate;
    std::optional<long> count;
    std::optional<double> timeout;
};

// Base 0 lets strtol read decimal, "0x" hex and leading-zero octal, so "0x10" gives 16 and "010"
// gives 8. Empty text is refused, and so is any trailing character, as in "12a".
bool parseNumber(const std::string& text, long& out)
{
    char* end = nullptr;
    out = std::strtol(text.c_str(), &end, 0);
    return !text.empty() && *end == '\0';
}

// Options may stand before or after the command. The first word that is not an option becomes the
// command and every later word an operand. Returns nullopt when an option has no value or a bad
// one; an unknown "--name" throws UsageError instead.
std::optional<Options> parse(int argc, char** argv)
{
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Advancing i here keeps an option's value from being read again as a word; gives null
        // when the option is the last argument.
        auto next = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        if (arg == "--store" || arg == "--type" || arg == "--flags" || arg == "--count" || arg == "--timeout") {
            const char* value = next();
            if (!value)
                return std::nullopt;
            long number = 0;
            if (arg == "--store") {
                o.store = value;
            } else if (arg == "--type") {
                o.type = value;
            } else if (arg == "--timeout") {
                char* end = nullptr;
                o.timeout = std::strtod(value, &end);
                // The whole text must be a number and must not be negative: "1.5" gives one and a
                // half seconds, while "-1" and "2s" are refused.
                if (*end || *o.timeout < 0)
                    return std::nullopt;
            } else if (!parseNumber(value, number) || number < 0) {
                return std::nullopt;
            } else if (arg == "--flags") {
                // The number replaces the default flag set whole; it is not added to it.
                o.flags = static_cast<std::int32_t>(number);
            } else {
                o.count = number;
            }
        } else if (arg.size() > 2 && arg.compare(0, 2, "--") == 0) {
            throw vantor::UsageError("unknown option " + arg);
        } else if (o.command.empty()) {
            o.command = arg;
        } else {
            o.operands.push_back(arg);
        }
    }
    return o;
}

// The type names match only exactly. An unknown type, or text that does not fit the type, gives
// nullopt, which set reports with exit status 2. For example, I2 with "40000" exceeds INT16_MAX.
std::optional<Variant> typedValue(const std::string& type, const std::string& text)
{
    long number = 0;
    if (type == "BSTR")
        return Variant::fromBstr(text);
    if (type == "I2" && parseNumber(text, number) && number >= INT16_MIN && number <= INT16_MAX)
        return Variant::fromI2(static_cast<std::int16_t>(number));
    if (type == "I4" && parseNumber(text, number) && number >= INT32_MIN && number <= INT32_MAX)
        return Variant::fromI4(static_cast<std::int32_t>(number));
    if (type == "BOOL") {
        // "True"/"False" give COM's -1/0; a number is kept raw (clients that write 1 exist).
        if (text == "True" || text == "true")
            return Variant::fromBool(true);
        if (text == "False" || text == "false")
            return Variant::fromBool(false);
        // A number is stored as it stands, so "1" is kept as 1 rather than COM's -1.
        if (parseNumber(text, number) && number >= INT16_MIN && number <= INT16_MAX)
            return Variant::fromBoolRaw(static_cast<std::int16_t>(number));
        return std::nullopt;
    }
    // Any form strtod reads is accepted, such as "1e3" or "0x1p4". Empty text and trailing
    // characters are refused.
    if (type == "R8") {
        char* end = nullptr;
        const double d = std::strtod(text.c_str(), &end);
        if (!text.empty() && *end == '\0')
            return Variant::fromR8(d);
    }
    return std::nullopt;
}

// Runs the session's events until `done` says so or the time-out passes; false on time-out or
// when the server has gone.
template <typename Done>
bool pumpUntil(com::Session& session, std::optional<double> timeout, Done done)
{
    using clock = std::chrono::steady_clock;
    // With no timeout the end is time_point::max, so only done() or a lost events connection ends
    // the loop.
    const auto end =
        timeout ? clock::now() + std::chrono::duration_cast<clock::duration>(std::chrono::duration<double>(*timeout))
                : clock::time_point::max();
    while (!done()) {
        if (!session.eventsConnected())
            return false;
        const auto now = clock::now();
        if (now >= end)
            return false;
        // Pumping in slices of at most 200 ms rechecks done() and the connection at least that
        // often. The added 1 ms keeps a remainder that truncates to 0, such as 0.4 ms, from
        // becoming a zero wait.
        const auto slice = std::min<clock::duration>(end - now, std::chrono::milliseconds(200));
        session.pumpEvents(std::chrono::duration_cast<std::chrono::milliseconds>(slice) + std::chrono::milliseconds(1));
    }
    return true;
}

// Each notice is printed as name, value text and change word separated by tabs. It is flushed at
// once so a reader on a pipe sees it immediately, and counted against --count. connected() records
// the Id the server assigns; it stays -1 until then.
class WatchSink : public ValueStoreEvents {
public:
    void valueChanged(const std::string& name, const Variant& value, Status change) override
    {
        std::printf("%s\t%s\t%s\n", name.c_str(), com::toText(value).c_str(), changeName(change));
        std::fflush(stdout);
        ++notices;
    }
    void connected(std::int32_t connectedId) override { id = connectedId; }

    std::int32_t id = -1;
    long notices = 0;
};

class MonitorSink : public MonitorEvents {
public:
    void valueChanged(const std::string& name, const Variant& value, Status change, double) override
    {
        // A value of type VT_ERROR is shown as "Undefined"; the final double of the notice is not
        // used.
        const char* typeName = value.type() == com::VT_ERROR ? "Undefined" : com::varTypeName(value.type());
        std::printf("%s\t%s\t%s\t%s\n", name.c_str(), typeName, com::toText(value).c_str(), changeName(change));
        std::fflush(stdout);
        ++notices;
    }
    long notices = 0;
};

// The steps run in this order: advise, wait up to 10 s for the Connected Id, set up each key with
// the flags, print "watching", then pump. Exit status is 0 when the count is reached or, with no
// count, when the timeout ends; 3 when a count was given but not reached; 1 on failure.
int watch(ValueStore& store, const Options& o)
{
    if (o.operands.empty())
        return usage();
    WatchSink sink;
    std::uint32_t cookie = 0;
    if (HRESULT hr = store.advise(sink, cookie); com::failed(hr))
        return fail("advise", hr);
    // The Id comes with the Connected event, after Advise has returned.
    if (!pumpUntil(*store.session(), 10.0, [&] { return sink.id > 0; }))
        return fail("waiting for Connected", com::RPC_S_SERVER_UNAVAILABLE);
    // Each key is set up by its own call; the first key that fails ends the command with status 1.
    for (const auto& key : o.operands)
        if (HRESULT hr = store.setupAdvise(sink.id, key, o.flags); com::failed(hr))
            return fail(("advise of " + key).c_str(), hr);
    std::printf("watching\n");
    std::fflush(stdout);
    // Without --count, done() is never true, so only the timeout or a lost connection ends the
    // watch.
    const bool reached = pumpUntil(*store.session(), o.timeout, [&] { return o.count && sink.notices >= *o.count; });
    // Checked after pumping so that a dropped server is reported as a failure rather than taken
    // for a timeout.
    if (!store.session()->connected() || !store.session()->eventsConnected())
        return fail("watch", com::RPC_S_SERVER_UNAVAILABLE);
    // For example, with --count 5 --timeout 10 and only 2 notices in 10 seconds, the result is 3.
    return (o.count && !reached) ? 3 : 0;
}

// Creates a monitor and connects it to the store; 0, or the exit code after reporting the failure.
int connectMonitor(Monitor& m, const std::string& storeName)
{
    if (HRESULT hr = Monitor::create(m); com::failed(hr))
        return fail("creating a monitor", hr);
    // The status starts as a failure, so it is taken as vsOK only when connect sets it so.
    Status status = vsConnectFailed;
    // A call that succeeds but leaves a status other than vsOK is reported as E_FAIL.
    if (HRESULT hr = m.connect(Variant::fromBstr(storeName), status); com::failed(hr) || status != vsOK)
        return fail("connecting the monitor", com::failed(hr) ? hr : com::E_FAIL);
    return 0;
}

// The monitor connects to the store by its name. The store object only lends its session so the
// monitor's events can be pumped. Advise comes before start so that early notices reach the sink.
// Exit status is 3 when --count is not reached, as in watch.
int monitor(ValueStore& store, const Options& o)
{
    Monitor m;
    if (const int failure = connectMonitor(m, o.store))
        return failure;
    MonitorSink sink;
    std::uint32_t cookie = 0;
    if (HRESULT hr = m.advise(sink, cookie); com::failed(hr))
        return fail("advise", hr);
    if (HRESULT hr = m.start(); com::failed(hr))
        return fail("starting the monitor", hr, m.lastError());
    std::printf("monitoring\n");
    std::fflush(stdout);
    const bool reached = pumpUntil(*store.session(), o.timeout, [&] { return o.count && sink.notices >= *o.count; });
    return (o.count && !reached) ? 3 : 0;
}

// The StoreManager is created first, before any command is looked at. "stores" needs nothing more.
// Every other command opens the store named by --store and then checks its own operand count; any
// other count falls through to the usage error.
int run(const Options& o)
{
    StoreManager manager;
    if (HRESULT hr = StoreManager::create(manager); com::failed(hr))
        return fail("starting the value store", hr);
    if (o.command == "stores") {
        std::vector<std::string> names;
        if (HRESULT hr = manager.stores(names); com::failed(hr))
            return fail("stores", hr);
        for (const auto& name : names)
            std::printf("%s\n", name.c_str());
        return 0;
    }
    ValueStore store;
    if (HRESULT hr = manager.getStore(Variant::fromBstr(o.store), store); com::failed(hr))
        return fail("opening the store", hr);

    // The key is empty when there are no operands; only commands that have checked for at least
    // one operand use it.
    const std::string key = o.operands.empty() ? std::string() : o.operands[0];
    if (o.command == "get" && o.operands.size() == 1) {
        Variant v;
        if (HRESULT hr = store.value(0, key, v); com::failed(hr))
            return fail("get", hr, store.lastError());
        std::printf("%s\n", com::toText(v).c_str());
        return 0;
    }
    if (o.command == "set" && o.operands.size() == 2) {
        auto v = typedValue(o.type, o.operands[1]);
        if (!v) {
            std::cerr << "vsctl: \"" << o.operands[1] << "\" is no value of type " << o.type << '\n';
            return 2;
        }
        if (HRESULT hr = store.putValue(0, key, *v); com::failed(hr))
            return fail("set", hr, store.lastError());
        return 0;
    }
    if (o.command == "delete" && o.operands.size() == 1) {
        if (HRESULT hr = store.deleteValue(key); com::failed(hr))
            return fail("delete", hr, store.lastError());
        return 0;
    }
    if (o.command == "type" && o.operands.size() == 1) {
        std::int16_t type = 0;
        if (HRESULT hr = store.typeOf(key, type); com::failed(hr))
            return fail("type", hr, store.lastError());
        // The type code is printed as a decimal number.
        std::printf("%d\n", type);
        return 0;
    }
    if (o.command == "list" && o.operands.empty()) {
        // The listing comes through a Monitor rather than the store object. It is written byte for
        // byte, with no newline added.
        Monitor m;
        if (const int failure = connectMonitor(m, o.store))
            return failure;
        std::string listing;
        if (HRESULT hr = m.valueInfo(vsSimpleStrings, listing); com::failed(hr))
            return fail("list", hr, m.lastError());
        std::fwrite(listing.data(), 1, listing.size(), stdout);
        return 0;
    }
    // watch takes any number of operands; it refuses only an empty list.
    if (o.command == "watch")
        return watch(store, o);
    if (o.command == "monitor" && o.operands.empty())
        return monitor(store, o);
    return usage();
}

} // namespace

static int programMain(int argc, char** argv)
{
    auto options = parse(argc, argv);
    // A nullopt from parse and a line with no command both end in the usage error.
    if (!options || options->command.empty())
        return usage();
    return run(*options);
}

int main(int argc, char** argv)
{
    return vantor::guardedMain(kUsage, argc, argv, programMain);
}
