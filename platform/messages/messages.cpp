/*
 * Routes message boxes, beeps and prompts to an installed MessageService, or to a headless one
 * that writes each request as one tab-separated log line and answers with the box's default
 * button. One mutex guards the installed service, the program title and the string source; callers
 * copy them out under the lock and use the copies after releasing it. messageService uses the
 * installed service unless it is interactive and VANTOR_MESSAGES asks for stderr or log:FILE
 * output. The style-word forms split a number into buttons, icon and default button, and the id
 * forms fetch their text from the string source.
 */
#include "messages/messages.h"

#include "base/fd_io.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <mutex>
#include <unistd.h>

namespace vantor::messages {

namespace {

// One row per Buttons value: count is how many buttons show, and answers repeats the last real
// answer so all three slots are filled; buttonAnswer never reads past count.
struct ButtonSet {
    Buttons buttons;
    std::string_view name;
    int count;
    Answer answers[3];
};

// Keep in step with enum Buttons.
constexpr ButtonSet kButtonSets[] = {
    {Buttons::Ok, "OK", 1, {Answer::Ok, Answer::Ok, Answer::Ok}},
    {Buttons::OkCancel, "OK/Cancel", 2, {Answer::Ok, Answer::Cancel, Answer::Cancel}},
    {Buttons::AbortRetryIgnore, "Abort/Retry/Ignore", 3, {Answer::Abort, Answer::Retry, Answer::Ignore}},
    {Buttons::YesNoCancel, "Yes/No/Cancel", 3, {Answer::Yes, Answer::No, Answer::Cancel}},
    {Buttons::YesNo, "Yes/No", 2, {Answer::Yes, Answer::No, Answer::No}},
    {Buttons::RetryCancel, "Retry/Cancel", 2, {Answer::Retry, Answer::Cancel, Answer::Cancel}},
};

// Linear search; a value with no row falls back to the OK row, so count, name and answers always
// come from a real row.
const ButtonSet& buttonSet(Buttons buttons)
{
    for (const ButtonSet& set : kButtonSets)
        if (set.buttons == buttons)
            return set;
    return kButtonSets[0];
}

// Backslash is doubled and tab, CR and LF become a backslash and a letter, so a field never holds
// the tab that separates fields or the newline that ends the line.
std::string escapeField(std::string_view text)
{
    std::string out;
    for (char c : text) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default: out += c;
        }
    }
    return out;
}

std::string utcTimestamp()
{
    auto now = std::chrono::system_clock::now();
    std::time_t t = std::chrono::system_clock::to_time_t(now);
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm tm{};
    ::gmtime_r(&t, &tm);
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900, tm.tm_mon + 1,
                  tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(ms));
    return buffer;
}

// The file of VANTOR_MESSAGES=log:FILE; nothing for any other setting.
std::optional<std::string> logFileSetting()
{
    const char* mode = std::getenv("VANTOR_MESSAGES");
    const std::string_view setting = mode ? mode : "";
    // The file part must be non-empty: log:m.log gives m.log, while log: alone gives nothing.
    if (setting.size() > 4 && setting.substr(0, 4) == "log:")
        return std::string(setting.substr(4));
    return std::nullopt;
}

// Headless service: every message becomes one log line (see writeLogLine).
class HeadlessService final : public MessageService {
public:
    Answer messageBox(const MessageBoxRequest& request) override
    {
        // The headless answer is the default button's answer: Yes/No with defaultButton 1 gives
        // No.
        Answer answer = request.defaultAnswer();
        writeLogLine({"box", request.caption, request.text, buttonsName(request.buttons), iconName(request.icon),
                      answerName(answer), request.stringId});
        return answer;
    }
    void beep(Beep type) override { writeLogLine({"beep", "", "", "", beepName(type), "", std::nullopt}); }
    std::optional<std::string> prompt(const PromptRequest& request) override
    {
        // A prompt logs its label as the text and masked or plain in the icon column, and always
        // answers as if Cancel were pressed.
        writeLogLine({"prompt", request.caption, request.label, "OK/Cancel", request.masked ? "masked" : "plain",
                      "Cancel", std::nullopt});
        return std::nullopt;
    }
};

// Guards the three globals that follow.
std::mutex g_mutex;
// Empty until setMessageService installs one; while empty, every call goes to the headless
// service.
std::shared_ptr<MessageService> g_installed;
std::string g_programTitle;
// Turns a string id into text for messageBoxId; while unset, such boxes have empty text.
std::function<std::string(std::uint32_t)> g_stringSource;

bool headlessRequested()
{
    const char* mode = std::getenv("VANTOR_MESSAGES");
    return (mode && std::string_view(mode) == "stderr") || logFileSetting();
}

} // namespace

