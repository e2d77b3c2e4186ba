// The six captions of the drop-down menu in the suite's fifteen languages, with the override of
// each caption from the "Translations" section of the toolbar's INI file.
#pragma once

#include "toolbar/core/toolbar_files.h"

#include <array>
#include <string>

namespace wexo {

// Caption numbers.
enum Caption : int {
    kCaptionCancel = 1,
    kCaptionMinimise,
    kCaptionClose,
    kCaptionSmallIcons,
    kCaptionLargeIcons,
    kCaptionAbout
};

class Captions {
public:
    explicit Captions(const ToolbarIni& ini) : m_ini(ini) {}

    // Fills the table (LangaugeTranslation); until then every caption is empty.
    void fill();
    void setLanguage(std::string code) { m_language = std::move(code); }
    const std::string& language() const { return m_language; }

    // Caption `index` (1 to 6) in the current language ("ENG" when no entry has its code, compared
    // with case), replaced by the INI key of the caption when that key is present; "" for other
    // indexes.
    std::string xlate(int index) const;

private:
    using Entry = std::array<std::string, 7>;
    const ToolbarIni& m_ini;
    std::string m_language = "ENG";
    std::array<Entry, 16> m_table{};
};

} // namespace wexo
