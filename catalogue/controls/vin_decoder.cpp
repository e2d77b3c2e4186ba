// VIN.OCX: our stand-in for the chassis-number decoder control. It decodes only the numbers of
// its own database (vin_database.h), at the path given to SetDatabasePath.
//
// Members (DISPIDs as the catalogue calls them):
//   1 SetDatabasePath (put, BSTR)      2 SetLanguage (put, BSTR)
//   4 GetChassisInfo(long out, six BSTR out) -> BOOL, after DecodeChassisNumber
//   8 DecodeChassisNumber(BSTR, the last 8 characters) -> short
//   9 Decode(BSTR, the full 17 characters) -> short
//  10 GetResult(short item, four BSTR out: name, code, value, extra) -> BOOL, items 4 to 12
//  11 GetItemName(short item, BSTR out) -> BOOL, items 4 to 12
// Results: 1 decoded; 0 unknown or malformed number; -1 and -2 as the row says; -3 the database
// cannot be read (missing, not a database, no path given).
#include "controls/vin_database.h"

#include "ocx/component.h"
#include "ocx/dispatch.h"
#include "path/path.h"

#include <QLabel>
#include <QPointer>

#include <array>
#include <map>
#include <sqlite3.h>

namespace vin {

using vantor::com::Variant;
using vantor::ocx::DispatchArgs;
using vantor::ocx::VType;

namespace {

// Returned by decode when the query cannot run at all. This lets callers tell a broken or missing
// database apart from an unknown number (0).
constexpr int kDatabaseUnreadable = -3;
// What the control's window shows while no number is decoded.
constexpr const char* kWindowText = "VIN";

// A read-only connection per use: decode and itemLabel each open one, query it and close it at the
// end of their scope. A missing file, a non-regular path or a failed open leave m_db null, which
// makes every query report false.
class Database {
public:
    explicit Database(const std::string& file)
    {
        std::error_code error;
        // The error_code overload keeps a bad path from throwing; an empty path also returns here.
        if (!std::filesystem::is_regular_file(file, error))
            return;
        // SQLite can allocate a handle even when the open fails, so it is closed before being
        // dropped.
        if (sqlite3_open_v2(file.c_str(), &m_db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
            sqlite3_close(m_db);
            m_db = nullptr;
        }
    }
    ~Database() { sqlite3_close(m_db); }
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // Runs `sql` with one text parameter; calls `row` per result row. False when the database
    // cannot be read (not SQLite, no such table).
    template <class Row>
    bool query(const char* sql, const std::string& parameter, Row row)
    {
        if (!m_db)
            return false;
        sqlite3_stmt* statement = nullptr;
        // Preparing fails for a file that is not an SQLite database or that lacks the table,
        // giving the false that decode maps to -3.
        if (sqlite3_prepare_v2(m_db, sql, -1, &statement, nullptr) != SQLITE_OK)
            return false;
        sqlite3_bind_text(statement, 1, parameter.c_str(), -1, SQLITE_TRANSIENT);
        int status;
        while ((status = sqlite3_step(statement)) == SQLITE_ROW)
            row(statement);
        sqlite3_finalize(statement);
        // An error after some rows still gives false, even though `row` has already seen those
        // rows.
        return status == SQLITE_DONE;
    }

private:
    sqlite3* m_db = nullptr;
};

std::string column(sqlite3_stmt* statement, int index)
{
    const unsigned char* text = sqlite3_column_text(statement, index);
    // SQL NULL yields a null pointer, which is read as an empty string.
    return text ? reinterpret_cast<const char*>(text) : "";
}

class VinDecoder final : public vantor::ocx::DispatchControl {
public:
    VinDecoder()
    {
        addPut(1, "SetDatabasePath", VType::Bstr, [this](DispatchArgs& a) {
            // Labels depend on both the path and the language, so each setter discards the cached
            // map; the decoded row is kept.
            m_path = a.text(0);
            m_labels.reset();
        });
        addPut(2, "SetLanguage", VType::Bstr, [this](DispatchArgs& a) {
            m_language = a.text(0);
            m_labels.reset();
        });
        addMethod(4, "GetChassisInfo",
                  {VType::LongOut, VType::BstrOut, VType::BstrOut, VType::BstrOut, VType::BstrOut, VType::BstrOut,
                   VType::BstrOut},
                  VType::Bool, [this](DispatchArgs& a) { return Variant::fromBool(chassisInfo(a)); });
        addMethod(8, "DecodeChassisNumber", {VType::Bstr}, VType::Short,
                  [this](DispatchArgs& a) { return Variant::fromI2(decode(a.text(0), true)); });
        addMethod(9, "Decode", {VType::Bstr}, VType::Short,
                  [this](DispatchArgs& a) { return Variant::fromI2(decode(a.text(0), false)); });
        addMethod(10, "GetResult", {VType::Short, VType::BstrOut, VType::BstrOut, VType::BstrOut, VType::BstrOut},
                  VType::Bool, [this](DispatchArgs& a) { return Variant::fromBool(result(a)); });
        // Needs no decoded number; it only loads the labels.
        addMethod(11, "GetItemName", {VType::Short, VType::BstrOut}, VType::Bool, [this](DispatchArgs& a) {
            const std::string* label = itemLabel(a.shortAt(0));
            if (label)
                a.setText(1, *label);
            return Variant::fromBool(label != nullptr);
        });
    }

