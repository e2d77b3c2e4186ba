#include "framework/rtf_reader.h"

#include <QColor>
#include <QStringDecoder>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <cctype>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kvo::ui {

namespace {

struct GroupState {
    bool bold = false, italic = false, underline = false;
    int halfPoints = 24;
    int colour = 0;
    bool skip = false; // inside a destination that adds no text
    bool colourTable = false;
    int unicodeSkip = 1; // \ucN: fallback characters after \uN
};

class Reader {
public:
    Reader(std::string_view rtf, QTextDocument& document) : m_rtf(rtf.substr(0, kMaxRtfBytes)), m_cursor(&document)
    {
        m_stack.push_back(GroupState{});
        setCodePage(1252);
    }

    // Builds the whole document in one edit block: outside one, the cursor lays out the paragraph
    // after every insertion to keep its horizontal position, which makes a paragraph of many short
    // runs cost the square of its length.
    void run()
    {
        m_cursor.beginEditBlock();
        while (m_pos < m_rtf.size()) {
            const char c = m_rtf[m_pos];
            if (c == '{') {
                ++m_pos;
                openGroup();
            } else if (c == '}') {
                ++m_pos;
                closeGroup();
            } else if (c == '\\') {
                ++m_pos;
                controlSymbol();
            } else if (c == '\r' || c == '\n') {
                ++m_pos;
            } else {
                ++m_pos;
                if (m_fallbackLeft > 0) {
                    --m_fallbackLeft;
                    continue;
                }
                addByte(c);
            }
        }
        flush();
        insertPending();
        m_cursor.endEditBlock();
    }

private:
    GroupState& state() { return m_stack.back(); }

    void openGroup()
    {
        m_fallbackLeft = 0;
        if (int(m_stack.size()) >= kMaxRtfDepth) {
            ++m_overflow; // deeper groups share the deepest state
            return;
        }
        flushBytes();
        m_stack.push_back(m_stack.back());
        m_stack.back().colourTable = false;
    }

    void closeGroup()
    {
        m_fallbackLeft = 0;
        if (m_overflow > 0) {
            --m_overflow;
            return;
        }
        if (m_stack.size() <= 1)
            return; // an unbalanced closing brace
        flush();
        m_stack.pop_back();
    }

    void controlSymbol()
    {
        if (m_pos >= m_rtf.size())
            return;
        const char c = m_rtf[m_pos];
        if (!std::isalpha(static_cast<unsigned char>(c))) {
            ++m_pos;
            if (c == '\'') {
                hexByte();
            } else if (c == '*') {
                state().skip = true;
            } else if (c == '\\' || c == '{' || c == '}') {
                if (m_fallbackLeft > 0)
                    --m_fallbackLeft;
                else
                    addByte(c);
            } else if (c == '~') {
                addText(QString(QChar(0x00A0)));
            } else if (c == '_') {
                addText(QString(QChar(0x2011)));
            } else if (c == '\r' || c == '\n') {
                paragraph();
            }
            return;
        }
        std::string word;
        while (m_pos < m_rtf.size() && std::isalpha(static_cast<unsigned char>(m_rtf[m_pos])) && word.size() < 32)
            word += m_rtf[m_pos++];
        std::optional<long> parameter;
        bool negative = false;
        if (m_pos < m_rtf.size() && m_rtf[m_pos] == '-') {
            negative = true;
            ++m_pos;
        }
        long value = 0;
        int digits = 0;
        while (m_pos < m_rtf.size() && std::isdigit(static_cast<unsigned char>(m_rtf[m_pos]))) {
            if (digits < 10)
                value = value * 10 + (m_rtf[m_pos] - '0');
            ++digits;
            ++m_pos;
        }
        if (digits > 0)
            parameter = negative ? -value : value;
        if (m_pos < m_rtf.size() && m_rtf[m_pos] == ' ')
            ++m_pos; // the delimiting blank belongs to the control word
        controlWord(word, parameter);
    }

