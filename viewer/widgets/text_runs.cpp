/*
 * Splits widget text into runs, measures and draws them on a device context, and turns links in
 * them on and off. Parse cuts text at blanks, line breaks and "%h(...)" link markers and appends
 * runs tagged with a new generation number. Measure, Draw and Clear act on the runs of a named
 * generation, and they and HitTest work under a lock that gives up after kLockMilliseconds. Draw
 * stores each run's rectangle, which HitTest uses to toggle a link through ActivateLink and
 * DeactivateLink. A process-wide face table supplies the face index of a font word, which
 * CreateSpecFont turns into a font and FitFontSize shrinks to fit.
 */
#include "viewer/widgets/text_runs.h"

#include "viewer/widgets/widget.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <vector>

namespace vantor::viewer {

namespace {

constexpr unsigned kCenterSingleLine =
    gdi::DT_CENTER | gdi::DT_VCENTER | gdi::DT_SINGLELINE | gdi::DT_EXPANDTABS | gdi::DT_NOCLIP | gdi::DT_NOPREFIX;

// Process-wide: an activation is running (its own sets must not activate again).
bool g_activating = false;

// Position in this table is the face index a font word carries in bits 16 to 23.
std::vector<std::string>& faces()
{
    static std::vector<std::string> table;
    return table;
}

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

// Locks a run list for at most a second (a stuck lock costs that call, not the program).
struct TimedLock {
    // Waits up to kLockMilliseconds; callers check locked and return without work when it fails,
    // and only a held lock is unlocked.
    explicit TimedLock(std::recursive_timed_mutex& m)
        : mutex(m), locked(m.try_lock_for(std::chrono::milliseconds(TextRunList::kLockMilliseconds)))
    {}
    ~TimedLock()
    {
        if (locked)
            mutex.unlock();
    }
    std::recursive_timed_mutex& mutex;
    bool locked;
};

} // namespace

// --- Parsing ---

TextRunList::~TextRunList()
{
    Clear(0);
}

// Appends to any runs already held rather than replacing them, so each call's runs are told apart
// by the returned generation; empty text returns 0 and changes nothing but the owner.
int TextRunList::Parse(GW_CWidget* owner, const std::string& text)
{
    m_owner = owner;
    if (text.empty())
        return 0;
    m_source = text;
    const int generation = ++m_generation;
    const QString t = QString::fromStdString(text);
    const qsizetype n = t.size();
    qsizetype s = 0;
    qsizetype percentAt = 0;
    bool inLink = false;
    bool blankSeen = false;
    bool percentSeen = false;
    bool hSeen = false;
    bool breakPending = false;

    // Empty pieces are dropped unless they carry a pending break: for "a\n\nb" the second line
    // feed yields an empty run with breakBefore, so the blank line survives.
    auto addRun = [&](qsizetype from, qsizetype to, bool endsLink) {
        const QString piece = t.mid(from, std::max<qsizetype>(0, to - from));
        if (piece.isEmpty() && !breakPending)
            return;
        TextRun run;
        run.text = piece;
        run.utf8 = piece.toStdString();
        run.breakBefore = breakPending;
        run.generation = generation;
        breakPending = false;
        if (endsLink) {
            // A live link unless somebody up the tree says it is not one.
            run.link = !(owner && GW_CWidget::isLive(owner) &&
                         owner->FireCallbacks(reason::kLinkQuery, const_cast<char*>(run.utf8.c_str())) != 0);
        }
        m_runs.push_back(std::move(run));
    };

    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = t.at(i);
        if (inLink) {
            if (c == u')') {
                addRun(s, i, true);
                s = i + 1;
                inLink = false;
            }
            continue; // blanks and line feeds stay in the link
        }
        if (isBlank(c)) {
            blankSeen = true;
            percentSeen = hSeen = false;
            continue;
        }
        // A blank ends a run only at the next printing character, so blanks stay on the run before
        // them: "ab cd" gives "ab " and "cd".
        if (blankSeen && c != u'\n') {
            addRun(s, i, false);
            s = i;
            blankSeen = false;
        }
        if (c == u'\n') {
            const qsizetype end = (i > s && t.at(i - 1) == u'\r') ? i - 1 : i;
            addRun(s, end, false);
            s = i + 1;
            breakPending = true;
            blankSeen = percentSeen = hSeen = false;
        } else if (c == u'\\' && i + 1 < n && t.at(i + 1) == u'n') {
            addRun(s, i, false);
            s = i + 2;
            breakPending = true;
            ++i;
            percentSeen = hSeen = false;
        } else if (c == u'%' && !percentSeen && !hSeen) {
            percentSeen = true;
            percentAt = i;
        } else if (c == u'h' && percentSeen && !hSeen) {
            hSeen = true;
        } else if (c == u'(' && hSeen) {
            addRun(s, percentAt, false);
            s = i + 1;
            inLink = true;
            percentSeen = hSeen = false;
        } else {
            percentSeen = hSeen = false;
        }
    }
    // An unclosed link keeps its text as a plain run; the "%h(" before it is already cut away.
    addRun(s, n, false);
    return generation;
}

