/*
 * Runs the dealer notes database through four record sets on one shared connection. Two sets look
 * up a single note by its key, and two list the notes changed since a date with first and next
 * calls. Open fills the sets; Edit, then Save or Cancel, changes one row. Each save reopens
 * everything through the path that is remembered for the whole process.
 */
#include "core/notes_database.h"

#include "core/dealer_text.h"
#include "core/language_texts.h"
#include "core/statements.h"

#include "base/format.h"
#include "dao/dao_exception.h"
#include "messages/messages.h"
#include "resources/string_ids.h"

namespace kvo {

using vantor::dao::CDaoDatabase;
using vantor::dao::CDaoException;
using vantor::dao::COleDateTime;
using vantor::dao::dbEditAdd;
using vantor::dao::dbEditInProgress;
using vantor::dao::dbEditNone;
using vantor::dao::dbOpenDynaset;

namespace {

// A function-local static, shared by every CNotesDatabase in the process, so Open({}) after a save
// reaches the same file.
std::string& rememberedPath()
{
    static std::string path;
    return path;
}

void showStopMessage(const CDaoException& e)
{
    vantor::messages::messageBox(e.m_pErrorInfo->m_strSource + "\n" + DealerDaoDescription(*e.m_pErrorInfo), {},
                                 vantor::messages::Buttons::Ok, vantor::messages::Icon::Error);
}

template <typename Set>
void closeIfOpen(const std::unique_ptr<Set>& set)
{
    if (set && set->IsOpen())
        set->Close();
}

// The set object is created once and kept across reopens. Each open only replaces its statement
// and opens it again.
template <typename Set>
void openWith(std::unique_ptr<Set>& set, CDaoDatabase* database, const std::string& sql)
{
    if (!set)
        set = std::make_unique<Set>(database);
    set->m_strSQL = sql;
    set->Open(dbOpenDynaset);
    set->SetLockingMode(false);
}

// True while an Edit or AddNew is pending on the set.
bool isEditing(const CDaoRecordset& set)
{
    return set.GetEditMode() == dbEditInProgress || set.GetEditMode() == dbEditAdd;
}

// Dated-list rows are only read, so the edit flag is cleared for each one.
void fillFromRow(CKVOUserNote* pNote, const CUserNotesSet& set)
{
    pNote->m_catalogue = set.m_CATALOGUE_NO;
    pNote->m_group = set.m_GROUP_NO;
    pNote->m_section = set.m_SECTION_NO;
    pNote->m_partNo = set.m_PART_NO;
    pNote->m_text = set.m_NOTES;
    pNote->m_lastChanged = set.m_DATE_LAST_CHANGED;
    pNote->m_editFlag = 0;
}

void fillFromRow(CKVOSectionNote* pNote, const CSectionNotesSet& set)
{
    pNote->m_catalogue = set.m_CATALOGUE_NO;
    pNote->m_group = set.m_GROUP_NO;
    pNote->m_section = set.m_SECTION_NO;
    pNote->m_text = set.m_NOTES;
    pNote->m_lastChanged = set.m_DATE_LAST_CHANGED;
    pNote->m_editFlag = 0;
}

void storeKey(CUserNotesSet& set, const CKVOUserNote& note)
{
    set.m_CATALOGUE_NO = note.m_catalogue;
    set.m_GROUP_NO = note.m_group;
    set.m_SECTION_NO = note.m_section;
    set.m_PART_NO = note.m_partNo;
}

void storeKey(CSectionNotesSet& set, const CKVOSectionNote& note)
{
    set.m_CATALOGUE_NO = note.m_catalogue;
    set.m_GROUP_NO = note.m_group;
    set.m_SECTION_NO = note.m_section;
}

template <typename Set>
bool isReady(const std::unique_ptr<Set>& set)
{
    return set && set->IsOpen();
}

// The notes of a catalogue group changed since the note's date, first and following; the user and
// the section notes are walked alike.
template <typename Set, typename Note>
bool firstDatedNote(const std::unique_ptr<Set>& set, Note* pNote)
{
    // The note is both the query and the result: its catalogue, group and date become the
    // parameters, then the first row overwrites it. Its section is not a parameter.
    if (!isReady(set))
        return false;
    set->m_CATNOParam = pNote->m_catalogue;
    set->m_GRPNOParam = pNote->m_group;
    set->m_CHDATParam = pNote->m_lastChanged;
    set->Requery();
    if (set->IsEOF())
        return false;
    fillFromRow(pNote, *set);
    return true;
}

template <typename Set, typename Note>
bool nextDatedNote(const std::unique_ptr<Set>& set, Note* pNote)
{
    // Continues the query that firstDatedNote ran on the same set. Once EOF is reached, later
    // calls return false without moving.
    if (!isReady(set) || set->IsEOF())
        return false;
    set->MoveNext();
    if (set->IsEOF())
        return false;
    fillFromRow(pNote, *set);
    return true;
}

} // namespace

CNotesDatabase::CNotesDatabase() = default;

// Any error is swallowed here, because an exception must not leave a destructor.
CNotesDatabase::~CNotesDatabase()
{
    try {
        Close();
    } catch (const vantor::Error&) {
        // Closing releases statements and the file; nothing is left to report to.
    }
}

const std::string& CNotesDatabase::RememberedPath()
{
    return rememberedPath();
}

namespace {

// Which file failed and what the dealer can do about it: the database error alone names neither.
std::string notesFileAdvice(const std::string& file)
{
    return "\n\nNotes database: " + DisplayPath(file) +
           "\nRestore this file from a backup, or ask your system administrator to check the \"Notes Path\" "
           "setting.";
}

} // namespace

bool CNotesDatabase::Open(const std::string& path)
{
    // The path is remembered before the open is tried, so a failed path is the one a later
    // empty-path open retries.
    if (!path.empty())
        rememberedPath() = path;
    const std::string name = rememberedPath();
    // Closing first releases the sets of a previous open; openWith then reopens those same
    // objects.
    Close();
    try {
        if (!m_pDatabase)
            m_pDatabase = std::make_unique<CDaoDatabase>();
        m_pDatabase->Open(name, false, false, {});
        CDaoDatabase* db = m_pDatabase.get();
        openWith(m_pUserNoteSet, db, kSingleUserNoteStatement);
        openWith(m_pUserNotesDateSet, db, "[USERNOTESDATEQUERY]");
        openWith(m_pSectionNoteSet, db, "[SECTIONNOTESQUERY]");
        openWith(m_pSectionNotesDateSet, db, "[SECTIONNOTESDATEQUERY]");
        return true;
    } catch (const CDaoException& e) {
        // Closing after a partial open leaves IsOpen false, not some sets open.
        Close();
        vantor::messages::messageBox(LoadString(vantor::resources::ids::kDaoErrorHeading) +
                                         e.m_pErrorInfo->m_strSource + "\n" + DealerDaoDescription(*e.m_pErrorInfo) +
                                         notesFileAdvice(name),
                                     {}, vantor::messages::Buttons::Ok, vantor::messages::Icon::Warning);
    } catch (const vantor::Error& e) {
        Close();
        vantor::messages::messageBox(
            LoadString(vantor::resources::ids::kDaoErrorHeading) +
                vantor::formatText(LoadString(vantor::resources::ids::kDaoErrorCode), {e.code()}) +
                notesFileAdvice(name),
            {}, vantor::messages::Buttons::Ok, vantor::messages::Icon::Warning);
    }
    return false;
}

void CNotesDatabase::Close()
{
    closeIfOpen(m_pUserNoteSet);
    closeIfOpen(m_pUserNotesDateSet);
    closeIfOpen(m_pSectionNoteSet);
    closeIfOpen(m_pSectionNotesDateSet);
    if (m_pDatabase && m_pDatabase->IsOpen())
        m_pDatabase->Close();
}

bool CNotesDatabase::IsOpen() const
{
    return m_pDatabase && m_pDatabase->IsOpen() && isReady(m_pUserNoteSet) && isReady(m_pUserNotesDateSet) &&
           isReady(m_pSectionNoteSet) && isReady(m_pSectionNotesDateSet);
}

bool CNotesDatabase::GetUserNote(CKVOUserNote* pNote)
{
    // DAO errors from Requery are not caught here; editNote catches them for its own calls.
    if (!isReady(m_pUserNoteSet))
        return false;
    CUserNotesSet& set = *m_pUserNoteSet;
    set.m_CATNOParam = pNote->m_catalogue;
    set.m_GRPNOParam = pNote->m_group;
    set.m_SECTNOParam = pNote->m_section;
    set.m_PARTNOParam = pNote->m_partNo;
    set.Requery();
    if (set.IsEOF())
        return false;
    pNote->m_text = set.m_NOTES;
    pNote->m_lastChanged = set.m_DATE_LAST_CHANGED;
    // The flag is only ever set here, never cleared, so a value the caller left in it survives a
    // normal read.
    if (isEditing(set))
        pNote->m_editFlag = 1;
    return true;
}

bool CNotesDatabase::GetFirstUserNote(CKVOUserNote* pNote)
{
    return firstDatedNote(m_pUserNotesDateSet, pNote);
}

bool CNotesDatabase::GetNextUserNote(CKVOUserNote* pNote)
{
    return nextDatedNote(m_pUserNotesDateSet, pNote);
}

bool CNotesDatabase::GetSectionNote(CKVOSectionNote* pNote)
{
    if (!isReady(m_pSectionNoteSet))
        return false;
    CSectionNotesSet& set = *m_pSectionNoteSet;
    set.m_CATNOParam = pNote->m_catalogue;
    set.m_GRPNOParam = pNote->m_group;
    set.m_SECTNOParam = pNote->m_section;
    set.Requery();
    // The flag is cleared before the EOF test, so a section with no note also comes back with flag
    // 0.
    pNote->m_editFlag = 0;
    if (set.IsEOF())
        return false;
    pNote->m_text = set.m_NOTES;
    pNote->m_lastChanged = set.m_DATE_LAST_CHANGED;
    return true;
}

bool CNotesDatabase::GetFirstSectionNote(CKVOSectionNote* pNote)
{
    return firstDatedNote(m_pSectionNotesDateSet, pNote);
}

bool CNotesDatabase::GetNextSectionNote(CKVOSectionNote* pNote)
{
    return nextDatedNote(m_pSectionNotesDateSet, pNote);
}

// The getter runs the keyed query and puts the set on the row: found means Edit, not found means
// AddNew.
template <typename Note, typename Set>
bool CNotesDatabase::editNote(Note* pNote, Set& set, bool (CNotesDatabase::*get)(Note*))
{
    try {
        if ((this->*get)(pNote))
            set.Edit();
        else
            set.AddNew();
        pNote->m_editFlag = 0;
        return true;
    } catch (const CDaoException& e) {
        // Another user's lock is reported through the note, not as a failure. The caller must
        // check m_editFlag before offering a save.
        if (e.errorCode() == m_lockConflictCode) {
            pNote->m_editFlag = 1;
            return true;
        }
        // Any other DAO error shows the stop message and returns false. Exceptions of other types
        // reach the caller.
        showStopMessage(e);
        return false;
    }
}

bool CNotesDatabase::EditUserNote(CKVOUserNote* pNote)
{
    if (!isReady(m_pUserNoteSet))
        return false;
    return editNote(pNote, *m_pUserNoteSet, &CNotesDatabase::GetUserNote);
}

bool CNotesDatabase::EditSectionNote(CKVOSectionNote* pNote)
{
    if (!isReady(m_pSectionNoteSet))
        return false;
    return editNote(pNote, *m_pSectionNoteSet, &CNotesDatabase::GetSectionNote);
}

template <typename Note, typename Set>
bool CNotesDatabase::saveNote(Note* pNote, Set* pSet, const char* notInEditMessage)
{
    try {
        // This also covers a lock conflict in editNote, which left nothing pending on the set.
        if (pSet == nullptr || !pSet->IsOpen() || !isEditing(*pSet)) {
            // Nothing was prepared, so nothing is stored: the caller must not take this as saved.
            vantor::messages::messageBox(notInEditMessage);
            Open({});
            return false;
        }
        if (!pNote->m_text.empty()) {
            // The key is written so that a row started with AddNew gets its catalogue, group,
            // section and part number.
            storeKey(*pSet, *pNote);
            pSet->m_DATE_LAST_CHANGED = COleDateTime::GetCurrentTime();
            pSet->m_NOTES = pNote->m_text;
            pSet->Update();
        } else {
            // The mode is taken before CancelUpdate, so the choice rests on the change as it was
            // prepared. An edited row is deleted when its text is emptied; a new row is only
            // dropped.
            const short mode = pSet->GetEditMode();
            pSet->CancelUpdate();
            if (mode == dbEditInProgress)
                pSet->Delete();
        }
    } catch (const CDaoException& e) {
        showStopMessage(e);
        return false;
    }
    // The sets are read afresh so that the dated lists see the change; a database that cannot be
    // opened again makes the save a failure even though the row was written.
    return Open({});
}

bool CNotesDatabase::SaveUserNote(CKVOUserNote* pNote)
{
    return saveNote(pNote, m_pUserNoteSet.get(), "ERROR: UserNote is in Edit Mode.");
}

bool CNotesDatabase::SaveSectionNote(CKVOSectionNote* pNote)
{
    return saveNote(pNote, m_pSectionNoteSet.get(), "ERROR: SectionNote is in Edit Mode.");
}

// False when the set is missing or closed, or when DAO refuses the cancel. The database is not
// reopened here.
bool CNotesDatabase::cancelEdit(CDaoRecordset* pSet)
{
    if (pSet == nullptr || !pSet->IsOpen())
        return false;
    try {
        pSet->CancelUpdate();
        return true;
    } catch (const CDaoException&) {
        return false;
    }
}

bool CNotesDatabase::CancelUserNoteEdit()
{
    return cancelEdit(m_pUserNoteSet.get());
}

bool CNotesDatabase::CancelSectionNoteEdit()
{
    return cancelEdit(m_pSectionNoteSet.get());
}

} // namespace kvo