void writeLogLine(const LogLine& entry)
{
    // One write per line, so that processes sharing a log do not mix their lines.
    std::string line = utcTimestamp() + '\t' + std::string(entry.kind) + '\t' + escapeField(entry.caption) + '\t' +
                       escapeField(entry.text) + '\t' + escapeField(entry.buttons) + '\t' + escapeField(entry.icon) +
                       '\t' + escapeField(entry.answer) + '\t' +
                       (entry.stringId ? std::to_string(*entry.stringId) : std::string()) + '\n';
    // The log file is opened per line in append mode and created with mode 0600; if it cannot be
    // opened or written, a notice and then the line go to stderr.
    if (const auto file = logFileSetting()) {
        int fd = ::open(file->c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
        bool written = fd >= 0 && writeWhole(fd, line);
        if (fd >= 0)
            ::close(fd);
        if (written)
            return;
        writeWhole(2, "message log " + *file + " cannot be written; message follows\n");
    }
    writeWhole(2, "message: " + line);
}

void setProgramTitle(std::string title)
{
    std::lock_guard lock(g_mutex);
    g_programTitle = std::move(title);
}

std::string programTitle()
{
    std::lock_guard lock(g_mutex);
    return g_programTitle;
}

void setStringSource(std::function<std::string(std::uint32_t)> source)
{
    std::lock_guard lock(g_mutex);
    g_stringSource = std::move(source);
}

// The low four bits pick the buttons (0 to 5, else OK), the next four the icon (up to 0x40, else
// none), bits 8 to 11 the default index: style 0x121 gives buttons 1, icon 0x20, default 1.
MessageBoxRequest MessageBoxRequest::fromStyle(std::string text, std::string caption, std::uint32_t style)
{
    MessageBoxRequest r;
    r.text = std::move(text);
    r.caption = std::move(caption);
    std::uint32_t buttons = style & 0xF;
    r.buttons = buttons <= 5 ? static_cast<Buttons>(buttons) : Buttons::Ok;
    std::uint32_t icon = style & 0xF0;
    r.icon = icon <= 0x40 ? static_cast<Icon>(icon) : Icon::None;
    r.defaultButton = static_cast<int>((style & 0xF00) >> 8);
    return r;
}

Answer MessageBoxRequest::defaultAnswer() const
{
    return buttonAnswer(buttons, defaultButton);
}

int buttonCount(Buttons buttons)
{
    return buttonSet(buttons).count;
}

// An index outside 0..count-1 gives the first button's answer: OK/Cancel with index 2 gives OK, as
// 2 is not below its count of 2.
Answer buttonAnswer(Buttons buttons, int index)
{
    const ButtonSet& set = buttonSet(buttons);
    return set.answers[(index >= 0 && index < set.count) ? index : 0];
}

std::string_view buttonsName(Buttons buttons)
{
    return buttonSet(buttons).name;
}

// Values outside their enum fall through the switch to a fallback: "none" here, "?" for answers,
// "simple" for beeps.
std::string_view iconName(Icon icon)
{
    switch (icon) {
    case Icon::None: return "none";
    case Icon::Error: return "error";
    case Icon::Question: return "question";
    case Icon::Warning: return "warning";
    case Icon::Information: return "information";
    }
    return "none";
}

std::string_view answerName(Answer answer)
{
    switch (answer) {
    case Answer::Ok: return "OK";
    case Answer::Cancel: return "Cancel";
    case Answer::Abort: return "Abort";
    case Answer::Retry: return "Retry";
    case Answer::Ignore: return "Ignore";
    case Answer::Yes: return "Yes";
    case Answer::No: return "No";
    }
    return "?";
}

std::string_view beepName(Beep type)
{
    switch (type) {
    case Beep::Ok: return "ok";
    case Beep::Error: return "error";
    case Beep::Question: return "question";
    case Beep::Warning: return "warning";
    case Beep::Information: return "information";
    case Beep::Simple: return "simple";
    }
    return "simple";
}

// Swaps under the lock and returns the previous service so the caller can put it back; installing
// null sends every call to the headless service.
std::shared_ptr<MessageService> setMessageService(std::shared_ptr<MessageService> service)
{
    std::lock_guard lock(g_mutex);
    std::swap(g_installed, service);
    return service;
}

std::shared_ptr<MessageService> messageService()
{
    static const std::shared_ptr<MessageService> headless = std::make_shared<HeadlessService>();
    std::shared_ptr<MessageService> installed;
    {
        std::lock_guard lock(g_mutex);
        installed = g_installed;
    }
    // interactive() is called on the copy after the lock is released; a non-interactive installed
    // service is used even when headless output is requested.
    if (installed && !(installed->interactive() && headlessRequested()))
        return installed;
    return headless;
}

Answer messageBox(const MessageBoxRequest& request)
{
    if (!request.caption.empty())
        return messageService()->messageBox(request);
    // An empty caption is replaced by the program title on a copy; the caller's request stays
    // unchanged.
    MessageBoxRequest titled = request;
    titled.caption = programTitle();
    return messageService()->messageBox(titled);
}

Answer messageBoxId(std::uint32_t stringId, Buttons buttons, Icon icon, int defaultButton)
{
    // The source is copied under the lock and called after release, so a source that calls
    // programTitle or another locked function cannot deadlock on the non-recursive mutex.
    std::function<std::string(std::uint32_t)> source;
    {
        std::lock_guard lock(g_mutex);
        source = g_stringSource;
    }
    MessageBoxRequest request{source ? source(stringId) : std::string(), {}, buttons, icon, defaultButton, stringId};
    return messageBox(request);
}

int messageBoxIdStyle(std::uint32_t stringId, std::uint32_t style)
{
    MessageBoxRequest r = MessageBoxRequest::fromStyle({}, {}, style);
    return static_cast<int>(messageBoxId(stringId, r.buttons, r.icon, r.defaultButton));
}

Answer messageBox(std::string text, std::string caption, Buttons buttons, Icon icon, int defaultButton)
{
    return messageBox(
        MessageBoxRequest{std::move(text), std::move(caption), buttons, icon, defaultButton, std::nullopt});
}

int messageBoxStyle(std::string text, std::string caption, std::uint32_t style)
{
    return static_cast<int>(messageBox(MessageBoxRequest::fromStyle(std::move(text), std::move(caption), style)));
}

void beep(Beep type)
{
    messageService()->beep(type);
}

std::optional<std::string> prompt(const PromptRequest& request)
{
    return messageService()->prompt(request);
}

} // namespace vantor::messages
