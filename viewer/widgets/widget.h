// GW_CWidget: the base of the image viewer's widget set. A widget is configured by (attribute id,
// value) pairs, placed by the geometry solver (widget_geometry.cpp), reports through fourteen
// callback lists and owns one window: an outer Qt widget (the window rectangle, with the frame band
// of attribute 47) holding an inner client widget; child widgets' windows are children of the
// client.
//
// Life cycle: a widget is constructed (in an update, nothing moves or paints), realized (parent told
// with 78, values set, window created, parent told with 528), and closed: the close request fires
// reason 1 and destroys the window, which destroys the child windows first; a widget whose window is
// gone deletes itself (later, when a callback walk is still running, so that no list is freed under
// its walk). Deleting a widget directly destroys its window and the tree below it the same way.
// Every widget is in a process-wide set of live widgets while its object exists and is not dying:
// pointers that travel as attribute values are checked against it before use.
//
// Widgets live on the GUI thread only.
#pragma once

#include "viewer/widgets/attributes.h"
#include "viewer/widgets/text_runs.h"

#include "gdi/gdi_types.h"

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>

#include <array>
#include <cstdint>
#include <list>
#include <string>
#include <unordered_set>
#include <vector>

class QWidget;

namespace vantor::gdi {
class Dc;
} // namespace vantor::gdi

namespace vantor::viewer {

class GW_CWidget;
class WidgetWindow;

// A callback handler: called on `object` with the reason, the entry's client word and the call data;
// the results of one reason's handlers are OR-ed.
using CallbackHandler = int (*)(void* object, int reason, AttrValue clientWord, void* callData);

// Geometry components (the solver's numbering; attribute id = 0x33 + component).
namespace geo {
inline constexpr int kLeft = 0;
inline constexpr int kTop = 1;
inline constexpr int kRight = 2;
inline constexpr int kBottom = 3;
inline constexpr int kWidth = 4;
inline constexpr int kHeight = 5;
inline constexpr int kCount = 6;
// Resolve flags.
inline constexpr int kPixels = 1;
inline constexpr int kNoDerive = 2;
inline constexpr int kDeriving = 4;
// GetEdgeOffset flag: count the strip reserve.
inline constexpr int kWithStrip = 16;
// Strengths.
inline constexpr int kCached = 32;
inline constexpr int kExplicit = 16;
inline constexpr int kFirstAttached = 8;
inline constexpr int kDefault = 4;
inline constexpr int kSecondAttached = 2;
// Strip cells and insets.
inline constexpr int kStripCell = 30;
inline constexpr int kStripInset = 6;
} // namespace geo

// The mirror of a component or geometry attribute id (left <-> right, top <-> bottom); kNotSet for
// values that have none.
AttrValue mirrorOf(AttrValue idOrComponent);

class GW_CWidget : public QObject {
public:
    GW_CWidget(GW_CWidget* parent, int type);
    ~GW_CWidget() override;
    GW_CWidget(const GW_CWidget&) = delete;
    GW_CWidget& operator=(const GW_CWidget&) = delete;

