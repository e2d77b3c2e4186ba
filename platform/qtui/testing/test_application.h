// The QApplication of a widget test program: made on first use (the offscreen platform, which
// the test main selects) and kept for the life of the process.
//
// Usage: call vantor::qtui::testApplication() at the start of every test that makes widgets.
#pragma once

class QApplication;

namespace vantor::qtui {

QApplication& testApplication();

} // namespace vantor::qtui
