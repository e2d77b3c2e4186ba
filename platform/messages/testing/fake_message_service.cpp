/*
 * Implements the test fake. answer() and answerPrompt() append to one first-in, first-out script
 * that boxes and prompts share. Each messageBox or prompt call records what it was asked, then
 * takes the front entry only if that entry is of its own kind. A missing or mismatched entry
 * raises a non-fatal GoogleTest failure and stays in place, so a box cannot swallow a prompt's
 * text. One mutex guards both the script and the records, and records() hands out a copy.
 */
#include "fake_message_service.h"

#include <gtest/gtest.h>

namespace vantor::messages {

FakeMessageService::~FakeMessageService()
{
    std::lock_guard lock(m_mutex);
    // A script that is not used up means the test expected a box or prompt that never came.
    if (!m_script.empty())
        ADD_FAILURE() << m_script.size() << " scripted message answer(s) were never asked for";
}

void FakeMessageService::answer(Answer answer)
{
    std::lock_guard lock(m_mutex);
    m_script.emplace_back(answer);
}

void FakeMessageService::answerPrompt(std::optional<std::string> text)
{
    std::lock_guard lock(m_mutex);
    m_script.emplace_back(std::move(text));
}

std::vector<FakeMessageService::Record> FakeMessageService::records() const
{
    std::lock_guard lock(m_mutex);
    return m_records;
}

std::vector<std::string> FakeMessageService::boxTexts() const
{
    std::lock_guard lock(m_mutex);
    std::vector<std::string> texts;
    for (const Record& r : m_records)
        if (r.kind == Kind::Box)
            texts.push_back(r.text);
    return texts;
}

Answer FakeMessageService::messageBox(const MessageBoxRequest& request)
{
    std::lock_guard lock(m_mutex);
    Record r;
    r.kind = Kind::Box;
    r.caption = request.caption;
    r.text = request.text;
    r.buttons = request.buttons;
    r.icon = request.icon;
    r.defaultButton = request.defaultButton;
    r.stringId = request.stringId;
    // The record starts with the default answer. An unscripted box, or one whose scripted answer
    // is not among its buttons, therefore returns that default: Yes/No/Cancel with defaultButton 1
    // gives No.
    r.answer = request.defaultAnswer();
    if (m_script.empty() || !std::holds_alternative<Answer>(m_script.front())) {
        ADD_FAILURE() << "unscripted message box: \"" << request.text << "\" (" << buttonsName(request.buttons) << ")";
    } else {
        Answer scripted = std::get<Answer>(m_script.front());
        // The entry is popped before it is checked, so a rejected answer is still used up.
        m_script.pop_front();
        bool offered = false;
        // The scripted answer counts only if some button of the set maps to it. For example, Yes
        // scripted for an OK box fails, and the box answers OK.
        for (int i = 0; i < buttonCount(request.buttons); ++i)
            offered = offered || buttonAnswer(request.buttons, i) == scripted;
        if (offered)
            r.answer = scripted;
        else
            ADD_FAILURE() << "scripted answer " << answerName(scripted) << " is not a button of \"" << request.text
                          << "\" (" << buttonsName(request.buttons) << ")";
    }
    m_records.push_back(r);
    return r.answer;
}

void FakeMessageService::beep(Beep type)
{
    std::lock_guard lock(m_mutex);
    Record r;
    r.kind = Kind::Beep;
    r.beep = type;
    m_records.push_back(r);
}

std::optional<std::string> FakeMessageService::prompt(const PromptRequest& request)
{
    std::lock_guard lock(m_mutex);
    Record r;
    r.kind = Kind::Prompt;
    r.caption = request.caption;
    r.text = request.label;
    r.masked = request.masked;
    // A prompt is recorded as an OK/Cancel box; its label goes in the text field.
    r.buttons = Buttons::OkCancel;
    // With no entry, or a box answer at the front, the prompt fails and returns nullopt, the
    // cancelled result, without consuming anything.
    if (m_script.empty() || !std::holds_alternative<std::optional<std::string>>(m_script.front())) {
        ADD_FAILURE() << "unscripted prompt: \"" << request.label << "\"";
    } else {
        r.entered = std::get<std::optional<std::string>>(m_script.front());
        m_script.pop_front();
        // A scripted text longer than maxLength is cut to that length. A cancel (nullopt) and a
        // maxLength of 0 leave it as it is.
        if (r.entered && request.maxLength && r.entered->size() > request.maxLength)
            r.entered->resize(request.maxLength);
    }
    m_records.push_back(r);
    return r.entered;
}

} // namespace vantor::messages