    // --- virtual operations, in the widget set's slot order ---
    // Tells the parent, sets the pairs without repaint, creates the window, tells the parent that the
    // child is realized. Returns 1 when the window exists afterwards.
    virtual int Realize(const AttrPair* pairs, int count);
    virtual int RealizeFromList(const std::vector<AttrPair>& list);
    // Only layout children take part in child relayout, printing and tree invalidation.
    virtual int IsLayoutChild();
    virtual void GetPreferredSize(int* cx, int* cy);
    virtual void PreparePictureDC(gdi::Dc& dc);
    // Returns 1 when the id was handled, 0 when refused (nothing changes then).
    virtual int SetValue(int id, AttrValue value, int repaint);
    virtual int GetValue(int id, AttrValue* value);
    // The attribute as a string pointer, copied into `buffer` (at most size - 1 characters, always
    // terminated). Returns the result of GetValue.
    virtual int GetStringValue(int id, char* buffer, int size);
    virtual AttrValue GetValueOf(int id);
    virtual GW_CWidget* GetRoot();
    virtual void PaintContent(gdi::Dc& dc);
    virtual void DrawFrame(gdi::Dc& dc);
    virtual void OnButtonDown(int x, int y);
    virtual void OnButtonUp(int x, int y);
    virtual void OnDoubleClick(int x, int y);
    virtual void OnPointerMove(int x, int y);
    virtual void GetDragBounds(gdi::Point* min, gdi::Point* max);
    virtual int ReservedHook1(AttrValue a, AttrValue b);
    virtual int ReservedHook2();
    virtual void RelayoutChildren();
    virtual void RelayoutTree();
    virtual void EndUpdate();
    // A button child of type 4 with attribute 400 = styleId, realized with no pairs (nullptr when no
    // button class is installed, see setButtonFactory).
    virtual GW_CWidget* CreateStyledButton(int styleId);
    virtual int HandleKey(int code);
    virtual void EraseBackground(gdi::Dc& dc);
    virtual void OnChildRealized(GW_CWidget* child);
    // The parent's edge positions for second attachments (no strip reserve). Returns 1 when resolved.
    virtual int GetInnerEdge(int component, int* value);
    virtual void OnResized(int cx, int cy);
    virtual void GroupNotify(int op, GW_CWidget* member);
    virtual void LayoutStrip();
    virtual void ShowEnabled(int show);
    virtual int Relayout(int move);
    // The parent's inset for an edge attachment of `component`; the strip reserve counts only with
    // flags & geo::kWithStrip.
    virtual int GetEdgeOffset(int component, int flags, GW_CWidget* child);
    // A manager's mapping from picture to device coordinates and back (the viewer overrides them);
    // the base widget maps nothing and returns 0.
    virtual int PictureToDevice(gdi::Rect& rect);
    virtual int DeviceToPicture(gdi::Point& point);
    // The right button released over the client (the viewer reports it; other widgets ignore it).
    virtual void OnRightButtonUp(int x, int y);

    // --- attributes ---
    int SetAttribute(int id, AttrValue value, int repaint);
    int SetAttributePair(const AttrPair& pair, int repaint);
    int SetValues(const AttrPair* pairs, int count, int repaint);
    int SetValuesFromList(const std::vector<AttrPair>& list, int repaint);
    void BeginUpdate();

    // --- callbacks ---
    // Registers (object, handler, clientWord) at the front of the reason's list; the same object and
    // handler again add nothing and give 1; otherwise the result is the client word. Reasons outside
    // 0 to 13 are refused (0).
    AttrValue AddCallback(int reason, void* object, CallbackHandler handler, AttrValue clientWord);
    // Calls the reason's handlers, newest first, and ORs their results; reasons 11 and 13 go on to the
    // parent while the OR is 0. Stops when a handler ends this widget.
    int FireCallbacks(int reason, void* callData);

    void InvalidateTree();
    // Prints `widget` (a child of this one) and its layout children into the device context at the
    // widget's place, with attribute 24 set to 1 meanwhile; nothing for invisible or unprintable ones.
    void PrintWidget(GW_CWidget* widget, gdi::Dc& dc);
    void PrintChildren(gdi::Dc& dc);
    // Sends (post = 0) or posts (post = 1) the window a close request; nothing when the widget has no
    // window or is not live.
    void CloseWidget(int post);

    // --- geometry (widget_geometry.cpp) ---
    void SetGeometry(int component, AttrValue value, int flags);
    int Resolve(int component, int* value, int flags);
    AttrValue GetGeometry(int component, int flags);
    // The window rectangle in the parent's client coordinates; 0 when resolved, 1 when left, top,
    // width or height resolved below `minimumStrength`.
    int GetWindowRectangle(gdi::Rect* rect, int minimumStrength);
    void AddToStrip(GW_CWidget* member);

