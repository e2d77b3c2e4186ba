/*
 * Shows text, a prefix and pictures inside a widget and answers preferred sizes for them. Label
 * attributes go through SetValue into setLabelValue, which keeps a raw word for each id and
 * rebuilds parsed text runs or picture holders. One main picture replaces the text entirely when
 * present. The prefix is a text run or a second or third picture chosen by the state, placed at
 * the left or right. The prefix picture is cached in m_prefixPicture and must be cleared whenever
 * its holder goes. Icons come from a process table or from files searched along a registry path
 * list.
 */
#include "viewer/widgets/label_widget.h"

#include "viewer/widgets/widget_set.h"

#include "viewer/pcd.h"

#include "common/field_list_string.h"
#include "path/path.h"
#include "gdi/dc.h"
#include "registry/registry.h"

#include <QImageReader>
#include <QWidget>

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace vantor::viewer {

namespace {

// The native file a name from data stands for, empty when it is not an existing file.
std::filesystem::path existingFile(const std::string& name)
{
    // An empty name always means no file.
    if (name.empty())
        return {};
    try {
        // Converting a name can throw; that is treated as no file rather than passed on.
        std::filesystem::path native = nativePath(name);
        std::error_code ec;
        return std::filesystem::is_regular_file(native, ec) ? native : std::filesystem::path();
    } catch (const std::exception&) {
        return {}; // a name that maps to no path
    }
}

bool fileExists(const std::string& name)
{
    return !existingFile(name).empty();
}

// The name part of a file name: after the last "\" (or "/"), else after the last ":".
std::string namePart(const std::string& name)
{
    // Examples: "a:\b\c.ico" gives "c.ico", "x:y.ico" gives "y.ico", and a plain "c.ico" is
    // returned whole.
    std::size_t at = name.find_last_of("\\/");
    if (at == std::string::npos)
        at = name.find_last_of(':');
    return at == std::string::npos ? name : name.substr(at + 1);
}

bool removesPicture(AttrValue value)
{
    // Both zero and the not-set value clear a picture.
    return value == 0 || isNotSet(value);
}

} // namespace

std::string findIconFile(const std::string& name)
{
    // A name that already names an existing file wins over the search list.
    if (fileExists(name))
        return name;
    std::optional<std::string> paths;
    try {
        paths = registry::readString(HKEY_CURRENT_USER, kIconPathsKey, kIconPathsValue);
    } catch (const std::exception&) {
        paths.reset(); // an unreadable value: the name as given
    }
    if (!paths)
        return name;
    const std::string part = namePart(name);
    // The registry value is a semicolon-separated folder list. Empty entries are skipped, and the
    // first folder holding a file with the name part wins; failing all, the name comes back
    // unchanged.
    const CFieldListString folders(*paths, ';');
    for (const std::string& folder : folders.m_fields) {
        const std::string candidate = pathJoin(folder, part);
        if (!folder.empty() && fileExists(candidate))
            return candidate;
    }
    return name;
}

QImage loadIconFile(const std::string& name)
{
    const std::filesystem::path file = existingFile(findIconFile(name));
    if (file.empty())
        return QImage();
    QImageReader reader(QString::fromStdString(file.string()), "ico");
    // The file is always read as an icon, whatever its content looks like.
    reader.setDecideFormatFromContent(false);
    QImage image = reader.read(); // the first icon of the file; null for anything that is not one
    return image;
}

GWL_CLabelWidget::GWL_CLabelWidget(GW_CWidget* parent, int type) : GW_CWidget(parent, type)
{
    // Every label starts with the shared prefix text parsed into runs, and the two faces are
    // registered before parsing.
    m_prefixText = kSharedPrefix;
    RegisterFace("Arial");
    RegisterFace("Wingdings");
    m_prefixRuns.Parse(this, m_prefixText);
}

GWL_CLabelWidget::~GWL_CLabelWidget()
{
    // An active prefix link goes with the prefix runs, before the base widget looks at it.
    for (const TextRun& run : m_prefixRuns.runs()) {
        // A link still active inside the prefix runs would dangle once they are cleared.
        if (&run == m_activeLink)
            m_activeLink = nullptr;
    }
    m_prefixRuns.Clear(0);
}

// --- Attributes ---

int GWL_CLabelWidget::SetValue(int id, AttrValue value, int repaint)
{
    if (id < label::kFirst || id > label::kLast) {
        const int result = GW_CWidget::SetValue(id, value, repaint);
        // Setting a non-zero state also deactivates a link the pointer had activated.
        if (id == attr::kState && value != 0 && isLive(this) && m_activeLink)
            DeactivateLink(static_cast<TextRun*>(m_activeLink), this);
        return result;
    }
    // Label ids repaint as one batch. EndUpdate is skipped when setting the value destroyed the
    // widget.
    if (repaint)
        BeginUpdate();
    const int result = setLabelValue(id, value);
    if (repaint && isLive(this))
        EndUpdate();
    return result;
}

int GWL_CLabelWidget::setLabelValue(int id, AttrValue value)
{
    // Every label id except fit-to-text keeps its raw word at index id minus kFirst, so GetValue
    // can return it and painting can read the picture options.
    if (id != label::kFitToText)
        m_labelWords[std::size_t(id - label::kFirst)] = value;
    if (id >= label::kFirstSource && id <= label::kLastSource) {
        // Each source id loads the main picture from its own module, numbered from kSourceModule
        // by the id's offset.
        setPicture(m_main, kSourceModule + (id - label::kFirstSource), value);
        return 1;
    }
    switch (id) {
    case label::kFitToText: {
        int w = 0;
        // A resolved positive width is kept and the text wraps to it. Without one, the preferred
        // width is applied too; the height is always set.
        const bool widthResolved = Resolve(geo::kWidth, &w, geo::kPixels) != 0 && w > 0;
        int cx = widthResolved ? w : 0;
        int cy = 0;
        GetPreferredSize(&cx, &cy);
        if (!widthResolved)
            SetGeometry(geo::kWidth, cx, geo::kPixels);
        SetGeometry(geo::kHeight, cy, geo::kPixels);
        return 1;
    }
    case label::kText:
        m_labelText = value ? std::string(valuePtr<const char>(value)) : std::string();
        reparseText();
        return 1;
    case label::kPrefixText:
        m_prefixText = removesPicture(value) ? std::string(kSharedPrefix) : std::string(valuePtr<const char>(value));
        reparsePrefix();
        return 1;
    case label::kPrefixRight: m_prefixRight = value != 0; return 1;
    case label::kSecondPicture: setPicture(m_second, kSourceModule, value); return 1;
    case label::kThirdPicture: setPicture(m_third, kSourceModule, value); return 1;
    case label::kIcon: setIcon(value); return 1;
    case label::kAppendText:
        if (value)
            m_labelText += valuePtr<const char>(value);
        reparseText();
        return 1;
    case label::kContentKind:
        m_contentKind = value;
        // Bit 24 of the kind puts the prefix on the right; the low 24 bits name the source, and
        // bit 25 sends pictures to the third holder instead of the second.
        m_prefixRight = (low32(value) >> 24) & 1;
        return 1;
    case label::kContentValue: {
        const std::uint32_t kind = low32(m_contentKind);
        // Without a kind, content values are ignored.
        if (kind == 0)
            return 1;
        const int source = int(kind & 0xFFFFFF);
        if (source == label::kText) {
            // Text content goes to the prefix text with repaint, and both prefix pictures are
            // dropped so the prefix shows that text.
            SetValue(label::kPrefixText, value, 1);
            m_third.reset();
            m_second.reset();
            m_prefixPicture = nullptr;
        } else {
            setPicture((kind & (1u << 25)) ? m_third : m_second, source, value);
        }
        return 1;
    }
    default: return 1; // stored
    }
}

void GWL_CLabelWidget::setPicture(std::unique_ptr<CPCD>& holder, int source, AttrValue value)
{
    if (removesPicture(value)) {
        // The cached prefix picture must not outlive its holder.
        if (m_prefixPicture == holder.get())
            m_prefixPicture = nullptr;
        holder.reset();
        return;
    }
    const PictureData data = pictureDataFromValue(source, value);
    // An existing holder reloads in place; otherwise a new one is made on the client window.
    if (holder)
        holder->LoadPicture(source, data);
    else
        holder = std::make_unique<CPCD>(client(), source, data);
}

void GWL_CLabelWidget::setPictureImage(std::unique_ptr<CPCD>& holder, int source, const QImage& image)
{
    if (holder)
        holder->LoadPicture(source, image);
    else
        holder = std::make_unique<CPCD>(client(), source, image);
}

void GWL_CLabelWidget::setIcon(AttrValue value)
{
    if (!loadsIcons())
        return;
    QImage icon;
    // Values whose bits from 16 up are all zero are indices into the control icon table; anything
    // else points to a file name.
    if ((std::uintptr_t(value) >> 16) == 0) {
        if (const QImage* own = controlIcon(int(value)))
            icon = *own; // the table's icons live for the whole process; the holder keeps a copy
    } else {
        icon = loadIconFile(valuePtr<const char>(value));
    }
    // A missing or unreadable icon leaves the current main picture as it was.
    if (!icon.isNull())
        setPictureImage(m_main, kSourceIcon, icon);
}

void GWL_CLabelWidget::reparseText()
{
    // Old runs are cleared before parsing, so appended text is parsed again from the whole string.
    m_textRuns.Clear(0);
    m_textRuns.Parse(this, m_labelText);
}

void GWL_CLabelWidget::reparsePrefix()
{
    m_prefixRuns.Clear(0); // deactivates an active prefix link first
    m_prefixRuns.Parse(this, m_prefixText);
}

int GWL_CLabelWidget::GetValue(int id, AttrValue* value)
{
    if (id < label::kFirst || id > label::kLast)
        return GW_CWidget::GetValue(id, value);
    AttrValue scratch = 0;
    AttrValue& out = value ? *value : scratch;
    if (id >= label::kFirstSource && id <= label::kLastSource) {
        // Every source id answers the main picture's image, whichever source loaded it.
        out = m_main ? AttrValue(m_main->GetImage()) : 0;
        return 1;
    }
    switch (id) {
    case label::kPrefixMinWidth:
    case label::kKeepAspect:
    case label::kScalePicture: out = m_labelWords[std::size_t(id - label::kFirst)]; return 1;
    case label::kFaceTable: out = ptrValue(&faceTable()); return 1;
    // The pointer stays valid only until the text next changes.
    case label::kText: out = ptrValue(m_labelText.c_str()); return 1;
    case label::kPrefixText: out = ptrValue(m_prefixText.c_str()); return 1;
    case label::kPrefixRight: out = m_prefixRight ? 1 : 0; return 1;
    case label::kSecondPicture: {
        CPCD* current = currentPrefixPicture();
        out = current ? AttrValue(current->GetImage()) : 0;
        return 1;
    }
    default: return 0;
    }
}

// --- Size and painting ---

CPCD* GWL_CLabelWidget::currentPrefixPicture()
{
    // The third picture shows while the state is set and it exists, otherwise the second. The
    // cache is refreshed on each call.
    m_prefixPicture = (word32(word(attr::kState)) != 0 && m_third) ? m_third.get() : m_second.get();
    return m_prefixPicture;
}

gdi::Size GWL_CLabelWidget::pictureSize(const CPCD& holder) const
{
    const gdi::Rect p = holder.GetPosition();
    return gdi::Size{p.right - p.left, p.bottom - p.top};
}

gdi::Size GWL_CLabelWidget::prefixSize(gdi::Dc& dc)
{
    // Without the prefix flag the prefix takes no room at all.
    if (!(flags() & flag::kPrefix))
        return gdi::Size{0, 0};
    if (CPCD* picture = currentPrefixPicture())
        return pictureSize(*picture);
    gdi::Size s = m_prefixRuns.Measure(dc, 0, 0);
    // Text prefixes get 2 extra pixels and never fall below the stored minimum width.
    s.cx = std::max(s.cx + 2, word32(m_labelWords[label::kPrefixMinWidth - label::kFirst]));
    return s;
}

void GWL_CLabelWidget::GetPreferredSize(int* cx, int* cy)
{
    // A non-zero incoming width is the width available to wrap in; 0 asks for the unwrapped width.
    const int available = cx ? *cx : 0;
    const int marginX = word32(word(attr::kMarginX));
    const int marginY = word32(word(attr::kMarginY));
    const int insetX = word32(word(attr::kInsetLeft));
    const int insetY = word32(word(attr::kInsetTop));
    int w = available;
    if (w != 0)
        w = available - 2 * marginX - insetX;
    gdi::Size size{0, 0};
    if (m_main) {
        size = pictureSize(*m_main);
    } else {
        gdi::Dc own;
        gdi::Dc* measuring = valuePtr<gdi::Dc>(GetValueOf(attr::kMeasuringDc));
        // A measuring device context set on the widget is used when present; otherwise a local one
        // is used. Saving and restoring keeps the font selection from leaking into it.
        gdi::Dc& dc = measuring ? *measuring : own;
        const int saved = dc.saveDC();
        dc.selectFont(CreateSpecFont(dc, low32(word(attr::kFont))));
        const gdi::Size prefix = prefixSize(dc);
        if (m_labelText.empty()) {
            const gdi::TextMetrics tm = dc.getTextMetrics();
            // Empty text still measures one line high.
            size = gdi::Size{0, tm.height + tm.externalLeading};
        } else {
            int wrap = w - prefix.cx;
            if (w == 0 || wrap < 0 || (flags() & flag::kNoWrap))
                wrap = 0;
            size = m_textRuns.Measure(dc, wrap, 0);
            size.cx += prefix.cx;
        }
        dc.restoreDC(saved);
    }
    // The width is written only when it was asked for. A result under 1 becomes 10.
    if (cx && available == 0) {
        *cx = size.cx + insetX + 2 * marginX;
        if (*cx < 1)
            *cx = 10;
    }
    if (cy)
        *cy = size.cy + insetY + 2 * marginY;
}

bool GWL_CLabelWidget::contentRect(gdi::Rect* rect)
{
    int width = 0;
    int height = 0;
    if (!Resolve(geo::kWidth, &width, geo::kPixels) || !Resolve(geo::kHeight, &height, geo::kPixels))
        return false;
    const int marginX = word32(word(attr::kMarginX));
    const int marginY = word32(word(attr::kMarginY));
    *rect = gdi::Rect{marginX + word32(word(attr::kInsetLeft)), marginY + word32(word(attr::kInsetTop)),
                      width - marginX, height - marginY};
    return true;
}

void GWL_CLabelWidget::ApplyTextColor(gdi::Dc& dc)
{
    const bool on = word32(word(attr::kState)) != 0;
    dc.setTextColor(low32(word(on ? attr::kOnTextColour : attr::kTextColour)));
}

void GWL_CLabelWidget::PaintContent(gdi::Dc& dc)
{
    if (word(attr::kOverlay) != 0)
        PreparePictureDC(dc);
    paintLabel(dc);
}

void GWL_CLabelWidget::paintLabel(gdi::Dc& dc)
{
    gdi::Rect content;
    if (!contentRect(&content))
        return;
    const bool on = word32(word(attr::kState)) != 0;
    // The background is filled here only while printing and when the widget has a background.
    if (word32(word(attr::kPrinting)) == 1 && !(flags() & flag::kNoBackground))
        dc.fillRect(content, gdi::Brush::solid(low32(word(on ? attr::kOnColour : attr::kBackground))));

    if (m_main) {
        const gdi::Size p = pictureSize(*m_main);
        const gdi::Rect source = m_main->GetPosition();
        const int cw = content.right - content.left;
        const int ch = content.bottom - content.top;
        gdi::Rect dest = content;
        // Without scaling, the picture keeps its own size and is centred, and may overflow the
        // content.
        if (m_labelWords[label::kScalePicture - label::kFirst] == 0) {
            dest.left = content.left + (cw - p.cx) / 2;
            dest.top = content.top + (ch - p.cy) / 2;
            dest.right = dest.left + p.cx;
            dest.bottom = dest.top + p.cy;
        } else if (m_labelWords[label::kKeepAspect - label::kFirst] != 0 && p.cx > 0 && p.cy > 0) {
            // The larger scale that still fits both ways.
            int w = cw;
            // Example: a 100 by 50 picture in 80 by 80 content scales to 80 by 40 and sits 20
            // pixels down. Scaling without keeping the aspect fills the whole content rectangle.
            int h = int(std::int64_t(p.cy) * cw / p.cx);
            if (h > ch) {
                h = ch;
                w = int(std::int64_t(p.cx) * ch / p.cy);
            }
            dest.left = content.left + (cw - w) / 2;
            dest.top = content.top + (ch - h) / 2;
            dest.right = dest.left + w;
            dest.bottom = dest.top + h;
        }
        m_main->Paint(dc, dest, source);
        // A main picture replaces prefix and text completely.
        return;
    }

    const int saved = dc.saveDC();
    dc.selectFont(CreateSpecFont(dc, low32(word(attr::kFont))));
    ApplyTextColor(dc);
    dc.setBkMode(gdi::TRANSPARENT);
    const std::uint32_t alignment = low32(word(attr::kAlignment));
    // Alignment low bits 2 and 3 map to draw modes 1 and 2; anything else is 0.
    const int horizontal = (alignment & 0x03) == 2 ? 1 : (alignment & 0x03) == 3 ? 2 : 0;

    CPCD* prefixPicture = currentPrefixPicture();
    const gdi::Size prefix = prefixSize(dc);
    gdi::Rect area = content;
    int prefixLeft = content.left;
    // The prefix takes its width from the right or left of the text area.
    if (m_prefixRight) {
        area.right -= prefix.cx;
        prefixLeft = area.right;
    } else {
        area.left += prefix.cx;
    }
    if (flags() & flag::kPrefix) {
        if (prefixPicture) {
            const gdi::Rect source = prefixPicture->GetPosition();
            prefixPicture->Paint(
                dc, gdi::Rect{prefixLeft, content.top, prefixLeft + prefix.cx, content.top + prefix.cy}, source);
        } else if (!m_prefixRuns.empty()) {
            m_prefixRuns.Draw(dc, prefixLeft, content.top, prefixLeft + prefix.cx, content.top + prefix.cy, 0, 0, 0);
        }
    }
    if (!m_textRuns.empty()) {
        const int areaWidth = area.right - area.left;
        const int areaHeight = area.bottom - area.top;
        const int wrap = (flags() & flag::kNoWrap) ? 0 : areaWidth;
        gdi::Size text = m_textRuns.Measure(dc, wrap, 0);
        // With the shrink flag, an overflowing text gets a fitted font word, measured at the full
        // area width, and is measured again before drawing.
        if ((flags() & flag::kShrinkFont) && (text.cx > areaWidth || text.cy > areaHeight)) {
            std::uint32_t fontWord = low32(word(attr::kFont));
            FitFontSize(dc, areaWidth, areaHeight, &fontWord, [&](const gdi::LogFont& font) {
                dc.selectFont(font);
                return m_textRuns.Measure(dc, areaWidth, 0);
            });
            dc.selectFont(CreateSpecFont(dc, fontWord));
            text = m_textRuns.Measure(dc, wrap, 0);
        }
        int offset = 0;
        switch (alignment & 0x30) {
        // Alignment 0x20 centres vertically and 0x30 aligns to the bottom. Example: area 30 high
        // and text 14 high give an offset of 8.
        case 0x20: offset = (areaHeight - text.cy) / 2; break;
        case 0x30: offset = areaHeight - text.cy; break;
        default: break;
        }
        m_textRuns.Draw(dc, area.left, area.top + offset, area.right, area.bottom + offset, horizontal, wrap, 0);
    }
    dc.restoreDC(saved);
}

void GWL_CLabelWidget::OnButtonUp(int x, int y)
{
    // A plain label passes a release on to its parent when the parent is still alive.
    if (GW_CWidget* parent = parentWidget(); parent && isLive(parent))
        parent->OnButtonUp(x, y);
}

} // namespace vantor::viewer
