// The dealer's notes database: one note per catalogue section and one per part number within a
// section, each with the date of its last change. Unlike the catalogue, the notes database is
// opened shared and writable; other processes may change it while it is open, so a row can be
// locked by another user when it is edited or saved.
//
// A change runs EditUserNote (or EditSectionNote), then SaveUserNote (SaveSectionNote) or the
// cancel operation. Every save reopens the database so that the dated lists see the change.
#pragma once

#include "core/notes.h"
#include "core/notes_sets.h"
#include "core/object.h"

#include "dao/database.h"

#include <memory>
#include <string>

namespace kvo {

class CNotesDatabase : public CObject {
public:
    CNotesDatabase();
    ~CNotesDatabase() override;
    CNotesDatabase(const CNotesDatabase&) = delete;
    CNotesDatabase& operator=(const CNotesDatabase&) = delete;

    // Opens the database at `path` (empty: the path of the last open, successful or not) shared
    // and writable with its four sets. A failure closes everything, shows the database error
    // message and returns false.
    bool Open(const std::string& path);
    void Close();
    bool IsOpen() const;

    // The note of the part number (matched with "Like") in the note's section: text and date into
    // the note. False when there is none or the database is not open; DAO errors reach the caller.
    bool GetUserNote(CKVOUserNote* pNote);
    // The user notes of the note's catalogue and group changed since the note's date.
    bool GetFirstUserNote(CKVOUserNote* pNote);
    bool GetNextUserNote(CKVOUserNote* pNote);

    bool GetSectionNote(CKVOSectionNote* pNote);
    bool GetFirstSectionNote(CKVOSectionNote* pNote);
    bool GetNextSectionNote(CKVOSectionNote* pNote);

    // Prepares the note's row for writing: edits the existing row or starts a new one. A row
    // locked by another user is not an error: the result is true with the note's edit flag set.
    bool EditUserNote(CKVOUserNote* pNote);
    bool EditSectionNote(CKVOSectionNote* pNote);

    // Stores the prepared row with the note's text and the current date, or deletes it when the
    // text is empty, then reopens the database. False, with a message, when nothing was prepared,
    // the write fails (the previous note stays) or the database cannot be opened again.
    bool SaveUserNote(CKVOUserNote* pNote);
    bool SaveSectionNote(CKVOSectionNote* pNote);

    bool CancelUserNoteEdit();
    bool CancelSectionNoteEdit(); // part of the notes' interface; no caller here yet

    // The database object, for settings such as the lock wait; null before the first open.
    vantor::dao::CDaoDatabase* GetDatabase() const { return m_pDatabase.get(); }

    // The path of the last open, successful or attempted, in this process.
    static const std::string& RememberedPath();

    // The DAO error number that means the row is locked by another user.
    const long m_lockConflictCode = 3046;

private:
    template <typename Note, typename Set>
    bool editNote(Note* pNote, Set& set, bool (CNotesDatabase::*get)(Note*));
    template <typename Note, typename Set>
    bool saveNote(Note* pNote, Set* pSet, const char* notInEditMessage);
    bool cancelEdit(CDaoRecordset* pSet);

    std::unique_ptr<vantor::dao::CDaoDatabase> m_pDatabase;
    std::unique_ptr<CUserNotesSet> m_pUserNoteSet;
    std::unique_ptr<CUserNotesSet> m_pUserNotesDateSet;
    std::unique_ptr<CSectionNotesSet> m_pSectionNoteSet;
    std::unique_ptr<CSectionNotesSet> m_pSectionNotesDateSet;
};

} // namespace kvo
