// ocxhost {CLSID|ProgID} [--size WxH] [--call "Member arg..."]... [--mouse "KIND X Y"]... [--events] [--monitor]
//         [--screenshot FILE] [--show] [--property-pages]
// ocxhost --monitor
//
// Hosts one registered control in a window (offscreen unless --show), calls members in order and
// prints, as stable tab-separated text:
//   call TAB member TAB HRESULT as 0x%08X TAB result TAB out values (tab-separated)
//   event TAB name TAB arguments (tab-separated), with --events, as the control fires them
// A member's arguments are split at blanks, double quotes group, and each is converted to the
// member's declared type; an out argument is written "-". BOOL prints as True/False. A member
// named with one argument and no method of that name is a property write, with none a property
// read. A failed activation prints "activate TAB 0x%08X" (and the reason on stderr) and exits 1.
// --mouse sends mouse input to the window under the point (X, Y) of the host window, in order with
// the calls: KIND is press, move, release (left button), click (press and release) or rclick (right
// press and release).
// --property-pages makes the control's property frame after the calls and prints each page the
// control names as "page TAB class id TAB HRESULT TAB ProgID TAB type name TAB caption TAB WxH"
// (the page window's title and size in pixels); with --show the frame is shown beside the host.
// With --monitor it listens on the monitor socket of the runtime folder and prints each trace line
// a control sends as "monitor TAB level TAB text" (after the call that sent it); without a control
// it prints them as they arrive until it is interrupted. While another monitor listens it exits 1;
// it removes a socket left by a monitor that ended, and at its end only the socket it bound.
#include "base/checked_file.h"
#include "base/error.h"
#include "base/program_usage.h"
#include "ocx/activation.h"
#include "ocx/dispatch.h"
#include "ocx/host_site.h"
#include "ocx/property_frame.h"
#include "qtui/image_file.h"
#include "registry/registry.h"
#include "viewer/lumen/monitor.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPixmap>
#include <QWidget>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

using namespace vantor;
using namespace vantor::ocx;

std::vector<std::string> splitArguments(const std::string& text)
{
    std::vector<std::string> words;
    std::string word;
    bool quoted = false, any = false;
    for (char c : text) {
        if (c == '"') {
            quoted = !quoted;
            any = true;
        } else if (c == ' ' && !quoted) {
            if (any)
                words.push_back(word);
            word.clear();
            any = false;
        } else {
            word += c;
            any = true;
        }
    }
    if (any)
        words.push_back(word);
    return words;
}

std::string valueText(const com::Variant& value)
{
    return value.type() == com::VT_EMPTY ? std::string() : com::toText(value);
}

