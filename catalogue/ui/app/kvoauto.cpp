// kvoauto [--edition KVO|YRN] MEMBER [ARG]...: calls members of the catalogue's automation object
// "KVO.AppAutomation" in order on one object, binding each by name, and prints one line per call:
// the member, a tab, the result (BOOL as TRUE or FALSE, numbers in decimal, texts as they are, OK
// for a put). A failed call prints "error 0x%08X" as its result and ends the run with status 1.
// The running catalogue of the edition serves the object; without one, the edition's program
// beside the registered one is started.
#include "base/prefix.h"
#include "base/program_usage.h"
#include "com/client.h"
#include "com/guid.h"
#include "core/app_settings.h"
#include "core/settings.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

namespace {

using vantor::com::HRESULT;
using vantor::com::Variant;

enum class Param { None, Text, Flag, Short };

struct Member {
    const char* name;
    Param param;
};

// The parameters of each member; "Language" reads the property, "Language=CODE" writes it.
constexpr Member kMembers[] = {{"Language", Param::None}, {"Start", Param::None},       {"Stop", Param::None},
                               {"Hide", Param::Flag},     {"SetLanguage", Param::Text}, {"GetMainHwnd", Param::None},
                               {"SetModel", Param::Text}, {"SetYear", Param::Short},    {"SetServcat", Param::Text},
                               {"Navigate", Param::None}};

struct Call {
    std::string member;
    std::uint8_t kind = vantor::com::wire::kMethod;
    std::vector<Variant> args;
};

const vantor::ProgramUsage kUsage{"kvoauto", R"(usage: kvoauto [--edition KVO|YRN] MEMBER [ARG]...

Calls members of the catalogue's automation object "KVO.AppAutomation" in order on one object and
prints one line per call: the member, a tab and the result (BOOL as TRUE or FALSE, numbers in
decimal, texts as they are, OK for a put; "error 0x%08X" ends the run with status 1). The running
catalogue of the edition serves the object; without one, the edition's program is started.
  --edition E      KVO (default) or YRN
MEMBERs: Language, Language=CODE, Start, Stop, Hide 0|1, SetLanguage CODE, GetMainHwnd,
         SetModel TEXT, SetYear N, SetServcat TEXT, Navigate
  -h, --help       print this help
)"};

int usage(const std::string& why)
{
    return vantor::reportUsageError(kUsage, why);
}

bool parseShort(const std::string& text, std::int16_t& out)
{
    if (text.empty() || text.size() > 6)
        return false;
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (*end != '\0' || value < INT16_MIN || value > INT16_MAX)
        return false;
    out = static_cast<std::int16_t>(value);
    return true;
}

std::string resultText(const Variant& value)
{
    switch (value.type()) {
    case vantor::com::VT_BOOL: return value.i2() != 0 ? "TRUE" : "FALSE";
    case vantor::com::VT_I2: return std::to_string(value.i2());
    case vantor::com::VT_I4: return std::to_string(value.i4());
    default: return vantor::com::toText(value);
    }
}

std::string errorText(HRESULT result)
{
    char text[32];
    std::snprintf(text, sizeof text, "error 0x%08X", static_cast<unsigned>(result));
    return text;
}

int programMain(int argc, char** argv)
{
    std::vector<std::string> words(argv + 1, argv + argc);
    std::string edition = "KVO";
    std::size_t at = 0;
    if (at < words.size() && words[at] == "--edition") {
        if (at + 1 >= words.size() || (words[at + 1] != "KVO" && words[at + 1] != "YRN"))
            return usage("--edition takes KVO or YRN");
        edition = words[at + 1];
        at += 2;
    }
    std::vector<Call> calls;
    while (at < words.size()) {
        std::string word = words[at++];
        Call call;
        if (word.rfind("Language=", 0) == 0) {
            call.member = "Language";
            call.kind = vantor::com::wire::kPropertyPut;
            call.args.push_back(Variant::fromBstr(word.substr(9)));
            calls.push_back(std::move(call));
            continue;
        }
        const Member* member = nullptr;
        for (const Member& m : kMembers)
            if (word == m.name)
                member = &m;
        if (!member)
            return usage((word.rfind("-", 0) == 0 ? "unknown option " : "unknown member ") + word);
        call.member = member->name;
        if (call.member == "Language")
            call.kind = vantor::com::wire::kPropertyGet;
        if (member->param != Param::None) {
            if (at >= words.size())
                return usage(call.member + " takes an argument");
            const std::string& arg = words[at++];
            std::int16_t number = 0;
            switch (member->param) {
            case Param::Text: call.args.push_back(Variant::fromBstr(arg)); break;
            case Param::Flag:
                if (arg != "0" && arg != "1")
                    return usage("Hide takes 0 or 1");
                call.args.push_back(Variant::fromBool(arg == "1"));
                break;
            case Param::Short:
                if (!parseShort(arg, number))
                    return usage(call.member + " takes a decimal short");
                call.args.push_back(Variant::fromI2(number));
                break;
            case Param::None: break;
            }
        }
        calls.push_back(std::move(call));
    }
    if (calls.empty())
        return usage("no member to call");
    // The object is reached through the runtime folder: a prefix that cannot be made is named here
    // rather than reported as an unregistered class.
    vantor::runtimeDir();

    // The ProgID names the class; the class's registered program names the folder of both editions.
    const auto classId = vantor::com::Guid::parse(
        kvo::GetRegistryString(vantor::HKEY_CLASSES_ROOT, std::string(kvo::kAutomationProgId) + "\\CLSID", ""));
    if (!classId) {
        std::cout << "create\t" << errorText(vantor::com::REGDB_E_CLASSNOTREG) << '\n';
        return 1;
    }
    vantor::com::ActivationOptions options;
    options.serverName = "kvo-automation-" + edition;
    options.classId = *classId;
    if (const auto registered = vantor::com::registeredLocalServer(*classId))
        options.serverPath = registered->parent_path() / (edition + ".EXE");
    vantor::com::ObjectRef object;
    const HRESULT created = vantor::com::createInstance(
        options, *vantor::com::Guid::parse("{6814E7CA-0EC1-11D4-8952-00C04F9D7066}"), object);
    if (vantor::com::failed(created)) {
        std::cout << "create\t" << errorText(created) << '\n';
        return 1;
    }

    for (const Call& call : calls) {
        std::int32_t dispid = -1;
        HRESULT result = object.idOfName(call.member, dispid);
        vantor::com::CallResult reply;
        if (vantor::com::succeeded(result)) {
            reply = object.invoke(dispid, call.kind, call.args);
            result = reply.hr;
        }
        std::cout << call.member << '\t';
        if (vantor::com::failed(result)) {
            std::cout << errorText(result) << std::endl;
            return 1;
        }
        if (call.kind == vantor::com::wire::kPropertyPut)
            std::cout << "OK";
        else if (!reply.out.empty())
            std::cout << resultText(reply.out.front());
        std::cout << std::endl;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    return vantor::guardedMain(kUsage, argc, argv, programMain);
}
