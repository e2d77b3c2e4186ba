// The catalogue's control wrappers against the recording viewer control, VIN.OCX, Tesmark.OCX and
// MSMASK32.OCX, and ocxhost's screenshot of a hosted control.
#include "tests/ui_test_app.h"
#include "frame/lumen.h"
#include "frame/msmask.h"
#include "frame/tesmark.h"
#include "frame/vin_ctrl.h"

#include "base/atomic_file.h"
#include "messages/testing/fake_message_service.h"
#include "qtui/testing/fake_services.h"
#include "qtui/testing/test_application.h"
#include "testing/run_program.h"
#include "testing/sample_data.h"
#include "testing/test_prefix.h"

#include <QImage>
#include <QWidget>

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace kvo {
namespace {

using kvo::ui::testing::registerControl;

using vantor::testing::program;
using vantor::testing::runProgram;

// The recording viewer is built under the build tree's tests folder, apart from the real controls
// under bin, and each test registers it itself.
fs::path recordingLumen()
{
    return vantor::testing::buildDir() / "tests" / "RecordingLumen.OCX";
}

fs::path inBin(const char* name)
{
    return vantor::testing::buildDir() / "bin" / name;
}

// Each test gets the shared Qt test application and a log file in the test prefix, named through
// VANTOR_LUMEN_LOG, the variable the recording viewer's appendCallLine reads. TearDown unsets it,
// so controls used after the test write no log.
class HostedControls : public ::testing::Test {
protected:
    void SetUp() override
    {
        vantor::qtui::testApplication();
        m_log = vantor::testing::prefix() / "lumen.log";
        ::setenv("VANTOR_LUMEN_LOG", m_log.c_str(), 1);
    }
    void TearDown() override { ::unsetenv("VANTOR_LUMEN_LOG"); }
    // Empty when nothing was logged, since appendCallLine creates the file only with its first
    // line.
    std::string log() const { return fs::exists(m_log) ? vantor::readWholeFile(m_log) : std::string(); }
    fs::path m_log;
};

// Each wrapper method must reach the member of the same name. The log shows the order of the calls
// and how each argument arrived.
TEST_F(HostedControls, CLumenCallsTheViewerByItsDispids)
{
    registerControl(recordingLumen());
    QWidget page;
    CLumen viewer;
    // The parent page, the rectangle and id 1064, the id the illustration page's layout test reads
    // back as its viewer.
    ASSERT_TRUE(viewer.Create(&page, QRect(10, 20, 300, 200), 1064));
    ASSERT_NE(viewer.widget(), nullptr);
    std::vector<std::string> events;
    // Each fired event becomes one line: its dispid, then the text of each argument,
    // space-separated.
    viewer.site().onAnyEvent([&](std::int32_t dispid, std::span<const vantor::com::Variant> args) {
        std::string line = std::to_string(dispid);
        for (const auto& a : args)
            line += " " + vantor::com::toText(a);
        events.push_back(line);
    });

    viewer.CreateViewer();
    viewer.SetZoomPercentage(150);
    // A fresh recording control's zoom level is 0, so this logs "get ZoomLevel" and then "put
    // ZoomLevel 1".
    viewer.SetZoomLevel(viewer.GetZoomLevel() + 1);
    // The recording control answers 0 to every member declared with a Short result, so these
    // checks prove the wrapper passes that result through.
    EXPECT_EQ(viewer.SetAllHotspotStates(1), 0);
    EXPECT_EQ(viewer.SetHotspotState("A12", 2), 0);
    EXPECT_EQ(viewer.SetSizeButtonVisibility(false, true), 0);
    EXPECT_EQ(viewer.PrintPicture(7, 0, 0, 640, 480), 0);
    EXPECT_EQ(viewer.LoadImageFile("C:\\TOVI\\KVO\\IMAGES\\A100.TIF", "Section 0100"), 0);
    // Properties are logged with spaces ("put NAME VALUE") and methods with tabs. The booleans
    // arrive as the texts False and True.
    EXPECT_EQ(log(), "CreateViewer\n"
                     "put ZoomPercentage 150\n"
                     "get ZoomLevel\n"
                     "put ZoomLevel 1\n"
                     "SetAllHotspotStates\t1\n"
                     "SetHotspotState\tA12\t2\n"
                     "SetSizeButtonVisibility\tFalse\tTrue\n"
                     "PrintPicture\t7\t0\t0\t640\t480\n"
                     "LoadImageFile\tC:\\TOVI\\KVO\\IMAGES\\A100.TIF\tSection 0100\n");

    // Each call invokes the control's test member 900 (FireTestEvent) directly on the site, with
    // the event's name first and its arguments after it.
    for (auto args :
         {std::vector<vantor::com::Variant>{vantor::com::Variant::fromBstr("HotspotTouched"),
                                            vantor::com::Variant::fromBstr("A12"), vantor::com::Variant::fromI4(1),
                                            vantor::com::Variant::fromI4(2)},
          std::vector<vantor::com::Variant>{vantor::com::Variant::fromBstr("RightMouseClick"),
                                            vantor::com::Variant::fromI4(40), vantor::com::Variant::fromI4(50)},
          std::vector<vantor::com::Variant>{vantor::com::Variant::fromBstr("SetViewerSize"),
                                            vantor::com::Variant::fromI4(1)}})
        ASSERT_EQ(viewer.site().invoke(900, vantor::ocx::InvokeKind::Method, args), vantor::com::S_OK);
    // HotspotTouched fires dispid 1 with the id and two shorts, and RightMouseClick fires dispid 2
    // with two longs. SetViewerSize fires dispid 3 with a bool, so the nonzero 1 shows as True.
    EXPECT_EQ(events, (std::vector<std::string>{"1 A12 1 2", "2 40 50", "3 True"}));
}

// The real decoder control against the installed small sample's VIN database, so the expected
// texts are that database's.
TEST_F(HostedControls, CVinCtrlDecodesTheSamplesNumbers)
{
    const auto sample = vantor::testing::installSmallSample();
    registerControl(inBin("VIN.OCX"));
    CVinCtrl decoder;
    // No parent widget: the decoder is used only through its methods.
    ASSERT_TRUE(decoder.Create(nullptr, QRect(0, 0, 10, 10), 10));
    decoder.SetDatabasePath("C:\\TOVI\\KVO\\VIN.MDB");
    decoder.SetLanguage("ENG");
    ASSERT_EQ(decoder.Decode("XT9CV220023100200"), 1);
    std::string name, code, value, extra;
    ASSERT_TRUE(decoder.GetResult(7, name, code, value, extra));
    EXPECT_EQ(name, "Gearbox");
    EXPECT_EQ(extra, "AW70");
    // This number yields no result for item 3.
    EXPECT_FALSE(decoder.GetResult(3, name, code, value, extra));
    ASSERT_EQ(decoder.DecodeChassisNumber("23100200"), 1);
    std::int32_t year = 0;
    std::array<std::string, 6> texts;
    ASSERT_TRUE(decoder.GetChassisInfo(year, texts));
    EXPECT_EQ(year, 2002);
    EXPECT_EQ(texts[5], "Corvo");
    ASSERT_TRUE(decoder.GetItemName(12, name));
    EXPECT_EQ(name, "Serial number");
}

// An unregistered class makes Create fail, yet the calls after it still go out and end in one
// message box that names the member and the class id. Decode then answers 0.
TEST_F(HostedControls, ACallIntoAControlThatWasNotCreatedIsReportedAsADispatchFailure)
{
    auto messages = std::make_shared<vantor::messages::FakeMessageService>();
    vantor::messages::ScopedMessageService scope(messages);
    // Answered in advance so the failure's box returns without a user.
    messages->answer(vantor::messages::Answer::Ok);
    CVinCtrl decoder;
    EXPECT_FALSE(decoder.Create(nullptr, QRect(), 10)); // not registered in this prefix
    EXPECT_EQ(decoder.Decode("XT9CV220023100200"), 0);
    EXPECT_EQ(messages->boxTexts(),
              (std::vector<std::string>{"Dispatch failure in Decode of {F07A9003-ED45-11D0-85D4-0000F800AFEF}: "
                                        "0x80020009."}));
}

// ShowForm returns once the fake dialog service closes the "form" dialog with the answer set
// beforehand. Exactly one dialog is recorded.
TEST_F(HostedControls, CTesmarkFillsTheFormAndShowFormReturnsWhenClosed)
{
    registerControl(inBin("Tesmark.OCX"));
    auto dialogs = std::make_shared<vantor::qtui::FakeDialogService>();
    vantor::qtui::ScopedService<vantor::qtui::DialogService> scope(dialogs, &vantor::qtui::setDialogService);
    QWidget view;
    CTesmark form;
    ASSERT_TRUE(form.Create(&view, QRect(), 1));
    form.SetPlaceholder("$$Model$$", "Brisa");
    form.AddField(0, 0, 99, 10, "KVO Feedback form", 1);
    form.AddField(50, 30, 50, 20, "Software configuration\nModel: \t$$Model$$", 0);
    dialogs->answer("form", "Close");
    form.ShowForm();
    ASSERT_EQ(dialogs->records().size(), 1u);
    EXPECT_EQ(dialogs->records()[0].kind, "form");
}

// Registration finds MSMASK32's class, but creating the control yields no object, so Create
// reports false.
TEST_F(HostedControls, CMsmaskFindsTheClassButGetsNoObject)
{
    registerControl(inBin("MSMASK32.OCX"));
    CMsmask mask;
    EXPECT_FALSE(mask.Create(nullptr, QRect(), 1));
}

// ocxhost runs in a process of its own. It gets the ProgID, a window size, a call given as "MEMBER
// ARGS" and a screenshot path. Its output line gives the member, the call's HRESULT and the
// result, and LoadImageFile's Short 0 prints as "0".
TEST_F(HostedControls, OcxhostPaintsWhatTheRecordingViewerWasGivenAndLogsTheCall)
{
    registerControl(recordingLumen());
    const fs::path shot = vantor::testing::prefix() / "s.png";
    const auto run = runProgram(program("ocxhost"), {"LUMEN.LumenCtrl.1", "--size", "300x200", "--call",
                                                     "LoadImageFile C:\\x.TIF hello", "--screenshot", shot.string()});
    ASSERT_EQ(run.exit, 0) << run.err;
    EXPECT_EQ(run.out, "call\tLoadImageFile\t0x00000000\t0\t\n");
    // The log variable set in SetUp reaches the hosted control in the child process, so the
    // control logs there as it does in-process.
    EXPECT_EQ(log(), "LoadImageFile\tC:\\x.TIF\thello\n");
    QImage image(QString::fromStdString(shot.string()));
    ASSERT_EQ(image.size(), QSize(300, 200));
    // The file name is drawn in the upper half, the message in the lower; the rest stays white.
    auto inkIn = [&](int top, int bottom) {
        // Counts the pixels darker than mid-grey (qGray below 128) in the rows from top to bottom,
        // bottom excluded.
        int ink = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = 0; x < image.width(); ++x)
                ink += qGray(image.pixel(x, y)) < 128;
        return ink;
    };
    EXPECT_GT(inkIn(0, 100), 20);
    EXPECT_GT(inkIn(100, 200), 20);
    EXPECT_GT(inkIn(0, 100), inkIn(100, 200)); // "C:\x.TIF" is the longer text
}

// With --events, each event line comes before the call line of the call that fired it. The quoted
// "A 12" stays one argument. "ZoomLevel 3" is a put, which prints an empty result. A bare
// "ZoomLevel" is a get, which prints the 3 just stored.
TEST_F(HostedControls, OcxhostPrintsTheEventsAControlFiresInCallOrder)
{
    registerControl(recordingLumen());
    const auto run =
        runProgram(program("ocxhost"),
                   {"LUMEN.LumenCtrl.1", "--events", "--call", "FireTestEvent HotspotTouched \"A 12\" 1 2", "--call",
                    "FireTestEvent SetViewerSize 0", "--call", "ZoomLevel 3", "--call", "ZoomLevel"});
    ASSERT_EQ(run.exit, 0) << run.err;
    EXPECT_EQ(run.out, "event\tHotspotTouched\tA 12\t1\t2\n"
                       "call\tFireTestEvent\t0x00000000\t\t\n"
                       "event\tSetViewerSize\tFalse\n"
                       "call\tFireTestEvent\t0x00000000\t\t\n"
                       "call\tZoomLevel\t0x00000000\t\t\n"
                       "call\tZoomLevel\t0x00000000\t3\t\n");
}

} // namespace
} // namespace kvo
