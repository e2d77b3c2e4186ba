// Module sources: finding a source along the search path, reading its physical lines into
// statements (joined at a trailing "\"), the conditional lines and the conditional names.
#include "base/text.h"

#include <string>
#include <sys/stat.h>

#include "j7i_internal.h"
#include "j7p_internal.h"
#include "j7t_internal.h"
#include "trevane/f.h"
#include "trevane/ostrelreg.h"

namespace {

// Finds a source by its lower-cased name, first as given and then through the Jexa7Include search
// path, trying the default extension when the given one fails, and pushes it on the module's stack
// of open files. readStatement always reads from the newest file; at a file's end it pops that
// file and goes on with the one below, numbering statements with a running count of physical lines
// over all files. J7P_ReadSourceStatement joins lines ending in a backslash into one statement.
// conditionalLine keeps a skip flag for each #ifdef depth, which skipping reports, checked against
// the names J7P_SetConditional parsed.
constexpr const char* kSearchPath = "Jexa7Include";
constexpr const char* kDefaultExtension = "j7";
constexpr int kLineBuffer = J7T_LINE_LENGTH + 1; // one physical line and its terminator

// A source opened for reading, or null when it is larger than a source may be (the stream reader
// already refuses what is not a regular file).
FILE* withinCap(FILE* file)
{
    struct stat st {};
    if (file != nullptr && (::fstat(::fileno(file), &st) != 0 || st.st_size > J7P_MAX_SOURCE_BYTES)) {
        F_CloseFile(file);
        return nullptr;
    }
    return file;
}

// Opens path as it stands, then through the search path.
FILE* openAlongPath(const std::string& path)
{
    FILE* file = nullptr;
    if (F_OpenFile(&file, path.c_str(), F_MODE_READ) == F_OK)
        return withinCap(file);
    // Reset before the second attempt so that only that attempt's own result is returned.
    file = nullptr;
    if (OSTRELREG_OpenFContextFile(&file, kSearchPath, path.c_str(), F_MODE_READ) == F_OK)
        return withinCap(file);
    return nullptr;
}

bool endsLine(char c)
{
    return c == '\n';
}

// One physical line of the file: false at its end. A line longer than the language allows is
// cut and its rest read and dropped (*too_long set).
bool readPhysicalLine(FILE* file, std::string& line, bool& tooLong)
{
    char buffer[kLineBuffer];
    int count = F_GetString(file, buffer, kLineBuffer);
    // A negative count is taken as the end of the file.
    if (count < 0)
        return false;
    line.assign(buffer, std::size_t(count));
    if (!line.empty() && endsLine(line.back()))
        line.pop_back();
    else if (count == kLineBuffer - 1) {
        int more = F_GetString(file, buffer, kLineBuffer);
        if (more > 0 && !(more == 1 && endsLine(buffer[0]))) {
            tooLong = true;
            while (more > 0 && !endsLine(buffer[more - 1]))
                more = F_GetString(file, buffer, kLineBuffer);
        }
    }
    for (char& c : line)
        if (c == '\0')
            c = ' '; // a statement is a C text; a NUL byte must not end it early
    // Trailing blanks, tabs and carriage returns are removed, so CRLF files read like LF ones. It
    // also means a backslash followed by spaces still counts as a continuation, since the trimmed
    // line ends in the backslash.
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r'))
        line.pop_back();
    return true;
}

} // namespace

