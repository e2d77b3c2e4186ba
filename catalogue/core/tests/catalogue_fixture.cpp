/*
 * Adds test rows to catalogue 7 of a sample database by running SQL straight on the file.
 * ExecuteSql opens its own SQLite connection for each call, runs the whole script and closes the
 * connection before returning or throwing. AddFixtureCatalogue sends its rows as one script
 * wrapped in BEGIN and COMMIT, so the file has to be a copy that already holds the catalogue
 * tables.
 */
#include "catalogue_fixture.h"

#include <sqlite3.h>
#include <stdexcept>

namespace kvo::testing {

// Needs no open handle from the caller and leaves none behind. Several statements may go in one
// string.
void ExecuteSql(const std::filesystem::path& database, const std::string& sql)
{
    sqlite3* db = nullptr;
    // sqlite3_open can hand back a connection even when it fails, so that connection is closed
    // before the throw.
    if (sqlite3_open(database.c_str(), &db) != SQLITE_OK) {
        sqlite3_close(db);
        throw std::runtime_error("cannot open " + database.string());
    }
    char* error = nullptr;
    // sqlite3_exec runs the statements in order and stops at the first one that fails. No callback
    // is passed because no rows are read back.
    const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
    // The message is copied before sqlite3_free releases SQLite's buffer. Without an error the
    // buffer stays null and the copy is empty.
    const std::string message = error ? error : "";
    sqlite3_free(error);
    sqlite3_close(db);
    // The throw comes after the close, so a failed script still leaves the file unlocked.
    if (rc != SQLITE_OK)
        throw std::runtime_error("fixture SQL failed: " + message);
}

// Catalogue 7, group 1 ("F1"):
//   section 1: the part-line assembly (line 1) and one line per filter rule (lines 2-16)
//   section 2: a rejected line at the call-out of the last passed line keeps its sub-lines
//   section 3: the variant rule
//   sections 4-6: sections rejected by gearbox, variant and chassis condition
void AddFixtureCatalogue(const std::filesystem::path& database)
{
    ExecuteSql(database, R"SQL(
BEGIN;
INSERT INTO CATALOGUE_GROUP VALUES (7, 1, 'F1', 900000);
INSERT INTO DESCR VALUES (900000, 2, 'Fixture group', 0);
INSERT INTO DESCR VALUES (900001, 2, 'Brakes', 0);
INSERT INTO DESCR VALUES (900002, 2, 'Front axle 1)', 0);
INSERT INTO DESCR VALUES (900010, 2, 'Brake disc', 1);
INSERT INTO DESCR VALUES (900011, 2, 'Vented', 1);
INSERT INTO FOOTNOTE VALUES (7, 1, 2, 'Only with ABS');
INSERT INTO FOOTNOTE VALUES (7, 2, 2, 'Left side');

INSERT INTO SECTION (CATALOGUE_NO, GROUP_NO, SECTION_NO, IMAGE_NO, HEADING_1_NO, HEAD_TYPE_1, HEADING_2_NO,
    HEAD_TYPE_2, HEADING_3_NO, HEAD_TYPE_3, GEARBOX, BODY_STYLE, LHD_RHD, MARKET_CODE, ENGINE_TYPE, MODEL, MAF_CODE)
VALUES (7, 1, 1, 'F710001', 900001, 'A', 900002, 'A', NULL, '', '', '', '', '', '', '', ''),
       (7, 1, 2, 'F710002', 900001, 'A', NULL, '', NULL, '', '', '', '', '', '', '', ''),
       (7, 1, 3, 'F710003', 900001, 'A', NULL, '', NULL, '', '', '', '', '', '', '', ''),
       (7, 1, 4, 'F710004', 900001, 'A', NULL, '', NULL, '', '04|', '', '', '', '', '', ''),
       (7, 1, 5, 'F710005', 900001, 'A', NULL, '', NULL, '', '', '', '', '', '', 'Turbo', ''),
       (7, 1, 6, 'F710006', 900001, 'A', NULL, '', NULL, '', '', '', '', '', '', '', '');
INSERT INTO SECTION_YEAR VALUES (7, 1, 1, 1985, 1995, 1985), (7, 1, 2, 1985, 1995, 1985),
    (7, 1, 3, 1985, 1995, 1985), (7, 1, 4, 1985, 1995, 1985), (7, 1, 5, 1985, 1995, 1985),
    (7, 1, 6, 1985, 1995, 1985);
INSERT INTO SECTION_FOOTNOTE VALUES (7, 1, 1, 1, 1);
INSERT INTO SECTION_SERIAL_NUMBER VALUES (7, 1, 1, 1, 2, '123456'), (7, 1, 6, 1, 1, '--H1000000');

INSERT INTO PARTNO VALUES ('7770001', '7770101', 900010, 512, 1, 'X7770001 ', 7, 2, 3);
INSERT INTO REPLACEMENT VALUES ('7770001', 1, '7770002'), ('7770001', 2, '7770003');

INSERT INTO TEXTLINE (CATALOGUE_NO, GROUP_NO, SECTION_NO, LINE_NO, POSITION, PART_NO, QUANTITY, DOTS,
    DESCRIPTION_NO, NOTES, REFERENCE_GROUP, REFERENCE_SECTION, GEARBOX, BODY_STYLE, LHD_RHD, MARKET_CODE,
    ENGINE_TYPE, FORMAT, CHASSIS_NUMBER, MARK_NEW_ARTICLE, UNIQUE_LINE_ID, MODEL)
VALUES
 (7,1,1, 1,' 1','7770001',' 2',2,900010,'Pair  ',NULL,NULL,'03|05|','','','','','3x','','N',700001,'Brisa (Q14) and Brisa (Q10)'),
 (7,1,1, 2,'2','7770010','1',1,900010,NULL,5,2,'04|','','','','','','','',700002,''),
 (7,1,1, 3,'3','7770011','1',2,900010,NULL,NULL,NULL,'','','','','','','','',700003,''),
 (7,1,1, 4,'4','7770012','1',2,900010,NULL,NULL,NULL,'','','','','','','','',700004,''),
 (7,1,1, 5,'5','7770013','1',1,900010,NULL,NULL,NULL,'','','','10|','','','','',700005,''),
 (7,1,1, 6,'6','7770014','1',1,900010,NULL,NULL,NULL,'','','','10|04|','','','','',700006,''),
 (7,1,1, 7,'7','7770015','1',0,900010,NULL,NULL,NULL,'','','','','56|12|','','','',700007,''),
 (7,1,1, 8,'8','7770016','1',0,900010,NULL,NULL,NULL,'','','','','','','--K1000500','',700008,''),
 (7,1,1, 9,'9','7770017','1',0,900010,NULL,NULL,NULL,'','','','','','','K1000500--','',700009,''),
 (7,1,1,10,'10','7770018','1',0,900010,NULL,NULL,NULL,'','','','','','','K1000500--,--M1000100','',700010,''),
 (7,1,1,11,'11','7770019','1',0,900010,NULL,NULL,NULL,'','','','','','','XX','',700011,''),
 (7,1,1,12,'12','7770020','1',0,900010,NULL,NULL,NULL,'','','','','','','','',700012,''),
 (7,1,1,13,'13','7770021','1',0,900010,NULL,NULL,NULL,'','','','','','','','',700013,''),
 (7,1,1,14,'14','7770022','1',1,900010,NULL,NULL,NULL,'04|','','','','','','','',700014,''),
 (7,1,1,15,'14','7770023','1',2,900010,NULL,NULL,NULL,'','','','','','','','',700015,''),
 (7,1,1,16,'16','7770024','1',0,900010,NULL,NULL,NULL,'04|','','','','','','','',700016,''),
 (7,1,2, 1,'A','7770030','1',0,900010,NULL,NULL,NULL,'','','','','','','','',700030,''),
 (7,1,2, 2,'A','7770031','1',1,900010,NULL,NULL,NULL,'04|','','','','','','','',700031,''),
 (7,1,2, 3,'B','7770032','1',2,900010,NULL,NULL,NULL,'','','','','','','','',700032,''),
 (7,1,3, 1,'1','7770040','1',0,900010,NULL,NULL,NULL,'','','','','','','','',700040,''),
 (7,1,3, 2,'','7770041','1',0,900010,NULL,NULL,NULL,'','','','','','','','',700041,''),
 (7,1,3, 3,'GL','7770042','1',0,900010,NULL,NULL,NULL,'','','','','','','','',700042,''),
 (7,1,3, 4,'4','7770043','1',0,900010,NULL,NULL,NULL,'','','','','','','','',700043,'GL Estate'),
 (7,1,3, 5,'5','7770044','1',0,900010,NULL,NULL,NULL,'','','','','','','','',700044,'Turbo');
INSERT INTO TEXTLINE_DESCRIPTION VALUES (7, 1, 1, 1, 1, 1, 900011);
INSERT INTO TEXTLINE_FOOTNOTE VALUES (7, 1, 1, 1, 1, 2);
INSERT INTO TEXTLINE_SERIAL_NUMBER VALUES (7, 1, 1, 1, 1, 3, '-B123'), (7, 1, 1, 1, 2, 1, 'K100');
INSERT INTO TEXTLINE_YEAR VALUES (7, 1, 1, 12, 1, '1991', '1995', ''), (7, 1, 1, 13, 1, '', '', '1990');
COMMIT;
)SQL");
}

} // namespace kvo::testing
