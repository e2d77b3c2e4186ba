// The model information's RTF reader: formatting, paragraphs and breaks, the colour table, code
// pages, Unicode characters, destinations without text, and hostile files.
#include "framework/rtf_reader.h"

#include "qtui/testing/test_application.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>

#include <algorithm>

#include <gtest/gtest.h>

namespace kvo::ui {
namespace {

// The text fragments as "text|b|i|u|colour|points" (equal neighbours are one fragment), a paragraph as "¶".
std::vector<std::string> fragments(const QTextDocument& document)
{
    std::vector<std::string> out;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (block != document.begin())
            out.push_back("¶");
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            const QTextCharFormat c = f.charFormat();
            std::string text = f.text().toStdString() + "|" + (c.fontWeight() == QFont::Bold ? "b" : "") + "|" +
                               (c.fontItalic() ? "i" : "") + "|" + (c.fontUnderline() ? "u" : "") + "|";
            if (c.hasProperty(QTextFormat::ForegroundBrush))
                text += c.foreground().color().name().toStdString();
            text += "|" + std::to_string(static_cast<int>(c.fontPointSize()));
            out.push_back(text);
        }
    }
    return out;
}

std::string plain(const char* rtf)
{
    QTextDocument document;
    EXPECT_TRUE(ReadRtf(rtf, document)) << rtf;
    return document.toPlainText().toStdString();
}

// The document's text without the places to break and the paragraph ends the reader adds.
QString withoutAddedBreaks(const QTextDocument& document)
{
    QString text = document.toPlainText();
    text.remove(QChar(0x200B));
    text.remove(QChar('\n'));
    return text;
}

class RtfReader : public ::testing::Test {
protected:
    void SetUp() override { vantor::qtui::testApplication(); }
};

TEST_F(RtfReader, FormatsParagraphsBreaksTabsAndColours)
{
    QTextDocument document;
    ASSERT_TRUE(ReadRtf("{\\rtf1\\ansi{\\colortbl;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}"
                        "a{\\b b}{\\i c}{\\ul d}\\ul e\\ulnone f\\par {\\cf2\\fs40 g}\\tab h\\line i}",
                        document));
    EXPECT_EQ(fragments(document), (std::vector<std::string>{"a|||||12", "b|b||||12", "c||i|||12", "de|||u||12",
                                                             "f|||||12", "¶", "g||||#0000ff|20", "\th\u2028i|||||12"}));
}

TEST_F(RtfReader, DecodesBytesInTheFilesCodePageAndUnicodeCharactersOnce)
{
    EXPECT_EQ(plain("{\\rtf1\\ansi\\ansicpg1252 \\'e9}"), "\xc3\xa9"); // é
    EXPECT_EQ(plain("{\\rtf1\\ansi\\ansicpg1251 \\'e9}"), "\xd0\xb9"); // й
    EXPECT_EQ(plain("{\\rtf1 \\u8364?}"), "\xe2\x82\xac");             // € without the "?"
    EXPECT_EQ(plain("{\\rtf1\\uc2 \\u8364\\'80\\'80x}"), "\xe2\x82\xac"
                                                         "x"); // two fallback bytes
    EXPECT_EQ(plain("{\\rtf1 \\u-3913?}"), "\xef\x82\xb7");    // negative: 65536 - 3913
    EXPECT_EQ(plain("{\\rtf1 a\\{b\\}c\\\\d}"), "a{b}c\\d");
}

TEST_F(RtfReader, DestinationsFontTablesAndPicturesAddNoText)
{
    EXPECT_EQ(plain("{\\rtf1{\\fonttbl{\\f0\\fswiss Arial;}{\\f1 Times;}}{\\*\\generator x}"
                    "{\\stylesheet{\\s0 Normal;}}{\\info{\\title T}}"
                    "A{\\pict\\wmetafile8 0102ABCDEF}{\\*\\unknown q}B}"),
              "AB");
}

