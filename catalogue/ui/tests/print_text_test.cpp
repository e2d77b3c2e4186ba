// Text on paper, measured in the bold print font at 300 dpi on a memory context: a word is cut
// where cutting one character at a time cut it, and a text broken into lines keeps every line in
// its room and every word, whole or marked.
#include "printing/print_text.h"

#include "gdi/dc.h"
#include "gdi/objects.h"

#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace kvo::ui {
namespace {

class PrintText : public ::testing::Test {
protected:
    void SetUp() override
    {
        image.setDotsPerMeterX(11811); // 300 dpi
        image.setDotsPerMeterY(11811);
        vantor::gdi::LogFont bold;
        bold.height = -46;
        bold.weight = 700;
        bold.faceName = "DejaVu Sans";
        dc.selectFont(bold);
    }
    int width(const QString& text) const { return dc.getTextExtent(text).cx; }

    QImage image{16, 16, QImage::Format_RGB32};
    vantor::gdi::Dc dc{image};
};

TEST_F(PrintText, AWordIsCutWhereTheCharacterByCharacterCutWas)
{
    const QString ellipsis = PrintEllipsis();
    const QString words[] = {QStringLiteral("Kraftfahrzeugersatzteilgrosshandelsgesellschaft"),
                             QStringLiteral("\u00c4u\u00dferstgr\u00f6\u00dftm\u00f6glich"),
                             QStringLiteral("a\U0001F600b\U0001F600c\U0001F600d"), QString(2000, QLatin1Char('W'))};
    for (const QString& word : words) {
        // Among the rooms, one exactly as wide as a beginning with the mark.
        for (const int room : {0, 5, width(ellipsis), 100, 333, 700, width(word.left(9) + ellipsis), width(word) - 1}) {
            SCOPED_TRACE(word.left(20).toStdString() + " in " + std::to_string(room));
            // The cut as it was made: one character off the end at a time until it fits, and then
            // never half a pair of surrogates.
            QString expected = word;
            while (!expected.isEmpty() && width(expected + ellipsis) > room)
                expected.chop(1);
            if (!expected.isEmpty() && expected.back().isHighSurrogate())
                expected.chop(1);
            EXPECT_EQ(ShortenedToWidth(dc, word, room), expected + ellipsis);
        }
    }
}

TEST_F(PrintText, LinesKeepToTheirRoomAndLoseNoWordUnmarked)
{
    const QString text = QStringLiteral("Bremsscheibe vorn links  mit Schrauben\n\n%1 und Radlager\nEnde")
                             .arg(QString(300, QLatin1Char('Z')));
    for (const int room : {700, 1200, 2000}) {
        SCOPED_TRACE(room);
        const int first = room / 2;
        const std::vector<QString> lines = PrintLines(dc, text, room, first);
        ASSERT_FALSE(lines.empty());
        for (std::size_t i = 0; i < lines.size(); ++i)
            EXPECT_LE(width(lines[i]), i == 0 ? first : room) << lines[i].toStdString();
        // The words in order, the one wider than a line shortened to it with the mark.
        QStringList words;
        for (const QString& line : lines)
            words += line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        ASSERT_EQ(words.size(), 9);
        EXPECT_EQ(words.mid(0, 5).join(QLatin1Char(' ')), QStringLiteral("Bremsscheibe vorn links mit Schrauben"));
        EXPECT_TRUE(words[5].startsWith(QStringLiteral("ZZZ")) && words[5].endsWith(PrintEllipsis()));
        EXPECT_EQ(words.mid(6).join(QLatin1Char(' ')), QStringLiteral("und Radlager Ende"));
    }
    // A word wider than a narrower first line starts on the second; a blank line inside stays.
    const std::vector<QString> narrow = PrintLines(dc, QStringLiteral("Bremsscheibe\n\nEnde"), 1000, 10);
    EXPECT_EQ(narrow,
              (std::vector<QString>{QString(), QStringLiteral("Bremsscheibe"), QString(), QStringLiteral("Ende")}));
    EXPECT_TRUE(PrintLines(dc, QStringLiteral(" \n\n"), 1000, 1000).empty());

    // Cut to two lines, the second marked; a line too wide for the mark is shortened to take it.
    std::vector<QString> cut = PrintLines(dc, QStringLiteral("eins\nzwei\ndrei"), 1000, 1000);
    CutLines(dc, cut, 2, 1000, 1000);
    EXPECT_EQ(cut, (std::vector<QString>{QStringLiteral("eins"), QStringLiteral("zwei") + PrintEllipsis()}));
    std::vector<QString> full{QStringLiteral("Bremsscheibe"), QStringLiteral("vorn")};
    const int room = width(QStringLiteral("Bremsscheibe"));
    CutLines(dc, full, 1, 1000, room);
    ASSERT_EQ(full.size(), 1u);
    EXPECT_TRUE(full[0].endsWith(PrintEllipsis()));
    EXPECT_LE(width(full[0]), room);
    EXPECT_TRUE(QStringLiteral("Bremsscheibe").startsWith(full[0].chopped(1)));
}

// A word cut where a letter and the marks above or below it make one character: the cut keeps the
// character whole, with its marks, or leaves it out, so that no letter is printed as another.
TEST_F(PrintText, AWordIsCutBetweenCharactersNotBetweenALetterAndItsMarks)
{
    struct Case {
        QString character; // one character as printed, of several code units
        const char* name;
    };
    for (const Case& c : {Case{QStringLiteral("e\u0301"), "e with a combining acute"},
                          Case{QStringLiteral("\u0e17\u0e35\u0e48"), "Thai tho thahan with sara ii and mai ek"},
                          Case{QStringLiteral("a\u0308\u0323"), "a with two marks"}}) {
        const QString word = c.character.repeated(300);
        for (int room = 100; room < 1500; room += 37) {
            SCOPED_TRACE(std::string(c.name) + " in " + std::to_string(room));
            const QString cut = ShortenedToWidth(dc, word, room);
            ASSERT_TRUE(cut.endsWith(PrintEllipsis()));
            EXPECT_EQ(cut.chopped(1).size() % c.character.size(), 0) << cut.toStdString();
            EXPECT_LE(width(cut), room);
        }
    }
}

// Lines cut to a number of lines where the next line is blank: the text after the blank line is
// left out, and the last line kept says so; blank lines at the end of a text leave nothing out.
TEST_F(PrintText, LinesCutAtABlankLineEndInTheMark)
{
    const QString e = PrintEllipsis();
    struct Case {
        const char* text;
        std::vector<QString> printed; // cut to two lines
    };
    for (const Case& c : {Case{"eins\nzwei\n\ndrei", {QStringLiteral("eins"), QStringLiteral("zwei") + e}},
                          Case{"eins\n\nzwei\ndrei", {QStringLiteral("eins"), e}},
                          Case{"eins\nzwei\n\n \n", {QStringLiteral("eins"), QStringLiteral("zwei")}}}) {
        SCOPED_TRACE(c.text);
        std::vector<QString> lines = PrintLines(dc, QString::fromUtf8(c.text), 1000, 1000, 2);
        CutLines(dc, lines, 2, 1000, 1000);
        EXPECT_EQ(lines, c.printed);
    }
}

// A paragraph's indentation where its first word takes the whole line: the line keeps to its room,
// so that the word's mark is not pushed past the edge.
TEST_F(PrintText, AnIndentedWordAsWideAsTheLineKeepsToIt)
{
    const QString word(300, QLatin1Char('Z'));
    const int room = 1200;
    for (const QString& text :
         {QStringLiteral("   ") + word, QStringLiteral("Kopf\n") + QString(60, QLatin1Char(' ')) + word,
          QStringLiteral("  Kraftfahrzeugersatzteilgrosshandelsgesellschaft")}) {
        SCOPED_TRACE(text.left(20).toStdString());
        const int first = text.startsWith(QLatin1Char(' ')) ? room : room / 2;
        const std::vector<QString> lines = PrintLines(dc, text, room, first);
        ASSERT_FALSE(lines.empty());
        for (std::size_t i = 0; i < lines.size(); ++i)
            EXPECT_LE(width(lines[i]), i == 0 ? first : room) << lines[i].toStdString();
        const QString last = lines.back().trimmed();
        // The word itself, on the last line.
        EXPECT_TRUE(last.startsWith(text.split(QLatin1Char(' '), Qt::SkipEmptyParts).last().left(5)))
            << last.toStdString();
    }
}

// Texts of every script, with and without blanks, broken into lines of several rooms: each line
// keeps to its room and ends where the language allows a break, between the runs listed here (a
// run keeps the blanks after it, which the line's end drops), and every character is on a line
// once, none left out or shortened.
TEST_F(PrintText, TextsBreakWhereTheirLanguageAllowsAndKeepEveryCharacter)
{
    struct Case {
        const char* name;
        std::vector<const char*> runs;
    };
    const Case cases[] = {
        {"Japanese",
         {"今", "日", "は", "良", "い", "天", "気", "で", "す", "ね。", "明", "日", "も", "晴", "れ", "る", "で",
          "しょ", "う。"}},
        {"Japanese with blanks", {"部", "品 ", "番", "号 ", "を ", "確", "認 ", "し", "て ", "く", "だ", "さ", "い"}},
        {"Chinese", {"我", "们", "今", "天", "去", "公", "园", "散", "步", "吧，", "天", "气", "很", "好。"}},
        {"Thai", {"สวัสดี", "ครับ", "วัน", "นี้", "อากาศ", "ดี", "มาก", "เรา", "จะ", "ไป", "เที่ยว", "ทะเล", "กัน"}},
        {"Thai with blanks", {"สวัสดี", "ครับ ", "วัน", "นี้", "อากาศ", "ดี ", "มาก"}},
        {"German", {"Bremsscheibe ", "vorn ", "links ", "mit ", "Schrauben ", "und ", "Radlager"}},
        {"German without blanks",
         {"Bremsscheibe/", "Bremsbelag-", "Satz/", "Radlager-", "Lagerschale/", "Zylinderkopf-", "Dichtung"}},
        {"English", {"Brake ", "disc ", "front ", "left ", "with ", "screws ", "and ", "wheel ", "bearing"}},
        {"English without blanks", {"brake-", "disc/", "brake-", "pad/", "wheel-", "bearing"}},
        // Qt's rules keep these figures together across their blanks; a blank breaks them all the same.
        {"Part numbers and years",
         {"97 ", "46 ", "686, ", "737258, ", "74 ", "64 ", "684, ", "1988-1989, ", "1990, ", "M47, ", "AW70"}},
    };
    for (const Case& c : cases) {
        QString text;
        int widest = 0;
        for (const char* run : c.runs) {
            text += QString::fromUtf8(run);
            widest = std::max(widest, width(QString::fromUtf8(run).trimmed()));
        }
        // From the widest run, which takes a line of its own, to a room for many runs.
        for (const int room : {widest, widest * 2, widest * 5}) {
            SCOPED_TRACE(std::string(c.name) + " in " + std::to_string(room));
            const std::vector<QString> lines = PrintLines(dc, text, room, room);
            ASSERT_FALSE(lines.empty());
            // Each line is the next runs, whole, without the blanks at its end.
            std::size_t next = 0;
            for (const QString& line : lines) {
                EXPECT_LE(width(line), room) << line.toStdString();
                QString taken;
                while (next < c.runs.size() && taken.size() < line.size())
                    taken += QString::fromUtf8(c.runs[next++]);
                EXPECT_EQ(taken.trimmed(), line) << "a line that does not end between two runs";
            }
            EXPECT_EQ(next, c.runs.size()) << "runs left out";
        }
    }
}

// A run that no break divides, wider than a whole line, is the only text shortened: the runs before
// and after it print whole on lines of their own.
TEST_F(PrintText, OnlyARunWiderThanTheLineIsShortened)
{
    const QString run(300, QLatin1Char('W'));
    const int room = 1000;
    for (const auto& [before, after] : {std::pair{QStringLiteral("今日は"), QStringLiteral("です")},
                                        std::pair{QStringLiteral("Brake "), QStringLiteral(" disc")}}) {
        SCOPED_TRACE(before.toStdString());
        const std::vector<QString> lines = PrintLines(dc, before + run + after, room, room);
        ASSERT_EQ(lines.size(), 3u);
        EXPECT_EQ(lines[0], before.trimmed());
        EXPECT_TRUE(lines[1].startsWith(QStringLiteral("WWW")) && lines[1].endsWith(PrintEllipsis()))
            << lines[1].toStdString();
        EXPECT_LE(width(lines[1]), room);
        EXPECT_EQ(lines[2], after.trimmed());
    }
}

} // namespace
} // namespace kvo::ui