void TextRunList::Clear(int generation)
{
    TimedLock lock(m_lock);
    if (!lock.locked)
        return;
    if (m_owner && GW_CWidget::isLive(m_owner)) {
        // The owner's active link points at a run; deactivating it before removal keeps the owner
        // from holding a run that is gone.
        auto* active = static_cast<TextRun*>(m_owner->activeLink());
        for (TextRun& run : m_runs) {
            if (&run == active && includes(run, generation))
                DeactivateLink(&run, m_owner);
        }
    }
    m_runs.remove_if([&](const TextRun& run) { return includes(run, generation); });
    if (generation == 0)
        m_source.clear();
}

bool TextRunList::HasLineBreaks(int generation)
{
    return std::any_of(m_runs.begin(), m_runs.end(),
                       [&](const TextRun& run) { return includes(run, generation) && run.breakBefore; });
}

// --- Measuring and drawing ---

gdi::Size TextRunList::measureRun(gdi::Dc& dc, TextRun& run, PassExtents* pass)
{
    // A stored size is reused only while the font, device transform and both link font words match
    // those it was measured with; the link font words count only for link runs with a live owner.
    const bool ownerLive = m_owner && GW_CWidget::isLive(m_owner);
    const AttrValue active = run.link && ownerLive ? m_owner->word(attr::kActiveLinkFont) : 0;
    const AttrValue link = run.link && ownerLive ? m_owner->word(attr::kLinkFont) : 0;
    const QTransform transform = dc.deviceTransform();
    if (run.measured && run.measured->font == dc.font() && run.measured->transform == transform &&
        run.measured->activeLinkFont == active && run.measured->linkFont == link)
        return run.measured->size;
    gdi::Size size;
    // Plain runs share sizes by text within one pass, so a repeated word is measured once; link
    // runs skip this because their size depends on the link fonts.
    if (pass && !run.link) {
        const auto known = pass->constFind(run.text);
        size = known != pass->cend() ? *known : *pass->insert(run.text, measureUncached(dc, run));
    } else {
        size = measureUncached(dc, run);
    }
    run.measured = TextRun::Measured{dc.font(), transform, active, link, size};
    return size;
}

gdi::Size TextRunList::measureUncached(gdi::Dc& dc, const TextRun& run)
{
    if (!run.link || !m_owner || !GW_CWidget::isLive(m_owner))
        return dc.getTextExtent(run.text);
    gdi::Size size{0, 0};
    bool measured = false;
    // A link takes the larger width and height over every set link font, so activating it does not
    // change its size; the extra 2 pixels each way leave room for the box drawRun draws one pixel
    // inside the run.
    for (int id : {attr::kActiveLinkFont, attr::kLinkFont}) {
        const AttrValue fontWord = m_owner->word(id);
        if (isNotSet(fontWord))
            continue;
        const gdi::LogFont previous = dc.selectFont(CreateSpecFont(dc, low32(fontWord)));
        const gdi::Size s = dc.getTextExtent(run.text);
        dc.selectFont(previous);
        size.cx = std::max(size.cx, s.cx);
        size.cy = std::max(size.cy, s.cy);
        measured = true;
    }
    if (!measured)
        size = dc.getTextExtent(run.text);
    return gdi::Size{size.cx + 2, size.cy + 2};
}

