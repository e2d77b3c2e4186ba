// The part line: the catalogue's partial copy, line identity, the three text forms and its
// archive layout.
#include "core/archive.h"
#include "core/textline.h"

#include "base/error.h"

#include <gtest/gtest.h>

#include <memory>

using kvo::CArchive;
using kvo::CKVOTextline;

namespace {
// Sets only the identity fields (catalogue, group, section, line number, position, part number)
// and leaves every other member at its default, so each case below differs from its partner only
// where its description says.
CKVOTextline line(short cat, short grp, short sect, short lineNo, const char* pos, const char* part)
{
    CKVOTextline l;
    l.m_catalogue = cat;
    l.m_group = grp;
    l.m_section = sect;
    l.m_lineNo = lineNo;
    l.m_position = pos;
    l.m_partNo = part;
    return l;
}
} // namespace

TEST(TextlineIsSameLine, ComparesPlaceThenPartNumberWithStrictExtras)
{
    struct Case {
        const char* what;
        CKVOTextline a, b;
        bool loose, strict;
    };
    // The expected results show that catalogue, group, section and part number must match in both
    // modes. A star in either part number matches, for example "12*" against "999". Line number
    // and position count only in strict mode, and only when both sides have them set; 0 and the
    // empty text mean not set.
    const Case cases[] = {
        {"same everything", line(1, 2, 3, 4, "5", "123"), line(1, 2, 3, 4, "5", "123"), true, true},
        {"other catalogue", line(1, 2, 3, 4, "5", "123"), line(9, 2, 3, 4, "5", "123"), false, false},
        {"other group", line(1, 2, 3, 4, "5", "123"), line(1, 9, 3, 4, "5", "123"), false, false},
        {"other section", line(1, 2, 3, 4, "5", "123"), line(1, 2, 9, 4, "5", "123"), false, false},
        {"other part", line(1, 2, 3, 4, "5", "123"), line(1, 2, 3, 4, "5", "124"), false, false},
        {"star in this part", line(1, 2, 3, 4, "5", "12*"), line(1, 2, 3, 4, "5", "999"), true, true},
        {"star in the other part", line(1, 2, 3, 4, "", "999"), line(1, 2, 3, 0, "6", "*"), true, true},
        {"other line number", line(1, 2, 3, 4, "5", "123"), line(1, 2, 3, 5, "5", "123"), true, false},
        {"line number 0 here", line(1, 2, 3, 0, "5", "123"), line(1, 2, 3, 5, "5", "123"), true, true},
        {"line number 0 there", line(1, 2, 3, 4, "5", "123"), line(1, 2, 3, 0, "5", "123"), true, true},
        {"other position", line(1, 2, 3, 4, "5", "123"), line(1, 2, 3, 4, "6", "123"), true, false},
        {"no position here", line(1, 2, 3, 4, "", "123"), line(1, 2, 3, 4, "6", "123"), true, true},
        {"no position there", line(1, 2, 3, 4, "5", "123"), line(1, 2, 3, 4, "", "123"), true, true},
    };
    // Streaming c.what into each expectation names the failing row in the test output, which the
    // loop alone would not show.
    for (const Case& c : cases) {
        EXPECT_EQ(c.a.IsSameLine(&c.b, false), c.loose) << c.what;
        EXPECT_EQ(c.a.IsSameLine(&c.b, true), c.strict) << c.what;
    }
    // A null other line is never the same line, whichever mode is asked for.
    const CKVOTextline l = line(1, 2, 3, 4, "5", "123");
    EXPECT_FALSE(l.IsSameLine(nullptr, false));
    EXPECT_FALSE(l.IsSameLine(nullptr, true));
}

