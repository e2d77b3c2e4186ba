/*
 * Holds the menu captions by language. fill copies the built-in table into the object's table, and
 * xlate picks the row whose first column equals the language code, takes the caption by its number
 * and lets the INI's Translations section replace it.
 */
#include "toolbar/core/captions.h"

namespace wexo {

namespace {

// Keep in step with Caption: the INI key of each caption number.
const char* const kIniKeys[] = {"", "Cancel", "Minimise", "Close", "Small Icons", "Large Icons", "About"};

// Code, then captions 1 to 6. The Italian caption 2 begins with a space and the Chinese captions
// keep the spaces between their characters, as the suite has always shown them.
const std::array<std::array<const char*, 7>, 15> kTable = {{
    {{"DEU", "Abbrechen", "Minimieren", "Schließen", "Kleine Symbole", "Große Symbole", "Über"}},
    {{"ESP", "Cancelar", "Minimizar", "Cerrar", "Iconos pequeños", "Iconos Grandes", "Acerca de"}},
    {{"FIN", "Keskeytä", "Pienennä", "Sulje", "Pienet kuvakkeet", "Suuret kuvakkeet", "Tietoja"}},
    {{"FRA", "Annuler", "Réduire", "Fermer", "Petits icônes", "Grands icônes", "À propos de"}},
    {{"ENG", "Cancel", "Minimize", "Close", "Small Icons", "Large Icons", "About"}},
    {{"ITA", "Annulla", " Riduzione a icona", "Chiudi", "Icone Piccole", "Icone Grandi", "Su"}},
    {{"JPN", "キャンセル", "最小化", "閉じる", "小さいアイコン", "大きいアイコン", "バージョン情報"}},
    {{"KOR", "취소", "아이콘 표시", "닫기", "작은 아이콘", "큰 아이콘", "정보"}},
    {{"NLD", "Afbreken", "Minimaliseren", "Sluiten", "Kleine pictogrammen", "Grote pictogrammen", "Over"}},
    {{"RUS", "Отменить", "Сведите к минимуму", "Закрыть", "Маленькие иконы", "Большие иконы", "О"}},
    {{"CHS", "取 消", "最 小 化", "关 闭", "小 图 标", "大 图 标", "关于……"}},
    {{"SVE", "Avbryt", "Minimera", "Stäng", "Små ikoner", "Stora ikoner", "Om"}},
    {{"CHT", "取 消", "縮到最小", "關 閉", "小圖示", "大圖示", "有關說明"}},
    {{"THA", "ยกเลิก", "ย่อ", "ปิด", "เมนูรูปภาพเล็ก", "เมนูรูปภาพใหญ่", "เกี่ยวกับ"}},
    {{"ENU", "Cancel", "Minimise", "Close", "Small Icons", "Large Icons", "About"}},
}};

// Row of "ENG" in the table, used when no row has the current code.
constexpr std::size_t kEnglishEntry = 4;

} // namespace

void Captions::fill()
{
    // Only the 15 built-in rows are copied. The sixteenth row of m_table stays empty, and the
    // search in xlate never reaches it.
    for (std::size_t i = 0; i < kTable.size(); ++i)
        for (std::size_t j = 0; j < 7; ++j)
            m_table[i][j] = kTable[i][j];
}

std::string Captions::xlate(int index) const
{
    if (index < 1 || index > 6)
        return {};
    std::size_t entry = 0;
    // Codes compare exactly, with case, so "deu" finds no row and gets the English captions rather
    // than the German ones.
    while (entry < 15 && m_table[entry][0] != m_language)
        ++entry;
    if (entry == 15)
        entry = kEnglishEntry;
    std::string caption = m_table[entry][static_cast<std::size_t>(index)];
    // For index 2, the key read is "Minimise" in the section "Translations". Any result other than
    // kNotFound replaces the table caption.
    const std::string overridden = m_ini.read("Translations", kIniKeys[index]);
    if (overridden != kNotFound)
        caption = overridden;
    return caption;
}

} // namespace wexo
