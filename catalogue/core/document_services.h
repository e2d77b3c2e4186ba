// What the document asks of the rest of the program while it stays free of windows: the place
// where it publishes the chosen vehicle and section (the value-store client), the system
// clipboard, the main frame (progress window, view, status bar) and the chassis-number decoder.
// The windows fill these in; tests record through fakes.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace kvo {

// The suite's context items of this program ("Vehicle/Model", "Nav/KVOPage" ...).
class IContextItems {
public:
    virtual ~IContextItems() = default;
    virtual void SetContextItem(const std::string& item, const std::string& value) = 0;
    virtual void RemoveContextItem(const std::string& item) = 0;
};

// The system clipboard's plain text. Open before and Close after the other calls.
class IClipboard {
public:
    virtual ~IClipboard() = default;
    virtual bool Open() = 0;
    virtual void Close() = 0;
    virtual bool Empty() = 0;
    // The text the clipboard holds, or nothing when it holds no text.
    virtual std::optional<std::string> GetText() = 0;
    virtual bool SetText(const std::string& text) = 0;
};

// The main frame as the document's language switch and vehicle reset use it.
class IDocumentFrame {
public:
    virtual ~IDocumentFrame() = default;
    virtual void BeginWaitCursor() = 0;
    virtual void EndWaitCursor() = 0;
    // Enables and shows the progress window over the frame.
    virtual void ShowProgress() = 0;
    // String `stringId` of the running language; the bar goes to `position` when it is 0 or more.
    virtual void SetProgressText(std::uint32_t stringId, int position) = 0;
    // A percentage of a database open, as the progress window maps it.
    virtual void ReportOpenProgress(int percent) = 0;
    virtual void EndProgress() = 0;
    // Builds a new view for the language now loaded; false when it cannot.
    virtual bool RecreateView(bool refresh) = 0;
    virtual void RestoreState(bool restore) = 0;
    virtual void UpdateStatusBar() = 0;
};

class CKVOTextline;

// The document's hint to its views: go to the part line it comes with.
inline constexpr int kHintGotoObject = 32776;

// The views of the document as its part-number search reaches them.
class IDocumentViews {
public:
    virtual ~IDocumentViews() = default;
    // The illustration page forgets its current line.
    virtual void ClearCurrentLine() = 0;
    // Sends a hint with its part line (or none) to every view.
    virtual void UpdateAllViews(int hint, const CKVOTextline* object) = 0;
};

// The chassis-number decoder control: property 1 the database path, property 2 the language
// code, method 9 decodes (1 on success), method 10 gives an item's four texts.
class IVinDecoder {
public:
    virtual ~IVinDecoder() = default;
    virtual void SetDatabasePath(const std::string& path) = 0;
    virtual void SetLanguage(const std::string& code) = 0;
    virtual int Decode(const std::string& chassisNumber) = 0;
    virtual bool GetResult(int item, std::array<std::string, 4>& texts) = 0;
};

// Makes a decoder for one decoding (a hidden control of the main window); null when none can be made.
using VinDecoderFactory = std::function<std::unique_ptr<IVinDecoder>()>;

} // namespace kvo
