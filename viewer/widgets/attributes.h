// The widget set's attribute words: how values travel between a widget and its callers, the
// not-set word, and the attribute and callback-reason numbers the widget set itself uses.
//
// A value is pointer-sized (std::intptr_t) because many attributes carry pointers (strings, widgets,
// device contexts, style records, icons), but numbers keep their 32-bit meaning: the not-set word
// and the flag word's mask halves are read from the low 32 bits.
#pragma once

#include <cstdint>

namespace vantor::viewer {

using AttrValue = std::intptr_t;

// The not-set word: geometry, attachment and look attributes holding it count as absent.
inline constexpr std::uint32_t kNotSetWord = 0xF0FEEF00u;
inline constexpr AttrValue kNotSet = AttrValue(kNotSetWord);

constexpr std::uint32_t low32(AttrValue v)
{
    return std::uint32_t(std::uintptr_t(v));
}
constexpr bool isNotSet(AttrValue v)
{
    return low32(v) == kNotSetWord;
}
// A number as the 32-bit signed word it stands for.
constexpr std::int32_t word32(AttrValue v)
{
    return std::int32_t(low32(v));
}

template <typename T>
AttrValue ptrValue(T* p)
{
    return reinterpret_cast<AttrValue>(p);
}
template <typename T>
T* valuePtr(AttrValue v)
{
    return reinterpret_cast<T*>(v);
}

// An (attribute id, value) pair, as set in batches and kept in style records.
struct AttrPair {
    int id = 0;
    AttrValue value = 0;
};

// Attribute ids of the base widget (words 0 to 49).
namespace attr {
inline constexpr int kMarginX = 0;
inline constexpr int kMarginY = 1;
inline constexpr int kInsetLeft = 2;
inline constexpr int kInsetTop = 3;
inline constexpr int kAlignment = 6;
inline constexpr int kFont = 7;
inline constexpr int kBackground = 8;
inline constexpr int kOnColour = 9;
inline constexpr int kFrameColourSource = 10;
inline constexpr int kFrameColour = 11;
inline constexpr int kTextColour = 12;
inline constexpr int kOnTextColour = 13;
inline constexpr int kState = 14;
inline constexpr int kFlags = 15;
inline constexpr int kParent = 16;
inline constexpr int kVisible = 17;
inline constexpr int kOverlay = 18;
inline constexpr int kPercentUnits = 19;
inline constexpr int kShortcut = 21;
inline constexpr int kGroupDisplayMember = 22;
inline constexpr int kPrinting = 24;
inline constexpr int kGroupValue = 27;
inline constexpr int kActiveLink = 28;
inline constexpr int kGroupDisplay = 29;
inline constexpr int kPrintable = 30;
inline constexpr int kText = 31;
inline constexpr int kEnabled = 32;
inline constexpr int kActiveLinkColour = 33;
inline constexpr int kActiveLinkFont = 34;
inline constexpr int kActiveLinkPen = 35;
inline constexpr int kLinkColour = 36;
inline constexpr int kLinkFont = 37;
inline constexpr int kLinkPen = 38;
inline constexpr int kInherited39 = 39;
inline constexpr int kPercentage = 40;
inline constexpr int kPassToParent = 41;
inline constexpr int kActiveLinkBox = 42;
inline constexpr int kLinkBox = 43;
inline constexpr int kUpdateCount = 44;
inline constexpr int kType = 45;
inline constexpr int kFrameStyle = 46;
inline constexpr int kFrameWidth = 47;
inline constexpr int kManager = 48;
inline constexpr int kWordCount = 50;

// Table attributes (one handler each).
inline constexpr int kSetFrameStyle = 0x32;
inline constexpr int kLeft = 0x33;
inline constexpr int kTop = 0x34;
inline constexpr int kRight = 0x35;
inline constexpr int kBottom = 0x36;
inline constexpr int kWidth = 0x37;
inline constexpr int kHeight = 0x38;
inline constexpr int kDefaultWidth = 0x3D;
inline constexpr int kDefaultHeight = 0x3E;
inline constexpr int kFirstAttachment = 0x3F;  // + component
inline constexpr int kSecondAttachment = 0x45; // + component
inline constexpr int kStripDirection = 0x4B;
inline constexpr int kStripSide = 0x4C;
inline constexpr int kStripCells = 0x4D;
inline constexpr int kDefineStyle = 0x4F;
inline constexpr int kApplyStyle = 0x50;
inline constexpr int kBringToTop = 0x51;
inline constexpr int kBusyMode = 0x52;
inline constexpr int kMeasuringDc = 0x53;
inline constexpr int kFirstTable = 0x32;
inline constexpr int kLastTable = 0x53;

// Label and button ids the base widget set refers to.
inline constexpr int kLabelScalePicture = 0x12E;
inline constexpr int kLabelIcon = 0x135;
inline constexpr int kButtonStyle = 0x190;
inline constexpr int kButtonStripCell = 0x191;
inline constexpr int kButtonHold = 0x192;
} // namespace attr

// Flag word (attribute 15) bits.
namespace flag {
inline constexpr std::uint32_t kPrefix = 0x1;
inline constexpr std::uint32_t kShrinkFont = 0x2;
inline constexpr std::uint32_t kNoWrap = 0x4;
inline constexpr std::uint32_t kToggle = 0x20;
inline constexpr std::uint32_t kShownWhileDisabled = 0x40;
inline constexpr std::uint32_t kNoBackground = 0x200;
inline constexpr std::uint32_t kMovable = 0x400;
} // namespace flag

// Callback reasons.
namespace reason {
inline constexpr int kClosing = 1;
inline constexpr int kStateChanged = 2;
inline constexpr int kAttributeSet = 3;
inline constexpr int kMoved = 5;
inline constexpr int kHotspotTouched = 7;
inline constexpr int kHotspotMoved = 8;
inline constexpr int kRightClick = 9;
inline constexpr int kLinkActivated = 11;
inline constexpr int kDoubleClick = 12;
inline constexpr int kLinkQuery = 13;
inline constexpr int kCount = 14;
} // namespace reason

// Widget type codes with a meaning inside the widget set.
namespace wtype {
inline constexpr int kRoot = 0;
inline constexpr int kStyledButton = 4;
inline constexpr int kNoSyncPaint = 8;
inline constexpr int kViewer = 12;
inline constexpr int kModal = 14;
inline constexpr int kManager = 15;
} // namespace wtype

} // namespace vantor::viewer