    // --- state for the rest of the widget set ---
    static bool isLive(const void* widget);
    // Live and with a window: the widget set's "readable widget with a window".
    static bool isLiveWithWindow(const void* widget);
    static std::uint32_t changeCounter();
    static void bumpChangeCounter();

    int type() const { return m_type; }
    GW_CWidget* parentWidget() const { return m_parent; }
    // Whether labels in this tree load icons (from the icon library or the icon paths). A widget
    // takes its parent's setting when made; lumendax's control turns it off at its root.
    void SetIconLoading(bool load) { m_loadsIcons = load; }
    bool loadsIcons() const { return m_loadsIcons; }
    const std::vector<GW_CWidget*>& children() const { return m_children; }
    const std::vector<GW_CWidget*>& stripMembers() const { return m_strip; }
    bool hasWindow() const { return m_window != nullptr; }
    // The outer window (frame band included) and the client widget children sit in; null before
    // Realize and after the window is gone.
    QWidget* window() const;
    QWidget* client() const;
    const std::string& windowText() const { return m_text; }
    bool isClosing() const { return m_closing; }
    AttrValue word(int id) const { return m_words[std::size_t(id)]; }
    std::uint32_t flags() const { return low32(m_words[attr::kFlags]); }
    bool visible() const { return word32(m_words[attr::kVisible]) > 0; }
    bool layoutDirty() const { return m_layoutDirty; }
    // The busy mode in effect: this widget's own, else the nearest ancestor's nonzero one, else 0.
    int effectiveBusyMode() const;
    // Sets the window's cursor for the busy mode in effect.
    void UpdateCursor();

    // The widget's text runs and its active link (a run of them, or null).
    TextRunList& textRuns() { return m_textRuns; }
    void* activeLink() const { return m_activeLink; }
    void setActiveLink(void* run) { m_activeLink = run; }

    // Process-wide: the widget whose link was activated last (the client word of reason 11).
    static void setLinkActivatedWidget(GW_CWidget* widget);

    // Mouse input as the client window receives it (client coordinates): the busy cursor, the modal
    // widget, dragging, passing on to the parent (attribute 41).
    void mousePress(int x, int y);
    void mouseMove(int x, int y);
    void mouseRelease(int x, int y);
    void mouseDoubleClick(int x, int y);
    bool dragging() const { return m_drag.dragging; }
    // The drag rectangle last drawn on the parent (parent client coordinates), empty when none.
    QRect dragRectangle() const { return m_dragOverlay ? m_drag.rect : QRect(); }

protected:
    struct RootTag {};
    // A root's constructor: its parent is the host window (may be null).
    GW_CWidget(QWidget* host, int type, RootTag);

    bool event(QEvent* event) override;

    // Runs the close request: closing flag, reason 1, window destroyed.
    void handleCloseRequest();
    // The window's size changed (the resize rule).
    void onWindowResized(int cx, int cy);

    // Words 0 to 49; ids 44 to 49 are kept up to date from the members they show.
    std::array<AttrValue, attr::kWordCount> m_words{};

private:
    friend class WidgetWindow;

    struct Callback {
        void* object = nullptr;
        CallbackHandler handler = nullptr;
        AttrValue clientWord = 0;
    };

    struct DragState {
        bool dragging = false;
        bool moved = false;
        bool drawn = false;
        bool captured = false;
        QPoint start;
        QPoint startScreen;
        QRect rect;
    };

    struct GeometryRecord {
        int cached = 0;
        std::uint32_t stamp = 0;
        std::uint32_t failStamp = 0;  // change counter of the last failed full pixel query
        std::uint32_t absolute = 0;   // bit 30: set; low 24 bits: pixels
        std::uint32_t percentage = 0; // bit 30: set; low 24 bits: percent
        std::uint32_t fallback = 0;   // the default value, same form
        AttrValue first = 0;          // attachments: 0 none, 16 or the parent: the parent, else a sibling
        AttrValue second = 0;
    };

