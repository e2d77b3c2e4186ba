// The document's language switch: the new bundle, a new view and the catalogue reopened in the
// database language of the new interface language.
#include "core/parts_doc.h"

#include "core/language_library.h"
#include "core/language_table.h"
#include "core/language_texts.h"
#include "messages/messages.h"

namespace kvo {

namespace {

// "The language could not be changed."
constexpr std::uint32_t kLanguageNotChanged = 1310;

// Ends the wait cursor and the progress window on every way out of the switch.
class SwitchScope {
public:
    // The wait cursor starts at once; with no frame the scope does nothing at all, neither here
    // nor on the way out.
    explicit SwitchScope(IDocumentFrame* frame) : m_frame(frame)
    {
        if (m_frame)
            m_frame->BeginWaitCursor();
    }
    // EndProgress runs only when showProgress opened the window, so a return before that point
    // ends only the wait cursor.
    ~SwitchScope()
    {
        if (!m_frame)
            return;
        if (m_progress)
            m_frame->EndProgress();
        m_frame->EndWaitCursor();
    }
    SwitchScope(const SwitchScope&) = delete;
    SwitchScope& operator=(const SwitchScope&) = delete;

    void showProgress()
    {
        if (!m_frame)
            return;
        m_frame->ShowProgress();
        m_progress = true;
    }
    void text(std::uint32_t stringId, int position)
    {
        if (m_frame)
            m_frame->SetProgressText(stringId, position);
    }

private:
    IDocumentFrame* m_frame;
    bool m_progress = false;
};

// An index with no language code takes the display name of index 0, so the messages name that
// language in its place.
std::string displayName(int index)
{
    if (LanguageCodeFromIndex(index) == nullptr)
        return LanguageDisplayName(0, [](int id) { return LoadString(static_cast<std::uint32_t>(id)); });
    return LanguageDisplayName(index, [](int id) { return LoadString(static_cast<std::uint32_t>(id)); });
}

} // namespace

void WarnLanguage(const std::string& text)
{
    vantor::messages::messageBox(text, {}, vantor::messages::Buttons::Ok, vantor::messages::Icon::Warning);
}

std::string LanguageNotHeldMessage(int missingIndex, int keptIndex, bool starting)
{
    const std::string missing = displayName(missingIndex);
    const std::string kept = displayName(keptIndex);
    return "The catalogue cannot be shown in " + missing + ": the installed catalogue database holds no texts in " +
           "that language.\n\nThe catalogue " + (starting ? "starts in " : "stays in ") + kept + ". To use " + missing +
           ", install a catalogue database that holds it.";
}

std::string LanguageNotOpenedMessage(int failedIndex, int keptIndex)
{
    return "The catalogue database could not be opened in " + displayName(failedIndex) +
           ".\n\nThe catalogue stays in " + displayName(keptIndex) + ".";
}

bool CPartsDoc::SwitchLanguage(int languageIndex, bool refresh)
{
    const char* code = LanguageCodeFromIndex(languageIndex);
    const int previousIndex = m_languageIndex;
    const std::string previousCode = m_languageCode;
    // Checked before anything changes: the view, the bundle and the pick list stay as they are.
    if (code && m_catalogue && !m_catalogue->GetPath().empty() &&
        !m_catalogue->HoldsLanguage(m_catalogue->GetPath(), LanguageDbNumber(languageIndex))) {
        WarnLanguage(LanguageNotHeldMessage(languageIndex, previousIndex, false));
        return false;
    }
    // From here the scope ends the wait cursor and the progress window on every return below,
    // including the one after a revert.
    SwitchScope scope(m_frame);
    // The line buffer and this document's clipboard text are emptied on every switch that passes
    // the check, even one that fails later.
    ClearClipboard();
    // The new index and code are set only with a catalogue and a known code; a bundle that does
    // not load puts the earlier ones back.
    if (m_catalogue && code) {
        m_languageIndex = languageIndex;
        m_languageCode = code;
    }
    scope.showProgress();
    scope.text(29, 5);

    if (!code || !LoadLanguageByIndex(languageIndex)) {
        m_languageIndex = previousIndex;
        m_languageCode = previousCode;
        vantor::messages::messageBoxId(kLanguageNotChanged);
        return false;
    }

    scope.text(30, 10);
    if (m_frame && !m_frame->RecreateView(refresh)) {
        vantor::messages::messageBox("Failed to create new view!!");
        return false;
    }

    // The file is looked up again on each switch; with no file the open below is skipped and no
    // revert is tried.
    auto file = FindDatabaseFile(DatabaseKind::Catalogue, databaseLocations());
    scope.text(31, 15);
    // A document whose catalogue manager was never made gets one here, keyed to the edition's
    // settings, so the open below has a manager to use.
    if (!m_catalogue) {
        m_catalogue = std::make_unique<CCatalogueDatabase>();
        m_catalogue->SetSettingsKey(std::string(Traits(m_edition).settingsKey));
    }
    // The callback captures the frame pointer by value and reports the open's percentages only
    // while a frame is set.
    IDocumentFrame* frame = m_frame;
    if (!file || !m_catalogue->OpenCatalogue(*file, LanguageDbNumber(languageIndex), [frame](int percent) {
            if (frame)
                frame->ReportOpenProgress(percent);
        })) {
        // Back to the language the catalogue was in, which the settings still name.
        const bool canRevert = file && previousIndex != languageIndex &&
                               LanguageCodeFromIndex(previousIndex) != nullptr && !m_revertingLanguage;
        // Reverting needs a file to reopen, an earlier index that differs and still has a code,
        // and no revert already running; a reverting call that fails again lands here and only
        // shows the general message.
        if (!canRevert) {
            vantor::messages::messageBoxId(kLanguageNotChanged);
            return false;
        }
        WarnLanguage(LanguageNotOpenedMessage(languageIndex, previousIndex));
        m_revertingLanguage = true;
        // The nested call reopens the earlier language under its own scope; this call returns
        // false even when that revert succeeds.
        SwitchLanguage(previousIndex, refresh);
        m_revertingLanguage = false;
        return false;
    }

    // Only a refreshing switch restores the frame's saved state after the reopen.
    if (refresh) {
        scope.text(32, 90);
        if (m_frame)
            m_frame->RestoreState(true);
    }
    return true;
}

} // namespace kvo
