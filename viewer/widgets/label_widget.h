// GWL_CLabelWidget: a widget that shows a text (cut into runs, with links) or a picture in its
// content area. A text label can carry a prefix column on its left or right: by default the bullet
// and a blank, or another text, or a small picture. A picture label shows an icon or any picture
// source at its own size, stretched, or scaled with its aspect ratio kept. The label sizes itself to
// its text on request (312) and can shrink its font until the text fits (flag 0x2).
//
// Icons (349): a number below 0x10000 names an icon of the control's own numbered table
// (controlIcon); anything else is a file name, looked up by its name part in the folders of
// "Icon Paths" (current user, "Software\Vantor\WidgetSet", ";" separated) when it does not exist.
#pragma once

#include "viewer/widgets/widget.h"

#include <QImage>

#include <array>
#include <memory>
#include <string>

namespace vantor::viewer {

class CPCD;

namespace label {
inline constexpr int kFirst = 300;
inline constexpr int kLast = 354;
inline constexpr int kPrefixMinWidth = 300;
inline constexpr int kKeepAspect = 301;
inline constexpr int kScalePicture = 302;
inline constexpr int kFaceTable = 303;
inline constexpr int kFirstSource = 304; // 304 to 311: the picture sources 0x130 to 0x137
inline constexpr int kLastSource = 311;
inline constexpr int kFitToText = 312;
inline constexpr int kText = 313;
inline constexpr int kPrefixText = 314;
inline constexpr int kPrefixRight = 346;
inline constexpr int kSecondPicture = 347;
inline constexpr int kThirdPicture = 348;
inline constexpr int kIcon = 349;
inline constexpr int kAppendText = 350;
inline constexpr int kContentKind = 351;
inline constexpr int kContentValue = 352;
} // namespace label

// The shared prefix of every label: the bullet and a blank.
inline constexpr const char* kSharedPrefix = "\xE2\x80\xA2 ";

// Where icon files are looked for.
inline constexpr const char* kIconPathsKey = "Software\\Vantor\\WidgetSet";
inline constexpr const char* kIconPathsValue = "Icon Paths";

// The icon of a file name (the first image of an ".ico" file): the name as given when it exists,
// else its name part in the first "Icon Paths" folder holding it. Null when no icon could be read.
QImage loadIconFile(const std::string& name);
// The file loadIconFile would read for `name` (the name itself when no folder holds it).
std::string findIconFile(const std::string& name);

class GWL_CLabelWidget : public GW_CWidget {
public:
    GWL_CLabelWidget(GW_CWidget* parent, int type);
    ~GWL_CLabelWidget() override;

    int IsLayoutChild() override { return 1; }
    void GetPreferredSize(int* cx, int* cy) override;
    int SetValue(int id, AttrValue value, int repaint) override;
    int GetValue(int id, AttrValue* value) override;
    void PaintContent(gdi::Dc& dc) override;
    void OnButtonUp(int x, int y) override;
    // The context's text colour: the on text colour (13) while the state is on, else 12.
    virtual void ApplyTextColor(gdi::Dc& dc);

    const std::string& text() const { return m_labelText; }
    const std::string& prefixText() const { return m_prefixText; }
    TextRunList& prefixRuns() { return m_prefixRuns; }
    CPCD* mainPicture() const { return m_main.get(); }
    AttrValue labelWord(int id) const { return m_labelWords[std::size_t(id - label::kFirst)]; }

protected:
    // The content rectangle (inside margins and insets), false when the size does not resolve.
    bool contentRect(gdi::Rect* rect);
    // The label's content (text with prefix, or picture) painted into the context.
    void paintLabel(gdi::Dc& dc);

private:
    int setLabelValue(int id, AttrValue value);
    void setPicture(std::unique_ptr<CPCD>& holder, int source, AttrValue value);
    void setPictureImage(std::unique_ptr<CPCD>& holder, int source, const QImage& image);
    void setIcon(AttrValue value);
    void reparseText();
    void reparsePrefix();
    gdi::Size prefixSize(gdi::Dc& dc);
    CPCD* currentPrefixPicture();
    gdi::Size pictureSize(const CPCD& holder) const;

    bool m_prefixRight = false;
    AttrValue m_contentKind = 0;
    std::unique_ptr<CPCD> m_main;
    CPCD* m_prefixPicture = nullptr; // the second or the third picture, chosen at paint time
    std::unique_ptr<CPCD> m_second;
    std::unique_ptr<CPCD> m_third;
    std::array<AttrValue, label::kLast - label::kFirst + 1> m_labelWords{};
    std::string m_labelText;
    std::string m_prefixText;
    TextRunList m_prefixRuns;
};

} // namespace vantor::viewer
