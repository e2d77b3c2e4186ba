// The small sample's illustrations: each section's picture lies where the illustration page looks
// for it and decodes, as the viewer decodes it, into the sketch and one call-out hotspot per
// position of the section's part lines.
#include "viewer/module_file.h"
#include "viewer/qzm_picture.h"

#include "testing/sample_data.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <map>
#include <vector>

namespace {

using namespace vantor::viewer;

TEST(SampleIllustrations, EverySectionHasItsCallOuts)
{
    const auto paths = vantor::testing::installSmallSample();
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(paths.catalogueFile.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    std::map<std::string, std::vector<std::string>> expected;
    sqlite3_stmt* q = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db,
                                 "SELECT s.IMAGE_NO, t.POSITION FROM SECTION s JOIN TEXTLINE t USING "
                                 "(CATALOGUE_NO, GROUP_NO, SECTION_NO) ORDER BY s.IMAGE_NO, t.LINE_NO",
                                 -1, &q, nullptr),
              SQLITE_OK);
    while (sqlite3_step(q) == SQLITE_ROW) {
        auto& list = expected[reinterpret_cast<const char*>(sqlite3_column_text(q, 0))];
        const std::string pos = reinterpret_cast<const char*>(sqlite3_column_text(q, 1));
        if (std::find(list.begin(), list.end(), pos) == list.end())
            list.push_back(pos);
    }
    sqlite3_finalize(q);
    sqlite3_close(db);
    ASSERT_EQ(expected.size(), 150u);

    // "Image Path" is C:\TOVI\KVO\IMAGES; the page tries IMAGES\<two characters>\<image>.QZM.
    const auto images = paths.appDir / "IMAGES";
    for (const auto& [image, positions] : expected) {
        SCOPED_TRACE(image);
        CModuleFile module;
        ASSERT_EQ(module.Open((images / image.substr(0, 2) / (image + ".QZM")).string(), GENERIC_READ,
                              FILE_SHARE_READ, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr, nullptr, 0, 0, nullptr,
                              0, 0, 0),
                  0);
        const CQZM_picture picture(module.CodeArea());
        EXPECT_EQ(picture.ImageHasErrors(), 0);
        EXPECT_EQ(picture.subPictures().size(), 1u);
        std::vector<std::string> ids;
        for (const auto& h : picture.hotspots())
            ids.push_back(h->id);
        EXPECT_EQ(ids, positions);
        // Every call-out lies inside the picture's 384 x 256 pixels and none covers another.
        for (std::size_t i = 0; i < picture.hotspots().size(); ++i) {
            const vantor::gdi::Rect r = picture.hotspots()[i]->rect;
            EXPECT_TRUE(r.left >= 0 && r.right <= 384 && r.top >= 0 && r.bottom <= 256) << i;
            EXPECT_EQ(picture.HotspotHit({(r.left + r.right) / 2, (r.top + r.bottom) / 2}),
                      picture.hotspots()[i].get());
        }
    }
}

} // namespace
