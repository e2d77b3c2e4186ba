// The geometry solver: six components per widget, each absolute, percentage, default or attached,
// resolved on demand with a strength and cached until any geometry anywhere changes (the
// process-wide change counter); the window rectangle; and the button strip along one side.
#include "viewer/widgets/widget.h"

#include <algorithm>

namespace vantor::viewer {

namespace {

// A stored geometry word is the value's low 24 bits plus this bit, so a component set to 0 still
// differs from an unset word, which is 0.
constexpr std::uint32_t kSetBit = 1u << 30;
constexpr std::uint32_t kValueMask = 0xFFFFFF;
// Nested resolutions allowed at once: a deep tree or a long attachment chain ends unresolved
// instead of running out of stack.
constexpr int kMaxResolveDepth = 2500;
// Process-wide count of Resolve calls in progress across all widgets. An attachment chain runs
// through several widgets, so a per-widget counter would not bound it.
int g_resolveDepth = 0;

bool isSet(std::uint32_t word)
{
    return (word & kSetBit) != 0;
}

int valueOf(std::uint32_t word)
{
    return int(word & kValueMask);
}

// Left, right and width lie on the x axis, and the rest on y. This picks whether the parent's
// width or height is used.
bool horizontal(int c)
{
    return c == geo::kLeft || c == geo::kRight || c == geo::kWidth;
}

} // namespace

// Results are in pixels when the caller passes kPixels or the widget's percent-units word is 0.
// Otherwise they are percentages of the parent's inner extent.
bool GW_CWidget::inPixels(int flags) const
{
    return (flags & geo::kPixels) || word32(m_words[attr::kPercentUnits]) == 0;
}

void GW_CWidget::SetGeometry(int component, AttrValue value, int flags)
{
    // The counter is bumped before the range check, so every cached value in every widget goes
    // stale even when the component is refused.
    bumpChangeCounter();
    // Attribute ids from kLeft to kDefaultHeight become 0 to 11. 0 to 5 are the components
    // themselves and 6 to 11 their defaults.
    if (component >= attr::kLeft && component <= attr::kDefaultHeight)
        component -= attr::kLeft;
    if (component < 0 || component >= 2 * geo::kCount)
        return;
    const std::uint32_t word = isNotSet(value) ? 0 : ((low32(value) & kValueMask) | kSetBit);
    if (component < geo::kCount) {
        GeometryRecord& g = m_geometry[std::size_t(component)];
        // Absolute and percentage exclude each other; setting one clears the other. The same rule
        // as inPixels decides which one receives the value.
        if ((flags & geo::kPixels) || word32(m_words[attr::kPercentUnits]) == 0) {
            g.absolute = word;
            g.percentage = 0;
        } else {
            g.percentage = word;
            g.absolute = 0;
        }
    } else {
        // Defaults are always stored as given. resolveComponent treats them as pixels and converts
        // them only for percentage queries.
        m_geometry[std::size_t(component - geo::kCount)].fallback = word;
    }
    m_layoutDirty = true;
}

AttrValue GW_CWidget::GetGeometry(int component, int flags)
{
    int value = 0;
    if (Resolve(component, &value, flags) == 0)
        return kNotSet;
    return AttrValue(value);
}

int GW_CWidget::Resolve(int component, int* value, int flags)
{
    if (component < 0 || component >= geo::kCount)
        return 0;
    // Each component has one bit in m_resolving. Re-entering the same component of the same widget
    // means an attachment cycle, for example A's left attached to B and B's right attached to A,
    // and that query yields 0.
    const unsigned bit = 1u << component;
    if ((m_resolving & bit) || g_resolveDepth >= kMaxResolveDepth)
        return 0; // an attachment cycle, or too deep
    // A full pixel query that failed is remembered until the next change like a resolved value:
    // without it, a failing derivation is tried twice per level and a deep chain takes 2^depth.
    GeometryRecord& g = m_geometry[std::size_t(component)];
    // Only an exact kPixels query with an output pointer is remembered as failed. Queries carrying
    // kNoDerive or kDeriving are always recomputed.
    const bool plainQuery = value && flags == geo::kPixels;
    if (plainQuery && g.failStamp == changeCounter())
        return 0;
    // The guard bit and the depth are set and undone around the single call, so every early return
    // inside resolveComponent still restores them.
    m_resolving |= bit;
    ++g_resolveDepth;
    const int strength = resolveComponent(component, value, flags);
    --g_resolveDepth;
    m_resolving &= ~bit;
    if (plainQuery && strength == 0)
        g.failStamp = changeCounter();
    return strength;
}

// Only pixel results are cached. The stamp makes the cached value valid until the next change
// anywhere bumps the counter.
void GW_CWidget::storeCache(int c, int value, int flags)
{
    if (!inPixels(flags))
        return;
    GeometryRecord& g = m_geometry[std::size_t(c)];
    g.cached = value;
    g.stamp = changeCounter();
}

// The rules are tried in this order: cache (32), absolute or percentage (16), first attachment
// (8), derivation, default (4), second attachment (2), then derivation again. The first rule that
// applies decides the strength.
int GW_CWidget::resolveComponent(int c, int* value, int flags)
{
    GeometryRecord& g = m_geometry[std::size_t(c)];
    const bool pixels = inPixels(flags);
    if (pixels && value && g.stamp == changeCounter()) {
        *value = g.cached;
        return geo::kCached;
    }
    if (isSet(g.absolute)) {
        if (!value)
            return geo::kExplicit;
        const int v = valueOf(g.absolute);
        if (pixels) {
            *value = v;
            storeCache(c, v, flags);
            return geo::kExplicit;
        }
        int ext = 0;
        int off = 0;
        if (!parentExtent(c, &ext, &off) || ext == 0)
            return 0;
        *value = (v - off) * 100 / ext;
        return geo::kExplicit;
    }
    if (isSet(g.percentage)) {
        if (!value)
            return geo::kExplicit;
        const int p = valueOf(g.percentage);
        if (!pixels) {
            *value = p;
            return geo::kExplicit;
        }
        int ext = 0;
        int off = 0;
        if (!parentExtent(c, &ext, &off))
            return 0;
        *value = int(std::int64_t(p) * ext / 100) + off;
        storeCache(c, *value, flags);
        return geo::kExplicit;
    }
    // A first attachment decides alone. If it fails, derivation and the default are not tried.
    if (g.first)
        return resolveAttachment(c, g.first, value, flags, true);
    // Inside a derivation, a component counts only through the cache, an explicit value, a
    // percentage or a first attachment. This stops derivations from nesting.
    if (flags & geo::kDeriving)
        return 0;

    int v = 0;
    if (!(flags & geo::kNoDerive)) {
        // The first derivation uses only strong neighbours, because kDeriving makes the inner
        // queries stop before defaults and second attachments.
        if (const int s = derive(c, &v, flags | geo::kDeriving)) {
            if (value) {
                *value = v;
                storeCache(c, v, flags);
            }
            return s;
        }
    }
    if (isSet(g.fallback)) {
        if (!value)
            return geo::kDefault;
        const int d = valueOf(g.fallback);
        if (pixels) {
            *value = d;
            storeCache(c, d, flags);
            return geo::kDefault;
        }
        int ext = 0;
        int off = 0;
        if (!parentExtent(c, &ext, &off) || ext == 0)
            return 0;
        *value = d * 100 / ext;
        return geo::kDefault;
    }
    // A second attachment is weaker than a default, so it is consulted only when no default is
    // set.
    if (g.second) {
        if (const int s = resolveAttachment(c, g.second, value, flags, false))
            return s;
    }
    // The last try lets the neighbours use their defaults and second attachments. kNoDerive inside
    // derive still keeps them from deriving in turn.
    if (!(flags & geo::kNoDerive)) {
        if (const int s = derive(c, &v, flags)) {
            if (value)
                *value = v;
            return s;
        }
    }
    return 0;
}

GW_CWidget* GW_CWidget::attachmentTarget(AttrValue target) const
{
    // Target 16 or the parent's own pointer mean the parent. Any other value is used only if it is
    // a live widget; otherwise the attachment stays unresolved.
    if (target == 16 || (m_parent && target == ptrValue(m_parent)))
        return m_parent;
    return isLive(valuePtr<const void>(target)) ? valuePtr<GW_CWidget>(target) : nullptr;
}

int GW_CWidget::resolveAttachment(int c, AttrValue target, int* value, int flags, bool first)
{
    const int strength = first ? geo::kFirstAttached : geo::kSecondAttached;
    GW_CWidget* other = attachmentTarget(target);
    if (!other || other == this)
        return 0;
    int v = 0;
    // First attachments to the parent use its edge including the strip reserve. Second attachments
    // use GetInnerEdge, which counts margins only.
    if (other == m_parent) {
        if (first) {
            if (!parentEdge(c, &v, true))
                return 0;
        } else if (!m_parent->GetInnerEdge(c, &v)) {
            return 0;
        }
    } else {
        const int mirror = int(mirrorOf(c));
        // The sibling is queried without this query's derivation limits, so it may use all of its
        // own rules.
        if (other->Resolve(mirror, &v, flags & ~(geo::kNoDerive | geo::kDeriving)) == 0)
            return 0;
        // The parent's margin is the gap between siblings. Example: a left edge attached to a
        // sibling whose right edge is 120, with margin x 8, resolves to 128.
        const int mx = m_parent ? word32(m_parent->m_words[attr::kMarginX]) : 0;
        const int my = m_parent ? word32(m_parent->m_words[attr::kMarginY]) : 0;
        switch (c) {
        case geo::kLeft: v += mx; break;
        case geo::kTop: v += my; break;
        case geo::kRight: v -= mx; break;
        case geo::kBottom: v -= my; break;
        default: break;
        }
    }
    if (value) {
        *value = v;
        storeCache(c, v, flags);
    }
    return strength;
}

int GW_CWidget::derive(int c, int* value, int flags)
{
    // Each of left, right and width comes from the other two on its axis: left = right - width,
    // right = left + width, width = right - left. Example: right 300 and width 80 give left 220.
    const int inner = flags | geo::kNoDerive;
    int a = 0;
    int b = 0;
    int sa = 0;
    int sb = 0;
    switch (c) {
    case geo::kLeft:
    case geo::kTop:
        sa = Resolve(c + 2, &a, inner); // right or bottom
        // The second neighbour is queried only when the first resolved, which saves a resolution
        // that could not help.
        sb = sa >= 2 ? Resolve(c == geo::kLeft ? geo::kWidth : geo::kHeight, &b, inner) : 0;
        *value = a - b;
        break;
    case geo::kRight:
    case geo::kBottom:
        sa = Resolve(c - 2, &a, inner);
        sb = sa >= 2 ? Resolve(c == geo::kRight ? geo::kWidth : geo::kHeight, &b, inner) : 0;
        *value = a + b;
        break;
    case geo::kWidth:
    case geo::kHeight:
        sa = Resolve(c == geo::kWidth ? geo::kRight : geo::kBottom, &a, inner);
        sb = sa >= 2 ? Resolve(c == geo::kWidth ? geo::kLeft : geo::kTop, &b, inner) : 0;
        *value = a - b;
        break;
    default: return 0;
    }
    // Both neighbours must resolve. The combined strength is their OR, for example 16 | 8 = 24 for
    // an explicit right and an attached width.
    if (sa < 2 || sb < 2)
        return 0;
    return sa | sb;
}

// The reserve is one strip cell of 30 pixels when the strip is non-empty and lies on this edge.
// Width counts left and right strips; height counts top and bottom ones.
int GW_CWidget::stripReserve(int component) const
{
    if (m_strip.empty())
        return 0;
    bool onSide = false;
    switch (component) {
    case geo::kLeft: onSide = m_stripSide == attr::kLeft; break;
    case geo::kTop: onSide = m_stripSide == attr::kTop; break;
    case geo::kRight: onSide = m_stripSide == attr::kRight; break;
    case geo::kBottom: onSide = m_stripSide == attr::kBottom; break;
    case geo::kWidth: onSide = m_stripSide == attr::kLeft || m_stripSide == attr::kRight; break;
    case geo::kHeight: onSide = m_stripSide == attr::kTop || m_stripSide == attr::kBottom; break;
    default: break;
    }
    return onSide ? geo::kStripCell : 0;
}

// Returns the inset from the parent's near edge for left and top. For right and bottom it is
// negative, measured from the far edge. Sizes lose both margins plus the reserve once. Example:
// margin x 10 with a right strip gives right -40 and width -50.
int GW_CWidget::GetEdgeOffset(int component, int flags, GW_CWidget*)
{
    const int r = (flags & geo::kWithStrip) ? stripReserve(component) : 0;
    const int mx = word32(m_words[attr::kMarginX]);
    const int my = word32(m_words[attr::kMarginY]);
    switch (component) {
    case geo::kLeft: return mx + r;
    case geo::kTop: return my + r;
    case geo::kRight: return -(mx + r);
    case geo::kBottom: return -(my + r);
    case geo::kWidth: return -(2 * mx + r);
    case geo::kHeight: return -(2 * my + r);
    default: return r;
    }
}

int GW_CWidget::GetInnerEdge(int component, int* value)
{
    // Called on the parent. It is based on the parent's own pixel width or height and never
    // subtracts the strip reserve.
    const int mx = word32(m_words[attr::kMarginX]);
    const int my = word32(m_words[attr::kMarginY]);
    int extent = 0;
    switch (component) {
    case geo::kLeft: *value = mx; return 1;
    case geo::kTop: *value = my; return 1;
    case geo::kRight:
    case geo::kWidth:
        if (!Resolve(geo::kWidth, &extent, geo::kPixels))
            return 0;
        *value = component == geo::kRight ? extent - mx : extent - 2 * mx;
        return 1;
    case geo::kBottom:
    case geo::kHeight:
        if (!Resolve(geo::kHeight, &extent, geo::kPixels))
            return 0;
        *value = component == geo::kBottom ? extent - my : extent - 2 * my;
        return 1;
    default: return 0;
    }
}

// Called on the child: the parent's edge for a first attachment, with the strip reserve.
int GW_CWidget::parentEdge(int component, int* value, bool withStrip)
{
    // Left and top are the bare offset, because child positions are in the parent's client
    // coordinates. The other components add the offset to the parent's full size. Example: width
    // 220 and margin 10 give right 210 and width 200.
    GW_CWidget* parent = m_parent;
    if (!parent)
        return 0;
    const int flags = withStrip ? geo::kWithStrip : 0;
    const int offset = parent->GetEdgeOffset(component, flags, this);
    int extent = 0;
    switch (component) {
    case geo::kLeft:
    case geo::kTop: *value = offset; return 1;
    case geo::kRight:
    case geo::kWidth:
        if (!parent->Resolve(geo::kWidth, &extent, geo::kPixels))
            return 0;
        *value = extent + offset;
        return 1;
    case geo::kBottom:
    case geo::kHeight:
        if (!parent->Resolve(geo::kHeight, &extent, geo::kPixels))
            return 0;
        *value = extent + offset;
        return 1;
    default: return 0;
    }
}

// Called on the child: the parent's inner extent along the component's axis and the offset of its
// inner left or top edge (0 for width and height), both with the strip reserve.
bool GW_CWidget::parentExtent(int component, int* ext, int* off)
{
    const bool across = horizontal(component);
    if (!parentEdge(across ? geo::kWidth : geo::kHeight, ext, true))
        return false;
    *off = 0;
    // Sizes are not shifted by the parent's left or top inset, so their offset stays 0.
    if (component != geo::kWidth && component != geo::kHeight)
        *off = m_parent->GetEdgeOffset(across ? geo::kLeft : geo::kTop, geo::kWithStrip, this);
    return true;
}

int GW_CWidget::GetWindowRectangle(gdi::Rect* rect, int minimumStrength)
{
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    // All four components are resolved, even when an early one is already too weak, so that the
    // caller still receives the partial rectangle.
    const int sl = Resolve(geo::kLeft, &left, geo::kPixels);
    const int st = Resolve(geo::kTop, &top, geo::kPixels);
    const int sw = Resolve(geo::kWidth, &width, geo::kPixels);
    const int sh = Resolve(geo::kHeight, &height, geo::kPixels);
    gdi::Rect r{left, top, left + width, top + height};
    if (sl < minimumStrength || st < minimumStrength || sw < minimumStrength || sh < minimumStrength) {
        if (rect)
            *rect = r;
        return 1;
    }
    // The window includes the frame band, so the rectangle grows by the frame width on every side.
    // Example: left 10, top 20, width 100, height 50 with frame 2 gives (8, 18, 112, 72).
    const int fw = word32(m_words[attr::kFrameWidth]);
    r.left -= fw;
    r.top -= fw;
    r.right += fw;
    r.bottom += fw;
    GW_CWidget* manager = valuePtr<GW_CWidget>(m_words[attr::kManager]);
    // An overlay whose manager is its live parent is placed in device coordinates. The manager
    // maps the rectangle, and the font word is marked.
    if (m_words[attr::kOverlay] != 0 && manager && manager == m_parent && isLive(manager)) {
        m_words[attr::kFont] = AttrValue(low32(m_words[attr::kFont]) | 0x800);
        manager->PictureToDevice(r);
    }
    if (rect)
        *rect = r;
    return 0;
}

// --- Button strip ---

void GW_CWidget::AddToStrip(GW_CWidget* member)
{
    // A member already in the strip is not added again or given a second closing callback, but the
    // strip is still laid out.
    if (!isLive(member))
        return;
    const bool wasEmpty = m_strip.empty();
    if (std::find(m_strip.begin(), m_strip.end(), member) == m_strip.end()) {
        m_strip.push_back(member);
        // A new member can change the parent's reserve and therefore every child's inset, so all
        // cached geometry is invalidated.
        bumpChangeCounter();
        member->AddCallback(reason::kClosing, this, &GW_CWidget::stripMemberClosing, ptrValue(member));
    }
    LayoutStrip();
    // The first member introduces the reserve, so the other children are relaid out around it.
    if (wasEmpty)
        RelayoutChildren();
}

int GW_CWidget::stripMemberClosing(void* object, int, AttrValue clientWord, void*)
{
    auto* self = static_cast<GW_CWidget*>(object);
    // The owner is skipped when it is gone or closing itself, since its whole tree is being
    // destroyed anyway.
    if (!isLive(self) || self->m_closing)
        return 0;
    std::erase(self->m_strip, valuePtr<GW_CWidget>(clientWord));
    bumpChangeCounter(); // the strip reserve may have gone
    self->LayoutStrip();
    return 0;
}

int GW_CWidget::stripSideLength(int* length)
{
    int width = 0;
    int height = 0;
    if (!Resolve(geo::kWidth, &width, geo::kPixels) || !Resolve(geo::kHeight, &height, geo::kPixels))
        return 0;
    const bool vertical = m_stripSide == attr::kLeft || m_stripSide == attr::kRight;
    *length = (vertical ? height : width) - geo::kStripInset;
    return 1;
}

void GW_CWidget::LayoutStrip()
{
    int width = 0;
    int height = 0;
    if (!Resolve(geo::kHeight, &height, geo::kPixels) || !Resolve(geo::kWidth, &width, geo::kPixels))
        return;
    // Dead members are dropped before the cells are counted.
    std::erase_if(m_strip, [](GW_CWidget* m) { return !isLive(m); });
    if (m_strip.empty())
        return;
    const int inset = geo::kStripInset;
    int sidePosition = 0;
    int length = 0;
    switch (m_stripSide) {
    case attr::kLeft:
        sidePosition = inset;
        length = height - inset;
        break;
    case attr::kTop:
        sidePosition = inset;
        length = width - inset;
        break;
    case attr::kRight:
        sidePosition = width - inset;
        length = height - inset;
        break;
    default:
        sidePosition = height - inset;
        length = width - inset;
        break;
    }
    // At least one cell; the pitch spreads the length evenly. Example: width 306 with a bottom
    // strip gives length 300, 10 cells and pitch 30.
    const int cells = std::max(1, length / geo::kStripCell);
    const int pitch = length / cells;
    int start = inset;
    int step = pitch;
    // Strips running right or down start at the far end and step backwards. With width 306, cell
    // k's right edge is 300 - 30k.
    if (m_stripDirection == attr::kRight) {
        start = width - inset;
        step = -pitch;
    } else if (m_stripDirection == attr::kBottom) {
        start = height - inset;
        step = -pitch;
    }
    const int directionComponent = m_stripDirection - attr::kLeft;
    const int sideComponent = m_stripSide - attr::kLeft;
    // The loop runs over a copy, so m_strip changing during the member calls does not disturb it.
    const std::vector<GW_CWidget*> members = m_strip;
    for (GW_CWidget* member : members) {
        if (!isLive(member))
            continue;
        const int k = word32(member->GetValueOf(attr::kButtonStripCell));
        // Both opposite edges are cleared first, so an old left or top value cannot compete with
        // the right or bottom edge being set.
        member->SetGeometry(int(mirrorOf(directionComponent)), kNotSet, geo::kPixels);
        member->SetGeometry(int(mirrorOf(sideComponent)), kNotSet, geo::kPixels);
        member->SetGeometry(directionComponent, start + k * step, geo::kPixels);
        member->SetGeometry(sideComponent, sidePosition, geo::kPixels);
    }
}

} // namespace vantor::viewer
