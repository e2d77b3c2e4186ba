// fakeapp: plays a program of the suite on the value store, for tests of the toolbar. It registers
// as a client, shows a window, publishes its window handle and ready flag after the delays asked
// for, publishes context items, and when the toolbar names it in "Wexo/RequestedApp" it raises its
// window, announces its focus and logs the context it was handed.
//
// Started without options as DAX.EXE, ZUB32.EXE, VALMAR.EXE or QEL.EXE it plays that program.
// Every start appends "<name> <arguments>" to $VANTOR_PREFIX/fakeapp-starts.log.
#include "base/prefix.h"
#include "base/program_usage.h"
#include "base/text.h"
#include "com/qt/qt_event_pump.h"
#include "path/path.h"
#include "valuestore/client/value_store_client.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QSocketNotifier>
#include <QTimer>

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using vantor::com::Variant;
namespace vs = vantor::valuestore;

// Command-line settings. Kind defaults to "App" and order to "9". parse fills in log when it is
// left empty.
struct Options {
    std::string key;
    std::string kind = "App";
    std::string order = "9";
    bool persistent = false;
    std::string icon;
    std::string toolTip;
    // Delays in milliseconds, passed to QTimer::singleShot.
    int hwndDelay = 0;
    int readyDelay = 0;
    int focusDelay = 0;
    bool neverReady = false;
    bool asCatalogue = false;
    // Context items in command-line order. publishContext writes them and lists their names in
    // this same order.
    std::vector<std::pair<std::string, std::string>> context;
    std::string log;
};

const vantor::ProgramUsage kUsage{
    "fakeapp", R"(usage: fakeapp --key KEY [--kind App|Server|Both] [--order N] [--persistent] [--icon PATH]
               [--tooltip TEXT] [--hwnd-delay MS] [--ready-delay MS] [--focus-delay MS] [--never-ready]
               [--context NAME=VALUE]... [--log FILE] [--as-catalogue]

Plays a program of the suite on the value store, for tests of the toolbar: registers as a client,
shows a window, publishes its window handle and ready flag after the delays asked for and its
context items, and raises its window when the toolbar asks for it. Copied as DAX.EXE, ZUB32.EXE,
VALMAR.EXE or QEL.EXE and started without options it plays that program. Every start appends
"NAME ARGUMENTS" to $VANTOR_PREFIX/fakeapp-starts.log.
  --key KEY            the program's key in the value store
  --kind K             App, Server or Both (default App)
  --order N            its place on the toolbar (default 9)
  --persistent         its registration outlives it
  --icon PATH          --tooltip TEXT     its toolbar button
  --hwnd-delay MS      --ready-delay MS   --focus-delay MS   delays before each is published
  --never-ready        never publish the ready flag
  --context NAME=VALUE a context item to publish (repeatable)
  --log FILE           log the context it is handed
  --as-catalogue       answer as the catalogue does
  -h, --help           print this help
)"};

// The programs a copy of fakeapp plays by its file name, as their installer registers them.
bool playByName(const std::string& name, Options& options)
{
    // Maps a file name to the key, kind and toolbar order that copy plays.
    const struct {
        const char* file;
        const char* key;
        const char* kind;
        const char* order;
    } programs[] = {{"DAX.EXE", "DAX", "App", "3"},
                    {"ZUB32.EXE", "XNP", "App", "4"},
                    {"VALMAR.EXE", "Valmar", "Server", "6"},
                    {"QEL.EXE", "QEL", "Both", "9"}};
    for (const auto& program : programs) {
        if (vantor::iequalsAscii(name, program.file)) {
            options.key = program.key;
            options.kind = program.kind;
            options.order = program.order;
            return true;
        }
    }
    return false;
}

