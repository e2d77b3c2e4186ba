// The small sample's illustrations: each section's picture lies where the illustration page looks
// for it (image path \ KVO or YRN \ two characters \, or image path \ two characters \, names of
// any case) and decodes, as the viewer decodes it, into its sketch and one call-out hotspot per
// position of the section's part lines, each with a fill of its own; the TIFFs have the formats
// they are there for; the "BLANK" section and the missing picture are where they should be; and two
// runs of the generator give the same bytes.
#include "pictures.h"
#include "viewer/cgm/cgm_reader.h"
#include "viewer/module_file.h"
#include "viewer/qzm_picture.h"

#include "testing/run_program.h"
#include "testing/sample_data.h"
#include "testing/test_prefix.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <tiffio.h>
#include <zip.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace vantor::viewer;

std::string upper(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::toupper(c)); });
    return s;
}

// The file of `name` (any case) in `folder`, or empty.
fs::path findNoCase(const fs::path& folder, const std::string& name)
{
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec))
        if (upper(entry.path().filename().string()) == upper(name))
            return entry.path();
    return {};
}

// The page's search for the first edition: extensions .CGM, .QZM, .TIF in turn, each in
// IMAGES\KVO\<two>\ and then IMAGES\<two>\.
fs::path pageWouldFind(const fs::path& images, const std::string& image, const char* edition = "KVO")
{
    for (const char* ext : {".CGM", ".QZM", ".TIF"})
        for (const fs::path& folder : {images / edition / image.substr(0, 2), images / image.substr(0, 2)})
            if (auto file = findNoCase(folder, image + ext); !file.empty())
                return file;
    return {};
}

std::map<std::string, std::vector<std::string>> positionsByImage(const fs::path& catalogue)
{
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open_v2(catalogue.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    std::map<std::string, std::vector<std::string>> expected;
    sqlite3_stmt* q = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db,
                                 "SELECT s.IMAGE_NO, t.POSITION FROM SECTION s LEFT JOIN TEXTLINE t USING "
                                 "(CATALOGUE_NO, GROUP_NO, SECTION_NO) ORDER BY s.IMAGE_NO, t.LINE_NO",
                                 -1, &q, nullptr),
              SQLITE_OK);
    while (sqlite3_step(q) == SQLITE_ROW) {
        auto& list = expected[reinterpret_cast<const char*>(sqlite3_column_text(q, 0))];
        if (sqlite3_column_type(q, 1) == SQLITE_NULL)
            continue; // a section without lines
        const std::string pos = reinterpret_cast<const char*>(sqlite3_column_text(q, 1));
        if (std::find(list.begin(), list.end(), pos) == list.end())
            list.push_back(pos);
    }
    sqlite3_finalize(q);
    sqlite3_close(db);
    return expected;
}

struct TiffFacts {
    int bits = 0, samples = 0, compression = 0, photometric = 0;
};

TiffFacts tiffFacts(const fs::path& file)
{
    TiffFacts f;
    TIFF* tif = TIFFOpen(file.c_str(), "r");
    if (!tif)
        return f;
    std::uint16_t v = 0;
    if (TIFFGetField(tif, TIFFTAG_BITSPERSAMPLE, &v))
        f.bits = v;
    if (TIFFGetField(tif, TIFFTAG_SAMPLESPERPIXEL, &v))
        f.samples = v;
    if (TIFFGetField(tif, TIFFTAG_COMPRESSION, &v))
        f.compression = v;
    if (TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &v))
        f.photometric = v;
    TIFFClose(tif);
    return f;
}