namespace vantor::jexa7 {

int openSource(J7P_Module* module, J7T_Statement* statement, const std::string& fileName, bool setName)
{
    char directory[F_PATH_SIZE], base[F_NAME_SIZE], extension[F_NAME_SIZE];
    if (F_ParseFilename(fileName.c_str(), directory, base, extension) != F_OK) {
        raise(statement, J7T_FATAL, "Bad file name '" + fileName + "'");
        return J7P_FATAL;
    }
    // The base name, before lower-casing, must fit within J7T_NAME_LENGTH.
    if (std::string(base).size() > J7T_NAME_LENGTH) {
        raise(statement, J7T_FATAL, "File name too long");
        return J7P_FATAL;
    }
    // The folder stays as given; the name is looked for in lower case (and in any other case).
    std::string name = vantor::toLowerAscii(base), ext = vantor::toLowerAscii(extension);
    // Example: a name Foo.TXT tries foo.txt and then foo.j7 in the same folder, each first as it
    // stands and then along the search path. An empty extension adds no dot, so foo tries foo and
    // then foo.j7.
    auto path = [&](const std::string& e) { return std::string(directory) + name + (e.empty() ? "" : "." + e); };
    std::string used = ext;
    FILE* file = openAlongPath(path(ext));
    if (file == nullptr && ext != kDefaultExtension) {
        used = kDefaultExtension;
        file = openAlongPath(path(used));
    }
    // A file found nowhere gives J7P_FATAL without a message of its own.
    if (file == nullptr)
        return J7P_FATAL;
    std::string shortName = name + (used.empty() ? "" : "." + used);
    // Only the main source names the module: foo read as foo.j7 makes the module FOO, with source
    // file foo.j7.
    if (setName) {
        module->name = vantor::toUpperAscii(name);
        module->sourceFile = shortName;
    }
    // The file goes on top of the stack with no lines read yet, so it is read before any file
    // below it.
    module->files.push_back({file, path(used), shortName, 0});
    return J7P_SUCCESSFUL;
}

void closeFiles(J7P_Module* module)
{
    for (auto& open : module->files)
        if (open.file != nullptr)
            F_CloseFile(open.file);
    module->files.clear();
}

J7T_Statement* readStatement(J7P_Module* module)
{
    while (!module->files.empty()) {
        auto& open = module->files.back();
        // The file's line count before and after the read tells how many physical lines the
        // statement took.
        int32_t before = open.lines;
        int tooLong = 0;
        J7T_Statement* statement = J7P_ReadSourceStatement(open.file, open.name.c_str(), &open.lines, &tooLong);
        if (statement == nullptr) {
            // The end of a header read for a BODY: the body goes on.
            F_CloseFile(open.file);
            module->files.pop_back();
            continue;
        }
        // Running number over all files: with lineNumber 10 and a statement spanning three
        // physical lines, the statement is numbered 11 and lineNumber becomes 13.
        J7T_SetStatementLineNumber(statement, module->lineNumber + 1);
        module->lineNumber += open.lines - before;
        // A statement with a cut line is remembered in module->tooLong rather than reported here.
        if (tooLong)
            module->tooLong.insert(statement);
        return statement;
    }
    return nullptr;
}

bool skipping(const J7P_Module* module)
{
    // skip at the current depth is the state of the innermost open #ifdef; depth 0 is the text
    // outside any #ifdef.
    return module->skip[module->depth];
}

void conditionalLine(J7P_Module* module, J7T_Statement* statement)
{
    // The leading "#" token is consumed unchecked; the second token selects the directive.
    J7T_GetToken(statement, nullptr); // "#"
    int token = J7T_GetToken(statement, nullptr);
    int& depth = module->depth;
    switch (token) {
    case J7T_IFDEF: {
        // At the depth cap the #ifdef is refused with an error and depth stays unchanged.
        if (depth == J7P_MAX_IFDEF_DEPTH) {
            raise(statement, J7T_ERROR, "Too many nested #ifdef loops");
            return;
        }
        ++depth;
        module->elseSeen[depth] = false;
        // Inside skipped text a nested block is skipped whatever its name, and its #else cannot
        // switch reading back on.
        if (module->skip[depth - 1]) {
            module->skip[depth] = true;
            return;
        }
        const char* name = nullptr;
        bool defined = false;
        // Names are compared in upper case after cutName, as J7P_SetConditional stores them. A
        // missing identifier leaves the name undefined, so the block is skipped.
        if (J7T_ExpectNoCopy(statement, J7T_IDENTIFIER, &name)) {
            std::string wanted = vantor::toUpperAscii(cutName(name));
            for (const std::string& known : module->conditionals)
                defined = defined || known == wanted;
        }
        module->skip[depth] = !defined;
        return;
    }
    case J7T_ELSE:
        if (depth == 0)
            raise(statement, J7T_ERROR, "No matching #ifdef");
        else if (module->elseSeen[depth])
            raise(statement, J7T_ERROR, "Too many #else");
        else {
            module->elseSeen[depth] = true;
            // The #else flips the flag unless the enclosing level skips. Outer reading with inner
            // skipping turns into reading; an outer skip keeps the inner part skipped either way.
            // A second #else at the same depth is an error and changes nothing.
            module->skip[depth] = !module->skip[depth] || module->skip[depth - 1];
        }
        return;
    case J7T_ENDIF:
        // An unmatched #endif is reported and depth stays at 0.
        if (depth == 0)
            raise(statement, J7T_ERROR, "No matching #ifdef");
        else
            --depth;
        return;
    default: raise(statement, J7T_ERROR, "Unrecognised preprocessor statement");
    }
}

} // namespace vantor::jexa7

