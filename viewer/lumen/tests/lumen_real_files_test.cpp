// Every real image file of the test images opens or is refused with its message, and the viewer
// then paints and prints without a crash; bad names and a tight loop of loads.
#include "lumen_fixture.h"

#include "viewer/pcd.h"
#include "viewer/widgets/viewer_widget.h"

#include "base/text.h"
#include "gdi/dc.h"
#include "gdi/testing/gdi_test_support.h"
#include "testing/test_prefix.h"

#include <QImage>

#include <map>
#include <mutex>

namespace vantor::viewer::testing {
namespace {

namespace fs = std::filesystem;

// Answers every box with OK and keeps its text (the files decide how many boxes there are).
class AnyBoxes final : public messages::MessageService {
public:
    // Every box is recorded and answered OK, whatever its text, under the same lock that take
    // holds.
    messages::Answer messageBox(const messages::MessageBoxRequest& request) override
    {
        std::lock_guard lock(m_mutex);
        m_texts.push_back(request.text);
        return messages::Answer::Ok;
    }
    void beep(messages::Beep) override {}
    std::optional<std::string> prompt(const messages::PromptRequest&) override { return std::nullopt; }
    std::vector<std::string> take()
    {
        std::lock_guard lock(m_mutex);
        // Hands back the texts recorded since the last call and empties the list, so each load's
        // boxes are seen on their own.
        return std::exchange(m_texts, {});
    }

private:
    std::mutex m_mutex;
    std::vector<std::string> m_texts;
};

class LumenRealFiles : public LumenTest {
protected:
    void SetUp() override
    {
        LumenTest::SetUp();
        // Installed over the fixture's service, so the boxes of these tests land in m_any;
        // TearDown removes it before the fixture's own teardown runs.
        m_any = std::make_shared<AnyBoxes>();
        m_anyScope = std::make_unique<messages::ScopedMessageService>(m_any);
        // Every test here loads into a viewer.
        m_control->CreateViewer();
    }
    void TearDown() override
    {
        m_anyScope.reset();
        LumenTest::TearDown();
    }
    // Paints and prints whatever the viewer holds; true when the viewer area shows ink.
    bool paintAndPrint()
    {
        const QImage shot = grab();
        QImage page = gdi::testing::whiteImage(300, 200);
        {
            gdi::Dc dc(page);
            // Printing is only required not to fail; the result comes from the screen shot alone.
            m_control->viewer()->PrintRect(dc, 0, 0, 300, 200);
        }
        const QImage area = shot.copy(20, 20, 360, 260); // inside the viewer, clear of its buttons
        return !gdi::testing::inkedBox(area).isEmpty();
    }
    std::shared_ptr<AnyBoxes> m_any;
    std::unique_ptr<messages::ScopedMessageService> m_anyScope;
};

TEST_F(LumenRealFiles, EveryFileOpensOrIsRefusedWithItsMessage)
{
    // The folder of real test images; if it is absent the test fails instead of passing with
    // nothing checked.
    const fs::path root = VANTOR_VIEWER_TESTDATA;
    ASSERT_TRUE(fs::is_directory(root)) << root << " is absent";
    // The files the viewer refuses by name or content, with the message each gives.
    const std::string notSupported = "\nImage type not supported";
    const std::string kitFailed = "\nImage. Accusoft error code -";
    std::vector<fs::path> files;
    // Every regular file below the root except the README, sorted so each run goes in the same
    // order.
    for (const auto& entry : fs::recursive_directory_iterator(root))
        if (entry.is_regular_file() && entry.path().filename() != "README.md")
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    // Each ".tiff" also under a ".TIF" name, as the catalogue names its pictures.
    const fs::path copies = vantor::testing::prefix() / "tif";
    fs::create_directories(copies);
    const std::size_t real = files.size();
    // An index bounded by the count taken before copying: push_back may move the vector, and the
    // copies must not be copied again.
    for (std::size_t i = 0; i < real; ++i)
        if (files[i].extension() == ".tiff") {
            const fs::path copy = copies / (files[i].stem().string() + ".TIF");
            fs::copy_file(files[i], copy);
            files.push_back(copy);
        }
    // A guard that the images were found, copies included.
    ASSERT_GT(files.size(), 30u);

    std::map<std::string, int> shown;
    for (const fs::path& path : files) {
        const std::string name = path.string();
        const std::string file = path.filename().string();
        // The last three letters, upper-cased: 'x.tiff' gives IFF, which is refused, while
        // 'hopper_lzw.tif' and each '.TIF' copy give TIF.
        const std::string extension = toUpperAscii(file.substr(file.size() - 3));
        const int result = m_control->LoadImageFile(name, "no picture");
        const std::vector<std::string> boxes = m_any->take();
        // Refused extensions are tested first, then files named crash-, then the two files that
        // return 0 with a box and no picture; any other failure must be a TIFF with the kit's box,
        // and every remaining file must load.
        if (extension == "IFF" || extension == "PCX") {
            EXPECT_EQ(result, 1) << file;
            EXPECT_EQ(boxes, std::vector<std::string>{"Failed to load " + name + notSupported}) << file;
        } else if (file.rfind("crash-", 0) == 0) {
            EXPECT_EQ(result, 1) << file;
            ASSERT_EQ(boxes.size(), 1u) << file;
            EXPECT_EQ(boxes[0].rfind("Failed to load " + name + kitFailed, 0), 0u) << boxes[0];
        } else if (file == "clipboard.dib" || file == "pal8v5.bmp") {
            EXPECT_EQ(result, 0) << file;
            EXPECT_EQ(m_control->viewer()->holder()->GetPictureObj(), nullptr) << file;
            ASSERT_EQ(boxes.size(), 1u) << file;
            EXPECT_EQ(boxes[0], file == "clipboard.dib" ? "WID-DIB-8" : "WID-dib-1");
        } else if (result == 1) {
            // A TIFF the kit cannot decode: the kit's box.
            EXPECT_EQ(extension, "TIF") << file;
            ASSERT_EQ(boxes.size(), 1u) << file;
            EXPECT_EQ(boxes[0].rfind("Failed to load " + name + kitFailed, 0), 0u) << boxes[0];
        } else {
            EXPECT_EQ(result, 0) << file;
        }
        const bool inked = paintAndPrint();
        // Only a loaded picture must show ink, and CGM files are left out of that check; files
        // that pass are kept in shown for the check at the end.
        if (result == 0 && m_control->viewer()->holder()->GetPictureObj() && extension != "CGM") {
            EXPECT_TRUE(inked) << file << " loaded but shows nothing";
            shown[file] = 1;
        }
        if (file == "rgb24.bmp") {
            EXPECT_EQ(m_control->GetImageWidth(), 127);
            EXPECT_EQ(m_control->GetImageHeight(), 64);
        } else if (file == "hopper_lzw.tif") {
            EXPECT_EQ(m_control->GetImageWidth(), 128);
            EXPECT_EQ(m_control->GetImageHeight(), 128);
        }
    }
    // Each of these five must have loaded and shown ink.
    for (const char* file : {"rgb24.bmp", "hopper_lzw.tif", "drawing.emf", "pal4.bmp", "testfax4.TIF"})
        EXPECT_EQ(shown.count(file), 1u) << file << " shows no picture";
}

TEST_F(LumenRealFiles, BadNamesAndATightLoopLeaveTheControlWorking)
{
    const std::string bmp = bmpFile();
    // A very long name, a very long run of slashes, an embedded NUL, a lone NUL, a name without an
    // extension, an extension alone and a folder path: each may load or be refused, but must
    // return only 0 or 1.
    const std::vector<std::string> names = {
        std::string(100000, 'a') + ".BMP",
        std::string(100000, '/') + "x.TIF",
        std::string("pic\0ture.BMP", 12),
        std::string("\0", 1),
        "ab",
        ".QZM",
        (vantor::testing::prefix() / "pictures").string() + "/",
    };
    for (const std::string& name : names) {
        const int result = m_control->LoadImageFile(name, "x");
        EXPECT_TRUE(result == 0 || result == 1) << name.size();
        // The viewer must still paint and print after each name.
        paintAndPrint();
    }
    // Drops the boxes the bad names gave, so the loop below starts from none.
    m_any->take();
    // Even turns pass the empty name, which clears the viewer, and odd turns pass the BMP; no turn
    // may show a box, and turn 9999 ends with the BMP loaded.
    for (int i = 0; i < 10000; ++i)
        ASSERT_EQ(m_control->LoadImageFile(i % 2 ? bmp : std::string(), "x"), 0);
    EXPECT_TRUE(m_any->take().empty());
    EXPECT_EQ(m_control->LoadImageFile(bmp, ""), 0);
    // After the loop, a fresh load of the BMP still shows ink.
    EXPECT_TRUE(paintAndPrint());
}

} // namespace
} // namespace vantor::viewer::testing
