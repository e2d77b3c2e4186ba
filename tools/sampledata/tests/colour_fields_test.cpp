// The printing page's colour sample: written into the program folder, it loads as an enhanced
// metafile and shows its four fields where they belong.
#include "sample_generator.h"

#include "gdi/dc.h"
#include "gdi/metafile/emf_player.h"
#include "gdi/metafile/load_metafile.h"
#include "gdi/testing/gdi_test_support.h"
#include "testing/test_prefix.h"

#include <gtest/gtest.h>

namespace {

using namespace vantor::gdi;

TEST(ColourFieldsTest, ProgramFolderHoldsTheFourFieldMetafile)
{
    const auto appDir = vantor::testing::prefix() / "drive_c" / "TOVI" / "KVO";
    sampledata::writeProgramFiles(appDir);
    const Metafile m = LoadMetaFileAsEnh((appDir / "colcmyk.emf").string());
    ASSERT_TRUE(m);
    EXPECT_EQ(m.header().frame, (Rect{0, 0, 3125, 3125})); // 100 pixels at 31.25 hundredths
    QImage image = vantor::gdi::testing::whiteImage(40, 40);
    {
        Dc dc(image);
        ASSERT_TRUE(playEnhMetaFile(dc, m, {0, 0, 40, 40}));
    }
    EXPECT_EQ(vantor::gdi::testing::pixel(image, 5, 5), QColor(0, 255, 255));
    EXPECT_EQ(vantor::gdi::testing::pixel(image, 35, 5), QColor(255, 0, 255));
    EXPECT_EQ(vantor::gdi::testing::pixel(image, 5, 35), QColor(255, 255, 0));
    EXPECT_EQ(vantor::gdi::testing::pixel(image, 35, 35), QColor(0, 0, 0));
}

} // namespace
