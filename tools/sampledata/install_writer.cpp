// The notes database and the program folder's side files of the sample installation.
#include "catalogue_schema.h"
#include "sample_generator.h"
#include "sqlite_writer.h"

#include "base/atomic_file.h"
#include "base/error.h"
#include "resources/resources.h"

#include <cerrno>
#include <set>

namespace sampledata {

namespace {

// A file shipped beside this program, copied into the sample through the checked writer, so that a
// link or device of the name in the sample's folder is refused rather than written through.
void copyShippedFile(const std::filesystem::path& source, const std::filesystem::path& target)
{
    vantor::writeFileAtomically(target, vantor::readWholeFile(source));
}

} // namespace

SampleLayout::SampleLayout(const std::filesystem::path& prefix)
    : appDir(prefix / "drive_c" / "TOVI" / "KVO"), dataDir(appDir / "DATA"), notesDir(appDir / "NOTES"),
      imageDir(appDir / "IMAGES"), newsDir(appDir / "NEWS"), catalogueFile(dataDir / "KVO-01-00.MDB"),
      secondEditionCatalogueFile(dataDir / "YRN-01-00.MDB"), notesFile(notesDir / "KVONOTES.MDB"),
      secondEditionNotesFile(notesDir / "YRNNOTES.MDB")
{}

void writeNotes(const std::filesystem::path& file)
{
    std::filesystem::create_directories(file.parent_path());
    vantor::FileReplacement replacement(file);
    {
        Database db(replacement.temporary());
        db.exec("BEGIN");
        for (const std::string& sql : notesTables())
            db.exec(sql);
        Statement query = db.prepare("INSERT INTO MSysQueries(Name, SQL) VALUES(?, ?)");
        for (const StoredQuery& q : notesQueries())
            query.bind(1, q.name).bind(2, q.sql).run();
        Statement user = db.prepare("INSERT INTO USER_NOTES(CATALOGUE_NO, GROUP_NO, SECTION_NO, PART_NO, "
                                    "DATE_LAST_CHANGED, NOTES) VALUES(?, ?, ?, ?, ?, ?)");
        user.bind(1, 1)
            .bind(2, 5)
            .bind(3, 1)
            .bind(4, "9746686")
            .bind(5, "2003-04-05 14:30:00")
            .bind(6, "Customer prefers original discs")
            .run();
        user.bind(1, 1)
            .bind(2, 5)
            .bind(3, 2)
            .bind(4, "9746686")
            .bind(5, "2004-01-12 09:00:00")
            .bind(6, "Check stock in the second store")
            .run();
        user.bind(1, 3)
            .bind(2, 7)
            .bind(3, 1)
            .bind(4, "X*")
            .bind(5, "2002-11-30 17:45:10")
            .bind(6, "New articles: order through the central warehouse")
            .run();
        Statement section = db.prepare("INSERT INTO SECTION_NOTES(CATALOGUE_NO, GROUP_NO, SECTION_NO, "
                                       "DATE_LAST_CHANGED, NOTES) VALUES(?, ?, ?, ?, ?)");
        section.bind(1, 1)
            .bind(2, 5)
            .bind(3, 1)
            .bind(4, "2003-04-05 14:35:00")
            .bind(5, "Brake kits come with new bolts; keep the old ones for the workshop")
            .run();
        section.bind(1, 2)
            .bind(2, 2)
            .bind(3, 3)
            .bind(4, "2001-06-01 08:00:00")
            .bind(5, "Ask for the engine number")
            .run();
        db.exec("COMMIT");
    }
    replacement.commit();
}

void writeProgramFiles(const std::filesystem::path& appDir)
{
    std::filesystem::create_directories(appDir);
    // The catalogue's own name first in each section, then earlier and short names.
    const std::string models =
        "[init]\r\nnumberOfModels=6\r\nnumberOfStrings=3\r\n"
        "[model1]\r\nmodelCode=1\r\nstring1=Arvo\r\nstring2=ArvoJ\r\nstring3=ARVO-J\r\n"
        "[model2]\r\nmodelCode=2\r\nstring1=Dalen J\r\nstring2=DalenJ\r\nstring3=DALEN-J\r\n"
        "[model3]\r\nmodelCode=3\r\nstring1=Dalen\r\nstring2=DalenR\r\nstring3=DALEN-R\r\n"
        "[model4]\r\nmodelCode=4\r\nstring1=Brisa (Q10)\r\nstring2=Brisa\r\nstring3=BRISA-Q10\r\n"
        "[model5]\r\nmodelCode=5\r\nstring1=Corvo (Q20)\r\nstring2=Corvo\r\nstring3=CORVO\r\n"
        "[model6]\r\nmodelCode=6\r\nstring1=Brisa (Q14)\r\nstring2=Q14\r\nstring3=BRISA-Q14\r\n";
    vantor::writeFileAtomically(appDir / "models.ini", models);
    // The installed release; an update check against the same build asks nothing.
    const std::string build = "[Version]\r\nCDBuildID=12\r\n";
    vantor::writeFileAtomically(appDir / "BuildID.ini", build);
    vantor::writeFileAtomically(appDir / "YrnBldID.ini", build);
    writeColourFields(appDir / "colcmyk.emf");
    writeModelInformation(appDir);
}

int copyProgramIcons(const std::filesystem::path& shippedDir, const std::filesystem::path& appDir)
{
    namespace fs = std::filesystem;
    int copied = 0;
    for (const char* name : {"kvoicon.ico", "yrnicon.ico"}) {
        if (!fs::exists(shippedDir / name))
            continue;
        fs::create_directories(appDir);
        copyShippedFile(shippedDir / name, appDir / name);
        ++copied;
    }
    return copied;
}

int copyLanguageBundles(const std::filesystem::path& shippedDir, const std::filesystem::path& appDir)
{
    namespace fs = std::filesystem;
    std::set<std::string> files;
    std::error_code ec;
    for (const fs::directory_entry& entry : fs::directory_iterator(shippedDir, ec)) {
        const std::string name = entry.path().filename().string();
        if (!entry.is_regular_file() || entry.path().extension() != ".json" ||
            (name.rfind("KVO_", 0) != 0 && name.rfind("YRN_", 0) != 0))
            continue;
        files.insert(name);
        try {
            const auto bundle = vantor::resources::Bundle::parse(vantor::readWholeFile(entry.path()), entry.path());
            for (const auto* names : {&bundle.bitmaps(), &bundle.icons()})
                for (const auto& [id, file] : *names)
                    files.insert(file);
            for (const auto& [id, toolbar] : bundle.toolbars())
                files.insert(toolbar.image);
        } catch (const vantor::Error&) {
            // Copied as it is: the program reports it when it loads.
        }
    }
    if (ec)
        throw vantor::Error(ec.value(), "cannot list the shipped bundles: " + ec.message(), shippedDir.string());
    fs::create_directories(appDir);
    int copied = 0;
    for (const std::string& name : files) {
        if (!fs::exists(shippedDir / name))
            continue;
        copyShippedFile(shippedDir / name, appDir / name);
        ++copied;
    }
    return copied;
}

} // namespace sampledata