    void controlWord(const std::string& word, std::optional<long> parameter)
    {
        if (word == "u") {
            if (parameter) {
                long code = *parameter;
                if (code < 0)
                    code += 65536;
                if (code > 0 && code < 65536)
                    addText(QString(QChar(static_cast<char16_t>(code))));
                m_fallbackLeft = state().unicodeSkip;
            }
            return;
        }
        m_fallbackLeft = 0;
        GroupState& s = state();
        const bool on = !parameter || *parameter != 0;
        if (word == "par") {
            paragraph();
        } else if (word == "line") {
            addText(QString(QChar::LineSeparator));
        } else if (word == "tab") {
            addText(QStringLiteral("\t"));
        } else if (word == "b") {
            formatChange([&] { s.bold = on; });
        } else if (word == "i") {
            formatChange([&] { s.italic = on; });
        } else if (word == "ul") {
            formatChange([&] { s.underline = on; });
        } else if (word == "ulnone") {
            formatChange([&] { s.underline = false; });
        } else if (word == "plain") {
            formatChange([&] {
                s.bold = s.italic = s.underline = false;
                s.halfPoints = 24;
                s.colour = 0;
            });
        } else if (word == "fs") {
            if (parameter && *parameter > 0 && *parameter <= 3276)
                formatChange([&] { s.halfPoints = int(*parameter); });
        } else if (word == "cf") {
            formatChange([&] { s.colour = parameter ? int(*parameter) : 0; });
        } else if (word == "uc") {
            if (parameter && *parameter >= 0 && *parameter <= 10)
                s.unicodeSkip = int(*parameter);
        } else if (word == "ansicpg") {
            if (parameter)
                setCodePage(int(*parameter));
        } else if (word == "colortbl") {
            s.skip = true;
            s.colourTable = true;
            m_colours.clear();
            m_red = m_green = m_blue = 0;
            m_colourGiven = false;
        } else if (word == "red" || word == "green" || word == "blue") {
            if (s.colourTable && parameter) {
                const int v = int(std::clamp<long>(*parameter, 0, 255));
                (word == "red" ? m_red : word == "green" ? m_green : m_blue) = v;
                m_colourGiven = true;
            }
        } else if (word == "fonttbl" || word == "stylesheet" || word == "info" || word == "pict" || word == "header" ||
                   word == "footer" || word == "generator" || word == "listtable" || word == "listoverridetable" ||
                   word == "filetbl" || word == "revtbl" || word == "object" || word == "themedata" ||
                   word == "latentstyles" || word == "datastore" || word == "xmlnstbl") {
            s.skip = true;
        }
    }

    template <typename Change>
    void formatChange(Change change)
    {
        flush();
        change();
    }

    void setCodePage(int codePage)
    {
        flushBytes();
        m_decoder = std::make_unique<QStringDecoder>(QString("windows-%1").arg(codePage).toLatin1().constData());
        if (!m_decoder->isValid())
            m_decoder = std::make_unique<QStringDecoder>(QStringDecoder::Latin1);
    }

    void hexByte()
    {
        int value = 0;
        for (int i = 0; i < 2; ++i) {
            if (m_pos >= m_rtf.size() || !std::isxdigit(static_cast<unsigned char>(m_rtf[m_pos])))
                return;
            const char h = m_rtf[m_pos++];
            value = value * 16 + (std::isdigit(static_cast<unsigned char>(h)) ? h - '0' : std::tolower(h) - 'a' + 10);
        }
        if (m_fallbackLeft > 0) {
            --m_fallbackLeft;
            return;
        }
        addByte(static_cast<char>(value));
    }

    void addByte(char c)
    {
        GroupState& s = state();
        if (s.colourTable) {
            if (c == ';') {
                m_colours.push_back(m_colourGiven ? QColor(m_red, m_green, m_blue) : QColor());
                m_red = m_green = m_blue = 0;
                m_colourGiven = false;
            }
            return;
        }
        if (s.skip)
            return;
        m_bytes.push_back(c);
    }

    void addText(const QString& text)
    {
        if (state().skip)
            return;
        flushBytes();
        m_run += text;
    }

    void flushBytes()
    {
        if (m_bytes.empty())
            return;
        m_run += (*m_decoder)(QByteArray(m_bytes.data(), qsizetype(m_bytes.size())));
        m_bytes.clear();
    }

    void flush()
    {
        flushBytes();
        if (m_run.isEmpty())
            return;
        const GroupState& s = state();
        QTextCharFormat format;
        format.setFontWeight(s.bold ? QFont::Bold : QFont::Normal);
        format.setFontItalic(s.italic);
        format.setFontUnderline(s.underline);
        format.setFontPointSize(s.halfPoints / 2.0);
        if (s.colour > 0 && std::size_t(s.colour) < m_colours.size() && m_colours[std::size_t(s.colour)].isValid())
            format.setForeground(m_colours[std::size_t(s.colour)]);
        layOut(m_run, format);
        m_run.clear();
    }

