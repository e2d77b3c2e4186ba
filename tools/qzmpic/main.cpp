// qzmpic: writes a picture module from a JSON list of its records, or prints a picture module's
// records as such a list (see picture_json.h for the form).
//
//   qzmpic RECORDS.json -o FILE.QZM   writes the module through the run-time library's module writer
//   qzmpic --print FILE.QZM        prints the code area's records, one JSON object a line
//
// A test and support tool: fixtures and sample illustrations are written with it; the viewer reads
// them. Exit status 0, 1 for a record list or module that cannot be used, 2 for a wrong command line.
#include "picture_json.h"

#include "base/atomic_file.h"
#include "base/checked_file.h"
#include "base/error.h"
#include "base/program_usage.h"
#include "trevane/qzm.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <filesystem>
#include <iostream>
#include <string>
#include <unistd.h>

namespace {

// The largest module the reader opens (as the module reader caps its files).
constexpr std::uintmax_t kMaxModuleBytes = std::uintmax_t(256) << 20;

using namespace vantor;

const vantor::ProgramUsage kUsage{"qzmpic", R"(usage: qzmpic RECORDS.json -o FILE.QZM
       qzmpic --print FILE.QZM

Writes a module picture from a JSON list of its records, or prints a module picture's records in
the same form, one JSON object a line (the form is in tools/qzmpic/picture_json.h).
  -o FILE.QZM        the module to write
  --print FILE.QZM   print the module's records
  -h, --help         print this help
)"};

// Why the module writer, which answers with a status alone, could not write `out`: the target it
// writes (".qzm" added to a name without an extension) is checked again as the writer checks it, by
// setting up a replacement and discarding it, so that the reason is the one that stopped it.
std::string whyNotWritten(const std::string& out)
{
    std::string target = out;
    const std::string extension = std::filesystem::path(out).extension().string();
    if (extension.empty() || extension == ".")
        target += extension.empty() ? ".qzm" : "qzm";
    try {
        vantor::FileReplacement probe(target);
        probe.discard();
    } catch (const vantor::Error& e) {
        return e.what();
    }
    return target + ": the module could not be written";
}

int write(const std::string& recordsFile, const std::string& out)
{
    QByteArray text;
    try {
        const std::string read = vantor::readWholeFile(recordsFile, std::size_t(64) << 20);
        text = QByteArray(read.data(), qsizetype(read.size()));
    } catch (const vantor::Error& e) {
        std::cerr << "qzmpic: " << e.what() << "\n";
        return 1;
    }
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(text, &error);
    if (!doc.isArray()) {
        std::cerr << "qzmpic: " << recordsFile << ": a JSON list of records is needed"
                  << (error.error != QJsonParseError::NoError ? " (" + error.errorString().toStdString() + ")" : "")
                  << "\n";
        return 1;
    }
    try {
        const std::string folder = std::filesystem::absolute(recordsFile).parent_path().string();
        const viewer::records::Bytes code = qzmpic::encodeRecords(doc.array(), folder);
        if (const int status = viewer::records::writePictureModule(out, code); status != 0) {
            std::cerr << "qzmpic: " << QZM_Message(status) << ": " << whyNotWritten(out) << "\n";
            return 1;
        }
    } catch (const qzmpic::RecordsError& e) {
        std::cerr << "qzmpic: " << recordsFile << ": " << e.what() << "\n";
        return 1;
    }
    return 0;
}

int print(const std::string& moduleFile)
{
    // What is not a regular file within the module reader's cap is named with its reason; what
    // the reader then refuses is a file that is no module.
    try {
        ::close(vantor::openRegularFile(moduleFile, kMaxModuleBytes));
    } catch (const vantor::Error& e) {
        std::cerr << "qzmpic: " << QZM_Message(QZM_OPEN_FAILED) << ": " << e.what() << "\n";
        return 1;
    }
    QzmModule* module = nullptr;
    if (const int result = QZM_OpenModule(&module, moduleFile.c_str()); result != 0) {
        std::cerr << "qzmpic: " << moduleFile << ": " << QZM_Message(result) << ": not a module file\n";
        return 1;
    }
    const unsigned char* code = QZM_CodeAddress(module);
    const viewer::records::Bytes bytes(code, code + (code ? QZM_CodeSize(module) : 0));
    QZM_CloseModule(module, 0, 1);
    const QJsonArray records = qzmpic::printRecords(bytes);
    std::cout << "[\n";
    for (qsizetype i = 0; i < records.size(); ++i)
        std::cout << "  " << QJsonDocument(records[i].toObject()).toJson(QJsonDocument::Compact).toStdString()
                  << (i + 1 < records.size() ? ",\n" : "\n");
    std::cout << "]\n";
    return 0;
}

int run(int argc, char** argv)
{
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 2 && args[0] == "--print")
        return print(args[1]);
    if (args.size() == 3 && args[1] == "-o")
        return write(args[0], args[2]);
    if (args.size() == 3 && args[0] == "-o")
        return write(args[2], args[1]);
    for (const std::string& arg : args)
        vantor::rejectUnknownOption(arg);
    throw vantor::UsageError(args.empty() ? "nothing to do" : "unexpected arguments");
}

} // namespace

int main(int argc, char** argv)
{
    return vantor::guardedMain(kUsage, argc, argv, run);
}
