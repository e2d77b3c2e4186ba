/*
 * Builds the Lumen control each test drives and writes the picture files the tests load. SetUp
 * starts the Qt test application, sets the screen variable, starts the module, installs the
 * recording message service and then creates the control's window in a 400 x 300 host; TearDown
 * takes these down in reverse. Each picture helper builds its bytes in memory, through Qt, the GDI
 * recorder, hand-made records or the module writer, and hands them to file, which stores them
 * under the test prefix and returns the path.
 */
#include "lumen_fixture.h"

#include "viewer/tests/picture_fixtures.h"
#include "viewer/tests/tiff_writer.h"

#include "viewer/lumen/lumen_component.h"

#include "gdi/dc.h"
#include "gdi/metafile/emf_writer.h"
#include "gdi/metrics.h"
#include "qtui/testing/test_application.h"
#include "testing/test_prefix.h"

#include <QBuffer>
#include <QImage>

#include <cstdlib>

namespace vantor::viewer::testing {

namespace {

// Bytes go low first: le16(0x020C) gives 0x0C then 0x02, and le32 does the same with four bytes.
std::string le16(std::uint16_t v)
{
    return {char(v), char(v >> 8)};
}
std::string le32(std::uint32_t v)
{
    return {char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
}

} // namespace

void LumenTest::SetUp()
{
    qtui::testApplication();
    ::setenv("VANTOR_SCREEN", "320x240mm@1024x768", 1);
    // The screen variable is set before the module starts and before any control exists; 320 mm
    // over 1024 pixels is the 31.25 hundredths of a millimetre per pixel the tests expect.
    lumenModuleStartUp();
    m_boxes = std::make_shared<messages::FakeMessageService>();
    m_scope = std::make_unique<messages::ScopedMessageService>(m_boxes);
    m_host = std::make_unique<QWidget>();
    m_host->resize(400, 300);
    m_control = std::make_unique<CLumenCtrl>(profile());
    m_control->createWindow(m_host.get(), QRect(0, 0, 400, 300), 1064);
    m_host->show();
}

void LumenTest::TearDown()
{
    // Control first, then its host window, then the message scope: the reverse of SetUp.
    m_control.reset();
    m_host.reset();
    m_scope.reset();
}

std::string LumenTest::file(const std::string& name, const std::string& bytes)
{
    const std::filesystem::path path = vantor::testing::prefix() / "pictures" / name;
    vantor::testing::writeFile(path, bytes);
    return path.string();
}

std::string LumenTest::bmpFile(const std::string& name)
{
    QImage image(30, 20, QImage::Format_RGB888);
    image.fill(QColor(255, 0, 0));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    return file(name, bytes.toStdString());
}

std::string LumenTest::tiffFile(const std::string& name)
{
    const std::vector<std::uint8_t> bytes = twoColourTiff();
    return file(name, std::string(bytes.begin(), bytes.end()));
}

std::string LumenTest::emfFile(const std::string& name)
{
    gdi::EmfRecorder recorder;
    {
        gdi::Dc dc(recorder);
        dc.fillRect({0, 0, 100, 40}, gdi::Brush::solid(gdi::rgb(255, 0, 0)));
    }
    // The frame of 3125 x 1250 hundredths of a millimetre is 100 x 40 pixels at 31.25 each, the
    // size of the red fill.
    const gdi::Metafile metafile =
        recorder.writer().finish(gdi::screenMetrics(), gdi::Rect{0, 0, 3125, 1250}, u"red\0\0");
    return file(name, std::string(metafile.bytes().begin(), metafile.bytes().end()));
}

std::string LumenTest::wmfFile(const std::string& name)
{
    // SETWINDOWEXT 200 x 100, RECTANGLE (10, 10)-(190, 90), EOF.
    const std::string records = le32(5) + le16(0x020C) + le16(100) + le16(200)                        //
                                + le32(7) + le16(0x041B) + le16(90) + le16(190) + le16(10) + le16(10) //
                                + le32(3) + le16(0);
    // The whole file's length in 2-byte words: the 18-byte header plus 30 record bytes is 48
    // bytes, or 24 words.
    const std::uint32_t words = std::uint32_t((18 + records.size()) / 2);
    const std::string header = le16(1) + le16(9) + le16(0x0300) + le32(words) + le16(0) + le32(7) + le16(0);
    return file(name, header + records);
}

std::string LumenTest::moduleFile(const std::string& name)
{
    // The module holds this EMF embedded at (0, 0) with a 3125 x 1250 size; end closes the record
    // stream before its bytes are written.
    const std::vector<std::uint8_t> emf = redSquareEmf();
    records::StreamWriter w;
    w.embedded(records::kEmf, 0, 0, 3125, 1250, emf);
    w.end();
    const std::filesystem::path path = vantor::testing::prefix() / "pictures" / name;
    return writeModule(path, w.bytes()).string();
}

QImage LumenTest::grab()
{
    // One pixel format, so tests can compare colours directly.
    return m_host->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

} // namespace vantor::viewer::testing
