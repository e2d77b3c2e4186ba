#include "qtui/scripted_dialogs.h"

#include "qtui/print_support.h"

#include <charconv>
#include <cstdlib>
#include <fstream>
#include <iostream>

namespace vantor::qtui {

std::optional<std::filesystem::path> dialogScriptSetting()
{
    const char* setting = std::getenv("VANTOR_DIALOGS");
    const std::string_view value = setting ? setting : "";
    if (value.size() > 7 && value.substr(0, 7) == "script:")
        return std::filesystem::path(std::string(value.substr(7)));
    return std::nullopt;
}

std::optional<FontChoice> parseFontAnswer(std::string_view answer)
{
    const std::size_t comma = answer.rfind(',');
    if (comma == std::string_view::npos || comma == 0)
        return std::nullopt;
    std::string_view number = answer.substr(comma + 1);
    while (!number.empty() && number.front() == ' ')
        number.remove_prefix(1);
    int points = 0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), points);
    if (error != std::errc() || end != number.data() + number.size() || points <= 0 || points > 1638)
        return std::nullopt;
    return FontChoice{std::string(answer.substr(0, comma)), points};
}

ScriptedDialogService::ScriptedDialogService(const std::filesystem::path& script)
{
    std::ifstream in(script, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const std::size_t tab = line.find('\t');
        if (tab == std::string::npos)
            m_lines.emplace_back(line, std::string());
        else
            m_lines.emplace_back(line.substr(0, tab), line.substr(tab + 1));
    }
}

std::optional<std::string> ScriptedDialogService::next(std::string_view kind, bool hideAnswer)
{
    std::optional<std::string> answer;
    {
        std::lock_guard lock(m_mutex);
        if (!m_lines.empty()) {
            auto [lineKind, text] = std::move(m_lines.front());
            m_lines.pop_front();
            ++m_lineNumber;
            if (lineKind != kind)
                std::cerr << "dialog script line " << m_lineNumber << ": a " << kind << " request met a \"" << lineKind
                          << "\" line; cancelled\n";
            else if (text != "Cancel")
                answer = std::move(text);
        }
    }
    const std::string logged = !answer ? std::string("Cancel") : hideAnswer ? std::string("(hidden)") : *answer;
    messages::writeLogLine({"dialog", kind, logged, "", "", answer ? "OK" : "Cancel", std::nullopt});
    return answer;
}

std::optional<std::string> ScriptedDialogService::openFile(const FileRequest&)
{
    return next("open");
}

std::optional<std::string> ScriptedDialogService::saveFile(const FileRequest& request)
{
    auto answer = next("save");
    if (answer)
        *answer = withDefaultExtension(*answer, request.defaultExtension);
    return answer;
}

std::optional<FontChoice> ScriptedDialogService::chooseFont(const FontChoice&)
{
    const auto answer = next("font");
    if (!answer)
        return std::nullopt;
    auto font = parseFontAnswer(*answer);
    if (!font)
        std::cerr << "dialog script: \"" << *answer << "\" is not \"face,points\"; font request cancelled\n";
    return font;
}

bool ScriptedDialogService::printSetup(QPrinter&)
{
    const auto answer = next("print");
    return answer && *answer == "OK";
}

void ScriptedDialogService::preview(QPrinter& printer, const std::function<void(QPrinter&)>& render)
{
    PrintSupport* support = printSupport();
    if (!support)
        return;
    const PrintSupport::DrawnPreview drawn = support->drawPreview(printer, render);
    messages::writeLogLine({"preview", drawn.documentName, std::to_string(drawn.pages), "", "", "", std::nullopt});
}

std::optional<std::string> ScriptedDialogService::runDialog(QDialog&, std::string_view kind)
{
    return next(kind);
}

std::optional<std::string> ScriptedDialogService::prompt(const messages::PromptRequest& request)
{
    auto answer = next("prompt", request.masked);
    if (answer && request.maxLength && answer->size() > request.maxLength)
        answer->resize(request.maxLength);
    return answer;
}

} // namespace vantor::qtui