gdi::Size TextRunList::Measure(gdi::Dc& dc, int wrapWidth, int generation)
{
    TimedLock lock(m_lock);
    if (!lock.locked)
        return gdi::Size{0, 0};
    // With no source text the size is a 10 by 10 placeholder, unlike the 0 by 0 a failed lock
    // gives.
    if (m_source.empty())
        return gdi::Size{10, 10};
    int total = 0;
    int lineHeight = 0;
    int x = 0;
    int lines = 0;
    int widest = 0;
    PassExtents pass;
    for (TextRun& run : m_runs) {
        if (!includes(run, generation))
            continue;
        const gdi::Size s = measureRun(dc, run, &pass);
        lineHeight = std::max(lineHeight, s.cy);
        total += s.cx;
        if (wrapWidth == 0)
            continue;
        // Greedy wrapping, e.g. wrap 100 and runs 60, 50, 30: 60 fits, 50 starts line two (widest
        // 60), 30 joins it, and the end gives 2 lines, widest 80. A run that breaks or does not
        // fit at the start of a line counts as a line as wide as the wrap.
        if (!run.breakBefore && s.cx <= wrapWidth - x) {
            x += s.cx;
        } else if (x == 0) {
            ++lines; // a line of its own
            widest = std::max(widest, wrapWidth);
        } else {
            widest = std::max(widest, x);
            ++lines;
            x = s.cx;
        }
    }
    if (wrapWidth == 0)
        return gdi::Size{total, lineHeight};
    if (x > 0) {
        ++lines;
        widest = std::max(widest, x);
    }
    return gdi::Size{widest, lineHeight * lines};
}

void TextRunList::drawRun(gdi::Dc& dc, TextRun& run, int x, int y, int width, int lineHeight)
{
    // The rectangle is stored before any early return so HitTest can find runs that were placed
    // but not drawn.
    gdi::Rect r{x, y, x + width, y + lineHeight};
    run.rect = r;
    // Runs that fall wholly outside what a painting context can show are placed but not drawn.
    if (m_visible && (r.right <= m_visible->left || r.left >= m_visible->right || r.bottom <= m_visible->top ||
                      r.top >= m_visible->bottom))
        return;
    if (!run.link || !m_owner || !GW_CWidget::isLive(m_owner)) {
        dc.drawText(run.text, r, kCenterSingleLine);
        return;
    }
    GW_CWidget* owner = m_owner;
    const gdi::ColorRef oldColour = dc.getTextColor();
    const gdi::LogFont oldFont = dc.font();
    const gdi::Pen oldPen = dc.pen();
    const gdi::Brush oldBrush = dc.brush();
    // With the state off and a link colour set, that colour is used; otherwise a set state or an
    // active run draws in the on text colour over a rectangle filled with the on colour.
    const bool stateOn = owner->word(attr::kState) != 0;
    const int fontId = run.active ? attr::kActiveLinkFont : attr::kLinkFont;
    const int colourId = run.active ? attr::kActiveLinkColour : attr::kLinkColour;
    const int penId = run.active ? attr::kActiveLinkPen : attr::kLinkPen;
    const int boxId = run.active ? attr::kActiveLinkBox : attr::kLinkBox;
    if (!isNotSet(owner->word(fontId)))
        dc.selectFont(CreateSpecFont(dc, low32(owner->word(fontId))));
    if (!stateOn && !isNotSet(owner->word(colourId))) {
        dc.setTextColor(low32(owner->word(colourId)));
    } else if (stateOn || run.active) {
        dc.setTextColor(low32(owner->word(attr::kOnTextColour)));
        dc.fillRect(r, gdi::Brush::solid(low32(owner->word(attr::kOnColour))));
    }
    dc.drawText(run.text, r, kCenterSingleLine);
    // A pen style other than PS_NULL outlines the run in the text colour: a box word of 1 draws a
    // rectangle one pixel inside it, anything else an underline 3 pixels above its bottom.
    const int penStyle = word32(owner->word(penId));
    if (penStyle != gdi::PS_NULL) {
        dc.selectPen(gdi::Pen{penStyle, 1, dc.getTextColor()});
        dc.selectBrush(gdi::Brush::null());
        if (word32(owner->word(boxId)) == 1) {
            dc.rectangle(r.left + 1, r.top + 1, r.right - 1, r.bottom - 1);
        } else {
            dc.moveTo(r.left + 1, r.bottom - 3);
            dc.lineTo(r.right - 1, r.bottom - 3);
        }
    }
    dc.setTextColor(oldColour);
    dc.selectFont(oldFont);
    dc.selectPen(oldPen);
    dc.selectBrush(oldBrush);
}

