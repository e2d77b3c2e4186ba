// The real files of the test set inside pictures: every metafile and TIFF embedded in a module
// picture (main-stream and block records) and every file named as an external image through
// "Image Paths" decodes and paints without a crash; kinds a module picture cannot hold become the
// "File type not supported(%s)" placeholder; CGM names give CGM pictures only with ".CGM".
#include "viewer/pcd.h"
#include "viewer/picture_info.h"
#include "viewer/picture_records.h"
#include "viewer/qzm_picture.h"

#include "gdi/dc.h"
#include "gdi/testing/gdi_test_support.h"
#include "messages/testing/fake_message_service.h"
#include "path/path.h"
#include "registry/registry.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace vantor::viewer {
namespace {

using records::StreamWriter;

std::filesystem::path testData()
{
    // The folder comes from the VANTOR_VIEWER_TESTDATA macro set by the build; the fixture's SetUp
    // fails every test at once when it is not a directory.
    return VANTOR_VIEWER_TESTDATA;
}

// Lists one test-data folder, sorted by path so the loops and their traces run in the same order
// every time; a missing folder gives an empty list instead of throwing.
std::vector<std::filesystem::path> filesIn(const char* folder)
{
    std::vector<std::filesystem::path> files;
    const auto dir = testData() / folder;
    if (std::filesystem::is_directory(dir))
        for (const auto& entry : std::filesystem::directory_iterator(dir))
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

// Reads the whole file as raw bytes; a file that cannot be opened gives an empty vector.
std::vector<std::uint8_t> bytesOf(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Only checks that painting returns without a crash; turning the annotation test on makes Paint
// draw annotations too, so that path runs on every file as well.
void paint(CPicture& picture)
{
    QImage image = gdi::testing::whiteImage(300, 300);
    gdi::Dc dc(image);
    picture.SetAnnotationTest(1);
    picture.Paint(dc, {0, 0, 300, 300}, {0, 0, 300, 300});
}

class PictureRealFilesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(std::filesystem::is_directory(testData())) << "no test images at " << testData();
    }
    // m_messages must be declared before m_scope, which is built from it; for the fixture's
    // lifetime the scope sends message boxes to the fake, which records them instead of blocking.
    std::shared_ptr<messages::FakeMessageService> m_messages = std::make_shared<messages::FakeMessageService>();
    messages::ScopedMessageService m_scope{m_messages};
};

TEST_F(PictureRealFilesTest, EmbeddedMetafilesAndTiffsDecodeAndPaint)
{
    std::vector<std::filesystem::path> files = filesIn("emf");
    const auto tiffs = filesIn("tiff");
    files.insert(files.end(), tiffs.begin(), tiffs.end());
    // Keeps the test from passing with nothing checked when both folders are empty.
    ASSERT_FALSE(files.empty());
    for (const auto& file : files) {
        SCOPED_TRACE(file.filename().string());
        // The folder alone decides the record kinds, so a TIFF kept in the emf folder would be
        // written as a metafile.
        const bool tiff = file.parent_path().filename() == "tiff";
        const std::vector<std::uint8_t> bytes = bytesOf(file);
        StreamWriter w;
        // Each file goes in twice, as a main-stream embedded record and as a block image; that is
        // why two items and two sub-pictures are expected, though only the first one's type is
        // checked.
        w.embedded(tiff ? records::kTiff : records::kEmf, 100, 100, 600, 600, bytes);
        w.beginBlock();
        w.blockImage(tiff ? records::kBlockTiff : records::kBlockEmf, 0, 0, 900, 900, bytes);
        w.endBlock();
        w.end();
        CQZM_picture picture(w.bytes());
        EXPECT_EQ(picture.ImageHasErrors(), 0);
        EXPECT_EQ(picture.itemCount(), 2);
        ASSERT_EQ(picture.subPictures().size(), 2u);
        EXPECT_EQ(picture.subPictures()[0]->GetPicType(), tiff ? PIC_TIFF : PIC_EMF);
        paint(picture);
    }
}

TEST_F(PictureRealFilesTest, EveryFileAsAnExternalImage)
{
    const char* folders[] = {"bmp", "cgm", "emf", "pcx", "tiff", "wmf"};
    std::string paths;
    for (const char* folder : folders)
        paths += (testData() / folder).string() + ";";
    // All six folders are joined with ';' into "Image Paths", so an external image named only by
    // its file name is found in whichever folder holds it.
    registry::writeString(HKEY_CURRENT_USER, "Software\\Vantor\\WidgetSet", "Image Paths", paths);
    for (const char* folder : folders) {
        for (const auto& file : filesIn(folder)) {
            const std::string name = file.filename().string();
            SCOPED_TRACE(name);
            // A TIFF the kit cannot load gets the kit's message box as the file is loaded.
            bool refused = false;
            // The kit is asked first: when it refuses the file, the fake is told to answer Ok to
            // the one box the picture will then raise; the probe image is deleted only when it was
            // loaded.
            if (std::string(folder) == "tiff") {
                HIGEAR probe = 0;
                refused = IG_load_file(file.c_str(), &probe) != 0;
                if (!refused)
                    IG_image_delete(probe);
                else
                    m_messages->answer(messages::Answer::Ok);
            }
            // Box count before the picture is built, so the TIFF branch can check for exactly one
            // new box.
            const std::size_t boxes = m_messages->boxTexts().size();
            StreamWriter w;
            w.beginBlock();
            w.externalImage(0, 0, 900, 900, name, "");
            w.endBlock();
            w.end();
            CQZM_picture picture(w.bytes());
            EXPECT_EQ(picture.ImageHasErrors(), 0);
            ASSERT_EQ(picture.subPictures().size(), 1u);
            const CPicture& sub = *picture.subPictures()[0];
            const std::string folderName = folder;
            // wmf files come back as metafile pictures too, and neither kind may fall back to a
            // placeholder.
            if (folderName == "emf" || folderName == "wmf") {
                EXPECT_EQ(sub.GetPicType(), PIC_EMF);
                EXPECT_FALSE(static_cast<const CEMF_picture&>(sub).isPlaceholder());
            } else if (folderName == "tiff") {
                EXPECT_EQ(sub.GetPicType(), PIC_TIFF);
                EXPECT_EQ(static_cast<const CTIFF_picture&>(sub).hasImage(), !refused);
                // A refused TIFF adds exactly one box, naming the file; a loaded one adds none and
                // keeps its image.
                ASSERT_EQ(m_messages->boxTexts().size(), boxes + (refused ? 1 : 0));
                if (refused) {
                    EXPECT_NE(m_messages->boxTexts().back().find(name), std::string::npos);
                }
            } else {
                // bmp, cgm and pcx files become placeholders whose text holds the folder and file
                // name joined by a backslash.
                const auto& placeholder = static_cast<const CEMF_picture&>(sub);
                EXPECT_TRUE(placeholder.isPlaceholder());
                EXPECT_EQ(placeholder.placeholderText(),
                          "File type not supported(" + (testData() / folder).string() + "\\" + name + ")");
            }
            paint(picture);
        }
    }
}

TEST_F(PictureRealFilesTest, CgmNamesFollowTheCaseRule)
{
    for (const auto& file : filesIn("cgm")) {
        SCOPED_TRACE(file.filename().string());
        CPCD holder;
        // Only an upper-case ".CGM" counts; for any other extension LoadPicture must return 1 and
        // the holder's type is not checked.
        const bool upper = file.extension() == ".CGM";
        EXPECT_EQ(holder.LoadPicture(kSourceCgmFile, file.string()), upper ? 0 : 1);
        if (upper) {
            EXPECT_EQ(holder.GetPicType(), PIC_CGM);
            EXPECT_EQ(static_cast<CFILECGM_picture*>(holder.GetPictureObj())->fileName(), file.string());
        }
    }
}

} // namespace
} // namespace vantor::viewer
