// The "Total Price Text" dialog (the program's template 1438): the three total price texts of the
// second edition's sheet, each in its own price font that a font dialog may change. The fonts are
// the printer's; the dialog shows them at the screen's resolution and hands them back at the
// printer's. Cancel (and Escape) keep what was typed, as OK does.
#pragma once

#include "framework/template_dialog.h"

#include "gdi/objects.h"

#include <array>
#include <string>

namespace kvo::ui {

inline constexpr int kPriceEdit1 = 424, kPriceEdit2 = 488, kPriceEdit3 = 489, kPriceFontButton1 = 3,
                     kPriceFontButton2 = 5, kPriceFontButton3 = 4;

class CPriceTextDlg : public TemplateDialog {
    Q_OBJECT
public:
    // `fonts` (the program's price fonts, at `printerDpi`) are changed in place at OK or Cancel.
    CPriceTextDlg(std::array<vantor::gdi::LogFont, 3>& fonts, int printerDpi, QWidget* parent = nullptr);

    std::array<std::string, 3> m_texts;

    // A font's height at another resolution: height x to / from.
    static int ConvertHeight(int height, int fromDpi, int toDpi);

protected:
    bool onInitDialog() override;
    void onOK() override;
    void onCancel() override { onOK(); }

private:
    void chooseFont(int index);
    void applyFont(int index);
    void finish();

    std::array<vantor::gdi::LogFont, 3>& m_fonts;
    std::array<vantor::gdi::LogFont, 3> m_screenFonts;
    int m_printerDpi;
    int m_screenDpi;
};

} // namespace kvo::ui