    void construct(int type);
    int setWord(int id, AttrValue value, int repaint);
    int setTableValue(int id, AttrValue value);
    int getTableValue(int id, AttrValue* value);
    void setFrameStyle(AttrValue style);
    void createWindow();
    void placeWindow(const gdi::Rect& rect);
    void applyWindowVisibility();
    void invalidateWindow(bool erase);
    void windowDestroyed();
    void removeChild(GW_CWidget* child);
    void addChild(GW_CWidget* child);
    void setModalWidget(GW_CWidget* modal);
    void deactivateActiveLink();
    QPoint toParentClient(QPoint p) const;
    bool inputBlocked();
    bool outsideModal(QPoint p);
    void passToParent(QPoint p, void (GW_CWidget::*handler)(int, int));
    bool overlayManagerPoint(int& x, int& y, GW_CWidget*& manager);
    static bool inCallbackWalk();
    static std::unordered_set<const void*>& liveWidgets();
    static int stripMemberClosing(void* object, int reason, AttrValue clientWord, void* callData);

    // Geometry helpers (widget_geometry.cpp).
    bool inPixels(int flags) const;
    int resolveComponent(int c, int* value, int flags);
    int resolveAttachment(int c, AttrValue target, int* value, int flags, bool first);
    int derive(int c, int* value, int flags);
    int stripReserve(int component) const;
    bool parentExtent(int component, int* ext, int* off);
    int parentEdge(int component, int* value, bool withStrip);
    void storeCache(int c, int value, int flags);
    int stripSideLength(int* length);
    GW_CWidget* attachmentTarget(AttrValue target) const;

    GW_CWidget* m_parent = nullptr;
    bool m_loadsIcons = true;
    QWidget* m_host = nullptr;
    int m_type = 0;
    std::vector<GW_CWidget*> m_children;
    std::vector<GW_CWidget*> m_group;
    GW_CWidget* m_groupCurrent = nullptr;
    std::vector<GW_CWidget*> m_strip;
    int m_stripDirection = attr::kRight;
    int m_stripSide = attr::kBottom;
    bool m_stripAutoCells = true;
    bool m_relayoutGuard = false;
    bool m_pendingFullRepaint = false;
    bool m_batchFullRepaint = true;
    std::array<GeometryRecord, geo::kCount> m_geometry{};
    unsigned m_resolving = 0; // components being resolved (cycle guard)
    bool m_layoutDirty = true;
    bool m_closing = false;
    bool m_dying = false;
    int m_busyMode = 0;
    AttrValue m_measuringDc = 0;
    std::string m_text;
    std::array<std::list<Callback>, reason::kCount> m_callbacks;
    GW_CWidget* m_modal = nullptr; // the root's registered modal widget
    WidgetWindow* m_window = nullptr;
    DragState m_drag;
    QPointer<QObject> m_dragOverlay; // the drag rectangle's overlay on the parent, while dragging
    int m_notifiedWidth = -1;
    int m_notifiedHeight = -1;

protected:
    TextRunList m_textRuns;
    void* m_activeLink = nullptr; // a TextRun of m_textRuns (or of a label's prefix runs)

    friend class GWR_CRootWidget;
};

// Plays tone `index` of the widget set's table through the tone sink (1 button pressed, 2 press
// outside the modal widget, 4 link activated).
void PlayTone(int index);
// The drag-rectangle border sizes (both 3 pixels).
gdi::Size dragBorderSize();

// Installs the class CreateStyledButton makes (the button widget registers itself); returns the
// previous factory.
using ButtonFactory = GW_CWidget* (*)(GW_CWidget* parent, int type);
ButtonFactory setButtonFactory(ButtonFactory factory);

} // namespace vantor::viewer
