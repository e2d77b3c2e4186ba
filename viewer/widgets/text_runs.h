// Widget texts cut into runs (words with their trailing blanks, forced line breaks, and links written
// "%h(text)"), measured, wrapped, aligned and drawn run by run; link activation through reason 11;
// the 32-bit font word and the process-wide face table.
//
// Font word: bits 0-7 size (points, or logical units with bit 11), 0x100 bold,
// 0x200 italic, 0x400 underline, 0x800 size in logical units, bits 16-23 face index, bits 24-31
// escapement in quarter turns.
#pragma once

#include "viewer/widgets/attributes.h"

#include "gdi/dc.h"

#include <QHash>
#include <QString>
#include <QTransform>

#include <cstdint>
#include <functional>
#include <list>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace vantor::viewer {

class GW_CWidget;

struct TextRun {
    QString text;
    std::string utf8;           // the text as the attribute value of 28 and the call data of 11 and 13
    gdi::Rect rect{0, 0, 0, 0}; // where the run was last drawn
    bool link = false;
    bool active = false;
    bool breakBefore = false;
    int generation = 0;
    // The last measurement and what it depended on (font, mapping, and the link fonts).
    struct Measured {
        gdi::LogFont font;
        QTransform transform;
        AttrValue activeLinkFont = 0;
        AttrValue linkFont = 0;
        gdi::Size size{0, 0};
    };
    std::optional<Measured> measured;
};

class TextRunList {
public:
    // How long measuring, drawing, hit testing and clearing wait for the list's lock.
    static constexpr int kLockMilliseconds = 1000;

    TextRunList() = default;
    ~TextRunList();
    TextRunList(const TextRunList&) = delete;
    TextRunList& operator=(const TextRunList&) = delete;

    // Appends the runs of `text` (UTF-8) and returns the new generation; an empty text changes
    // nothing and returns 0. Links are live unless a reason-13 handler of the owner (or, bubbling,
    // of its parents) answers nonzero.
    int Parse(GW_CWidget* owner, const std::string& text);
    // Removes the runs of a generation (0: all), deactivating the owner's active link first.
    void Clear(int generation);
    // The size of the text in the context's current font; 10 x 10 for an empty source text.
    gdi::Size Measure(gdi::Dc& dc, int wrapWidth, int generation);
    // Draws the runs in the rectangle: alignment 0 left, 1 centre, 2 right.
    void Draw(gdi::Dc& dc, int left, int top, int right, int bottom, int alignment, int wrapWidth, int generation);
    bool HasLineBreaks(int generation);
    // A press at (x, y) of the owner: activates the live link there, or deactivates the active one.
    void HitTest(int x, int y);

    const std::list<TextRun>& runs() const { return m_runs; }
    bool empty() const { return m_runs.empty(); }
    const std::string& source() const { return m_source; }

private:
    bool includes(const TextRun& run, int generation) const { return generation == 0 || run.generation == generation; }
    // Plain runs of one text measure alike while the context stays as it is: one pass over the list
    // (Measure, Draw) measures each distinct text once, blanks above all.
    using PassExtents = QHash<QString, gdi::Size>;
    gdi::Size measureRun(gdi::Dc& dc, TextRun& run, PassExtents* pass = nullptr);
    gdi::Size measureUncached(gdi::Dc& dc, const TextRun& run);
    void drawRun(gdi::Dc& dc, TextRun& run, int x, int y, int width, int lineHeight);

    std::list<TextRun> m_runs; // stable addresses: a widget's active link points at its run
    std::string m_source;
    GW_CWidget* m_owner = nullptr;
    int m_generation = 0;
    std::optional<gdi::Rect> m_visible; // while drawing: the context's clip box
    std::recursive_timed_mutex m_lock;  // Draw measures while holding it
};

void ActivateLink(TextRun* run, GW_CWidget* owner);
void DeactivateLink(TextRun* run, GW_CWidget* owner);

// The face table: index 0 is the default face. RegisterFace returns the index shifted left by 16
// (ready to be OR-ed into a font word); a name Qt cannot resolve to any family gives 0 and is not
// added. A name may end in "/N", N being the character set.
int RegisterFace(const std::string& name);
// The face name at an index ("System" beyond the table) and the number of faces.
std::string faceAt(int index);
int faceCount();
// The table itself (the label's attribute 303 answers its address).
const std::vector<std::string>& faceTable();
// Start-up registration: the default face ("Arial"), "Courier New", "Times New Roman".
void registerDefaultFaces();

// The font of a font word for the context (a point size goes through its LOGPIXELSY).
gdi::LogFont CreateSpecFont(gdi::Dc& dc, std::uint32_t fontWord);
// Shrinks the size of `fontWord` until `measure` (the text's size in a font) fits the available size;
// sizes below 10 become 7 without measuring; never below 7.
void FitFontSize(gdi::Dc& dc, int availableWidth, int availableHeight, std::uint32_t* fontWord,
                 const std::function<gdi::Size(const gdi::LogFont&)>& measure);

} // namespace vantor::viewer