// Returns nullopt for an unknown argument, a missing or empty option value, a context item without
// '=', or no key. When there are no arguments, the file name must be in playByName's table. When
// arguments are given, the table is never consulted, so --key is required.
std::optional<Options> parse(int argc, char** argv)
{
    Options options;
    const std::string name = vantor::pathFileName(argv[0]);
    // Short-circuit evaluation means playByName runs only when there are no arguments at all.
    if (argc == 1 && !playByName(name, options))
        return std::nullopt;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // next consumes the following argument by advancing the loop index. At the end of argv it
        // yields nullopt, which value_or turns into "". The != "" check then fails, so a trailing
        // "--key" or "--key ''" is rejected.
        const auto next = [&]() -> std::optional<std::string> {
            return i + 1 < argc ? std::optional<std::string>(argv[++i]) : std::nullopt;
        };
        const auto number = [&](int& out) {
            const auto value = next();
            if (!value)
                return false;
            // atoi yields 0 for non-numeric text, so "--hwnd-delay abc" is accepted with no delay.
            out = std::atoi(value->c_str());
            return true;
        };
        bool ok = true;
        if (arg == "--key")
            ok = (options.key = next().value_or("")) != "";
        else if (arg == "--kind")
            ok = (options.kind = next().value_or("")) != "";
        else if (arg == "--order")
            ok = (options.order = next().value_or("")) != "";
        else if (arg == "--persistent")
            options.persistent = true;
        else if (arg == "--icon")
            ok = (options.icon = next().value_or("")) != "";
        else if (arg == "--tooltip")
            ok = (options.toolTip = next().value_or("")) != "";
        else if (arg == "--hwnd-delay")
            ok = number(options.hwndDelay);
        else if (arg == "--ready-delay")
            ok = number(options.readyDelay);
        else if (arg == "--focus-delay")
            ok = number(options.focusDelay);
        else if (arg == "--never-ready")
            options.neverReady = true;
        else if (arg == "--as-catalogue")
            options.asCatalogue = true;
        else if (arg == "--log")
            ok = (options.log = next().value_or("")) != "";
        else if (arg == "--context") {
            // The item splits at the first '=': "a=b=c" gives name "a" and value "b=c". A missing
            // argument becomes "", which has no '=' and fails.
            const std::string item = next().value_or("");
            const auto eq = item.find('=');
            ok = eq != std::string::npos;
            if (ok)
                options.context.emplace_back(item.substr(0, eq), item.substr(eq + 1));
        } else
            ok = false;
        if (!ok)
            return std::nullopt;
    }
    if (options.key.empty())
        return std::nullopt;
    if (options.log.empty())
        options.log = (vantor::prefixDir() / ("fakeapp-" + options.key + ".log")).string();
    return options;
}

void appendLine(const std::string& file, const std::string& line)
{
    // The file is reopened in append mode for every line, so lines from each start and request
    // accumulate.
    std::ofstream out(file, std::ios::app | std::ios::binary);
    out << line << '\n';
}

// A QLabel serves as the window. It receives the store's connected and valueChanged callbacks
// through the private ValueStoreEvents base.
class FakeApp final : public QLabel, private vs::ValueStoreEvents {
public:
    explicit FakeApp(Options options) : m_options(std::move(options))
    {
        setWindowTitle(QString::fromStdString(m_options.key));
        setText(QString::fromStdString("fakeapp " + m_options.key));
        resize(240, 80);
    }

    // Creates the store, subscribes this object to its events, and wraps the store's session in a
    // Qt event pump. If the pump reports a disconnect, the application exits with status 3.
    // Returns false if creation or advise fails.
    bool connectStore()
    {
        if (vs::ValueStore::create(m_store) < 0 || m_store.advise(*this, m_cookie) < 0)
            return false;
        m_pump = std::make_unique<vantor::com::QtEventPump>(m_store.session()->shared_from_this());
        QObject::connect(m_pump.get(), &vantor::com::QtEventPump::disconnected, qApp,
                         [] { QCoreApplication::exit(3); });
        return true;
    }

protected:
    // Clears this program's keys before the window closes and the event loop ends.
    void closeEvent(QCloseEvent* event) override
    {
        leave();
        event->accept();
        QCoreApplication::quit();
    }

private:
    const std::string& key() const { return m_options.key; }
    void put(const std::string& name, const Variant& value) { m_store.putValue(m_id, name, value); }
    void putText(const std::string& name, const std::string& value) { put(name, Variant::fromBstr(value)); }
    // The native window id truncated to 32 bits, as published under About/Hwnd.
    std::int32_t hwnd() { return static_cast<std::int32_t>(winId()); }

