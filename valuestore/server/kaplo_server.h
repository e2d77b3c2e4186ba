// The value store server: the three classes on a local server, the stores they share, and the
// delivery of their events with the retries clients expect.
#pragma once

#include "com/server.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>

namespace vantor::valuestore {

struct KaploOptions {
    com::ServerOptions server;
    // Pauses before repeating an event that a sink answered with DISP_E_EXCEPTION.
    std::chrono::milliseconds changeRetryPause{100};
    std::chrono::milliseconds connectRetryPause{200};
    // Where the failure texts go that the server would once have shown in a message box.
    std::function<void(const std::string& text)> report;
};

class KaploState;

class KaploServer {
public:
    explicit KaploServer(KaploOptions options);
    ~KaploServer();

    // False when another server already serves this runtime folder.
    bool start();
    // Serves until the idle rule ends the server.
    void run();
    // Thread-safe.
    void stop();

private:
    std::unique_ptr<com::ComServer> m_server;
    std::shared_ptr<KaploState> m_state;
};

// Texts of delivery failures.
constexpr const char* kChangeFailedText = "Unable to send AdviseChange to client.";
constexpr const char* kMonitorFailedText = "Unable to Connect to monitor.";
constexpr const char* kConnectFailedText = "Unable to Connect to client.";

} // namespace vantor::valuestore