TEST(TextlineCopy, KeepsTheTargetsExchangeDataAndFormatDigit)
{
    // The source fills every exchange field and the format digit, so the checks below can see that
    // Copy leaves the target's own values of these in place.
    CKVOTextline source = line(1, 2, 3, 4, "5", "9746686");
    source.m_exchPart = "8602001";
    source.m_exchCatalogue = 10;
    source.m_exchGroup = 5;
    source.m_exchSection = 7;
    source.m_exchange = 1;
    source.m_formatDigit = '3';
    source.m_orderQuantity = 4;
    source.m_usage = "1994-1996";
    source.m_replacementList = {"9746686", "9746687"};
    source.m_referenceText = "See 2/0003";

    // A default-made target keeps its zero and empty exchange data and format digit, while part
    // number, order quantity, usage, reference text and replacement list come from the source.
    CKVOTextline fresh;
    fresh.Copy(source);
    EXPECT_EQ(fresh.m_formatDigit, 0);
    EXPECT_EQ(fresh.m_exchPart, "");
    EXPECT_EQ(fresh.m_exchCatalogue, 0);
    EXPECT_EQ(fresh.m_exchGroup, 0);
    EXPECT_EQ(fresh.m_exchSection, 0);
    EXPECT_EQ(fresh.m_exchange, 0);
    EXPECT_EQ(fresh.m_partNo, "9746686");
    EXPECT_EQ(fresh.m_orderQuantity, 4);
    EXPECT_EQ(fresh.m_usage, "1994-1996");
    EXPECT_EQ(fresh.m_referenceText, "See 2/0003");
    EXPECT_EQ(fresh.m_replacementList, source.m_replacementList);

    // A target that already holds data shows the split. Its three-entry replacement list is
    // replaced wholesale by the source's two entries, while its own exchange part and format digit
    // survive.
    CKVOTextline used;
    used.m_replacementList = {"old1", "old2", "old3"};
    used.m_exchPart = "1111111";
    used.m_formatDigit = '9';
    used.Copy(source);
    EXPECT_EQ(used.m_replacementList, (std::vector<std::string>{"9746686", "9746687"}));
    EXPECT_EQ(used.m_exchPart, "1111111");
    EXPECT_EQ(used.m_formatDigit, '9');
}

TEST(TextlineTexts, TipTextJoinsTheNonEmptyPartsAndFlattensLineBreaks)
{
    struct Case {
        const char *description, *suppl, *part, *usage, *expected;
    };
    // The expected texts show the rules. Non-empty parts are joined with ", ". A leading "X" is
    // dropped from the part number, so "X" alone still adds an empty item and gives the trailing
    // ", ". "\r\n" becomes ", " and a lone "\n" becomes a space.
    const Case cases[] = {
        {"Brake disc", "", "", "", "Brake disc"},
        {"Brake disc", "ventilated", "9746686", "1994-1996", "Brake disc, ventilated, 9746686, 1994-1996"},
        {"Brake disc", "", "X9746686", "", "Brake disc, 9746686"},
        {"Brake disc", "", "X", "", "Brake disc, "},
        {"Hub\r\nfront", "", "123", "LHD\nUS", "Hub, front, 123, LHD US"},
    };
    for (const Case& c : cases) {
        CKVOTextline l;
        l.m_description = c.description;
        l.m_supplDesc = c.suppl;
        l.m_partNo = c.part;
        l.m_usage = c.usage;
        EXPECT_EQ(l.GetTipText(), c.expected);
    }
}

TEST(TextlineTexts, CopyTextListsOptionalLinesOnlyWhenFilled)
{
    CKVOTextline l;
    l.m_description = "Wheel bearing";
    l.m_partNo = "271440";
    // Order quantity prints as 1 even though it was never set, because 1 is its default.
    EXPECT_EQ(l.GetCopyText(), "Article : Wheel bearing\r\nPartNo : 271440\r\nOrder Quantity : 1\r\n");

    // Usage and supplementary description get labelled lines. The notes appear raw, without a
    // label, just before the order quantity.
    l.m_usage = "(1990 - 1993)";
    l.m_supplDesc = "with seal";
    l.m_allNotes = "Ch. --L123456";
    l.m_orderQuantity = 12;
    EXPECT_EQ(l.GetCopyText(), "Article : Wheel bearing\r\nPartNo : 271440\r\nUsage : (1990 - 1993)\r\n"
                               "Supplementary Description : with seal\r\nCh. --L123456\r\nOrder Quantity : 12\r\n");
}