void TextRunList::Draw(gdi::Dc& dc, int left, int top, int right, int, int alignment, int wrapWidth, int generation)
{
    TimedLock lock(m_lock);
    if (!lock.locked)
        return;
    m_visible.reset();
    if (dc.canDraw())
        m_visible = dc.getClipBox();
    // Each run measured once: the unwrapped total (what Measure without a wrap width gives) and the
    // line height come from the same sizes.
    std::vector<std::pair<TextRun*, gdi::Size>> runs;
    gdi::Size whole{0, 0};
    PassExtents pass;
    for (TextRun& run : m_runs) {
        if (!includes(run, generation))
            continue;
        const gdi::Size size = measureRun(dc, run, &pass);
        runs.emplace_back(&run, size);
        whole.cx += size.cx;
        whole.cy = std::max(whole.cy, size.cy);
    }
    const int lineHeight = whole.cy;
    // One line when there is no wrap width, or all fits and no run breaks: alignment 1 centres and
    // 2 right-aligns, e.g. left 0, right 100 and a total of 60 centre at x 20.
    if ((wrapWidth < 1 || wrapWidth >= whole.cx) && !HasLineBreaks(generation)) {
        int x = left;
        if (alignment == 1)
            x += (right - whole.cx - left) / 2;
        else if (alignment == 2)
            x += right - whole.cx - left;
        for (auto& [run, size] : runs) {
            drawRun(dc, *run, x, top, size.cx, std::max(lineHeight, size.cy));
            x += size.cx;
        }
        return;
    }
    // Every line but the last adds one blank's width to its alignment offset: centring 80 of 100
    // with a 4 wide blank starts at left + 12.
    const int blank = dc.getTextExtent(QStringLiteral(" ")).cx;
    const int available = wrapWidth;
    int y = top;
    std::vector<std::pair<TextRun*, gdi::Size>> line;
    int lineWidth = 0;
    auto flush = [&](bool last) {
        int x = left;
        const int allowance = last ? 0 : blank;
        if (alignment == 1)
            x += (allowance + available - lineWidth) / 2;
        else if (alignment == 2)
            x += allowance + available - lineWidth;
        for (auto& [run, size] : line) {
            drawRun(dc, *run, x, y, size.cx, std::max(lineHeight, size.cy));
            x += size.cx;
        }
        line.clear();
        lineWidth = 0;
    };
    for (auto& entry : runs) {
        bool fits = entry.second.cx <= available - lineWidth;
        // A run that does not fit or starts a new line closes the pending line, then is tested
        // against a whole line.
        if ((!fits || entry.first->breakBefore) && !line.empty()) {
            flush(false);
            y += lineHeight;
            fits = entry.second.cx <= available;
        } else if (entry.first->breakBefore && line.empty() && &entry != &runs.front()) {
            y += lineHeight;
        }
        line.push_back(entry);
        lineWidth += entry.second.cx;
        if (!fits && line.size() == 1) {
            // A run wider than the line stands on a line of its own, as measuring counts it.
            flush(false);
            y += lineHeight;
        }
    }
    if (!line.empty())
        flush(true);
}

// --- Links ---

void TextRunList::HitTest(int x, int y)
{
    // The first link whose stored rectangle holds the point is activated, ending the search; an
    // already active one is turned off instead and the search goes on while the owner lives.
    TimedLock lock(m_lock);
    if (!lock.locked || !m_owner || !GW_CWidget::isLive(m_owner))
        return;
    GW_CWidget* owner = m_owner;
    for (TextRun& run : m_runs) {
        const gdi::Rect& r = run.rect;
        if (!run.link || x < r.left || x >= r.right || y < r.top || y >= r.bottom)
            continue;
        if (owner->activeLink() != &run) {
            ActivateLink(&run, owner);
            return;
        }
        DeactivateLink(&run, owner);
        if (!GW_CWidget::isLive(owner))
            return;
    }
}

void ActivateLink(TextRun* run, GW_CWidget* owner)
{
    // Marks the run, turns off a different previous link, records the run on the owner and sets
    // its active-link value to the run's text; only if the owner survives do the callbacks, tone
    // and repaint follow, each after a fresh liveness check.
    if (g_activating || !run || !GW_CWidget::isLive(owner))
        return;
    g_activating = true;
    run->active = true;
    if (auto* previous = static_cast<TextRun*>(owner->activeLink()); previous && previous != run)
        DeactivateLink(previous, owner);
    owner->setActiveLink(run);
    owner->SetValue(attr::kActiveLink, ptrValue(run->utf8.c_str()), 1);
    if (GW_CWidget::isLive(owner)) {
        GW_CWidget::setLinkActivatedWidget(owner);
        owner->FireCallbacks(reason::kLinkActivated, const_cast<char*>(run->utf8.c_str()));
        PlayTone(4);
        if (GW_CWidget::isLive(owner) && owner->client())
            owner->client()->update();
    }
    g_activating = false;
}

