// The document's language switch: the new bundle, a new view and the catalogue reopened in the
// database language of the new interface language.
#include "core/parts_doc.h"

#include "core/language_library.h"
#include "core/language_table.h"
#include "messages/messages.h"

namespace kvo {

namespace {

// Ends the wait cursor and the progress window on every way out of the switch.
class SwitchScope {
public:
    explicit SwitchScope(IDocumentFrame* frame) : m_frame(frame)
    {
        if (m_frame)
            m_frame->BeginWaitCursor();
    }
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

} // namespace

bool CPartsDoc::SwitchLanguage(int languageIndex, bool refresh)
{
    SwitchScope scope(m_frame);
    ClearClipboard();
    const char* code = LanguageCodeFromIndex(languageIndex);
    if (m_catalogue && code) {
        m_languageIndex = languageIndex;
        m_languageCode = code;
    }
    scope.showProgress();
    scope.text(29, 5);

    if (!code || !LoadLanguageByIndex(languageIndex)) {
        vantor::messages::messageBoxId(1310);
        return false;
    }

    scope.text(30, 10);
    if (m_frame && !m_frame->RecreateView(refresh)) {
        vantor::messages::messageBox("Failed to create new view!!");
        return false;
    }

    auto file = FindDatabaseFile(DatabaseKind::Catalogue, databaseLocations());
    scope.text(31, 15);
    if (!m_catalogue) {
        m_catalogue = std::make_unique<CCatalogueDatabase>();
        m_catalogue->SetSettingsKey(std::string(Traits(m_edition).settingsKey));
    }
    IDocumentFrame* frame = m_frame;
    if (!file || !m_catalogue->OpenCatalogue(*file, LanguageDbNumber(languageIndex), [frame](int percent) {
            if (frame)
                frame->ReportOpenProgress(percent);
        })) {
        vantor::messages::messageBoxId(1310);
        return false;
    }

    if (refresh) {
        scope.text(32, 90);
        if (m_frame)
            m_frame->RestoreState(true);
    }
    return true;
}

} // namespace kvo