TEST(TextlineTexts, DetailsTextDumpsTheLabelledFieldsInOrder)
{
    CKVOTextline l = line(3, 2, 14, 6, "4", "9746686");
    l.m_groupName = "2";
    l.m_description = "Brake pad";
    l.m_quantity = "1";
    l.m_dots = "..";
    l.m_usage = "LHD";
    l.m_supplDesc = "front";
    l.m_allNotes = "note";
    l.m_orderQuantity = 2;
    l.m_groupRef = 5;
    l.m_replacementParts = 1;
    l.m_usageCount = 0;
    l.m_gearboxFilter = "03|";
    l.m_bodyStyleFilter = "01|02|";
    l.m_driveFilter = "LHD";
    l.m_marketFilter = "10|";
    l.m_engineFilter = "55|";
    // The string fixes every label, its order and the separators. SectionRef prints -1 without
    // being set, blank lines follow the replacement-part and usage-count entries, and the filter
    // labels are padded so their colons line up. Any change to the layout must update this string.
    EXPECT_EQ(l.GetDetailsText(),
              "Description : Brake pad\r\nPartNo : 9746686\r\nCatNo : 3\r\nGroupNo : 2\r\nGroupName : 2\r\n"
              "SectionNo : 14\r\nLineNo : 6\r\nPos : 4\r\nQuantity : 1\r\nDots : ..\r\nUsage : LHD\r\n"
              "SupplDesc : front\r\nAllNotes : note\r\nOrderQuantity : 2\r\nGroupRef : 5\r\nSectionRef : -1\r\n"
              "ReplacementParts : 1\r\n\r\nUsageCount : 0\r\n\r\n"
              "GearboxFilter  : 03|\r\nBodyStyleFilter: 01|02|\r\nDriveFilter    : LHD\r\n"
              "MarketFilter   : 10|\r\nEngineFilter   : 55|\r\n");
}

TEST(TextlineArchive, StoresTheArchivedFieldsByteForByte)
{
    CKVOTextline l = line(1, 2, 3, 4, "5", "9746686");
    l.m_groupName = "21";
    l.m_quantity = "1";
    l.m_dots = ".";
    l.m_description = "Brake disc";
    l.m_orderQuantity = 2;
    l.m_replacementList = {"A", "B"};
    l.m_uniqueLineId = 77; // not archived
    CArchive ar;
    l.Serialize(ar);
    // The whole buffer is compared, so adding, dropping or reordering an archived field breaks
    // this test. The explicit length 52 is needed because the literal holds zero bytes, which
    // would otherwise end the string early.
    const std::string expected("\x01\x00"
                               "\x02\x00"
                               "\x02"
                               "21"
                               "\x03\x00"
                               "\x04\x00"
                               "\x01"
                               "5"
                               "\x07"
                               "9746686"
                               "\x01"
                               "1"
                               "\x01"
                               "."
                               "\x0A"
                               "Brake disc"
                               "\x00"
                               "\x00"
                               "\x00"
                               "\x02\x00\x00\x00"
                               "\x02\x00\x00\x00"
                               "\x01"
                               "A"
                               "\x01"
                               "B"
                               "\x00",
                               52);
    EXPECT_EQ(ar.GetBuffer(), expected);
}

