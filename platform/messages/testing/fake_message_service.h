// A message service for tests: records every box, beep and prompt, and answers from a script.
// A box or prompt with no scripted answer, a scripted answer that the box does not offer, or a
// script left unused when the fake goes away fails the running test (GoogleTest) instead of
// blocking; an unscripted box then takes its default answer and an unscripted prompt is cancelled.
#pragma once

#include "messages/messages.h"

#include <deque>
#include <mutex>
#include <variant>
#include <vector>

namespace vantor::messages {

class FakeMessageService : public MessageService {
public:
    enum class Kind { Box, Beep, Prompt };

    struct Record {
        Kind kind = Kind::Box;
        std::string caption;
        std::string text; // the box text or the prompt's label
        Buttons buttons = Buttons::Ok;
        Icon icon = Icon::None;
        int defaultButton = 0;
        std::optional<std::uint32_t> stringId; // boxes by string id
        Beep beep = Beep::Simple;
        bool masked = false;
        Answer answer = Answer::Ok;         // boxes
        std::optional<std::string> entered; // prompts
    };

    FakeMessageService() = default;
    ~FakeMessageService() override;

    // Scripts the answer of the next box, or the result of the next prompt (nullopt: cancel).
    void answer(Answer answer);
    void answerPrompt(std::optional<std::string> text);

    std::vector<Record> records() const;
    // The texts of the boxes shown, in order.
    std::vector<std::string> boxTexts() const;

    Answer messageBox(const MessageBoxRequest& request) override;
    void beep(Beep type) override;
    std::optional<std::string> prompt(const PromptRequest& request) override;

private:
    using Scripted = std::variant<Answer, std::optional<std::string>>;
    mutable std::mutex m_mutex;
    std::deque<Scripted> m_script;
    std::vector<Record> m_records;
};

// Installs a service for the life of the object and puts the previous one back.
class ScopedMessageService {
public:
    explicit ScopedMessageService(std::shared_ptr<MessageService> service)
        : m_previous(setMessageService(std::move(service)))
    {}
    ScopedMessageService(const ScopedMessageService&) = delete;
    ScopedMessageService& operator=(const ScopedMessageService&) = delete;
    ~ScopedMessageService() { setMessageService(m_previous); }

private:
    std::shared_ptr<MessageService> m_previous;
};

} // namespace vantor::messages