using namespace vantor::jexa7;

extern "C" {

J7T_Statement* J7P_ReadSourceStatement(FILE* file, const char* file_name, int32_t* line, int* too_long) noexcept
{
    if (file == nullptr)
        return nullptr;
    // On entry *line holds the number of lines already read from this file; it comes back advanced
    // by every physical line this statement took.
    int32_t lines = line != nullptr ? *line : 0;
    std::string text, physical;
    bool tooLong = false, started = false;
    int32_t firstLine = 0;
    while (readPhysicalLine(file, physical, tooLong)) {
        ++lines;
        if (!started) {
            started = true;
            firstLine = lines;
        }
        bool continues = !physical.empty() && physical.back() == '\\';
        if (continues)
            physical.back() = '\n';
        text += physical;
        // An empty physical line also ends here, and becomes a statement with empty text if it
        // came first.
        if (!continues)
            break;
    }
    if (line != nullptr)
        *line = lines;
    if (too_long != nullptr)
        *too_long = tooLong ? 1 : 0;
    // Null only when the end of the file came before any line; too_long is set if any of the
    // joined lines was cut.
    if (!started)
        return nullptr;
    if (!text.empty() && text.back() == '\n')
        text.pop_back(); // the file ended after a continuation
    return J7T_NewStatement(text.c_str(), file_name, firstLine, firstLine);
}

void J7P_SetConditional(J7P_Module* module, const char* text) noexcept
{
    if (module == nullptr)
        return;
    // The text is stored upper-cased even when null, as an empty string. A null text then returns
    // before the list is touched, so the earlier names stay.
    module->conditionalText = vantor::toUpperAscii(text != nullptr ? text : "");
    if (text == nullptr)
        return;
    module->conditionals.clear();
    std::string list = module->conditionalText;
    // Only what follows the first '=' is the list of names; without an '=' the whole text is.
    if (std::size_t equals = list.find('='); equals != std::string::npos)
        list.erase(0, equals + 1);
    std::size_t start = 0;
    bool reported = false;
    // The loop runs once past the last comma, since start = size + 1 ends it. Trailing or doubled
    // commas therefore yield empty names, which are skipped: "DEFS = A, B ,,C" gives A, B and C.
    while (start <= list.size()) {
        std::size_t comma = list.find(',', start);
        std::string name = list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        start = comma == std::string::npos ? list.size() + 1 : comma + 1;
        std::size_t first = name.find_first_not_of(" \t"), last = name.find_last_not_of(" \t");
        if (first == std::string::npos)
            continue;
        name = cutName(name.substr(first, last - first + 1).c_str());
        // Past J7P_MAX_CONDITIONALS, further names are dropped; one error is raised per call and
        // the module result is raised to at least J7P_ERRORS.
        if (module->conditionals.size() == J7P_MAX_CONDITIONALS) {
            if (!reported) {
                raise(nullptr, J7T_ERROR, "Too many pre-processor definition");
                if (module->result < J7P_ERRORS)
                    module->result = J7P_ERRORS;
                reported = true;
            }
            continue;
        }
        module->conditionals.push_back(name);
    }
}

} // extern "C"
