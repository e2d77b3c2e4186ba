// Real CGM drawings written by other software (see the test data README): values read from the
// files themselves.
#include <gtest/gtest.h>

#include <filesystem>

#include "viewer/cgm/cgm_reader.h"
#include "viewer/cgm/cgm_session.h"

namespace vantor::viewer::cgm {
namespace {

// VANTOR_VIEWER_TESTDATA is the root of the test data; the drawings sit in its "cgm" subfolder.
std::filesystem::path cgmFolder()
{
    return std::filesystem::path(VANTOR_VIEWER_TESTDATA) / "cgm";
}

// A macro rather than a function, because ASSERT_TRUE has to return from the test body that uses
// it; the failure message gives the path that was looked for.
#define REQUIRE_CGM_FOLDER()                                                                                           \
    ASSERT_TRUE(std::filesystem::is_directory(cgmFolder())) << "no test drawings at " << cgmFolder()

const char* const kBike537 = "ICN-S1000DBIKE-AAA-D000000-0-U8025-00537-A-04-1.CGM";
const char* const kBike504 = "ICN-S1000DBIKE-AAA-DA00000-0-U8025-00504-A-04-1.CGM";

// Group ids in file order, so whole sequences can be compared.
std::vector<std::string> ids(const Picture& p)
{
    std::vector<std::string> out;
    for (const Group& g : p.groups)
        out.push_back(g.id);
    return out;
}

TEST(CgmRealFiles, BikeDrawingWithHotspotLayer)
{
    REQUIRE_CGM_FOLDER();
    const Drawing d = readCgmFile((cgmFolder() / kBike537).string());
    ASSERT_EQ(d.pictures.size(), 1u);
    const Picture& p = d.pictures[0];
    EXPECT_EQ(p.name, "Picture 1");
    ASSERT_EQ(p.groups.size(), 21u);
    EXPECT_EQ(p.groups[0].id, "IsoL1");
    EXPECT_EQ(p.groups[0].type, "layer");
    EXPECT_EQ(p.groups[0].depth, 0);
    EXPECT_FALSE(p.groups[0].name);
    // File order, not numeric: hot007 comes before hot000.
    const std::vector<std::string> order = {"IsoL1",  "hot007", "hot008", "hot009", "hot010", "hot002", "hot011",
                                            "hot005", "hot004", "hot003", "hot000", "hot012", "hot006", "hot014",
                                            "hot015", "hot013", "hot016", "hot018", "hot019", "hot001", "hot017"};
    EXPECT_EQ(ids(p), order);
    for (std::size_t i = 1; i < p.groups.size(); ++i) {
        const Group& g = p.groups[i];
        SCOPED_TRACE(g.id);
        EXPECT_EQ(g.type, "grobject");
        EXPECT_EQ(g.depth, 1);
        // Drops "hot" and parses the rest, so "007" gives 7. Names carry no leading zeros, except
        // hot000, whose name is "000".
        const int number = std::stoi(g.id.substr(3));
        EXPECT_EQ(g.name, number == 0 ? std::string("000") : std::to_string(number));
        EXPECT_EQ(g.region.size(), 5u);
        const Box b = g.box();
        EXPECT_TRUE(p.extent.contains({b.x1, b.y1}) && p.extent.contains({b.x2, b.y2}));
    }
    EXPECT_NEAR(p.extentFirst.x, 2.546616, 1e-5);
    EXPECT_NEAR(p.extentFirst.y, 7.504059, 1e-5);
    EXPECT_NEAR(p.extentSecond.x, 167.103394, 1e-5);
    EXPECT_NEAR(p.extentSecond.y, 94.322159, 1e-5);
    const Box hot007 = p.groups[1].box();
    EXPECT_NEAR(hot007.x1, 20.330582, 1e-5);
    EXPECT_NEAR(hot007.y1, 68.489243, 1e-5);
    EXPECT_NEAR(hot007.x2, 22.021715, 1e-5);
    EXPECT_NEAR(hot007.y2, 72.144035, 1e-5);
}

TEST(CgmRealFiles, BikeDrawingThroughTheCommands)
{
    REQUIRE_CGM_FOLDER();
    CgmSession s;
    s.setPixelSize(400, 300);
    s.command("openfile -f " + (cgmFolder() / kBike537).string());
    EXPECT_EQ(s.command("querysheets"), "Picture 1\n");
    // Goes through the same command text as the fake control in the groups test: the answer is
    // hot007's name followed by a newline.
    EXPECT_EQ(s.command("querygroup -s \"Picture 1\"-g hot007 -e name -v"), "7\n");
    EXPECT_EQ(s.command("querygroup -s \"Picture 1\"-g hot007 -surro"), "20.330582 68.489243 22.021715 72.144035");
    s.command("zoom -f");
    // On a 400 x 300 window the fitted width is 167.103394 - 2.546616. The height is three
    // quarters of that, 123.417584, centred on y 50.913109, which gives -10.795683 to 112.621901.
    EXPECT_EQ(s.command("querydisplaywidth"), "164.556778");
    EXPECT_EQ(s.command("queryzoombox"), "2.546616 -10.795683 167.103394 112.621901");
    // One pixel is 0.411392 units and y counts down from the top, so (45, 103) lands near (21.06,
    // 70.25), inside hot007's box.
    EXPECT_EQ(s.groupTextAt(45, 103), "Picture 1\nhot007\n");
    // No "IsoO<N>" groups in this drawing.
    EXPECT_EQ(s.command("querygroup -s \"Picture 1\"-g IsoO0 -e name -v"), "");
}

TEST(CgmRealFiles, OtherDrawings)
{
    REQUIRE_CGM_FOLDER();
    const Drawing bike = readCgmFile((cgmFolder() / kBike504).string());
    ASSERT_EQ(bike.pictures.size(), 1u);
    const Picture& b = bike.pictures[0];
    EXPECT_EQ(ids(b),
              (std::vector<std::string>{"IsoL1", "hot001", "hot004", "hot003", "hot002", "AUTOID_2404", "hot005"}));
    EXPECT_EQ(b.groups[5].name, "A");
    // Exactly one of the hotspot groups after the layer has no region.
    int withoutRegion = 0;
    for (std::size_t i = 1; i < b.groups.size(); ++i)
        withoutRegion += b.groups[i].region.empty() ? 1 : 0;
    EXPECT_EQ(withoutRegion, 1);

    const Drawing col = readCgmFile((cgmFolder() / "col_disassembly.cgm").string());
    ASSERT_EQ(col.pictures.size(), 1u);
    const Picture& c = col.pictures[0];
    EXPECT_EQ(c.name.rfind("fig005_c20 ", 0), 0u);
    // The name is "fig005_c20" padded with spaces: everything from index 10 on is a space.
    EXPECT_EQ(c.name.find_first_not_of(' ', 10), std::string::npos);
    ASSERT_EQ(c.groups.size(), 21u);
    EXPECT_EQ(c.groups.front().id, "IREF_50_1");
    EXPECT_EQ(c.groups.front().name, "ITEM_REFERENCE");
    EXPECT_EQ(c.groups[20].id, "DETL_C_1");
    // Ids are not unique: two groups called DETL_B_1 are both kept.
    EXPECT_EQ(c.groups[17].id, "DETL_B_1");
    EXPECT_EQ(c.groups[18].id, "DETL_B_1");
    for (const Group& g : c.groups)
        EXPECT_EQ(g.depth, 0);

    // These drawings have primitives but no groups.
    for (const char* name : {"techdraw.cgm", "nav1.cgm", "allelm01.cgm"}) {
        SCOPED_TRACE(name);
        const Drawing d = readCgmFile((cgmFolder() / name).string());
        EXPECT_FALSE(d.refused);
        ASSERT_FALSE(d.pictures.empty());
        EXPECT_TRUE(d.pictures[0].groups.empty());
        EXPECT_FALSE(d.pictures[0].primitives.empty());
    }
    const Drawing clear = readCgmFile((cgmFolder() / "test_edgevis.cgm").string());
    EXPECT_TRUE(clear.refused);
    EXPECT_TRUE(clear.pictures.empty());
    ASSERT_FALSE(clear.notes.empty());
}

TEST(CgmRealFiles, EveryFileReadsWithinBounds)
{
    REQUIRE_CGM_FOLDER();
    // Whatever each file yields, every primitive's group index must stay below its picture's group
    // count.
    for (const auto& entry : std::filesystem::directory_iterator(cgmFolder())) {
        if (!entry.is_regular_file())
            continue;
        SCOPED_TRACE(entry.path().string());
        const Drawing d = readCgmFile(entry.path().string());
        for (const Picture& p : d.pictures)
            for (const Primitive& prim : p.primitives)
                EXPECT_LT(prim.group, static_cast<int>(p.groups.size()));
    }
}

} // namespace
} // namespace vantor::viewer::cgm
