// The viewer library's two message boxes: an error box (stop icon) and a warning box (exclamation
// icon), both without an owner window, with an empty title and one OK button. They go through the
// process's message service, so tests and headless runs record them instead of blocking.
#pragma once

#include <string>

namespace vantor::viewer {

void WidErrorBox(const std::string& text);
void WidWarningBox(const std::string& text);

} // namespace vantor::viewer
