// Finding image files (the four candidates and "Image Paths" of the registry) and external images
// of module pictures: metafiles, TIFFs and modules found through the folders, missing and
// unsupported files, and modules that name each other.
#include "viewer/picture_info.h"
#include "viewer/qzm_picture.h"

#include "picture_fixtures.h"

#include "messages/testing/fake_message_service.h"
#include "path/path.h"
#include "registry/registry.h"
#include "testing/test_prefix.h"

#include <gtest/gtest.h>

namespace vantor::viewer {
namespace {

using records::StreamWriter;
using namespace vantor::viewer::testing;

// The registry key whose "Image Paths" value the tests write, under the current user and under the
// machine alike.
constexpr const char* kKey = "Software\\Vantor\\WidgetSet";

// Writes the bytes at the native form of a drive-letter path. The default single 'x' byte makes
// the file exist without being a picture of any kind.
void touch(const std::string& path, const std::vector<std::uint8_t>& bytes = {'x'})
{
    vantor::testing::writeFile(nativePath(path), std::string(bytes.begin(), bytes.end()));
}

// Each test runs with a fake message service in place, so message boxes are collected rather than
// shown, and a test can check that none was raised.
class LocateTest : public ::testing::Test {
protected:
    // Declared before m_scope so the fake exists when the scope takes it. Members are destroyed in
    // reverse order, so the scope ends before the fake is released.
    std::shared_ptr<messages::FakeMessageService> m_messages = std::make_shared<messages::FakeMessageService>();
    messages::ScopedMessageService m_scope{m_messages};
};

TEST_F(LocateTest, CandidatesInTheirOrder)
{
    // The list has an empty entry between the two semicolons and a trailing backslash on its last
    // folder.
    registry::writeString(HKEY_CURRENT_USER, kKey, "Image Paths", "D:\\IMG;;E:\\PICS\\");
    EXPECT_EQ(CPicture::LocateImageFile("name.emf", "SUB"), "");
    // Each file touched from here on outranks the one before it. In rising priority: the
    // sub-folder on C:, the later then the earlier "Image Paths" folder, and finally the bare name
    // on C:. Files found on C: come back without their drive.
    touch("C:\\SUB\\name.emf");
    EXPECT_EQ(CPicture::LocateImageFile("name.emf", "SUB"), "\\SUB\\name.emf");
    touch("E:\\PICS\\name.emf");
    EXPECT_EQ(CPicture::LocateImageFile("name.emf", "SUB"), "E:\\PICS\\name.emf"); // no doubled separator
    touch("D:\\IMG\\name.emf");
    EXPECT_EQ(CPicture::LocateImageFile("name.emf", "SUB"), "D:\\IMG\\name.emf");
    touch("C:\\name.emf");
    EXPECT_EQ(CPicture::LocateImageFile("name.emf", "SUB"), "\\name.emf");
    EXPECT_EQ(CPicture::LocateImageFile("D:\\IMG\\name.emf", ""), "D:\\IMG\\name.emf"); // the name itself
}

// Nothing is written here until the machine value. The machine's "Image Paths" is used while the
// user has none, and the user's value wins once written.
TEST_F(LocateTest, ImagePathsFromTheCurrentUserThenTheMachine)
{
    touch("D:\\A\\n.tif");
    touch("D:\\B\\n.tif");
    EXPECT_EQ(CPicture::ReadImagePaths(), "");
    registry::writeString(HKEY_LOCAL_MACHINE, kKey, "Image Paths", "D:\\B");
    EXPECT_EQ(CPicture::LocateImageFile("n.tif", ""), "D:\\B\\n.tif");
    registry::writeString(HKEY_CURRENT_USER, kKey, "Image Paths", "D:\\A");
    EXPECT_EQ(CPicture::LocateImageFile("n.tif", ""), "D:\\A\\n.tif");
}

// Builds a stream with one block holding a single external image at 100, 200, 300, 400, and
// returns the describePicture text of the decoded picture.
std::string decodeExternal(const std::string& name, const std::string& sub = "")
{
    StreamWriter w;
    w.beginBlock();
    w.externalImage(100, 200, 300, 400, name, sub);
    w.endBlock();
    w.end();
    const CQZM_picture picture(w.bytes());
    return describePicture(picture);
}

TEST_F(LocateTest, ExternalImagesThroughTheImagePaths)
{
    registry::writeString(HKEY_CURRENT_USER, kKey, "Image Paths", "D:\\IMG;;E:\\PICS\\");
    touch("E:\\PICS\\part.emf", redSquareEmf());
    touch("D:\\IMG\\part.tif", twoColourTiff());
    touch("D:\\IMG\\part.bmp");
    // The inner module holds only a parameter record and is found in E:\PICS, the second entry of
    // the list.
    StreamWriter inner;
    inner.parameter(0, 0, 100, 100, 100, 100);
    inner.end();
    writeModule(nativePath("E:\\PICS\\inner.qzm"), inner.bytes());

    // x = 100, y = 200 -> (32, 64); the far edges 32 + 96, 64 + 128.
    const std::string head = "items\t1\nposition\t0 0 128 192\nerror\t0\n";
    EXPECT_EQ(decodeExternal("part.emf"), head + "sub\temf\t32 64 128 192\n");
    // The name in upper case still finds part.tif.
    EXPECT_EQ(decodeExternal("PART.TIF"), head + "sub\ttiff\t32 64 128 192\n");
    EXPECT_EQ(decodeExternal("inner.qzm"), head + "sub\tqzm\t0 0 64 64\n");
    // A found file of a kind the picture cannot take becomes a placeholder naming the full path. A
    // missing one becomes a placeholder naming only the name as given.
    EXPECT_EQ(decodeExternal("part.bmp"),
              head + "sub\tplaceholder\t0 0 128 192\tFile type not supported(D:\\IMG\\part.bmp)\n");
    EXPECT_EQ(decodeExternal("gone.emf"), head + "sub\tplaceholder\t0 0 128 192\tgone.emf\n");
    EXPECT_TRUE(m_messages->boxTexts().empty());
}

TEST_F(LocateTest, ModulesNamingEachOtherStop)
{
    registry::writeString(HKEY_CURRENT_USER, kKey, "Image Paths", "D:\\M");
    // Writes a.qzm and b.qzm into D:\M, each holding one external image that names the other.
    for (const auto& [self, other] : {std::pair{"a", "b.qzm"}, std::pair{"b", "a.qzm"}}) {
        StreamWriter w;
        w.parameter(0, 0, 0, 0, 10, 10);
        w.beginBlock();
        w.externalImage(0, 0, 10, 10, other, "");
        w.endBlock();
        w.end();
        writeModule(nativePath(std::string("D:\\M\\") + self + ".qzm"), w.bytes());
    }
    const CQZM_picture a("D:\\M\\a.qzm", {});
    // The refused loop back to a is not counted as an error.
    EXPECT_EQ(a.ImageHasErrors(), 0);
    // a -> b -> a again is refused: a holds b, which holds the placeholder.
    ASSERT_EQ(a.subPictures().size(), 1u);
    const auto* b = dynamic_cast<const CQZM_picture*>(a.subPictures()[0].get());
    ASSERT_NE(b, nullptr);
    ASSERT_EQ(b->subPictures().size(), 1u);
    const auto* placeholder = dynamic_cast<const CEMF_picture*>(b->subPictures()[0].get());
    ASSERT_NE(placeholder, nullptr);
    EXPECT_EQ(placeholder->placeholderText(), "WID_PIC_14");
    std::vector<CAnnotation> boxes;
    a.GetAnnotationBoxes(boxes);
    EXPECT_EQ(boxes.size(), 2u); // a's own box, then b's
}

TEST_F(LocateTest, AModuleThatCannotBeOpenedLeavesThePictureEmpty)
{
    // A six-byte file that begins with QZM and holds nothing readable after it.
    touch("D:\\M\\broken.qzm", {'Q', 'Z', 'M', 0, 1, 2});
    const CQZM_picture broken("D:\\M\\broken.qzm", {});
    // Both a file that cannot be read and a missing file give no image. The broken one also
    // reports no errors and no items.
    EXPECT_EQ(broken.GetImage(), 0);
    EXPECT_EQ(broken.ImageHasErrors(), 0);
    EXPECT_EQ(broken.itemCount(), 0);
    const CQZM_picture missing("D:\\M\\missing.qzm", {});
    EXPECT_EQ(missing.GetImage(), 0);
}

} // namespace
} // namespace vantor::viewer
