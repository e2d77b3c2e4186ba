// VANTOR_DIALOGS=script:FILE: the common dialogs answered from a file, for scripted runs of the
// programs.
//
// FILE holds one line per request, in the order the program asks: "kind TAB answer", kinds open,
// save, font, print and prompt, and the kinds of the program's own modal windows ("form"); the
// answer is a path (open, save), "face,points" (font), OK (print), a text (prompt) or the
// window's button (form: Print, Close); "Cancel" cancels. A request with no line left, or whose line is of
// another kind, is cancelled (the latter also reported on stderr). Each request is logged to the
// message log (messages::writeLogLine) as a line of kind "dialog", the request's kind in the
// caption field and the answer in the text field; the answer of a masked prompt is logged as
// "(hidden)". A print preview consumes no line: its pages are drawn once, offscreen, and logged
// as kind "preview" with the page count.
#pragma once

#include "qtui/dialog_service.h"

#include <deque>
#include <filesystem>
#include <mutex>

namespace vantor::qtui {

class ScriptedDialogService final : public DialogService {
public:
    // Reads the script now; a missing or unreadable file is an empty script.
    explicit ScriptedDialogService(const std::filesystem::path& script);

    std::optional<std::string> openFile(const FileRequest& request) override;
    std::optional<std::string> saveFile(const FileRequest& request) override;
    std::optional<FontChoice> chooseFont(const FontChoice& initial) override;
    bool printSetup(QPrinter& printer) override;
    void preview(QPrinter& printer, const std::function<void(QPrinter&)>& render) override;
    std::optional<std::string> prompt(const messages::PromptRequest& request) override;
    std::optional<std::string> runDialog(QDialog& dialog, std::string_view kind) override;

private:
    // The answer of the next line for `kind`, or std::nullopt for a cancelled request; logs it.
    std::optional<std::string> next(std::string_view kind, bool hideAnswer = false);

    std::mutex m_mutex;
    std::deque<std::pair<std::string, std::string>> m_lines;
    int m_lineNumber = 0;
};

// The FILE of VANTOR_DIALOGS=script:FILE, or nothing.
std::optional<std::filesystem::path> dialogScriptSetting();

// "face,points" as a font choice; std::nullopt when it is not one.
std::optional<FontChoice> parseFontAnswer(std::string_view answer);

} // namespace vantor::qtui
