// A reader for the small part of RTF that the model information files use: groups, paragraphs
// (\par), line breaks (\line), tabs, bold, italic, underline, font size (\fs), colour from the
// colour table (\cf), hexadecimal bytes (\'hh) in the file's code page (\ansicpg), Unicode
// characters (\uN with their fallback skipped). Destinations (\*, the font table, the style sheet,
// the document information, pictures) add no text. Other control words are passed over.
//
// Hostile files are bounded: nesting deeper than kMaxRtfDepth keeps the innermost formatting of
// that depth, a missing closing brace ends the text, and input beyond kMaxRtfBytes is not read.
// The document is built so that the rich edit lays it out quickly whatever the file: a run of more
// than kMaxRtfUnbrokenRun characters with no place to break a line gets a zero-width space, and a
// paragraph longer than kMaxRtfParagraphLength goes on in a new paragraph from its next place to
// break. The work is linear in the file: each run of one format is one insertion, and a file of
// more than kMaxRtfFormatRuns runs keeps the format of the last one for the rest of its text;
// after kMaxRtfParagraphs paragraphs a paragraph mark ends a line (U+2028) instead, which looks
// the same, as this reader gives paragraphs no format of their own.
#pragma once

#include <cstddef>
#include <string_view>

class QTextDocument;

namespace kvo::ui {

inline constexpr int kMaxRtfDepth = 256;
inline constexpr std::size_t kMaxRtfBytes = 4 * 1024 * 1024;
inline constexpr int kMaxRtfUnbrokenRun = 200;
inline constexpr int kMaxRtfParagraphLength = 4096;
inline constexpr int kMaxRtfFormatRuns = 50000;
inline constexpr int kMaxRtfParagraphs = 10000;

// Replaces the document's content with the text of `rtf`; false when it is not RTF (no "{\rtf").
bool ReadRtf(std::string_view rtf, QTextDocument& document);

} // namespace kvo::ui
