// The control's trace output: one datagram per line to the monitor, a Unix datagram socket named
// "monitor" in the runtime folder (`ocxhost --monitor` listens there and prints what arrives).
//
// Datagram layout (native byte order): int32 level, uint32 byte count (the text's length plus
// one), uint32 sender id (the sending process's id), then the text with its terminating zero.
// The socket is looked for at every call until it is found; while there is none (or after the
// monitor went away) the line is dropped silently.
#pragma once

#include <filesystem>
#include <string_view>

namespace vantor::viewer {

// Sends `text` at `level`.
void MonMsg(std::string_view text, int level);
// Formats into a 1024-byte buffer (longer text is cut) and sends at level 0, or at `level`.
// Returns the length of the text sent.
int MonPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
int MonPrintf(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));

// The monitor's socket path: "monitor" in the runtime folder.
std::filesystem::path monitorSocketPath();

// One datagram read back (for the monitor and tests); false when the bytes are no well-formed line.
struct MonitorLine {
    int level = 0;
    unsigned sender = 0;
    std::string text;
};
bool parseMonitorDatagram(std::string_view bytes, MonitorLine& line);

} // namespace vantor::viewer
