// The widget base: construction and the live set, the attribute store with its special cases and
// table handlers, update batching, callbacks, realizing and the close and destroy path.
#include "viewer/widgets/widget.h"

#include "viewer/widgets/root_widget.h"
#include "viewer/widgets/widget_set.h"
#include "viewer/widgets/widget_window.h"

#include "gdi/dc.h"

#include <QCoreApplication>
#include <QEvent>
#include <QThread>

#include <algorithm>
#include <cassert>
#include <cstring>
#include <unordered_set>

namespace vantor::viewer {

namespace {

// Process-wide stamp raised by bumpChangeCounter whenever margins, units, attachments or a layout
// walk change resolved geometry. It starts at 1 and skips 0 when it wraps, so a cache holding 0
// never looks current.
std::uint32_t g_changeCounter = 1;
// Callback walks under way anywhere: while one runs, a widget whose window goes is deleted later.
int g_callbackDepth = 0;
// FireCallbacks writes this widget into the client word of each link-activated callback. The
// destructor clears it, so a destroyed widget is never handed out.
GW_CWidget* g_linkActivatedWidget = nullptr;
// CreateStyledButton returns null while no factory is installed.
ButtonFactory g_buttonFactory = nullptr;

// Inherited from a parent widget at construction.
constexpr int kInheritedIds[] = {attr::kBackground,
                                 attr::kOnColour,
                                 attr::kFrameColourSource,
                                 attr::kTextColour,
                                 attr::kOnTextColour,
                                 attr::kPrinting,
                                 33,
                                 34,
                                 35,
                                 36,
                                 37,
                                 38,
                                 39};

// Maps a frame style word to its width in pixels: styles 1 and 3 give 1, styles 2 and 4 give 4,
// styles 5 to 8 give 2, and anything else, 0 included, gives 0.
int frameWidthOf(AttrValue style)
{
    switch (word32(style)) {
    case 1:
    case 3: return 1;
    case 2:
    case 4: return 4;
    case 5:
    case 6:
    case 7:
    case 8: return 2;
    default: return 0;
    }
}

// A strip code is any value from attr::kLeft to attr::kBottom inclusive. Strip direction and strip
// side refuse all other values.
bool isStripCode(AttrValue v)
{
    return v >= attr::kLeft && v <= attr::kBottom;
}

} // namespace

// Left and right swap, top and bottom swap, and width and height stay the same. The codes 0x33 to
// 0x3E pair up the same way, with 0x37, 0x38, 0x3D and 0x3E mapping to themselves. Any other value
// gives kNotSet.
AttrValue mirrorOf(AttrValue v)
{
    switch (v) {
    case geo::kLeft: return geo::kRight;
    case geo::kRight: return geo::kLeft;
    case geo::kTop: return geo::kBottom;
    case geo::kBottom: return geo::kTop;
    case geo::kWidth: return geo::kWidth;
    case geo::kHeight: return geo::kHeight;
    case 0x33: return 0x35;
    case 0x35: return 0x33;
    case 0x34: return 0x36;
    case 0x36: return 0x34;
    case 0x37: return 0x37;
    case 0x38: return 0x38;
    case 0x39: return 0x3B;
    case 0x3B: return 0x39;
    case 0x3A: return 0x3C;
    case 0x3C: return 0x3A;
    case 0x3D: return 0x3D;
    case 0x3E: return 0x3E;
    default: return kNotSet;
    }
}

// Installs the new factory and returns the one it replaced, so the caller can put it back later.
ButtonFactory setButtonFactory(ButtonFactory factory)
{
    std::swap(g_buttonFactory, factory);
    return factory;
}

// --- Construction and destruction ---

GW_CWidget::GW_CWidget(GW_CWidget* parent, int type) : m_parent(parent)
{
    // The child takes the parent's icon-loading flag before the shared construction runs.
    if (parent)
        m_loadsIcons = parent->m_loadsIcons;
    construct(type);
}

GW_CWidget::GW_CWidget(QWidget* host, int type, RootTag) : m_host(host)
{
    // The root form has no parent widget; its host QWidget stands in for the parent word instead.
    construct(type);
}

void GW_CWidget::construct(int type)
{
    // Widgets are made and used on the GUI thread only (there is no cross-thread window creation).
    assert(!QCoreApplication::instance() || QThread::currentThread() == QCoreApplication::instance()->thread());
    m_type = type;
    // All words are cleared first, so every attribute without a default below reads as 0.
    m_words.fill(0);
    m_words[attr::kAlignment] = 0x11;
    m_words[attr::kFont] = 0x10C;
    m_words[attr::kParent] = m_parent ? ptrValue(m_parent) : ptrValue(m_host);
    m_words[attr::kVisible] = 1;
    m_words[attr::kPrintable] = 1;
    // The update count starts at 1. A BeginUpdate/EndUpdate pair therefore only drops it back to
    // 1, which records repaint needs but does not relayout until an EndUpdate brings the count to
    // 0.
    m_words[attr::kUpdateCount] = 1;
    m_words[attr::kType] = type;
    if (m_parent) {
        // The inherited words are copied before the frame colour, so the frame colour takes the
        // parent's frame colour source.
        for (int id : kInheritedIds)
            m_words[std::size_t(id)] = m_parent->m_words[std::size_t(id)];
    }
    m_words[attr::kFrameColour] = m_words[attr::kFrameColourSource];
    m_layoutDirty = true;
    // isLive answers from this set. The destructor removes the widget before anything else can
    // call back into it.
    liveWidgets().insert(this);

    // The manager: the nearest of this widget and its widget ancestors (through nonzero types)
    // whose type is 12 or 15.
    for (GW_CWidget* w = this; w; w = w->m_parent) {
        // The search starts at the widget itself, so a viewer or manager is its own manager. It
        // stops at a type-0 widget, and if nothing matches the manager word stays 0.
        if (w->m_type == wtype::kViewer || w->m_type == wtype::kManager) {
            m_words[attr::kManager] = ptrValue(w);
            break;
        }
        if (w->m_type == 0)
            break;
    }
    // A modal widget registers itself with the root of its parent chain as soon as it is
    // constructed.
    if (type == wtype::kModal && m_parent) {
        if (GW_CWidget* root = m_parent->GetRoot())
            root->setModalWidget(this);
    }
}

GW_CWidget::~GW_CWidget()
{
    // FireCallbacks checks this flag, so a callback walk on this widget stops after the handler
    // that is running.
    m_dying = true;
    liveWidgets().erase(this);
    if (m_window) {
        WidgetWindow* window = m_window;
        delete window; // destroys the child windows and calls windowDestroyed, which unlinks only
        m_window = nullptr;
    }
    // Children that told this widget of themselves but never got a window have no other owner.
    std::vector<GW_CWidget*> orphans;
    // The list is swapped out first so that removeChild calls made during these deletions cannot
    // change the vector being walked. Each child's parent is cleared before its delete, so it does
    // not call back into this widget.
    orphans.swap(m_children);
    for (GW_CWidget* child : orphans) {
        // Only children that are still live and still name this widget as parent are deleted.
        // Reparented or already destroyed ones are skipped.
        if (isLive(child) && child->m_parent == this) {
            child->m_parent = nullptr;
            delete child;
        }
    }
    if (m_parent && isLive(m_parent))
        m_parent->removeChild(this);
    // The root's modal slot is cleared only if it still holds this widget, so a newer modal widget
    // is kept.
    if (m_type == wtype::kModal && m_parent && isLive(m_parent)) {
        GW_CWidget* root = m_parent->GetRoot();
        if (root && isLive(root) && root->m_modal == this)
            root->setModalWidget(nullptr);
    }
    if (g_linkActivatedWidget == this)
        g_linkActivatedWidget = nullptr;
    deactivateActiveLink();
}

std::unordered_set<const void*>& GW_CWidget::liveWidgets()
{
    // The set stores bare addresses, so a pointer to a destroyed widget can be tested without
    // being dereferenced.
    static std::unordered_set<const void*> set;
    return set;
}

bool GW_CWidget::inCallbackWalk()
{
    return g_callbackDepth > 0;
}

bool GW_CWidget::isLive(const void* widget)
{
    return widget && liveWidgets().count(widget) != 0;
}

bool GW_CWidget::isLiveWithWindow(const void* widget)
{
    // The cast happens only after isLive has confirmed that the address belongs to a live widget.
    return isLive(widget) && static_cast<const GW_CWidget*>(widget)->m_window != nullptr;
}

std::uint32_t GW_CWidget::changeCounter()
{
    return g_changeCounter;
}

void GW_CWidget::bumpChangeCounter()
{
    ++g_changeCounter;
    if (g_changeCounter == 0) // a stamp of 0 means "never cached"
        g_changeCounter = 1;
}

void GW_CWidget::setLinkActivatedWidget(GW_CWidget* widget)
{
    g_linkActivatedWidget = widget;
}

QWidget* GW_CWidget::window() const
{
    return m_window;
}

QWidget* GW_CWidget::client() const
{
    return m_window ? static_cast<QWidget*>(m_window->clientArea()) : nullptr;
}

void GW_CWidget::addChild(GW_CWidget* child)
{
    // Adding the same child twice keeps a single entry.
    if (std::find(m_children.begin(), m_children.end(), child) == m_children.end())
        m_children.push_back(child);
}

void GW_CWidget::removeChild(GW_CWidget* child)
{
    // Besides the child list, the child is also dropped from the group, and if it was the group's
    // current member that slot is cleared.
    std::erase(m_children, child);
    std::erase(m_group, child);
    if (m_groupCurrent == child)
        m_groupCurrent = nullptr;
}

void GW_CWidget::setModalWidget(GW_CWidget* modal)
{
    m_modal = modal;
}

void GW_CWidget::deactivateActiveLink()
{
    if (m_activeLink)
        DeactivateLink(static_cast<TextRun*>(m_activeLink), this);
    m_activeLink = nullptr;
}

// --- Virtual operations with base behaviour ---

int GW_CWidget::Realize(const AttrPair* pairs, int count)
{
    // The order is: register with the parent, apply the attributes without repaint, create the
    // window, then tell the parent. The parent is told only if both widgets survived the attribute
    // callbacks. The result is 1 exactly when a window exists.
    GW_CWidget* parent = m_parent;
    if (parent)
        parent->addChild(this); // parent notification 78
    SetValues(pairs, count, 0);
    createWindow();
    if (parent && isLive(parent) && isLive(this))
        parent->OnChildRealized(this); // parent notification 528
    return m_window ? 1 : 0;
}

int GW_CWidget::RealizeFromList(const std::vector<AttrPair>& list)
{
    return Realize(list.data(), int(list.size()));
}

int GW_CWidget::IsLayoutChild()
{
    return 0;
}

void GW_CWidget::GetPreferredSize(int* cx, int* cy)
{
    if (cx)
        *cx = 10;
    if (cy)
        *cy = 10;
}

void GW_CWidget::PreparePictureDC(gdi::Dc& dc)
{
    if (m_parent)
        m_parent->PreparePictureDC(dc);
}

int GW_CWidget::GetStringValue(int id, char* buffer, int size)
{
    AttrValue value = 0;
    int result = GetValue(id, &value);
    // The result of GetValue is returned even when the buffer is unusable. A failed or zero value
    // leaves an empty string, and longer text is cut to size - 1 characters: "hello" with size 4
    // gives "hel".
    if (!buffer || size <= 0)
        return result;
    buffer[0] = '\0';
    if (result && value) {
        const char* text = valuePtr<const char>(value);
        std::size_t n = std::min(std::strlen(text), std::size_t(size - 1));
        std::memcpy(buffer, text, n);
        buffer[n] = '\0';
    }
    return result;
}

AttrValue GW_CWidget::GetValueOf(int id)
{
    AttrValue value = 0;
    GetValue(id, &value);
    return value;
}

GW_CWidget* GW_CWidget::GetRoot()
{
    // In this base, the walk yields null at a widget that has no parent.
    return m_parent ? m_parent->GetRoot() : nullptr;
}

void GW_CWidget::PaintContent(gdi::Dc&) {}

void GW_CWidget::OnDoubleClick(int x, int y)
{
    gdi::Point point{x, y};
    FireCallbacks(reason::kDoubleClick, &point);
}

void GW_CWidget::GetDragBounds(gdi::Point* min, gdi::Point* max)
{
    int w = 0;
    int h = 0;
    // The bounds run from the origin to the widget's own width and height, resolved in pixels.
    Resolve(geo::kWidth, &w, geo::kPixels);
    Resolve(geo::kHeight, &h, geo::kPixels);
    if (min)
        *min = gdi::Point{0, 0};
    if (max)
        *max = gdi::Point{w, h};
}

int GW_CWidget::ReservedHook1(AttrValue, AttrValue)
{
    return 0;
}

int GW_CWidget::ReservedHook2()
{
    return 0;
}

void GW_CWidget::RelayoutChildren()
{
    // The guard stops re-entrant relayout of the same widget. The children are walked from a copy
    // because Relayout may add or remove children.
    if (m_relayoutGuard)
        return;
    m_relayoutGuard = true;
    bumpChangeCounter();
    const std::vector<GW_CWidget*> children = m_children;
    for (GW_CWidget* child : children) {
        if (isLive(child) && child->IsLayoutChild())
            child->Relayout(1);
    }
    m_relayoutGuard = false;
}

void GW_CWidget::RelayoutTree()
{
    if (m_relayoutGuard)
        return;
    m_relayoutGuard = true;
    bumpChangeCounter();
    const std::vector<GW_CWidget*> children = m_children;
    for (GW_CWidget* child : children) {
        if (isLive(child) && child->IsLayoutChild()) {
            // The walk is depth first: a child's own children are laid out before the child
            // itself, and liveness is checked again in between.
            child->RelayoutTree();
            if (isLive(child))
                child->Relayout(1);
        }
    }
    m_relayoutGuard = false;
}

void GW_CWidget::EndUpdate()
{
    // When the count is still 1 or more, the batch's repaint request is folded into the pending
    // one and the batch flag is reset. Otherwise the count is clamped to 0, so an extra EndUpdate
    // never leaves it negative, and the widget relayouts, moving its window only when the layout
    // is dirty.
    AttrValue& count = m_words[attr::kUpdateCount];
    --count;
    if (count >= 1) {
        m_pendingFullRepaint = m_pendingFullRepaint || m_batchFullRepaint;
        m_batchFullRepaint = true;
        return;
    }
    count = 0;
    Relayout(m_layoutDirty ? 1 : 0);
    m_pendingFullRepaint = false;
    m_batchFullRepaint = true;
}

GW_CWidget* GW_CWidget::CreateStyledButton(int styleId)
{
    if (!g_buttonFactory)
        return nullptr;
    // The style is set before Realize so the window is created with it.
    GW_CWidget* button = g_buttonFactory(this, wtype::kStyledButton);
    if (!button)
        return nullptr;
    button->SetValue(attr::kButtonStyle, styleId, 0);
    button->Realize(nullptr, 0);
    return button;
}

void GW_CWidget::OnChildRealized(GW_CWidget*) {}

void GW_CWidget::OnResized(int, int) {}

void GW_CWidget::ShowEnabled(int show)
{
    if (m_window)
        m_window->setVisible(show != 0);
}

int GW_CWidget::Relayout(int move)
{
    // With no window this is a no-op that still reports 1. The window is placed only when it is
    // shown, GetWindowRectangle returns 0 and move is nonzero, and only then is the layout marked
    // clean.
    if (!m_window)
        return 1;
    const bool shown = visible();
    if (shown) {
        gdi::Rect rect;
        if (GetWindowRectangle(&rect, 1) == 0 && move) {
            placeWindow(rect);
            m_layoutDirty = false;
        }
    }
    applyWindowVisibility();
    // Any full repaint requested by the last batch is added to the pending one. Invalidation
    // passes false only for the kNoSyncPaint type.
    m_pendingFullRepaint = m_pendingFullRepaint || m_batchFullRepaint;
    if (shown && m_pendingFullRepaint)
        invalidateWindow(m_type != wtype::kNoSyncPaint);
    return 1;
}

int GW_CWidget::PictureToDevice(gdi::Rect&)
{
    return 0;
}

int GW_CWidget::DeviceToPicture(gdi::Point&)
{
    return 0;
}

// --- Attributes ---

int GW_CWidget::SetValue(int id, AttrValue value, int repaint)
{
    // Ids 0 to 43 are plain words. Table ids are bracketed by BeginUpdate/EndUpdate when repaint
    // is asked for. Any other id is refused with 0.
    if (id >= 0 && id < 44)
        return setWord(id, value, repaint);
    if (id >= attr::kFirstTable && id <= attr::kLastTable) {
        if (repaint)
            BeginUpdate();
        int result = setTableValue(id, value);
        // A table handler may destroy the widget, so EndUpdate runs only if it is still live.
        if (repaint && isLive(this))
            EndUpdate();
        return result;
    }
    return 0;
}

int GW_CWidget::setWord(int id, AttrValue value, int repaint)
{
    if (repaint)
        BeginUpdate();
    AttrValue& w = m_words[std::size_t(id)];
    switch (id) {
    case attr::kAlignment: {
        // The word has two fields, bits 0x03 and 0x30. A value with both fields replaces the whole
        // word, a value with one field replaces only that field, and a value with neither leaves
        // the word unchanged. For example, old 0x11 and value 0x02 give 0x12.
        const std::uint32_t v = low32(value);
        std::uint32_t old = low32(w);
        if ((v & 0x03) && (v & 0x30))
            old = v;
        else if (v & 0x03)
            old = (old & ~0x03u) | (v & 0x03);
        else if (v & 0x30)
            old = (old & ~0x30u) | (v & 0x30);
        w = AttrValue(old);
        break;
    }
    case attr::kFlags: {
        // The high 16 bits of the value clear flags and the low 16 bits set them. With current
        // flags 0x5, the value 0x00040002 clears 0x4 and sets 0x2, giving 0x3.
        const std::uint32_t v = low32(value);
        w = AttrValue((low32(w) & ~(v >> 16)) | (v & 0xFFFF));
        break;
    }
    case attr::kVisible:
        // A change of visibility marks the layout dirty, so the next relayout places the window.
        if (w != value)
            m_layoutDirty = true;
        w = value;
        break;
    case attr::kText:
        // The text goes into m_text as a copy, not into the word, and a zero value clears it.
        m_text = value ? std::string(valuePtr<const char>(value)) : std::string();
        m_text.shrink_to_fit();
        if (m_window)
            m_window->setWindowTitle(QString::fromStdString(m_text));
        break;
    case attr::kEnabled:
        if (m_window)
            m_window->setEnabled(value != 0);
        w = value;
        break;
    default: w = value; break;
    }
    // Margins and units change resolved geometry: caches must not outlive them, whichever path set them.
    if (id == attr::kMarginX || id == attr::kMarginY || id == attr::kPercentUnits)
        bumpChangeCounter();

    switch (id) {
    // The group hears of the change first, with 2 for on and 3 for off, and may destroy the
    // widget. The percentage word is written directly as 100 for a positive state and 0 otherwise,
    // so setting it does not call back into SetValue.
    case attr::kState: {
        if (m_words[attr::kGroupValue] != 0)
            GroupNotify(value != 0 ? 2 : 3, this);
        if (!isLive(this))
            return 1;
        m_words[attr::kPercentage] = word32(value) > 0 ? 100 : 0;
        AttrValue state = value;
        FireCallbacks(reason::kStateChanged, &state);
        break;
    }
    case attr::kGroupValue: GroupNotify(1, this); break;
    case attr::kActiveLink:
        if (value != 0) {
            GroupNotify(4, this);
        } else {
            deactivateActiveLink();
            GroupNotify(5, this);
        }
        break;
    case attr::kGroupDisplay:
        // A value of 1 asks the parent to record this widget as its group display. Any other value
        // sends group notification 6.
        if (value == 1) {
            if (m_parent)
                m_parent->SetAttribute(attr::kGroupDisplay, ptrValue(this), 1);
        } else {
            GroupNotify(6, this);
        }
        break;
    // State is changed only when the fullness disagrees with it, so state and percentage do not
    // recurse. Setting 150 while the state is 0 sets the state to 1, which rewrites the percentage
    // to 100.
    case attr::kPercentage: {
        const bool full = word32(value) > 99;
        if (full != (m_words[attr::kState] != 0))
            SetValue(attr::kState, full ? 1 : 0, 0);
        break;
    }
    default: break;
    }
    if (repaint && isLive(this))
        EndUpdate();
    return 1;
}

int GW_CWidget::GetValue(int id, AttrValue* value)
{
    // A null output pointer is replaced by a scratch value, so table handlers can always write
    // through it.
    if (id >= 0 && id < attr::kWordCount) {
        if (value)
            *value = m_words[std::size_t(id)];
        return 1;
    }
    if (id >= attr::kFirstTable && id <= attr::kLastTable) {
        AttrValue scratch = 0;
        return getTableValue(id, value ? value : &scratch);
    }
    return 0;
}

void GW_CWidget::setFrameStyle(AttrValue style)
{
    m_words[attr::kFrameStyle] = style;
    // The frame width is derived from the style, pushed to the window's frame, and followed by a
    // relayout.
    m_words[attr::kFrameWidth] = frameWidthOf(style);
    if (m_window)
        m_window->setFrameWidth(int(m_words[attr::kFrameWidth]));
    Relayout(1);
}

int GW_CWidget::setTableValue(int id, AttrValue value)
{
    if (id == attr::kSetFrameStyle) {
        setFrameStyle(value);
        return 1;
    }
    if (id >= attr::kLeft && id <= attr::kHeight) {
        SetGeometry(id - attr::kLeft, value, 0);
        return 1;
    }
    if (id == attr::kDefaultWidth || id == attr::kDefaultHeight) {
        SetGeometry(id - attr::kLeft, value, 0);
        return 1;
    }
    // Attachments form two banks of geo::kCount records. The id modulo kCount picks the record,
    // and the bank picks first or second. An unset value is stored as 0, and the layout becomes
    // dirty and caches stale.
    if (id >= attr::kFirstAttachment && id < attr::kFirstAttachment + 2 * geo::kCount) {
        const bool first = id < attr::kSecondAttachment;
        const int c = (id - attr::kFirstAttachment) % geo::kCount;
        GeometryRecord& g = m_geometry[std::size_t(c)];
        (first ? g.first : g.second) = isNotSet(value) ? 0 : value;
        bumpChangeCounter();
        m_layoutDirty = true;
        return 1;
    }
    switch (id) {
    case attr::kStripDirection:
        // A value that is not a strip code is refused, and the direction keeps its previous value.
        if (!isStripCode(value))
            return 0;
        m_stripDirection = int(value);
        return 1;
    case attr::kStripSide:
        // The side must be a strip code that is neither the direction nor its mirror. With
        // direction left, both left and right are refused.
        if (!isStripCode(value) || value == m_stripDirection || value == mirrorOf(m_stripDirection))
            return 0;
        m_stripSide = int(value);
        LayoutStrip();
        RelayoutChildren();
        return 1;
    case attr::kStripCells:
        // The value is ignored; the cell count is switched to automatic and the strip is laid out
        // again.
        m_stripAutoCells = true;
        LayoutStrip();
        return 1;
    case attr::kDefineStyle: return defineStyle(valuePtr<const StyleRecord>(value)) ? 1 : 0;
    case attr::kApplyStyle: applyStyle(this, value); return 1;
    case attr::kBringToTop:
        if (m_window)
            m_window->raise();
        return 1;
    case attr::kBusyMode:
        // Any busy mode outside 0 to 3 becomes 0.
        m_busyMode = (value >= 0 && value <= 3) ? int(value) : 0;
        UpdateCursor();
        return 1;
    case attr::kMeasuringDc: m_measuringDc = value; return 1;
    default: return 0; // 0x39 to 0x3C and 0x4E have no handler
    }
}

int GW_CWidget::getTableValue(int id, AttrValue* value)
{
    if (id == attr::kSetFrameStyle) {
        *value = m_words[attr::kFrameStyle];
        return 1;
    }
    if (id >= attr::kLeft && id <= attr::kHeight) {
        *value = GetGeometry(id - attr::kLeft, 0);
        return 1;
    }
    if (id == attr::kDefaultWidth || id == attr::kDefaultHeight) {
        *value = GetGeometry(id == attr::kDefaultWidth ? geo::kWidth : geo::kHeight, 0);
        return 1;
    }
    if (id >= attr::kFirstAttachment && id < attr::kFirstAttachment + 2 * geo::kCount) {
        const GeometryRecord& g = m_geometry[std::size_t((id - attr::kFirstAttachment) % geo::kCount)];
        *value = id < attr::kSecondAttachment ? g.first : g.second;
        return 1;
    }
    switch (id) {
    case attr::kStripDirection: *value = m_stripDirection; return 1;
    case attr::kStripSide: *value = m_stripSide; return 1;
    case attr::kStripCells: {
        // The cell count is the strip side length divided by geo::kStripCell, at least 1, or
        // kNotSet when the length cannot be found.
        int length = 0;
        *value = stripSideLength(&length) ? AttrValue(std::max(1, length / geo::kStripCell)) : kNotSet;
        return 1;
    }
    case attr::kDefineStyle:
    case attr::kBringToTop: return 1; // set only: the word stays as it was
    case attr::kApplyStyle: *value = 0; return 1;
    case attr::kBusyMode: *value = m_busyMode; return 1;
    case attr::kMeasuringDc:
        // The nearest widget up the parent chain that has a measuring context supplies it; the
        // answer is 0 when none has one.
        for (GW_CWidget* w = this; w; w = w->m_parent) {
            if (w->m_measuringDc) {
                *value = w->m_measuringDc;
                return 1;
            }
        }
        *value = 0;
        return 1;
    default: return 0;
    }
}

int GW_CWidget::SetAttribute(int id, AttrValue value, int repaint)
{
    return SetAttributePair(AttrPair{id, value}, repaint);
}

int GW_CWidget::SetAttributePair(const AttrPair& pair, int repaint)
{
    // The change counter is bumped after every set, refused ones included. The attribute-set
    // callbacks receive a copy, so handlers cannot alter the caller's pair, and they run only if
    // the widget survived the set.
    int result = SetValue(pair.id, pair.value, repaint);
    bumpChangeCounter();
    if (isLive(this)) {
        AttrPair copy = pair;
        FireCallbacks(reason::kAttributeSet, &copy);
    }
    return result;
}

int GW_CWidget::SetValues(const AttrPair* pairs, int count, int repaint)
{
    if (repaint)
        BeginUpdate();
    // A null pair array does nothing. If a callback destroys the widget, the loop stops and
    // returns 1 without the final EndUpdate.
    for (int i = 0; i < count && pairs; ++i) {
        SetAttributePair(pairs[i], repaint);
        if (!isLive(this))
            return 1;
    }
    if (repaint) {
        // Clearing the batch flag means a bulk set repaints fully only if something earlier in the
        // batch had already asked for it.
        m_batchFullRepaint = false;
        EndUpdate();
    }
    return 1;
}

int GW_CWidget::SetValuesFromList(const std::vector<AttrPair>& list, int repaint)
{
    if (list.empty())
        return 1;
    return SetValues(list.data(), int(list.size()), repaint);
}

void GW_CWidget::BeginUpdate()
{
    ++m_words[attr::kUpdateCount];
}

// --- Callbacks ---

AttrValue GW_CWidget::AddCallback(int reason, void* object, CallbackHandler handler, AttrValue clientWord)
{
    // An invalid reason or a null handler is refused with 0. A repeated object and handler pair is
    // not added again and returns 1, keeping its first client word. New entries go to the front,
    // so the most recently added handler runs first.
    if (reason < 0 || reason >= reason::kCount || !handler)
        return 0;
    auto& list = m_callbacks[std::size_t(reason)];
    for (const Callback& c : list) {
        if (c.object == object && c.handler == handler)
            return 1;
    }
    list.push_front(Callback{object, handler, clientWord});
    return clientWord;
}

int GW_CWidget::FireCallbacks(int reason, void* callData)
{
    if (reason < 0 || reason >= reason::kCount)
        return 0;
    int result = 0;
    ++g_callbackDepth;
    auto& list = m_callbacks[std::size_t(reason)];
    for (auto it = list.begin(); it != list.end(); ++it) {
        // For link activation, the stored client word is overwritten with the current
        // link-activated widget before each call.
        if (reason == reason::kLinkActivated)
            it->clientWord = ptrValue(g_linkActivatedWidget);
        // The handlers' results are OR'd, so one nonzero result makes the whole walk nonzero.
        result |= it->handler(it->object, reason, it->clientWord, callData);
        if (!isLive(this) || m_dying)
            break; // the widget closed under its own callback; its lists go with it later
    }
    --g_callbackDepth;
    // When no handler returned nonzero, link-activated and link-query reasons bubble up to a live
    // parent. This happens after the depth counter is lowered.
    if (result == 0 && (reason == reason::kLinkActivated || reason == reason::kLinkQuery) && isLive(this) && m_parent &&
        isLive(m_parent))
        return m_parent->FireCallbacks(reason, callData);
    return result;
}

} // namespace vantor::viewer
