// Message boxes, beeps and the masked text prompt: one replaceable, process-wide service with no
// Qt in its interface, so that core code can ask the user as the Windows code did (MessageBox,
// MessageBeep, a password dialog) and tests and servers never block on a window.
//
// The service in use is, in order:
//   - the one installed with setMessageService(), unless it is interactive (shows real windows)
//     and VANTOR_MESSAGES asks for a headless mode;
//   - VANTOR_MESSAGES=log:FILE: each message is appended to FILE as one line and the default
//     answer is taken;
//   - otherwise (VANTOR_MESSAGES=stderr, unset, or any other value): the message is written to
//     stderr and the default answer is taken.
// A prompt answered headlessly is cancelled.
//
// A box is given either a text or a string id (AfxMessageBox(id)): the id's text comes from the
// string source the program installed (its running language) and is logged with the box. A box
// without a caption gets the program title.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace vantor::messages {

// Button sets, numbered as the MB_ type values.
enum class Buttons : std::uint32_t {
    Ok = 0,
    OkCancel = 1,
    AbortRetryIgnore = 2,
    YesNoCancel = 3,
    YesNo = 4,
    RetryCancel = 5,
};

// Icons, numbered as the MB_ICON values.
enum class Icon : std::uint32_t {
    None = 0,
    Error = 0x10,       // MB_ICONHAND, MB_ICONSTOP
    Question = 0x20,    // MB_ICONQUESTION
    Warning = 0x30,     // MB_ICONEXCLAMATION
    Information = 0x40, // MB_ICONASTERISK
};

// The answer ids (IDOK ... IDNO).
enum class Answer : int {
    Ok = 1,
    Cancel = 2,
    Abort = 3,
    Retry = 4,
    Ignore = 5,
    Yes = 6,
    No = 7,
};

// MessageBeep types; Simple is the plain beep (0xFFFFFFFF).
enum class Beep : std::uint32_t {
    Ok = 0,
    Error = 0x10,
    Question = 0x20,
    Warning = 0x30,
    Information = 0x40,
    Simple = 0xFFFFFFFF,
};

struct MessageBoxRequest {
    std::string text;
    std::string caption;
    Buttons buttons = Buttons::Ok;
    Icon icon = Icon::None;
    // Index of the default button (0 = first); an index past the set means the first, as on Windows.
    int defaultButton = 0;
    // The string id the text was loaded from; none for a box given a text.
    std::optional<std::uint32_t> stringId;

    // From a Windows style word (MB_ buttons | MB_ICON | MB_DEFBUTTON). Unknown button sets become OK.
    static MessageBoxRequest fromStyle(std::string text, std::string caption, std::uint32_t style);

    // The answer of the default button.
    Answer defaultAnswer() const;
};

struct PromptRequest {
    std::string caption;
    std::string label;
    std::string initialText;
    bool masked = true;
    // 0: no limit.
    std::size_t maxLength = 0;
};

class MessageService {
public:
    virtual ~MessageService() = default;
    virtual Answer messageBox(const MessageBoxRequest& request) = 0;
    virtual void beep(Beep type) = 0;
    // The entered text, or std::nullopt when cancelled.
    virtual std::optional<std::string> prompt(const PromptRequest& request) = 0;
    // True for a service that shows real windows; VANTOR_MESSAGES then overrides it.
    virtual bool interactive() const { return false; }
};

// Installs the process-wide service (nullptr: back to the headless default); returns the previous.
std::shared_ptr<MessageService> setMessageService(std::shared_ptr<MessageService> service);

// The service in use now (see the top of this file).
std::shared_ptr<MessageService> messageService();

// The program title: the caption of every box given none (empty until set).
void setProgramTitle(std::string title);
std::string programTitle();

// Where a box by string id finds its text (the running language's strings). Without one, the
// text of a box by id is empty.
void setStringSource(std::function<std::string(std::uint32_t)> source);

// Shorthands for the service in use. A box with an empty caption gets the program title.
Answer messageBox(const MessageBoxRequest& request);
Answer messageBox(std::string text, std::string caption = {}, Buttons buttons = Buttons::Ok, Icon icon = Icon::None,
                  int defaultButton = 0);
// MessageBox with a style word; returns the answer id.
int messageBoxStyle(std::string text, std::string caption, std::uint32_t style);
// AfxMessageBox(id): the text of string `stringId`, the program title as caption.
Answer messageBoxId(std::uint32_t stringId, Buttons buttons = Buttons::Ok, Icon icon = Icon::None,
                    int defaultButton = 0);
int messageBoxIdStyle(std::uint32_t stringId, std::uint32_t style);
void beep(Beep type = Beep::Simple);
std::optional<std::string> prompt(const PromptRequest& request);

// One line of the headless log: VANTOR_MESSAGES=log:FILE appends it to FILE, any other setting
// writes it to stderr. Lines are "time TAB kind TAB caption TAB text TAB buttons TAB icon TAB
// answer TAB string id" with backslash, newline, carriage return and tab escaped as \\ \n \r \t.
// Services other than boxes (the dialog service's scripted answers) log through it too.
struct LogLine {
    std::string_view kind;
    std::string_view caption;
    std::string_view text;
    std::string_view buttons;
    std::string_view icon;
    std::string_view answer;
    std::optional<std::uint32_t> stringId;
};
void writeLogLine(const LogLine& line);

// Names used in the log ("OK/Cancel", "warning", "Yes", "question").
std::string_view buttonsName(Buttons buttons);
std::string_view iconName(Icon icon);
std::string_view answerName(Answer answer);
std::string_view beepName(Beep type);

// Number of buttons in a set and the answer of button `index` (index within the set).
int buttonCount(Buttons buttons);
Answer buttonAnswer(Buttons buttons, int index);

} // namespace vantor::messages
