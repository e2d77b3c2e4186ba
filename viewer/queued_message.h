// Message boxes that must not open where they are raised: inside a paint (a modal box repaints the
// window that raised it, which raises it again) or inside a destructor. The box is queued to the
// event loop when one can run, and shown at once only in a program without an application object.
#pragma once

#include <string>

namespace vantor::viewer {

void queueErrorBox(const std::string& text);
// The same with a caption.
void queueErrorBox(const std::string& text, const std::string& caption);

} // namespace vantor::viewer
