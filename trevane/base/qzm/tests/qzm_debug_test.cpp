// Debug frames: declaration rules, entry order, copying, and the order after a round trip.
#include "qzm_test_support.h"
#include "testing/test_prefix.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace qzmtest;

namespace {

using vantor::testing::inPrefix;

// Lists a frame's entries as name@offset in the order QZMD_AllEntries visits them.
std::vector<std::string> entriesOf(QzmFrame* frame)
{
    std::vector<std::string> out;
    QZMD_AllEntries(
        frame,
        [](void* context, QzmEntry* entry, const char* name) {
            static_cast<std::vector<std::string>*>(context)->push_back(std::string(name) + "@" +
                                                                       std::to_string(QZMD_EntryOffset(entry)));
            return 1;
        },
        &out);
    return out;
}

// Lists frame names in visiting order: newest first in a module being written, declaration order
// in a module read back.
std::vector<std::string> framesOf(QzmModule* module)
{
    std::vector<std::string> out;
    QZMD_AllFrames(
        module,
        [](void* context, QzmFrame*, const char* name) {
            static_cast<std::vector<std::string>*>(context)->push_back(name);
            return 1;
        },
        &out);
    return out;
}

class QzmDebugTest : public ::testing::Test {
protected:
    // Each test writes into a new module "dbg"; the ASSERT stops the test if creation fails.
    void SetUp() override { ASSERT_EQ(QZM_NewModule(&m_module, inPrefix("dbg").c_str(), 0, "1", 0), 0); }
    void TearDown() override
    {
        // Closed with QZM_FLAG_DISCARD, where the round-trip tests pass 0 and open the file again.
        if (m_module)
            QZM_CloseModule(m_module, QZM_FLAG_DISCARD, 1);
    }
    QzmModule* m_module = nullptr;
};

TEST_F(QzmDebugTest, DuplicateFrameNamesAreRefused)
{
    QzmFrame* first = nullptr;
    ASSERT_EQ(QZMD_Frame(m_module, &first, "f", QZMD_FUNCTION, 4, 1), 0);
    // Preset to a non-null value, so the check below shows that the refused call clears the out
    // pointer.
    QzmFrame* second = reinterpret_cast<QzmFrame*>(1);
    // A name already declared gives 6, even with another class and size; the checks after it show
    // the first frame keeps class FUNCTION and size 4.
    EXPECT_EQ(QZMD_Frame(m_module, &second, "f", QZMD_TREE, 8, 2), 6);
    EXPECT_EQ(second, nullptr);
    EXPECT_EQ(QZMD_FindFrame(m_module, "f"), first);
    EXPECT_EQ(QZMD_FrameClass(first), QZMD_FUNCTION);
    EXPECT_EQ(QZMD_FrameSize(first), 4);
    // Names are compared as stored: two names alike in their first 31 characters clash.
    std::string a = std::string(31, 'x') + "A";
    std::string b = std::string(31, 'x') + "B";
    EXPECT_EQ(QZMD_Frame(m_module, nullptr, a.c_str(), 0, 0, 0), 0);
    // a is stored as 31 x's; b cuts to the same 31 characters and clashes.
    EXPECT_EQ(QZMD_Frame(m_module, nullptr, b.c_str(), 0, 0, 0), 6);
    // Newest first: the cut name, declared after f, is listed ahead of it.
    EXPECT_EQ(framesOf(m_module), (std::vector<std::string>{std::string(31, 'x'), "f"}));
}

// A name over 31 characters is stored cut; every look-up cuts it alike, so the name a caller
// declared finds what it declared, in the module being written and in the module read back.
TEST(QzmDebugLongNames, ALongNameIsFoundByTheNameItWasDeclaredWith)
{
    const std::string frameName = "frame_" + std::string(30, 'f') + "_tail";  // 41 characters
    const std::string entryName = "entry_" + std::string(30, 'e') + "_other"; // 42 characters
    const std::string storedFrame = frameName.substr(0, 31);
    const std::string storedEntry = entryName.substr(0, 31);
    QzmModule* w = nullptr;
    ASSERT_EQ(QZM_NewModule(&w, inPrefix("long").c_str(), 0, "1", 0), 0);
    QzmFrame* declared = nullptr;
    ASSERT_EQ(QZMD_Frame(w, &declared, frameName.c_str(), QZMD_RECORD, 4, 7), 0);
    ASSERT_EQ(QZMD_Entry(declared, nullptr, entryName.c_str(), "INT", 0, 1, 0), 0);

    // Runs the same look-ups on the writer's module and on the module read back, so both sides cut
    // names alike.
    const auto check = [&](QzmModule* module, const char* stage) {
        SCOPED_TRACE(stage);
        QzmFrame* frame = QZMD_FindFrame(module, frameName.c_str());
        ASSERT_NE(frame, nullptr);
        EXPECT_STREQ(QZMD_FrameName(frame), storedFrame.c_str());
        EXPECT_EQ(QZMD_FindFrame(module, storedFrame.c_str()), frame);
        // Alike in the first 31 characters is the same name, as at declaration.
        EXPECT_EQ(QZMD_FindFrame(module, (storedFrame + "Z").c_str()), frame);
        // A name shorter than the stored 31 characters finds nothing, so look-up is not a prefix
        // match.
        EXPECT_EQ(QZMD_FindFrame(module, storedFrame.substr(0, 30).c_str()), nullptr);
        QzmEntry* entry = QZMD_FindEntry(frame, entryName.c_str());
        ASSERT_NE(entry, nullptr);
        EXPECT_STREQ(QZMD_EntryName(entry), storedEntry.c_str());
        EXPECT_EQ(QZMD_FindEntry(frame, storedEntry.c_str()), entry);
        EXPECT_EQ(QZMD_FindEntry(frame, storedEntry.substr(0, 30).c_str()), nullptr);
    };
    check(w, "declared");
    // Look-up by the full name returns the very frame handle the declaration gave out.
    EXPECT_EQ(QZMD_FindFrame(w, frameName.c_str()), declared);
    ASSERT_EQ(QZM_CloseModule(w, 0, 1), 0);

    QzmModule* m = nullptr;
    // Opened by the base name given to QZM_NewModule, without the .qzm extension.
    ASSERT_EQ(QZM_OpenModule(&m, inPrefix("long").c_str()), 0);
    check(m, "read back");
    EXPECT_EQ(QZM_CloseModule(m, 0, 1), 0);
}

TEST_F(QzmDebugTest, EntriesAreKeptByOffsetAndNamesAreUnique)
{
    QzmFrame* f = nullptr;
    ASSERT_EQ(QZMD_Frame(m_module, &f, "f", QZMD_RECORD, 16, 3), 0);
    // Entries are kept sorted by offset; a and c share offset 8 and keep their declaration order.
    EXPECT_EQ(QZMD_Entry(f, nullptr, "a", "INT", 0, 1, 8), 0);
    EXPECT_EQ(QZMD_Entry(f, nullptr, "b", "INT", 0, 1, 0), 0);
    EXPECT_EQ(QZMD_Entry(f, nullptr, "c", "INT", 0, 1, 8), 0);
    EXPECT_EQ(QZMD_Entry(f, nullptr, "d", "INT", 0, 1, 4), 0);
    // A second c is refused with 6 even with another type and offset, and the kept c still has
    // type INT.
    EXPECT_EQ(QZMD_Entry(f, nullptr, "c", "REAL", 0, 1, 12), 6);
    EXPECT_EQ(entriesOf(f), (std::vector<std::string>{"b@0", "d@4", "a@8", "c@8"}));
    EXPECT_STREQ(QZMD_EntryType(QZMD_FindEntry(f, "c")), "INT");
}

TEST_F(QzmDebugTest, CopyEntriesShiftsOffsetsAndStopsAtAClash)
{
    QzmFrame *from = nullptr, *empty = nullptr, *partial = nullptr;
    ASSERT_EQ(QZMD_Frame(m_module, &from, "from", QZMD_RECORD, 8, 1), 0);
    ASSERT_EQ(QZMD_Frame(m_module, &empty, "empty", QZMD_RECORD, 0, 1), 0);
    ASSERT_EQ(QZMD_Frame(m_module, &partial, "partial", QZMD_RECORD, 0, 1), 0);
    QZMD_Entry(from, nullptr, "x", "INT", QZMD_VAR, 2, 0);
    QZMD_Entry(from, nullptr, "y", "BYTE", 0, 1, 4);
    QZMD_Entry(from, nullptr, "z", "BYTE", 0, 1, 6);
    QZMD_Entry(partial, nullptr, "y", "INT", 0, 1, 100);

    // The shift 16 is added to each copied offset: 0, 4 and 6 become 16, 20 and 22. Flags and
    // dimension come across unchanged.
    EXPECT_EQ(QZMD_CopyEntries(from, empty, 16), 0);
    EXPECT_EQ(entriesOf(empty), (std::vector<std::string>{"x@16", "y@20", "z@22"}));
    QzmEntry* x = QZMD_FindEntry(empty, "x");
    EXPECT_EQ(QZMD_EntryFlags(x), QZMD_VAR);
    EXPECT_EQ(QZMD_EntryDimension(x), 2);

    // x copies first, then y clashes with partial's own y@100 and the copy stops with 6. x stays
    // in partial and z is never copied.
    EXPECT_EQ(QZMD_CopyEntries(from, partial, 0), 6);
    EXPECT_EQ(entriesOf(partial), (std::vector<std::string>{"x@0", "y@100"}));
    // Copying a frame into itself clashes at its first entry.
    EXPECT_EQ(QZMD_CopyEntries(empty, empty, 0), 6);
}

TEST(QzmDebugText, TypeAndClassNames)
{
    // Flag 0x1000 adds the VAR prefix; 0x2000 and 0 leave the type name as it is.
    EXPECT_STREQ(QZMD_TypeName("INT", 0x1000), "VAR INT");
    EXPECT_STREQ(QZMD_TypeName("INT", 0x2000), "INT");
    EXPECT_STREQ(QZMD_TypeName("INT", 0), "INT");
    const char* names[] = {"FUNCTION", "TREE", "STATIC DATA", "RECORD", "ENUMERATION"};
    for (int c = 0; c < 5; ++c)
        EXPECT_STREQ(QZMD_ClassName(c), names[c]);
    // Any class number outside 0 to 4, negatives included, gives an empty name.
    EXPECT_STREQ(QZMD_ClassName(5), "");
    EXPECT_STREQ(QZMD_ClassName(-1), "");
}

TEST(QzmDebugRoundTrip, OpenedModuleListsFramesInDeclarationOrder)
{
    QzmModule* w = nullptr;
    ASSERT_EQ(QZM_NewModule(&w, inPrefix("frames").c_str(), 0, "1", 0), 0);
    QzmFrame* f1 = nullptr;
    ASSERT_EQ(QZMD_Frame(w, &f1, "F1", QZMD_FUNCTION, 6, 10), 0);
    ASSERT_EQ(QZMD_Frame(w, nullptr, "F2", QZMD_TREE, 0, 20), 0);
    QZMD_Entry(f1, nullptr, "late", "INT", 0, 1, 4);
    QZMD_Entry(f1, nullptr, "early", "INT", QZMD_VAR, 1, 0);
    // In the module being written, frames are listed newest first.
    EXPECT_EQ(framesOf(w), (std::vector<std::string>{"F2", "F1"}));
    ASSERT_EQ(QZM_CloseModule(w, 0, 1), 0);

    // The file holds F2 first; reading reverses that again.
    ByteVector bytes = readFile(inPrefix("frames.qzm"));
    // With no code or symbols, the first frame record starts right after the 162-byte header, name
    // first.
    ASSERT_GT(bytes.size(), 164u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[162]), 2), "F2");

    QzmModule* m = nullptr;
    ASSERT_EQ(QZM_OpenModule(&m, inPrefix("frames").c_str()), 0);
    // Reading restores declaration order.
    EXPECT_EQ(framesOf(m), (std::vector<std::string>{"F1", "F2"}));
    QzmFrame* f = QZMD_FindFrame(m, "F1");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(QZMD_FrameLineNumber(f), 10);
    EXPECT_EQ(QZMD_FrameSize(f), 6);
    // late@4 was declared before early@0, but the entries come back sorted by offset.
    EXPECT_EQ(entriesOf(f), (std::vector<std::string>{"early@0", "late@4"}));
    EXPECT_STREQ(QZMD_TypeName(QZMD_EntryType(QZMD_FindEntry(f, "early")), QZMD_EntryFlags(QZMD_FindEntry(f, "early"))),
                 "VAR INT");
    EXPECT_EQ(QZMD_FrameClass(QZMD_FindFrame(m, "F2")), QZMD_TREE);
    EXPECT_EQ(QZM_CloseModule(m, 0, 1), 0);
}

} // namespace