// The members of a zip archive, with their bytes.
std::map<std::string, std::string> archiveMembers(const fs::path& archive)
{
    std::map<std::string, std::string> members;
    int error = 0;
    zip_t* z = zip_open(archive.c_str(), ZIP_RDONLY, &error);
    if (!z)
        return members;
    for (zip_int64_t i = 0; i < zip_get_num_entries(z, 0); ++i) {
        zip_stat_t st;
        zip_stat_index(z, zip_uint64_t(i), 0, &st);
        std::string bytes(st.size, '\0');
        if (zip_file_t* f = zip_fopen_index(z, zip_uint64_t(i), 0)) {
            zip_fread(f, bytes.data(), st.size);
            zip_fclose(f);
        }
        members[st.name] = bytes;
    }
    zip_discard(z);
    return members;
}

// A drawing's call-outs: the table-1 group names in order with their fills, the names of the
// groups ending in "x", and how many groups have an empty name.
struct DrawingFacts {
    std::vector<std::string> callouts, marks;
    std::set<std::uint32_t> fills;
    int unnamed = 0;
    bool read = false;
};

DrawingFacts drawingFacts(const std::string& bytes)
{
    namespace cgm = vantor::viewer::cgm;
    DrawingFacts f;
    const cgm::Drawing d = cgm::readCgm({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
    if (d.refused || d.pictures.size() != 1)
        return f;
    f.read = true;
    const cgm::Picture& sheet = d.pictures[0];
    for (std::size_t g = 0; g < sheet.groups.size(); ++g) {
        const cgm::Group& group = sheet.groups[g];
        EXPECT_EQ(group.id, "IsoO" + std::to_string(g));
        const std::string name = group.name.value_or("");
        if (name.empty()) {
            ++f.unnamed;
        } else if (name.back() == 'x') {
            f.marks.push_back(name);
        } else {
            f.callouts.push_back(name);
            for (const cgm::Primitive& p : sheet.primitives)
                if (p.group == int(g) && p.kind == cgm::PrimitiveKind::Circle)
                    f.fills.insert(std::uint32_t(p.style.fill.r) << 16 | p.style.fill.g << 8 | p.style.fill.b);
        }
    }
    return f;
}

TEST(SampleIllustrations, EveryDrawingTextLiesOnTheSheetAndInsideItsGroupsBox)
{
    namespace cgm = vantor::viewer::cgm;
    for (int variant = 0; variant < 4; ++variant) {
        const std::vector<std::uint8_t> bytes = sampledata::cgmDrawing({"1", "22", "333", "4444"}, variant);
        const cgm::Drawing d = cgm::readCgm(bytes);
        ASSERT_EQ(d.pictures.size(), 1u);
        const cgm::Picture& sheet = d.pictures[0];
        int texts = 0;
        for (const cgm::Primitive& text : sheet.primitives) {
            if (text.kind != cgm::PrimitiveKind::Text)
                continue;
            ++texts;
            const cgm::Box box = text.bounds();
            EXPECT_GE(box.x1, 0) << text.text;
            EXPECT_LE(box.x2, 1200) << text.text << " ends past the sheet";
            EXPECT_GE(box.y1, 0) << text.text;
            EXPECT_LE(box.y2, 800) << text.text;
            // A text that shares its group with a rectangle (the caption's frame) lies inside it.
            for (const cgm::Primitive& frame : sheet.primitives) {
                if (frame.group != text.group || frame.kind != cgm::PrimitiveKind::Rectangle)
                    continue;
                const cgm::Box around = frame.bounds();
                EXPECT_TRUE(box.x1 >= around.x1 && box.x2 <= around.x2 && box.y1 >= around.y1 && box.y2 <= around.y2)
                    << text.text << " leaves its frame";
            }
        }
        EXPECT_EQ(texts, 5) << "four call-out numbers and the caption";
    }
}

std::string fileBytes(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

TEST(SampleIllustrations, EverySectionHasItsPictureWhereThePageLooks)
{
    const auto paths = vantor::testing::installSmallSample();
    const auto expected = positionsByImage(paths.catalogueFile);
    // 150 sections with lines in the six large catalogues, 9 in the small catalogue 6 (one in each
    // group but 9), and 7 numbered above 10000 without: one is "BLANK", the others have image
    // numbers of their own.
    ASSERT_EQ(expected.size(), 166u);
    ASSERT_EQ(expected.count("BLANK"), 1u);
    ASSERT_EQ(expected.count("I0310002"), 0u);

    const auto images = paths.appDir / "IMAGES";
    // Hand-picked: catalogue 4 group 1 holds the TIFFs, I0310001 has no picture.
    const std::map<std::string, TiffFacts> tiffs = {
        {"I0401001", {1, 1, COMPRESSION_CCITTFAX4, PHOTOMETRIC_MINISWHITE}},
        {"I0401002", {8, 1, COMPRESSION_LZW, PHOTOMETRIC_PALETTE}},
        {"I0401003", {8, 3, COMPRESSION_NONE, PHOTOMETRIC_RGB}},
    };
    // Hand-picked drawings: a plain one in catalogue 1's folder; in the common folder of catalogue 2
    // an empty file of the name and the archive the viewer takes it from: the one named by the sum
    // of the name's characters AND 15 ("I0202001": 414, 0E), "img" and the name's fourth and fifth
    // characters when that one is missing ("I0202002": 415, no 0F.zip), and an archive that holds
    // only a TIF of the name ("I0203002": 416, 00).
    const struct {
        const char* image;
        const char* archive; // empty: the drawing itself
        const char* member;
    } drawings[] = {
        {"I0102002", "", ""},
        {"I0202001", "0E.zip", "I0202001.CGM"},
        {"I0202002", "img02.zip", "I0202002.CGM"},
        {"I0203002", "00.zip", "I0203002.TIF"},
    };
    int modules = 0, drawn = 0;
    for (const auto& [image, positions] : expected) {
        if (image == "BLANK")
            continue;
        SCOPED_TRACE(image);
        const fs::path file = pageWouldFind(images, image);
        if (image == "I0310001") {
            EXPECT_TRUE(file.empty()) << file;
            continue;
        }
        ASSERT_FALSE(file.empty());
        // Catalogue 1 uses the catalogue's own folder, the others the common one.
        EXPECT_EQ(file.parent_path().parent_path().filename() == "KVO", image.substr(0, 3) == "I01") << file;
        if (const auto* d = std::find_if(std::begin(drawings), std::end(drawings),
                                         [&](const auto& entry) { return image == entry.image; });
            d != std::end(drawings)) {
            ++drawn;
            EXPECT_EQ(file.extension(), ".CGM");
            std::string bytes = fileBytes(file);
            if (*d->archive) {
                EXPECT_EQ(bytes, "") << "the file the catalogue finds is a placeholder";
                EXPECT_FALSE(fs::exists(file.parent_path() / "0F.zip"));
                const auto members = archiveMembers(file.parent_path() / d->archive);
                ASSERT_EQ(members.size(), 1u) << d->archive;
                ASSERT_EQ(members.begin()->first, d->member);
                bytes = members.begin()->second;
            }
            if (fs::path(d->member).extension() == ".TIF") {
                EXPECT_EQ(bytes.substr(0, 2), "II");
                continue;
            }
            const DrawingFacts f = drawingFacts(bytes);
            ASSERT_TRUE(f.read);
            EXPECT_EQ(f.callouts, positions);
            EXPECT_EQ(f.fills.size(), positions.size()) << "a fill colour shared by two call-outs";
            EXPECT_EQ(f.marks.size(), positions.size() / 3);
            for (const std::string& mark : f.marks)
                EXPECT_NE(std::find(positions.begin(), positions.end(), mark.substr(0, mark.size() - 1)),
                          positions.end());
            EXPECT_EQ(f.unnamed, 1);
            continue;
        }
        if (const auto tiff = tiffs.find(image); tiff != tiffs.end()) {
            EXPECT_EQ(file.extension(), ".TIF");
            const TiffFacts f = tiffFacts(file);
            EXPECT_EQ(f.bits, tiff->second.bits);
            EXPECT_EQ(f.samples, tiff->second.samples);
            EXPECT_EQ(f.compression, tiff->second.compression);
            EXPECT_EQ(f.photometric, tiff->second.photometric);
            continue;
        }
        ++modules;
        CModuleFile module;
        ASSERT_EQ(module.Open(file.string(), GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                              nullptr, nullptr, 0, 0, nullptr, 0, 0, 0),
                  0);
        const CQZM_picture picture(module.CodeArea());
        EXPECT_EQ(picture.ImageHasErrors(), 0);
        // The sketch, and for I0101001 five external images (placeable and plain WMF, EMF, TIF, module).
        EXPECT_EQ(picture.subPictures().size(), image == "I0101001" ? 6u : 1u);
        std::vector<std::string> ids;
        std::set<vantor::gdi::ColorRef> fills;
        for (const auto& h : picture.hotspots()) {
            ids.push_back(h->id);
            EXPECT_EQ(h->subId, 0);
            fills.insert(h->deselected.brush.colour);
        }
        EXPECT_EQ(ids, positions);
        EXPECT_EQ(fills.size(), ids.size()) << "a fill colour shared by two hotspots";
        // Every call-out lies inside the sketch's 384 x 256 pixels and none covers another.
        for (std::size_t i = 0; i < picture.hotspots().size(); ++i) {
            const vantor::gdi::Rect r = picture.hotspots()[i]->rect;
            EXPECT_TRUE(r.left >= 0 && r.right <= 384 && r.top >= 0 && r.bottom <= 256) << i;
            EXPECT_EQ(picture.HotspotHit({(r.left + r.right) / 2, (r.top + r.bottom) / 2}),
                      picture.hotspots()[i].get());
        }
    }
    EXPECT_EQ(modules, 157); // 166 less "BLANK", I0310001, the three TIFFs and the four drawings
    EXPECT_EQ(drawn, 4);
    // The lower-case name, the second edition's own folder, the viewer's BMP and DIB.
    EXPECT_TRUE(fs::exists(images / "I0" / "i0201001.qzm"));
    EXPECT_EQ(pageWouldFind(images, "I0501001", "YRN"), images / "YRN" / "I0" / "I0501001.QZM");
    EXPECT_EQ(pageWouldFind(images, "I0501001"), images / "I0" / "I0501001.QZM");
    for (const char* name : {"SAMPLE.BMP", "SAMPLE.DIB"}) {
        std::ifstream in(images / "I0" / name, std::ios::binary);
        std::string head(2, '\0');
        in.read(head.data(), 2);
        EXPECT_EQ(head, "BM") << name;
    }
}

// Every file under a folder with its bytes, by relative path.
std::map<std::string, std::string> tree(const fs::path& root)
{
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        if (entry.is_regular_file()) {
            std::ifstream in(entry.path(), std::ios::binary);
            std::stringstream bytes;
            bytes << in.rdbuf();
            files[fs::relative(entry.path(), root).string()] = bytes.str();
        }
    return files;
}

TEST(SampleIllustrations, TwoRunsWriteTheSameImageTree)
{
    const fs::path first = vantor::testing::prefix() / "one", second = vantor::testing::prefix() / "two";
    for (const fs::path& target : {first, second}) {
        const auto run = vantor::testing::runProgram(vantor::testing::program("sampledata"),
                                                     {"--prefix", target.string(), "--size", "small", "--seed", "1"});
        ASSERT_EQ(run.exit, 0) << run.err;
    }
    const auto a = tree(first / "drive_c" / "TOVI" / "KVO" / "IMAGES");
    const auto b = tree(second / "drive_c" / "TOVI" / "KVO" / "IMAGES");
    EXPECT_GT(a.size(), 150u);
    ASSERT_EQ(a.size(), b.size());
    for (const auto& [name, bytes] : a)
        EXPECT_TRUE(b.count(name) && b.at(name) == bytes) << name;
}

} // namespace