void DeactivateLink(TextRun* run, GW_CWidget* owner)
{
    if (run)
        run->active = false;
    if (!GW_CWidget::isLive(owner))
        return;
    owner->setActiveLink(nullptr);
    owner->SetValue(attr::kActiveLink, 0, 1);
    if (GW_CWidget::isLive(owner) && owner->client())
        owner->client()->update();
}

// --- Faces and fonts ---

int RegisterFace(const std::string& name)
{
    // A name already in the table returns its existing word; a new one is checked and appended,
    // returning its index shifted into bits 16 to 23.
    auto& table = faces();
    for (std::size_t i = 0; i < table.size(); ++i) {
        if (table[i] == name)
            return int(i) << 16;
    }
    // Only the part before a slash names the face; the number after it is read by CreateSpecFont
    // as the character set, which is 1 without one.
    const std::string face = name.substr(0, name.find('/'));
    if (face.empty() || !QGuiApplication::instance())
        return 0;
    // The face can be made when Qt finds it or fontconfig names a stand-in for it, and a stand-in
    // exists for every name while the database holds any family at all. That test comes first:
    // each probe after it loads a font engine (a fontconfig match of its own), which for the
    // viewer's few faces was most of its start-up.
    const QString family = QString::fromStdString(face);
    if (QFontDatabase::families().isEmpty() && !QFontDatabase::hasFamily(family) &&
        QFont::substitutes(family).isEmpty() &&
        QFontInfo(QFont(family)).family().compare(family, Qt::CaseInsensitive) != 0) {
        QFont probe(family);
        probe.setStyleStrategy(QFont::NoFontMerging);
        if (!QFontInfo(probe).exactMatch())
            return 0;
    }
    if (table.size() >= 256)
        return 0; // the word has 8 bits for the index
    table.push_back(name);
    return int(table.size() - 1) << 16;
}

std::string faceAt(int index)
{
    const auto& table = faces();
    return index >= 0 && index < int(table.size()) ? table[std::size_t(index)] : std::string("System");
}

const std::vector<std::string>& faceTable()
{
    return faces();
}

int faceCount()
{
    return int(faces().size());
}

void registerDefaultFaces()
{
    RegisterFace("Arial");
    RegisterFace("Courier New");
    RegisterFace("Times New Roman");
}

gdi::LogFont CreateSpecFont(gdi::Dc& dc, std::uint32_t fontWord)
{
    // Font word layout: bits 0-7 size, 0x100 bold, 0x200 italic, 0x400 underline, 0x800 size as
    // pixel height instead of points, bits 16-23 face index, bits 24-31 escapement in 90 degree
    // steps; 0x0001010C is face 1, bold, 12 point.
    std::string face = faceAt(int((fontWord >> 16) & 0xFF));
    int charSet = 1;
    if (const auto slash = face.find('/'); slash != std::string::npos) {
        charSet = std::atoi(face.c_str() + slash + 1);
        face.resize(slash);
    }
    const int size = int(fontWord & 0xFF);
    gdi::LogFont font = (fontWord & 0x800) ? gdi::LogFont{} : dc.pointFont(size * 10, face);
    if (fontWord & 0x800)
        font.height = size;
    font.faceName = face;
    font.charSet = charSet;
    font.weight = (fontWord & 0x100) ? 700 : 0;
    font.italic = (fontWord & 0x200) != 0;
    font.underline = (fontWord & 0x400) != 0;
    font.escapement = int((fontWord >> 24) & 0xFF) * 900;
    font.orientation = font.escapement;
    return font;
}

void FitFontSize(gdi::Dc& dc, int availableWidth, int availableHeight, std::uint32_t* fontWord,
                 const std::function<gdi::Size(const gdi::LogFont&)>& measure)
{
    if (!fontWord)
        return;
    const int size = int(*fontWord & 0xFF);
    const std::uint32_t rest = *fontWord & ~0xFFu;
    if (size < 10) {
        *fontWord = rest | 7u;
        return;
    }
    // Halves the range from 7 to the starting size, keeping in low the largest size seen to fit,
    // until the gap is 2 or less: from 20, if 13 and 14 fit but 16 does not, the result is 14.
    // Sizes under 10 become 7 unmeasured.
    int low = 7;
    int high = size;
    do {
        const int mid = (low + high) / 2;
        const gdi::Size s = measure(CreateSpecFont(dc, rest | std::uint32_t(mid)));
        if (s.cx <= availableWidth && s.cy <= availableHeight)
            low = mid;
        else
            high = mid;
    } while (high - low > 2);
    *fontWord = rest | std::uint32_t(low);
}

} // namespace vantor::viewer
