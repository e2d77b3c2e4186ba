#include "dialogs/about_box.h"

#include "framework/dialog_units.h"
#include "framework/qt_string.h"

#include "base/format.h"
#include "core/app_settings.h"
#include "core/language_table.h"
#include "core/language_texts.h"
#include "core/settings.h"
#include "core/system_info.h"

#include <QLabel>
#include <QPushButton>

#include <filesystem>

namespace kvo::ui {

std::string FormatFreeSpace(std::optional<std::uint64_t> kilobytes, char drive)
{
    if (!kilobytes)
        return LoadString(10);
    return vantor::formatText(LoadString(9), {*kilobytes, drive});
}

AboutBox::AboutBox(Edition edition, const std::string& languageCode, QWidget* parent) : QDialog(parent)
{
    setObjectName("aboutBox");
    const auto& traits = Traits(edition);
    auto bundle = GetLanguageBundle();
    const auto* dialog = bundle ? bundle->findDialog(traits.aboutTemplateId) : nullptr;
    if (dialog) {
        const QFont font = templateFont(*dialog, bundle->dialogFont());
        setFont(font);
        m_controls = TemplateBuilder().build(*dialog, this, measureBaseUnits(font));
    }
    const auto set = [&](int id, const std::string& text) {
        if (auto* label = m_controls.itemAs<QLabel>(id))
            label->setText(toQt(text));
    };
    const std::string title = LoadString(traits.titleStringId);
    const auto memory = AvailableMemoryKb();
    set(1029, memory ? vantor::formatText(LoadString(8), {*memory}) : LoadString(8));
    std::error_code error;
    const std::filesystem::path current = std::filesystem::current_path(error);
    set(1028, FormatFreeSpace(error ? std::nullopt : FreeDiskSpaceKb(current), DriveLetterOf(current)));
    setWindowTitle(toQt(LoadString(16) + " " + title));
    set(415, title);
    set(416, LoadString(11));
    set(1011, DisplayedVersion(edition));
    set(1014, GetRegistryString(vantor::HKEY_LOCAL_MACHINE, traits.settingsKey, "MDB Date"));
    set(1015, LoadString(12));
    set(417, LoadString(13));
    set(1069, LanguageDisplayName(LanguageIndexFromCode(languageCode),
                                  [](int id) { return LoadString(static_cast<std::uint32_t>(id)); }));
    set(411, LoadString(14));
    set(412, LoadString(15));
    if (auto* ok = m_controls.itemAs<QPushButton>(1))
        connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

QString AboutBox::controlText(int id) const
{
    if (auto* label = m_controls.itemAs<QLabel>(id))
        return label->text();
    return {};
}

} // namespace kvo::ui
