// The viewer library's two message boxes: an error box (stop icon) and a warning box (exclamation
// icon), both without an owner window, with an empty title and one OK button. They go through the
// process's message service, so tests and headless runs record them instead of blocking.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace vantor::viewer {

void WidErrorBox(const std::string& text);
void WidWarningBox(const std::string& text);

// The message text with its "%s" and "%d" fields replaced, in order, by `arguments` (already
// rendered as text). The format is always one of ours, never outside text: a file name may hold
// "%", and it is only ever an argument.
std::string formatMessage(std::string_view format, std::initializer_list<std::string> arguments);

} // namespace vantor::viewer