    // Only the first connected call counts: m_id stays nonzero after it. show and winId come
    // before registration, so a native window exists when Hwnd is published.
    void connected(std::int32_t id) override
    {
        if (m_id != 0)
            return;
        m_id = id;
        show();
        winId();
        if (m_options.asCatalogue)
            registerAsCatalogue();
        else
            registerPlainly();
    }

    // Writes each item under KEY/Context/NAME, then KEY/Context as the comma list of names. Items
    // a=1 and b=2 give "1", "2" and "a,b". With no items, KEY/Context is "".
    void publishContext()
    {
        std::string list;
        for (const auto& [name, value] : m_options.context) {
            putText(key() + "/Context/" + name, value);
            list += (list.empty() ? "" : ",") + name;
        }
        putText(key() + "/Context", list);
    }

    // Writes the About values with AppReady first set to 0, subscribes to Wexo/RequestedApp,
    // announces ClientRegister, then publishes context. Hwnd follows after hwndDelay, and
    // AppReady=1 after a further readyDelay counted from then. With delays 100 and 200, ready
    // comes about 300 ms after registration.
    void registerPlainly()
    {
        const std::string about = key() + "/About/";
        putText(about + "AppPath", vantor::windowsPath(vantor::executablePath()));
        if (!m_options.icon.empty())
            putText(about + "IconPath", m_options.icon);
        // An empty tooltip falls back to the key.
        putText(about + "ToolTipText", m_options.toolTip.empty() ? key() : m_options.toolTip);
        putText(about + "ToolBarOrder", m_options.order);
        putText(about + "IsServer", m_options.kind);
        put(about + "Persistent", Variant::fromBoolRaw(m_options.persistent ? 1 : 0));
        put(about + "AppReady", Variant::fromBoolRaw(0));
        m_store.setupAdvise(m_id, "Wexo/RequestedApp", 39);
        putText("Wexo/Action/ClientRegister", key());
        publishContext();
        QTimer::singleShot(m_options.hwndDelay, this, [this] {
            put(key() + "/About/Hwnd", Variant::fromI4(hwnd()));
            if (!m_options.neverReady)
                QTimer::singleShot(m_options.readyDelay, this,
                                   [this] { put(key() + "/About/AppReady", Variant::fromBoolRaw(1)); });
        });
    }

    // The catalogue's order of registration.
    void registerAsCatalogue()
    {
        // Publishes Hwnd at once with no delays and writes an IconPath even when it is empty.
        // Running is written 0 twice and set to 1 only as the last step. AppReady is 1 immediately
        // unless --never-ready is given.
        const std::string about = key() + "/About/";
        put(about + "Running", Variant::fromBoolRaw(0));
        m_store.setupAdvise(m_id, "Wexo/RequestedApp", 39);
        put(about + "Hwnd", Variant::fromI4(hwnd()));
        putText(about + "IconPath", m_options.icon);
        putText(about + "Copyright", "fakeapp");
        putText(about + "Version", "1.0");
        putText(about + "AppPath", vantor::windowsPath(vantor::executablePath()));
        put(about + "Persistent", Variant::fromBoolRaw(m_options.persistent ? 1 : 0));
        putText(about + "IsServer", m_options.kind);
        putText(about + "ToolTipText", m_options.toolTip.empty() ? key() : m_options.toolTip);
        putText(about + "ToolBarOrder", m_options.order);
        put(about + "Running", Variant::fromBoolRaw(0));
        put(about + "AppReady", Variant::fromBoolRaw(m_options.neverReady ? 0 : 1));
        // The About list names every About value written above. Running is listed once although it
        // is written three times.
        putText(
            key() + "/About",
            "Hwnd,IconPath,Copyright,Version,AppPath,Persistent,IsServer,ToolTipText,ToolBarOrder,Running,AppReady");
        putText("Wexo/Action/ClientRegister", key());
        putText(key() + "/Action", "Quit,Hide,ClearPicklist");
        publishContext();
        put(about + "Running", Variant::fromBoolRaw(1));
    }