    // Inserts the text so that the rich edit never lays out much at once: the edit lays out a
    // paragraph as a whole and looks for each line's end from the line's start, so one paragraph
    // of megabytes, or one word of a million letters, costs it minutes. A run of more than
    // kMaxRtfUnbrokenRun characters without a place to break gets one (a zero-width space, so
    // it wraps as a long word does); a paragraph that has reached kMaxRtfParagraphLength ends
    // at the next such place and goes on in a new one.
    void layOut(const QString& text, const QTextCharFormat& format)
    {
        QString segment;
        segment.reserve(std::min<qsizetype>(text.size(), kMaxRtfParagraphLength) + 64);
        const auto endParagraph = [&] {
            append(segment, format);
            segment.clear();
            insertPending();
            m_cursor.insertBlock();
            m_paragraphLength = 0;
            m_unbroken = 0;
        };
        for (const QChar c : text) {
            const bool breakable = c.isSpace() || c == QChar(0x200B) || c == QChar('-');
            if (breakable) {
                m_unbroken = 0;
            } else if (!c.isLowSurrogate() && ++m_unbroken > kMaxRtfUnbrokenRun) {
                if (m_paragraphLength >= kMaxRtfParagraphLength) {
                    endParagraph();
                } else {
                    segment += QChar(0x200B);
                    ++m_paragraphLength;
                }
                m_unbroken = 1;
            }
            segment += c;
            ++m_paragraphLength;
            if (breakable && m_paragraphLength >= kMaxRtfParagraphLength)
                endParagraph();
        }
        if (!segment.isEmpty())
            append(segment, format);
    }

    // Adjacent runs of one format ("{\b a}{\b b}", "\b a\b b") become one insertion, so one
    // fragment of the document.
    void append(const QString& text, const QTextCharFormat& format)
    {
        // Past the bound on runs the text keeps the format of the last run counted.
        const QTextCharFormat used = m_formatRuns >= kMaxRtfFormatRuns ? m_lastFormat : format;
        if (!m_pending.isEmpty() && used != m_pendingFormat)
            insertPending();
        if (m_formatRuns == 0 || used != m_lastFormat) {
            ++m_formatRuns;
            m_lastFormat = used;
        }
        m_pending += text;
        m_pendingFormat = used;
    }

    void insertPending()
    {
        if (m_pending.isEmpty())
            return;
        m_cursor.insertText(m_pending, m_pendingFormat);
        m_pending.clear();
    }

    void paragraph()
    {
        if (state().skip)
            return;
        if (m_paragraphs >= kMaxRtfParagraphs) {
            addText(QString(QChar::LineSeparator));
            return;
        }
        ++m_paragraphs;
        flush();
        insertPending();
        m_cursor.insertBlock();
        m_paragraphLength = 0;
        m_unbroken = 0;
    }

    std::string_view m_rtf;
    std::size_t m_pos = 0;
    QTextCursor m_cursor;
    std::vector<GroupState> m_stack;
    int m_overflow = 0;
    int m_fallbackLeft = 0;
    std::unique_ptr<QStringDecoder> m_decoder;
    std::string m_bytes;
    QString m_run;
    QString m_pending; // text of one format not yet inserted
    QTextCharFormat m_pendingFormat;
    QTextCharFormat m_lastFormat; // of the last run counted
    int m_formatRuns = 0;
    int m_paragraphs = 0;            // ended by a paragraph mark
    qsizetype m_paragraphLength = 0; // characters of the paragraph being filled
    int m_unbroken = 0;              // characters since the last place the text may break
    std::vector<QColor> m_colours;
    int m_red = 0, m_green = 0, m_blue = 0;
    bool m_colourGiven = false;
};

} // namespace

bool ReadRtf(std::string_view rtf, QTextDocument& document)
{
    document.clear();
    if (rtf.substr(0, 5) != "{\\rtf")
        return false;
    // Nothing read is ever undone: no undo history of the building is kept.
    const bool undo = document.isUndoRedoEnabled();
    document.setUndoRedoEnabled(false);
    Reader(rtf, document).run();
    document.setUndoRedoEnabled(undo);
    return true;
}

} // namespace kvo::ui
