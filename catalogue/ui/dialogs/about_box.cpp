/*
 * Builds the about dialog from the edition's template in the language bundle, then fills its
 * labels by control id. They show the title, version, database date, language name, available
 * memory and free disk space. When the bundle or template is missing, no template controls are
 * built. controlText reads a label's text back by the same ids.
 */
#include "dialogs/about_box.h"

#include "framework/dialog_units.h"
#include "framework/qt_string.h"

#include "base/format.h"
#include "core/app_settings.h"
#include "core/language_table.h"
#include "core/language_texts.h"
#include "core/settings.h"
#include "core/system_info.h"
#include "framework/resource_ids.h"
#include "resources/string_ids.h"

#include <QLabel>
#include <QPushButton>

#include <filesystem>

namespace kvo::ui {

std::string FormatFreeSpace(std::optional<std::uint64_t> kilobytes, char drive)
{
    // An unknown amount gives the string with no figure in it.
    if (!kilobytes)
        return LoadString(ids::kFreeDiskSpaceUnknown);
    return vantor::formatText(LoadString(ids::kFreeDiskSpace), {*kilobytes, drive});
}

AboutBox::AboutBox(Edition edition, const std::string& languageCode, QWidget* parent) : QDialog(parent)
{
    setObjectName("aboutBox");
    const auto& traits = Traits(edition);
    auto bundle = GetLanguageBundle();
    const auto* dialog = bundle ? bundle->findDialog(traits.aboutTemplateId) : nullptr;
    if (dialog) {
        // The template's font also gives the base units by which the builder places the controls.
        const QFont font = templateFont(*dialog, bundle->dialogFont());
        setFont(font);
        m_controls = TemplateBuilder().build(*dialog, this, measureBaseUnits(font));
    }
    // An id that is not a label on the template is skipped.
    const auto set = [&](int id, const std::string& text) {
        if (auto* label = m_controls.itemAs<QLabel>(id))
            label->setText(toQt(text));
    };
    const std::string title = LoadString(traits.titleStringId);
    const auto memory = AvailableMemoryKb();
    set(1029,
        memory ? vantor::formatText(LoadString(ids::kAvailableMemory), {*memory}) : LoadString(ids::kAvailableMemory));
    // The error_code overload does not throw; if the current path cannot be read, the free space
    // is reported as unknown.
    std::error_code error;
    const std::filesystem::path current = std::filesystem::current_path(error);
    set(1028, FormatFreeSpace(error ? std::nullopt : FreeDiskSpaceKb(current), DriveLetterOf(current)));
    setWindowTitle(toQt(LoadString(ids::kAboutCaption) + " " + title));
    set(415, title);
    set(416, LoadString(ids::kVersionLabel));
    set(1011, DisplayedVersion(edition));
    set(1014, GetRegistryString(vantor::HKEY_LOCAL_MACHINE, traits.settingsKey, "MDB Date"));
    set(1015, LoadString(vantor::resources::ids::kAboutText));
    set(417, LoadString(ids::kDealerEdition));
    set(1069, LanguageDisplayName(LanguageIndexFromCode(languageCode),
                                  [](int id) { return LoadString(static_cast<std::uint32_t>(id)); }));
    set(411, LoadString(ids::kAllRightsReserved));
    set(412, LoadString(ids::kLicensedToDealers));
    // Only the OK button is connected, and it accepts the dialog.
    if (auto* ok = m_controls.itemAs<QPushButton>(1))
        connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

QString AboutBox::controlText(int id) const
{
    if (auto* label = m_controls.itemAs<QLabel>(id))
        return label->text();
    // An id that is not a label gives an empty text.
    return {};
}

} // namespace kvo::ui