void printCall(const std::string& member, com::HRESULT result, const com::Variant& value,
               const std::vector<std::string>& outs)
{
    std::string line = "call\t" + member + "\t";
    char code[16];
    std::snprintf(code, sizeof code, "0x%08X", static_cast<unsigned>(result));
    line += code;
    line += "\t" + valueText(value);
    line += "\t";
    for (std::size_t i = 0; i < outs.size(); ++i)
        line += (i ? "\t" : "") + outs[i];
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

void call(HostSite& site, const std::string& text)
{
    std::vector<std::string> words = splitArguments(text);
    if (words.empty())
        return;
    const std::string name = words.front();
    words.erase(words.begin());
    Control& control = *site.control();
    const MemberInfo* member = findMember(control, name, InvokeKind::Method);
    if (!member)
        member = findMember(control, name, words.size() == 1 ? InvokeKind::PropertyPut : InvokeKind::PropertyGet);
    if (!member) {
        printCall(name, com::DISP_E_MEMBERNOTFOUND, {}, {});
        return;
    }
    std::vector<com::Variant> args;
    for (const std::string& word : words)
        args.push_back(word == "-" ? com::Variant() : com::Variant::fromBstr(word));
    com::Variant result;
    const com::HRESULT status = site.invoke(member->dispid, member->kind, args, &result);
    std::vector<std::string> outs;
    if (com::succeeded(status))
        for (std::size_t i = 0; i < args.size() && i < member->params.size(); ++i)
            if (member->params[i] == VType::LongOut || member->params[i] == VType::BstrOut)
                outs.push_back(valueText(args[i]));
    printCall(member->name, status, result, outs);
}

// Whether a monitor listens on the socket at path: a datagram socket without its owner refuses a
// connection, one whose monitor still runs accepts it.
bool monitorListensAt(const std::string& path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int probe = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (probe < 0)
        return false;
    const bool listening = ::connect(probe, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(probe);
    return listening;
}

// The monitor's socket, bound for the life of the object; at the end it removes that socket and
// nothing that took its place.
class MonitorSocket {
public:
    bool open(std::string* error)
    {
        try {
            m_path = viewer::monitorSocketPath().string();
        } catch (const std::exception& e) {
            *error = e.what();
            return false;
        }
        sockaddr_un address{};
        if (m_path.size() >= sizeof address.sun_path) {
            *error = "the socket path is too long";
            return false;
        }
        struct stat status {};
        if (::lstat(m_path.c_str(), &status) == 0 && S_ISSOCK(status.st_mode)) {
            if (monitorListensAt(m_path)) {
                *error = m_path + ": another monitor is listening";
                return false;
            }
            // A monitor that ended without removing it; the identity makes sure this is that one.
            vantor::removeBoundSocket(m_path, vantor::FileIdentity{status.st_dev, status.st_ino});
        }
        m_fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, m_path.c_str(), m_path.size() + 1);
        if (m_fd < 0 || ::bind(m_fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
            *error = m_path + ": " + std::strerror(errno);
            return false;
        }
        m_bound = vantor::identityOf(m_path);
        return true;
    }
    ~MonitorSocket()
    {
        vantor::removeBoundSocket(m_path, m_bound);
        if (m_fd >= 0)
            ::close(m_fd);
    }
    // Prints every line waiting (or, with a timeout, the first to arrive within it). False on an
    // interrupted wait.
    bool drain(int timeoutMs = 0)
    {
        for (;;) {
            pollfd p{m_fd, POLLIN, 0};
            const int ready = ::poll(&p, 1, timeoutMs);
            if (ready < 0)
                return errno == EINTR ? false : true;
            if (ready == 0)
                return true;
            char buffer[2048];
            const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, MSG_DONTWAIT);
            if (n < 0)
                return true;
            viewer::MonitorLine line;
            if (viewer::parseMonitorDatagram(std::string_view(buffer, std::size_t(n)), line))
                std::printf("monitor\t%d\t%s\n", line.level, line.text.c_str());
            else
                std::printf("monitor\tmalformed\t%zd bytes\n", n);
            std::fflush(stdout);
            if (timeoutMs != 0)
                timeoutMs = 0;
        }
    }

private:
    std::string m_path;
    int m_fd = -1;
    vantor::FileIdentity m_bound; // the socket this monitor bound
};

volatile std::sig_atomic_t g_stop = 0;

void stop(int)
{
    g_stop = 1;
}

// Prints trace lines until SIGINT or SIGTERM.
int listenOnly()
{
    MonitorSocket monitor;
    std::string error;
    if (!monitor.open(&error)) {
        std::fprintf(stderr, "ocxhost: cannot listen: %s\n", error.c_str());
        return 1;
    }
    struct sigaction action {};
    action.sa_handler = stop;
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
    while (!g_stop)
        monitor.drain(-1);
    return 0;
}

// One mouse action on the host window; false for a malformed one.
bool mouse(QWidget& window, const std::string& text)
{
    const std::vector<std::string> words = splitArguments(text);
    if (words.size() != 3)
        return false;
    char* end = nullptr;
    const long x = std::strtol(words[1].c_str(), &end, 10);
    if (*end != '\0')
        return false;
    const long y = std::strtol(words[2].c_str(), &end, 10);
    if (*end != '\0' || x < 0 || y < 0 || x >= window.width() || y >= window.height())
        return false;
    const QPoint point{int(x), int(y)};
    const auto send = [&](QEvent::Type type, Qt::MouseButton button) {
        QWidget* target = window.childAt(point);
        if (!target)
            target = &window;
        const QPointF local = target->mapFrom(&window, point);
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
        QMouseEvent event(type, local, target->mapToGlobal(local), type == QEvent::MouseMove ? Qt::NoButton : button,
                          held, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &event);
        QCoreApplication::processEvents();
    };
    const std::string& kind = words[0];
    if (kind == "press")
        send(QEvent::MouseButtonPress, Qt::LeftButton);
    else if (kind == "move")
        send(QEvent::MouseMove, Qt::LeftButton);
    else if (kind == "release")
        send(QEvent::MouseButtonRelease, Qt::LeftButton);
    else if (kind == "click") {
        send(QEvent::MouseButtonPress, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, Qt::LeftButton);
    } else if (kind == "rclick") {
        send(QEvent::MouseButtonPress, Qt::RightButton);
        send(QEvent::MouseButtonRelease, Qt::RightButton);
    } else
        return false;
    return true;
}

// The frame of the control's property pages, listed on stdout.
std::unique_ptr<PropertyFrame> listPropertyPages(const HostSite& site, const std::string& name)
{
    std::string objectName = name;
    if (const auto clsid = classIdOf(name)) {
        try {
            objectName = registry::readString(HKEY_CLASSES_ROOT, "CLSID\\" + clsid->toString(), "").value_or(name);
        } catch (const std::exception&) {
        }
    }
    auto frame = std::make_unique<PropertyFrame>(*site.control(), objectName);
    for (const PropertyPageInfo& page : frame->pages()) {
        char code[16];
        std::snprintf(code, sizeof code, "0x%08X", static_cast<unsigned>(page.result));
        std::printf("page\t%s\t%s\t%s\t%s\t%s\t%dx%d\n", page.clsid.toString().c_str(), code, page.progId.c_str(),
                    page.typeName.c_str(), page.caption.c_str(), page.size.width(), page.size.height());
    }
    std::fflush(stdout);
    return frame;
}

const vantor::ProgramUsage kUsage{
    "ocxhost", R"(usage: ocxhost {CLSID|ProgID} [--size WxH] [--call "Member arg..."]... [--mouse "KIND X Y"]...
               [--events] [--monitor] [--screenshot FILE] [--show] [--property-pages]
       ocxhost --monitor

Hosts one registered control in a window (offscreen unless --show), calls its members in order and
prints the results ("call TAB member TAB HRESULT TAB result TAB out values") and events.
  --size WxH          the host window's size (default 400x300)
  --call "Member arg..."
                      call a method, or write (one argument) or read (none) a property; arguments
                      split at blanks, double quotes group, "-" for an out argument
  --mouse "KIND X Y"  send press, move, release, click or rclick at (X, Y) of the host window
  --events            print each event the control fires ("event TAB name TAB arguments")
  --monitor           print the trace lines controls send to the monitor socket; alone, listen
                      until interrupted
  --screenshot FILE   save the host window as a PNG file after the calls
  --show              show the window on the display and keep running
  --property-pages    make the control's property frame and print each page it names
  -h, --help          print this help
)"};

int usage()
{
    return vantor::reportUsageError(kUsage, "unexpected command line");
}

int programMain(int argc, char** argv)
{
    std::string name, screenshot;
    std::vector<std::pair<bool, std::string>> actions; // (mouse, text) in order
    bool events = false, show = false, monitorLines = false, propertyPages = false;
    int width = 400, height = 300;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--call" && i + 1 < argc)
            actions.emplace_back(false, argv[++i]);
        else if (arg == "--mouse" && i + 1 < argc)
            actions.emplace_back(true, argv[++i]);
        else if (arg == "--events")
            events = true;
        else if (arg == "--show")
            show = true;
        else if (arg == "--property-pages")
            propertyPages = true;
        else if (arg == "--monitor")
            monitorLines = true;
        else if (arg == "--screenshot" && i + 1 < argc)
            screenshot = argv[++i];
        else if (arg == "--size" && i + 1 < argc) {
            if (std::sscanf(argv[++i], "%dx%d", &width, &height) != 2 || width <= 0 || height <= 0 || width > 10000 ||
                height > 10000)
                return usage();
        } else if (name.empty() && arg.rfind("-", 0) != 0)
            name = arg;
        else
            return usage();
    }
    if (name.empty())
        return monitorLines ? listenOnly() : usage();
    MonitorSocket monitor;
    if (monitorLines) {
        std::string error;
        if (!monitor.open(&error)) {
            std::fprintf(stderr, "ocxhost: cannot listen: %s\n", error.c_str());
            return 1;
        }
    }
    if (!show)
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    else if (!vantor::displayAvailable())
        return vantor::reportNoDisplay("ocxhost");

    QApplication app(argc, argv);
    QWidget window;
    window.resize(width, height);
    HostSite site;
    std::string error;
    const com::HRESULT activated = site.create(name, &window, QRect(0, 0, width, height), 1, &error);
    if (com::failed(activated)) {
        std::printf("activate\t0x%08X\n", static_cast<unsigned>(activated));
        std::fprintf(stderr, "ocxhost: %s\n", error.c_str());
        return 1;
    }
    if (events)
        site.onAnyEvent([&site](std::int32_t dispid, std::span<const com::Variant> args) {
            std::string eventName = std::to_string(dispid);
            for (const EventInfo& info : site.control()->events())
                if (info.dispid == dispid)
                    eventName = info.name;
            std::string line = "event\t" + eventName + "\t";
            for (std::size_t i = 0; i < args.size(); ++i)
                line += (i ? "\t" : "") + valueText(args[i]);
            std::printf("%s\n", line.c_str());
            std::fflush(stdout);
        });
    window.show();
    QCoreApplication::processEvents();
    for (const auto& [isMouse, text] : actions) {
        if (isMouse) {
            if (!mouse(window, text)) {
                std::fprintf(stderr, "ocxhost: bad --mouse \"%s\"\n", text.c_str());
                return 2;
            }
        } else {
            call(site, text);
        }
        QCoreApplication::processEvents();
        if (monitorLines)
            monitor.drain();
    }
    std::unique_ptr<PropertyFrame> frame;
    if (propertyPages) {
        frame = listPropertyPages(site, name);
        if (show)
            frame->show();
    }
    if (!screenshot.empty()) {
        try {
            vantor::qtui::writeImageFile(window.grab().toImage(), screenshot, "PNG");
        } catch (const vantor::Error& e) {
            std::fprintf(stderr, "ocxhost: cannot write %s\n", e.what());
            return 1;
        }
    }
    if (show)
        return QApplication::exec();
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    return vantor::guardedMain(kUsage, argc, argv, programMain);
}