TEST_F(RtfReader, HostileFilesAreBounded)
{
    QTextDocument document;
    EXPECT_FALSE(ReadRtf("plain text", document));
    EXPECT_FALSE(ReadRtf("", document));
    // 100,000 nested groups with text inside, never closed.
    std::string deep = "{\\rtf1 ";
    deep += std::string(100000, '{');
    deep += "\\b deep";
    EXPECT_TRUE(ReadRtf(deep, document));
    EXPECT_EQ(document.toPlainText().toStdString(), "deep");
    // Closing more groups than were opened, then text.
    EXPECT_EQ(plain("{\\rtf1 a}}}}b"), "ab");
    // 10 MB of text: only the reader's bound is read.
    std::string big = "{\\rtf1 " + std::string(10 * 1024 * 1024, 'x') + "}";
    EXPECT_TRUE(ReadRtf(big, document));
    const std::size_t read = withoutAddedBreaks(document).size();
    EXPECT_LE(read, kMaxRtfBytes);
    EXPECT_GT(read, kMaxRtfBytes - 16);
    // Broken control words and escapes at the end.
    EXPECT_EQ(plain("{\\rtf1 a\\'4"), "a");
    EXPECT_EQ(plain("{\\rtf1 a\\fs99999999999999999 b\\"), "ab");
}

// A file of one endless word or one endless paragraph is built so that the rich edit never lays out
// much at once (its layout time grows with the square of a paragraph's or a word's length).
TEST_F(RtfReader, LongRunsAndParagraphsAreLaidOutInBoundedPieces)
{
    struct Case {
        const char* name;
        std::string text;
    };
    std::string words;
    while (words.size() < 300000)
        words += "brake disc ";
    const Case cases[] = {
        {"one word", std::string(1000000, 'x')},
        {"one paragraph of words", words},
        {"words with long runs", "a " + std::string(450, 'y') + " b-" + std::string(250, 'z')},
    };
    for (const Case& c : cases) {
        QTextDocument document;
        ASSERT_TRUE(ReadRtf("{\\rtf1 " + c.text + "}", document));
        EXPECT_EQ(withoutAddedBreaks(document).toStdString(), c.text) << c.name;
        for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
            const QString text = block.text();
            EXPECT_LE(text.size(), kMaxRtfParagraphLength + kMaxRtfUnbrokenRun + 1) << c.name;
            int unbroken = 0;
            for (const QChar ch : text) {
                unbroken = (ch.isSpace() || ch == QChar(0x200B) || ch == QChar('-')) ? 0 : unbroken + 1;
                ASSERT_LE(unbroken, kMaxRtfUnbrokenRun) << c.name;
            }
        }
    }
    // Ordinary text is left as it is: words up to the bound, paragraphs up to theirs.
    EXPECT_EQ(plain(("{\\rtf1 " + std::string(200, 'w') + " end\\par next}").c_str()),
              std::string(200, 'w') + " end\nnext");
    // The places to break go where the text may break, after the bound.
    EXPECT_EQ(plain(("{\\rtf1 " + std::string(201, 'w') + "}").c_str()), std::string(200, 'w') + "\u200Bw");
}

