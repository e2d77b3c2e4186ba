// The small dialogs the pages show, run through the dialog service so that scripted runs and tests
// answer them instead of a user.
#pragma once

#include <optional>
#include <string>

class QWidget;

namespace kvo::ui {

// The input prompt (template 1434) with `text`: the entry after OK, nothing after Cancel.
std::optional<std::string> RunPromptDialog(QWidget* parent, const std::string& text);
// The details window (template 1018) with a record's text.
void RunDetailsDialog(QWidget* parent, const std::string& text);

} // namespace kvo::ui
