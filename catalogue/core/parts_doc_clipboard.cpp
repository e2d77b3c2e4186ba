// The document's line buffer (copied or cut part lines for paste and undo) and its use of the
// system clipboard.
#include "core/parts_doc.h"

#include "messages/messages.h"

namespace kvo {

namespace {

// The clipboard's messages.
constexpr std::uint32_t kClipboardNotOpened = 1312;  // "The clipboard could not be opened."
constexpr std::uint32_t kClipboardNotEmptied = 1313; // "The clipboard could not be emptied."
constexpr std::uint32_t kClipboardNotWritten = 1315; // "The text could not be put on the clipboard."

void tell(std::uint32_t stringId)
{
    vantor::messages::messageBoxId(stringId);
}

} // namespace

bool CPartsDoc::CopyLine(const CKVOTextline& line, bool partNumberOnly, bool replace)
{
    m_lineBufferMode = Copy;
    auto copy = std::make_unique<CKVOTextline>(line);
    // "X" in front marks a new article; it is no part of the number.
    if (!copy->m_partNo.empty() && copy->m_partNo.front() == 'X')
        copy->m_partNo.erase(0, 1);
    const std::string text = partNumberOnly ? copy->m_partNo : copy->GetCopyText();
    m_lineBuffer.push_back(std::move(copy));
    return CopyTextToClipboard(text, replace);
}

bool CPartsDoc::CutLine(const CKVOTextline& line, bool partNumberOnly)
{
    const bool copied = CopyLine(line, partNumberOnly, true);
    m_lineBufferMode = Cut;
    return copied;
}

void CPartsDoc::ClearClipboard()
{
    m_lineBufferMode = None;
    m_lineBuffer.clear();
    m_pasteCursor = m_undoCursor = 0;
    // Only this document's own text leaves the system clipboard; what the user copied in other
    // programs stays.
    if (!m_clipboard || !m_clipboardText)
        return;
    if (!m_clipboard->Open()) {
        tell(kClipboardNotOpened);
        return;
    }
    if (m_clipboard->GetText() == m_clipboardText) {
        if (!m_clipboard->Empty())
            tell(kClipboardNotEmptied);
    }
    m_clipboard->Close();
    m_clipboardText.reset();
}

const CKVOTextline* CPartsDoc::GetFirstPasteLine()
{
    if (m_lineBuffer.empty())
        return nullptr;
    m_lineBufferMode = Paste;
    m_pasteCursor = 1;
    return m_lineBuffer.front().get();
}

const CKVOTextline* CPartsDoc::GetNextPasteLine()
{
    if (m_pasteCursor == 0 || m_pasteCursor >= m_lineBuffer.size())
        return nullptr;
    return m_lineBuffer[m_pasteCursor++].get();
}

const CKVOTextline* CPartsDoc::GetFirstUndoLine()
{
    if (m_lineBuffer.empty())
        return nullptr;
    m_undoCursor = 1;
    return m_lineBuffer.front().get();
}

const CKVOTextline* CPartsDoc::GetNextUndoLine()
{
    if (m_undoCursor == 0 || m_undoCursor >= m_lineBuffer.size())
        return nullptr;
    return m_lineBuffer[m_undoCursor++].get();
}

bool CPartsDoc::CopyTextToClipboard(const std::string& text, bool replace)
{
    if (!m_clipboard)
        return false;
    if (!m_clipboard->Open()) {
        tell(kClipboardNotOpened);
        return false;
    }
    std::string result = text;
    if (replace) {
        if (!m_clipboard->Empty()) {
            tell(kClipboardNotEmptied);
            m_clipboard->Close();
            return false;
        }
    } else if (auto held = m_clipboard->GetText()) {
        result = *held + text;
    }
    if (!m_clipboard->SetText(result)) {
        tell(kClipboardNotWritten);
        m_clipboard->Close();
        return false;
    }
    m_clipboard->Close();
    m_clipboardText = result;
    return true;
}

} // namespace kvo