// Files at the reader's bound whose format changes every word or letter: the whole text is kept,
// each character with the format its file gives it (worked out from the file's pattern, a key
// per character) up to the bound on runs, and adjacent runs of one format are one fragment.
TEST_F(RtfReader, FormattedFilesAtTheBoundKeepTheirTextAndFormats)
{
    // A unit of the file's body, the text it adds and each of its characters' format keys.
    struct Unit {
        std::string rtf, text, keys;
    };
    struct Case {
        const char* name;
        std::string head;     // after "{\rtf1 "
        Unit first, repeated; // the body: first once, then repeated up to the bound
        char (*key)(const QTextCharFormat&);
    };
    const auto bold = [](const QTextCharFormat& f) { return f.fontWeight() == QFont::Bold ? 'b' : 'n'; };
    const auto colour = [](const QTextCharFormat& f) {
        if (!f.hasProperty(QTextFormat::ForegroundBrush))
            return 'n';
        const QColor c = f.foreground().color();
        return c == QColor(255, 0, 0) ? 'r' : c == QColor(0, 128, 0) ? 'g' : '?';
    };
    const auto size = [](const QTextCharFormat& f) { return char('0' + int(f.fontPointSize()) % 10); };
    const auto nested = [](const QTextCharFormat& f) {
        return char('0' + (f.fontWeight() == QFont::Bold ? 4 : 0) + (f.fontItalic() ? 2 : 0) +
                    (f.fontUnderline() ? 1 : 0));
    };
    const std::string colours = "{\\colortbl;\\red255\\green0\\blue0;\\red0\\green128\\blue0;}";
    // "{\rtf1" opens the first group: 253 more and a unit's groups reach the depth bound exactly;
    // 300 more and they lie past it, sharing the deepest group's state, so that \i and \ul stay on.
    const Case cases[] = {
        {"bold toggled every letter", "", {}, {"\\b a\\b0 a", "aa", "bn"}, +bold},
        {"bold and plain words", "", {}, {"\\b brake \\b0 disc ", "brake disc ", "bbbbbbnnnnn"}, +bold},
        {"a colour a word", colours, {}, {"\\cf1 brake \\cf2 disc ", "brake disc ", "rrrrrrggggg"}, +colour},
        {"a font size a word", "", {}, {"\\fs20 brake \\fs28 disc ", "brake disc ", "00000044444"}, +size},
        {"groups at the depth bound",
         std::string(253, '{') + "\\b ",
         {},
         {"{\\i a}{\\ul b}c ", "abc ", "6544"},
         +nested},
        {"groups past the depth bound",
         std::string(300, '{') + "\\b ",
         {"{\\i a}{\\ul b}c ", "abc ", "6777"},
         {"{\\i a}{\\ul b}c ", "abc ", "7777"},
         +nested},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string rtf = "{\\rtf1 " + c.head + c.first.rtf;
        std::string text = c.first.text, keys = c.first.keys;
        while (rtf.size() + c.repeated.rtf.size() < kMaxRtfBytes) {
            rtf += c.repeated.rtf;
            text += c.repeated.text;
            keys += c.repeated.keys;
        }
        // Past kMaxRtfFormatRuns runs the text keeps the last run's format.
        int runs = 1;
        for (std::size_t i = 1; i < keys.size(); ++i) {
            if (keys[i] != keys[i - 1] && runs++ >= kMaxRtfFormatRuns) {
                std::fill(keys.begin() + std::ptrdiff_t(i), keys.end(), keys[i - 1]);
                break;
            }
        }
        QTextDocument document;
        ASSERT_TRUE(ReadRtf(rtf, document));
        std::string gotText, gotKeys;
        gotText.reserve(text.size());
        gotKeys.reserve(keys.size());
        int fragments = 0;
        bool sameAsPrevious = false;
        QTextCharFormat previous;
        for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
            fragments = 0; // neighbours within a paragraph
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                const QTextFragment f = it.fragment();
                sameAsPrevious = sameAsPrevious || (fragments > 0 && f.charFormat() == previous);
                previous = f.charFormat();
                ++fragments;
                const char key = c.key(f.charFormat());
                for (const QChar ch : f.text()) {
                    if (ch == QChar(0x200B))
                        continue; // a place to break the reader added
                    gotText += char(ch.unicode());
                    gotKeys += key;
                }
            }
        }
        ASSERT_EQ(gotText.size(), text.size());
        EXPECT_TRUE(gotText == text);
        EXPECT_TRUE(gotKeys == keys) << "first difference at "
                                     << std::mismatch(gotKeys.begin(), gotKeys.end(), keys.begin()).first -
                                            gotKeys.begin();
        EXPECT_FALSE(sameAsPrevious) << "two neighbouring fragments of one format";
    }
}

// Past kMaxRtfParagraphs paragraphs a paragraph mark ends a line within the last paragraph.
TEST_F(RtfReader, ParagraphMarksPastTheBoundEndLines)
{
    std::string rtf = "{\\rtf1 ";
    for (int i = 0; i < kMaxRtfParagraphs + 3; ++i)
        rtf += "p\\par ";
    QTextDocument document;
    ASSERT_TRUE(ReadRtf(rtf + "end}", document));
    EXPECT_EQ(document.blockCount(), kMaxRtfParagraphs + 1);
    EXPECT_EQ(document.lastBlock().text(), QString("p\u2028p\u2028p\u2028end"));
}

} // namespace
} // namespace kvo::ui