TEST(TextlineArchive, LoadingRestoresArchivedFieldsAndResetsTheUsageCount)
{
    // Every archived field gets a non-default value, including a negative order quantity, a note
    // with a line break and an empty replacement entry. The round trip can then catch any field
    // that is dropped or misread.
    CKVOTextline l = line(7, 8, 9, 10, "11", "X1234567");
    l.m_groupName = "8";
    l.m_quantity = "A/R";
    l.m_dots = "...";
    l.m_description = std::string(300, 'd'); // three-byte length prefix
    l.m_usage = "(1994 - 1996), LHD";
    l.m_supplDesc = "supp";
    l.m_allNotes = "a\nb";
    l.m_orderQuantity = -3;
    l.m_replacementList = {"1234567", "7654321", ""};
    l.m_referenceText = "ref";
    l.m_functionCode = 2150; // not archived
    CArchive ar;
    l.Serialize(ar);

    // The stale values prove two things. Loading replaces the replacement list rather than
    // appending to it, and m_functionCode, which is not archived, keeps 99.
    CKVOTextline back;
    back.m_functionCode = 99;
    back.m_replacementList = {"stale"};
    CArchive in(ar.GetBuffer());
    back.Serialize(in);
    // Nothing is left over, so loading reads exactly the bytes that saving wrote.
    EXPECT_EQ(in.Remaining(), 0u);
    EXPECT_EQ(back.m_usageCount, 0);
    EXPECT_EQ(back.m_functionCode, 99);
    // Once the two fields that loading does not restore have been checked, they are copied across,
    // so a single details-text comparison covers all the remaining fields.
    back.m_usageCount = l.m_usageCount;
    back.m_functionCode = l.m_functionCode;
    EXPECT_EQ(back.GetDetailsText(), l.GetDetailsText());
    EXPECT_EQ(back.m_replacementList, l.m_replacementList);
    EXPECT_EQ(back.m_referenceText, "ref");
}

TEST(TextlineArchive, DamagedArchivesThrow)
{
    CKVOTextline l = line(1, 2, 3, 4, "5", "6");
    l.m_replacementList = {"A"};
    CArchive ar;
    l.Serialize(ar);
    std::string bytes = ar.GetBuffer();
    // Every strict prefix of a valid archive, from empty up to one byte short, must throw
    // vantor::Error rather than leave a half-loaded line.
    for (std::size_t cut = 0; cut < bytes.size(); ++cut) {
        CKVOTextline back;
        CArchive in(bytes.substr(0, cut));
        EXPECT_THROW(back.Serialize(in), vantor::Error) << cut;
    }
    // A replacement count far beyond the archive's size is refused before anything is allocated.
    std::string huge = bytes;
    // The offset steps back from the end over the bytes this line writes after its replacement
    // count, and lands on the four count bytes.
    const std::size_t countAt = bytes.size() - 1 - 2 - 4;
    huge.replace(countAt, 4, std::string("\xFF\xFF\xFF\x7F", 4));
    CKVOTextline back;
    CArchive in(huge);
    EXPECT_THROW(back.Serialize(in), vantor::Error);
}

TEST(TextlineClass, IsCreatableByNameWithSchemaOne)
{
    // Lookup by class name must find the registration for CKVOTextline with schema 1. The object
    // it creates must carry the constructor defaults (order quantity 1, group reference -1) and
    // report itself as a kvo::CObject.
    const kvo::CRuntimeClass* cls = kvo::CRuntimeClass::FromName("CKVOTextline");
    ASSERT_NE(cls, nullptr);
    EXPECT_EQ(cls->m_wSchema, 1);
    // The unique_ptr owns the created object, so it is deleted even when a later ASSERT ends the
    // test early.
    std::unique_ptr<kvo::CObject> obj(cls->CreateObject());
    ASSERT_NE(obj, nullptr);
    auto* l = dynamic_cast<CKVOTextline*>(obj.get());
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->m_orderQuantity, 1);
    EXPECT_EQ(l->m_groupRef, -1);
    EXPECT_TRUE(l->IsKindOf(&kvo::CObject::classCObject));
}
