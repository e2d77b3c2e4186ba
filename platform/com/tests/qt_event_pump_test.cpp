// Events reach a Qt program from its event loop, and not while it waits for a call's reply.
#include "base/prefix.h"
#include "com/client.h"
#include "com/qt/qt_event_pump.h"
#include "com/server.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <gtest/gtest.h>

#include <thread>

namespace vantor::com {
namespace {

using namespace std::chrono_literals;

const Guid kClass = guidOf("{66666666-2222-3333-4444-555555555555}");

// Sends one event (dispid 7, the argument 42) to every sink that connects.
class Announcer : public ServerObject {
public:
    InvokeResult invoke(CallContext&, std::int32_t, std::uint8_t, std::vector<Variant>&) override { return {}; }
    HRESULT advise(CallContext& caller, std::uint32_t token, std::uint32_t& cookie) override
    {
        const std::uint32_t connection = caller.connectionId();
        caller.server().post([connection, token](EventChannels& channels) {
            channels.send(connection, token, 7, {Variant::fromI4(42)});
        });
        cookie = 1;
        return S_OK;
    }
};

class AnnouncerFactory : public ClassFactory {
public:
    HRESULT createInstance(CallContext&, const Guid&, std::shared_ptr<ServerObject>& out) override
    {
        out = std::make_shared<Announcer>();
        return S_OK;
    }
};

class Recorder : public EventSink {
public:
    HRESULT onEvent(std::int32_t dispid, std::vector<Variant>& args) override
    {
        seen.push_back(dispid * 1000 + args.at(0).i4());
        onThread = std::this_thread::get_id();
        return S_OK;
    }
    std::vector<int> seen;
    std::thread::id onThread;
};

TEST(QtEventPump, DispatchesEventsFromTheEventLoopOnItsThread)
{
    int argc = 1;
    char name[] = "qt_event_pump_test";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);

    ServerOptions options;
    options.name = "pump";
    options.idleTime = std::chrono::hours(1);
    options.log = [](const std::string&) {};
    ComServer server(options);
    server.registerClass(kClass, std::make_shared<AnnouncerFactory>());
    ASSERT_TRUE(server.start());
    std::thread serving([&] { server.run(); });

    {
        ActivationOptions activation;
        activation.serverName = "pump";
        activation.classId = kClass;
        activation.serverPath = "/nonexistent";
        std::shared_ptr<Session> session;
        ASSERT_EQ(Session::connect(activation, session), S_OK);
        ObjectRef object;
        ASSERT_EQ(session->createInstance(kClass, Guid(), object), S_OK);
        QtEventPump pump(session);
        Recorder sink;
        std::uint32_t cookie = 0;
        ASSERT_EQ(object.advise(sink, cookie), S_OK);
        // More calls while the event is on its way: none of them dispatches it.
        for (int i = 0; i < 20; ++i)
            ASSERT_EQ(session->lockServer(true), S_OK);
        EXPECT_TRUE(sink.seen.empty());

        QElapsedTimer timer;
        timer.start();
        while (sink.seen.empty() && timer.elapsed() < 5000)
            app.processEvents(QEventLoop::WaitForMoreEvents, 50);
        EXPECT_EQ(sink.seen, std::vector<int>{7042});
        EXPECT_EQ(sink.onThread, std::this_thread::get_id());
    }
    server.stop();
    serving.join();
}

} // namespace
} // namespace vantor::com
