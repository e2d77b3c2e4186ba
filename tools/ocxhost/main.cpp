// ocxhost {CLSID|ProgID} [--size WxH] [--call "Member arg..."]... [--events] [--screenshot FILE] [--show]
//
// Hosts one registered control in a window (offscreen unless --show), calls members in order and
// prints, as stable tab-separated text:
//   call TAB member TAB HRESULT as 0x%08X TAB result TAB out values (tab-separated)
//   event TAB name TAB arguments (tab-separated), with --events, as the control fires them
// A member's arguments are split at blanks, double quotes group, and each is converted to the
// member's declared type; an out argument is written "-". BOOL prints as True/False. A member
// named with one argument and no method of that name is a property write, with none a property
// read. A failed activation prints "activate TAB 0x%08X" (and the reason on stderr) and exits 1.
#include "ocx/dispatch.h"
#include "ocx/host_site.h"

#include <QApplication>
#include <QPixmap>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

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

int usage()
{
    std::fprintf(stderr, "usage: ocxhost {CLSID|ProgID} [--size WxH] [--call \"Member arg...\"]... [--events] "
                         "[--screenshot FILE] [--show]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    std::string name, screenshot;
    std::vector<std::string> calls;
    bool events = false, show = false;
    int width = 400, height = 300;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--call" && i + 1 < argc)
            calls.push_back(argv[++i]);
        else if (arg == "--events")
            events = true;
        else if (arg == "--show")
            show = true;
        else if (arg == "--screenshot" && i + 1 < argc)
            screenshot = argv[++i];
        else if (arg == "--size" && i + 1 < argc) {
            if (std::sscanf(argv[++i], "%dx%d", &width, &height) != 2 || width <= 0 || height <= 0 || width > 10000 ||
                height > 10000)
                return usage();
        } else if (name.empty() && arg.rfind("--", 0) != 0)
            name = arg;
        else
            return usage();
    }
    if (name.empty())
        return usage();
    if (!show)
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);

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
    for (const std::string& text : calls) {
        call(site, text);
        QCoreApplication::processEvents();
    }
    if (!screenshot.empty() && !window.grab().save(QString::fromStdString(screenshot), "PNG")) {
        std::fprintf(stderr, "ocxhost: cannot write %s\n", screenshot.c_str());
        return 1;
    }
    if (show)
        return QApplication::exec();
    return 0;
}