    // Acts only when Wexo/RequestedApp is set to a BSTR equal to this key. Every other change is
    // ignored.
    void valueChanged(const std::string& name, const Variant& value, vs::Status) override
    {
        if (name != "Wexo/RequestedApp" || value.type() != vantor::com::VT_BSTR || value.bstr() != key())
            return;
        showNormal();
        raise();
        activateWindow();
        // The focus announcement waits for focusDelay after the window is raised.
        QTimer::singleShot(m_options.focusDelay, this, [this] { putText("Wexo/Action/AppInFocus", key()); });
        Variant list;
        // Logs "RequestedApp KEY Context LIST", then one "NAME=VALUE" line per name in the comma
        // list. "a,b" reads Wexo/Context/a and Wexo/Context/b.
        m_store.value(m_id, "Wexo/Context", list);
        const std::string items = vantor::com::toText(list);
        appendLine(m_options.log, "RequestedApp " + key() + " Context " + items);
        // An empty list logs only the header line.
        if (items.empty())
            return;
        std::size_t begin = 0;
        for (;;) {
            const auto comma = items.find(',', begin);
            // Takes the text up to the next comma, or the rest of the list for the last name.
            // "a,,b" yields an empty name in the middle.
            const std::string item =
                items.substr(begin, comma == std::string::npos ? std::string::npos : comma - begin);
            Variant itemValue;
            m_store.value(m_id, "Wexo/Context/" + item, itemValue);
            appendLine(m_options.log, item + "=" + vantor::com::toText(itemValue));
            if (comma == std::string::npos)
                break;
            begin = comma + 1;
        }
    }

    // Runs at most once, and only after the store assigned an id. It resets AppReady, Running and
    // Hwnd. AppInFocus is cleared only while it still names this key, so another program's focus
    // claim is kept.
    void leave()
    {
        if (m_left || m_id == 0)
            return;
        m_left = true;
        put(key() + "/About/AppReady", Variant::fromBoolRaw(0));
        put(key() + "/About/Running", Variant::fromBoolRaw(0));
        put(key() + "/About/Hwnd", Variant::fromI4(0));
        Variant focus;
        if (m_store.value(m_id, "Wexo/Action/AppInFocus", focus) >= 0 && vantor::com::toText(focus) == key())
            putText("Wexo/Action/AppInFocus", "");
    }

    Options m_options;
    vs::ValueStore m_store;
    std::unique_ptr<vantor::com::QtEventPump> m_pump;
    // Set by advise in connectStore.
    std::uint32_t m_cookie = 0;
    // The client id the store assigns in connected; 0 until then.
    std::int32_t m_id = 0;
    // Set by leave so that a second close clears nothing again.
    bool m_left = false;
};

} // namespace

static int programMain(int argc, char** argv)
{
    // The start line is built and logged before parsing, so rejected command lines are recorded
    // too. A bare DAX.EXE start logs "DAX.EXE".
    std::string startLine = vantor::pathFileName(argv[0]);
    for (int i = 1; i < argc; ++i)
        startLine += std::string(" ") + argv[i];
    appendLine((vantor::prefixDir() / "fakeapp-starts.log").string(), startLine);

    const auto options = parse(argc, argv);
    if (!options)
        return vantor::reportUsageError(kUsage, "unexpected command line");
    if (!vantor::displayAvailable())
        return vantor::reportNoDisplay("fakeapp");
    // Uses xcb only when the environment chose no platform.
    if (!std::getenv("QT_QPA_PLATFORM"))
        ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    QApplication app(argc, argv);
    FakeApp window(*options);
    if (!window.connectStore()) {
        std::fputs("fakeapp: no value store\n", stderr);
        return 1;
    }
    // SIGTERM ends it as a close does, so that its keys are cleared.
    static int pipeFds[2];
    // If the pipe cannot be made, SIGTERM keeps its default action.
    if (::pipe(pipeFds) == 0) {
        std::signal(SIGTERM, [](int) { [[maybe_unused]] auto n = ::write(pipeFds[1], "x", 1); });
        auto* notifier = new QSocketNotifier(pipeFds[0], QSocketNotifier::Read, &app);
        QObject::connect(notifier, &QSocketNotifier::activated, &window, [&window] { window.close(); });
    }
    return app.exec();
}

int main(int argc, char** argv)
{
    return vantor::guardedMain(kUsage, argc, argv, programMain);
}