    QWidget* createWindow(QWidget* parent, const QRect& rect, int) override
    {
        auto* label = new QLabel(QString::fromLatin1(kWindowText), parent);
        label->setGeometry(rect);
        // QPointer turns null if the label is deleted with its parent, so decode checks it before
        // each setText.
        m_window = label;
        return label;
    }

private:
    std::string databaseFile() const
    {
        // Any exception from nativePath gives an empty path, which the Database constructor treats
        // as unreadable.
        try {
            return vantor::nativePath(m_path).string();
        } catch (const std::exception&) {
            return {};
        }
    }

    std::int16_t decode(const std::string& number, bool chassisOnly)
    {
        // State is cleared first, so after any failure both GetChassisInfo and GetResult return
        // false.
        m_decoded.reset();
        m_chassisDecoded = false;
        // The window shows the number of the last decoding that succeeded, and nothing else.
        if (m_window)
            m_window->setText(QString::fromLatin1(kWindowText));
        const std::size_t length = chassisOnly ? 8 : 17;
        // Only ASCII letters and digits, exactly 8 or 17 characters long, count as well formed.
        // Anything else is looked up as an empty string.
        bool wellFormed = number.size() == length;
        for (char c : number)
            wellFormed = wellFormed && ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'));
        Database db(databaseFile());
        std::optional<VehicleRow> found;
        // substr(VIN, 10) is characters 10 to 17 of a 17-character VIN, its last 8. ORDER BY VIN
        // together with the first-row check below picks the lowest VIN when several share those 8
        // characters. The full form matches case-insensitively through the column's NOCASE
        // collation in the schema that writeVinDatabase creates.
        const char* sql = chassisOnly
                              ? "SELECT * FROM VIN_DECODE WHERE substr(VIN, 10) = ?1 COLLATE NOCASE ORDER BY VIN"
                              : "SELECT * FROM VIN_DECODE WHERE VIN = ?1";
        // A malformed number still runs the query, so an unreadable database reports -3 before a
        // bad number can report 0.
        const bool readable = db.query(sql, wellFormed ? number : std::string(), [&](sqlite3_stmt* s) {
            if (found)
                return;
            found = VehicleRow{column(s, 0),
                               sqlite3_column_int(s, 1),
                               column(s, 2),
                               column(s, 3),
                               sqlite3_column_int(s, 4),
                               column(s, 5),
                               column(s, 6),
                               column(s, 7),
                               column(s, 8),
                               column(s, 9),
                               column(s, 10)};
        });
        if (!readable)
            return kDatabaseUnreadable;
        if (!found)
            return 0;
        // A refusal such as -1 or -2 is returned with no row stored.
        if (found->result != 1)
            return static_cast<std::int16_t>(found->result);
        m_decoded = found;
        // Exactly one of the two readers works after a decode: GetChassisInfo after
        // DecodeChassisNumber, GetResult after Decode.
        m_chassisDecoded = chassisOnly;
        if (m_window)
            m_window->setText(QString::fromStdString(found->vin));
        return 1;
    }

