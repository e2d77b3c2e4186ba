/*
 * Edits the three price texts, each drawn in its own font that a font dialog can change. At
 * opening, the caller's fonts (at the printer's resolution) are copied into m_screenFonts with
 * screen-resolution heights. The font buttons change only those copies. finish writes them back at
 * the printer's resolution and reads the three texts into m_texts; OK and Cancel both run it.
 */
#include "dialogs/price_text_dialog.h"

#include "framework/builtin_templates.h"
#include "framework/data_exchange.h"

#include "core/language_texts.h"
#include "framework/resource_ids.h"
#include "gdi/dc.h"
#include "qtui/dialog_service.h"

#include <QAbstractButton>

#include <algorithm>
#include <cmath>

namespace kvo::ui {

namespace {

constexpr int kEdits[] = {kPriceEdit1, kPriceEdit2, kPriceEdit3};
constexpr int kButtons[] = {kPriceFontButton1, kPriceFontButton2, kPriceFontButton3};

} // namespace

CPriceTextDlg::CPriceTextDlg(std::array<vantor::gdi::LogFont, 3>& fonts, int printerDpi, QWidget* parent)
    : TemplateDialog(kPriceTextTemplate, Source::Program, parent), m_fonts(fonts), m_printerDpi(printerDpi),
      m_screenDpi(vantor::gdi::Dc().getDeviceCaps(vantor::gdi::LOGPIXELSY))
{}

int CPriceTextDlg::ConvertHeight(int height, int fromDpi, int toDpi)
{
    // The product is taken in 64 bits so that height × DPI cannot overflow int. For example, -50
    // at 600 dpi to 96 dpi gives -4800 / 600 = -8. A source DPI of zero or less returns the height
    // unchanged.
    return fromDpi > 0 ? static_cast<int>(static_cast<long long>(height) * toDpi / fromDpi) : height;
}

bool CPriceTextDlg::onInitDialog()
{
    const ControlMap& c = controls();
    DataExchange dx(c);
    dx.text(kPriceEdit1, m_texts[0]).text(kPriceEdit2, m_texts[1]).text(kPriceEdit3, m_texts[2]);
    dx.showMembers();
    for (std::size_t i = 0; i < 3; ++i) {
        m_screenFonts[i] = m_fonts[i];
        // Face and weight are copied as they are; only the height is rescaled from printer pixels
        // to screen pixels.
        m_screenFonts[i].height = ConvertHeight(m_fonts[i].height, m_printerDpi, m_screenDpi);
        applyFont(static_cast<int>(i));
    }
    setWindowTitle(QString::fromStdString(LoadString(ids::kTotalPriceTextCaption)));
    for (std::size_t i = 0; i < 3; ++i) {
        if (auto* button = c.itemAs<QAbstractButton>(kButtons[i])) {
            button->setText(QString::fromStdString(LoadString(ids::kFontButton)));
            connect(button, &QAbstractButton::clicked, this, [this, i] { chooseFont(static_cast<int>(i)); });
        }
    }
    // The dialog opens on the first text's label and two empty texts.
    std::string label = LoadString(ids::kTotalPriceLabel), second, third;
    DataExchange opening(c);
    opening.text(kPriceEdit1, label).text(kPriceEdit2, second).text(kPriceEdit3, third);
    opening.showMembers();
    return true;
}

void CPriceTextDlg::applyFont(int index)
{
    QWidget* edit = controls().item(kEdits[index]);
    if (!edit)
        return;
    const vantor::gdi::LogFont& font = m_screenFonts[static_cast<std::size_t>(index)];
    QFont shown(QString::fromStdString(font.faceName));
    // Negative and positive heights both become a pixel size by absolute value; a height of 0
    // becomes 1.
    shown.setPixelSize(std::max(1, std::abs(font.height)));
    shown.setWeight(QFont::Weight(std::clamp(font.weight, 1, 1000)));
    edit->setFont(shown);
}

void CPriceTextDlg::chooseFont(int index)
{
    vantor::gdi::LogFont& font = m_screenFonts[static_cast<std::size_t>(index)];
    // Pixels become points for the font dialog: 16 pixels at 96 dpi gives 16 × 72 / 96 = 12
    // points.
    const int points = m_screenDpi > 0 ? static_cast<int>(std::lround(std::abs(font.height) * 72.0 / m_screenDpi)) : 0;
    const auto chosen = vantor::qtui::dialogService()->chooseFont({font.faceName, points});
    if (!chosen)
        return;
    font.faceName = chosen->face;
    // The chosen points go back as a negative pixel height, so 12 points at 96 dpi becomes -16.
    font.height = -static_cast<int>(std::lround(chosen->points * m_screenDpi / 72.0));
    applyFont(index);
}

void CPriceTextDlg::finish()
{
    for (std::size_t i = 0; i < 3; ++i) {
        m_fonts[i] = m_screenFonts[i];
        m_fonts[i].height = ConvertHeight(m_screenFonts[i].height, m_screenDpi, m_printerDpi);
    }
    DataExchange dx(controls());
    dx.text(kPriceEdit1, m_texts[0]).text(kPriceEdit2, m_texts[1]).text(kPriceEdit3, m_texts[2]);
    dx.readControls();
}

void CPriceTextDlg::onOK()
{
    finish();
    // Accepts through QDialog directly, so TemplateDialog::onOK is not run here.
    QDialog::accept();
}

} // namespace kvo::ui
