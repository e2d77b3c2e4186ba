// Small helpers the services share.
#pragma once

class QWidget;

namespace vantor::qtui {

// The window a modal dialog should be centred on: the active modal dialog, else the active
// window (none in a program without windows).
QWidget* modalParent();

// True when windows cannot be seen: the offscreen or minimal platform (tests, scripted runs).
bool headlessPlatform();

} // namespace vantor::qtui