    bool chassisInfo(DispatchArgs& a)
    {
        if (!m_decoded || !m_chassisDecoded)
            return false;
        const VehicleRow& r = *m_decoded;
        a.setLong(0, r.modelYear);
        a.setText(1, r.modelCode);
        // For a 17-character VIN, index 9 is the 10th character, and substr(11) below gives the
        // last six.
        a.setText(2, r.vin.substr(9, 1));
        a.setText(3, r.plant);
        a.setText(4, r.market);
        a.setText(5, r.vin.substr(11));
        a.setText(6, r.model);
        return true;
    }

    bool result(DispatchArgs& a)
    {
        const int item = a.shortAt(0);
        const std::string* label = itemLabel(item);
        // The label lookup runs first, so an item outside 4 to 12 gives false. It also means the
        // labels may be loaded even when nothing is decoded.
        if (!m_decoded || m_chassisDecoded || !label)
            return false;
        const VehicleRow& r = *m_decoded;
        std::array<std::string, 3> cells; // code, value, extra
        switch (item) {
        case 4: cells = {r.modelCode, r.model, ""}; break;
        case 5: cells = {"", r.trim, r.trim}; break;
        case 6: cells = {"", r.bodyStyle, r.bodyStyle}; break;
        case 7: cells = {"", r.gearbox, r.gearbox}; break;
        case 8: cells = {"", r.engine, r.engine}; break;
        case 9: cells = {"", r.market, r.market}; break;
        case 10: cells = {r.vin.substr(9, 1), std::to_string(r.modelYear), ""}; break;
        case 11: cells = {r.vin.substr(10, 1), r.plant, ""}; break;
        // Reached only for item 12, since itemLabel has entries only for items 4 to 12.
        default: cells = {"", r.vin.substr(11), ""}; break; // 12: the serial number
        }
        a.setText(1, *label);
        a.setText(2, cells[0]);
        a.setText(3, cells[1]);
        a.setText(4, cells[2]);
        return true;
    }

    // Items 4 to 12 in the set language, else English; loaded once per path and language.
    const std::string* itemLabel(int item)
    {
        // Seeds every item from the English list, then overwrites from the ITEM_LABEL rows of
        // m_language. A failed query keeps the English text. The count check stops the database
        // from adding items the English list lacks.
        if (!m_labels) {
            m_labels.emplace();
            for (const auto& [number, text] : englishItemLabels())
                (*m_labels)[number] = text;
            Database db(databaseFile());
            db.query("SELECT ITEM, LABEL FROM ITEM_LABEL WHERE LANGUAGE = ?1", m_language, [&](sqlite3_stmt* s) {
                const int number = sqlite3_column_int(s, 0);
                if (m_labels->count(number))
                    (*m_labels)[number] = column(s, 1);
            });
        }
        const auto found = m_labels->find(item);
        return found == m_labels->end() ? nullptr : &found->second;
    }

    std::string m_path;
    std::string m_language;
    std::optional<VehicleRow> m_decoded;
    bool m_chassisDecoded = false;
    // nullopt means not loaded yet; both setters reset it so the next lookup reloads.
    std::optional<std::map<int, std::string>> m_labels;
    QPointer<QLabel> m_window;
};

const vantor::ocx::Component& component()
{
    using vantor::com::guidOf;
    // Built once on first call; its factory makes a new VinDecoder each time it is called.
    static const vantor::ocx::Component c{
        guidOf("{F07A9000-ED45-11D0-85D4-0000F800AFEF}"),
        "VINLib",
        {vantor::ocx::ClassInfo{guidOf("{F07A9003-ED45-11D0-85D4-0000F800AFEF}"),
                                "VIN.VinCtrl.1",
                                "VinCtrl Control",
                                {{guidOf("{F07A9001-ED45-11D0-85D4-0000F800AFEF}"), "_DVin"},
                                 {guidOf("{F07A9002-ED45-11D0-85D4-0000F800AFEF}"), "_DVinEvents"}},
                                true,
                                false,
                                0x20191,
                                [] { return std::unique_ptr<vantor::ocx::Control>(new VinDecoder); }}}};
    return c;
}

} // namespace

} // namespace vin

VANTOR_OCX_COMPONENT(vin::component)
