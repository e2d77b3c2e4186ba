// The module interface: creating and writing modules, opening and indexing them, and the look-ups
// on either kind of handle.
#include "qzm_files.h"
#include "base/checked_file.h"
#include "base/error.h"
#include "qzm_internal.h"
#include "trevane/as.h"
#include "trevane/bf.h"
#include "trevane/c.h"
#include "trevane/hs.h"
#include "trevane/sm.h"
#include "trevane/tim.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <unistd.h>

using namespace vantor::qzm;

// Clears the tag first, so that valid() stops accepting this object. The output replacement is
// reset before the image is freed.
QzmModule::~QzmModule()
{
    tag = 0;
    output.reset(); // an unclosed module leaves no temporary
    std::free(image);
}

namespace {

// --- Module handles and symbols ---

// The time written into a new module's header: SOURCE_DATE_EPOCH when the build that writes the
// module asks for reproducible output (the installation medium), else now.
std::uint32_t moduleTimestamp()
{
    // Only a value that is wholly decimal and fits 32 bits is used. "1700000000" is taken as it
    // is; "12ab" stops at 'a' and is refused; "4294967296" is over the limit. A refused value
    // falls back to the current time.
    if (const char* fixed = std::getenv("SOURCE_DATE_EPOCH"); fixed && *fixed) {
        char* end = nullptr;
        const unsigned long long value = std::strtoull(fixed, &end, 10);
        if (*end == '\0' && value <= 0xFFFFFFFFull)
            return std::uint32_t(value);
    }
    // TIM_GetTime returns a long; the header field keeps only its low 32 bits.
    return std::uint32_t(TIM_GetTime());
}

// One row per symbol class. QZM_ClassName hands out name. In this file only the three bits below
// are tested in flags, while QZM_ClassFlags hands out the whole value.
struct ClassInfo {
    const char* name;
    int flags;
};

// Indexed by class number; keep in step with the QZM_ class constants in qzm.h.
constexpr ClassInfo kClasses[QZM_CLASS_COUNT] = {
    {"GLOBAL", 0xB5},         {"EXTERNAL", 0x0A},       {"TYPE", 0x00},
    {"LOCAL", 0x85},          {"ENTRY_POINT", 0xF5},    {"VALUE", 0x34},
    {"VALUEREF", 0x0A},       {"CODE_VAR_START", 0xE0}, {"CODE_VAR_END", 0x60},
    {"C_OVERLAY", 0x64},      {"COUNTRY", 0x00},        {"SOURCE", 0x20},
    {"C_OVERLAY_REF", 0x0A},  {"SYSCALL", 0x20},        {"RTD_ENTRY_POINT", 0xF5},
    {"PCODE_DEF", 0x74},      {"EXTREF", 0x0A},         {"DLLNAME", 0x60},
    {"MSGDEF", 0x80},         {"MSGREF", 0x80},         {"EXTERNAL_PICTURE", 0x60},
    {"CLSID", 0x60},          {"COMCALL", 0x22},        {"COMCALL_DEF", 0x60},
    {"RTIME_DATA_REF", 0x60},
};

// Worked case: GLOBAL's 0xB5 has 0x01 and 0x04 set, so a GLOBAL enters globals both when declared
// and when read from a file. EXTERNAL's 0x0A has only 0x02, so declaring one sets
// QZM_FLAG_EXTERNALS but never indexes it as a global.
constexpr int kDeclareGlobal = 0x01;
constexpr int kSetsExternals = 0x02;
constexpr int kOpenGlobal = 0x04;

// QZM_Message indexes this table by status code, so entry order alone ties a text to a code. Codes
// outside 0 to 9 get an empty text.
constexpr const char* kMessages[] = {
    "Successful",
    "Not a QZM file",
    "QZM file out of date",
    "QZM Failure",
    "Symbol too long",
    "Illegal characters in symbol",
    "Name already declared",
    "Failed to open the module",
    "Failed to read the module code",
    "Using an old tool on a new QZM file",
};

// Indexed by the tool id stored in the module header. QZM_ToolName gives an empty text for any id
// past these five.
constexpr const char* kTools[] = {"JEXA7", "QZMLINK", "PQZM", "BQZM", "HALVEX_BUILDER"};

// The tag tells a live handle from any other pointer. readable() also needs an image, which a
// closed read handle no longer has. writable() further excludes read handles and closed write
// handles.
bool valid(const QzmModule* m)
{
    return m && m->tag == kModuleTag;
}
bool readable(const QzmModule* m)
{
    return valid(m) && m->image;
}
bool writable(const QzmModule* m)
{
    return valid(m) && !m->forReading && !m->closed && m->image;
}

bool isCodeVar(int symbolClass)
{
    return symbolClass == QZM_CODE_VAR_START || symbolClass == QZM_CODE_VAR_END;
}

// A symbol record holds its name text from byte 8 and its class in byte 7. Byte 6 gives its
// length, which openImage uses to step to the next record. Bytes 4-5 hold its type index,
// big-endian. The module image likewise keeps its name at offset 8.
const char* recordName(const unsigned char* record)
{
    return reinterpret_cast<const char*>(record + 8);
}

// The debug state is created with the handle's own pointer, so the handle must exist before it.
std::unique_ptr<QzmModule> newHandle(bool forReading)
{
    auto m = std::make_unique<QzmModule>();
    m->forReading = forReading;
    m->debug.reset(QZMD_NewDebug(m.get()));
    return m;
}

// Places a declared CODE_VAR symbol by value: an end goes before the symbols of equal value
// already listed, a start after them.
void insertCodeVar(QzmModule* m, std::unique_ptr<QzmSymbol> symbol)
{
    // Worked case: with [start 10, end 20, start 20] listed, a new end at 20 lands before the
    // first value >= 20 (index 1). A new start at 20 lands after every value <= 20, at the end. An
    // end thus always precedes a start of the same value, and writeSymbols relies on that
    // adjacency to join ranges.
    std::int32_t value = QZMR_SymbolValue(symbol->record);
    bool isEnd = symbol->record[7] == QZM_CODE_VAR_END;
    auto at = std::find_if(m->codeVars.begin(), m->codeVars.end(), [&](const std::unique_ptr<QzmSymbol>& s) {
        std::int32_t v = QZMR_SymbolValue(s->record);
        return isEnd ? v >= value : v > value;
    });
    m->codeVars.insert(at, std::move(symbol));
}

// Declares a symbol without the name checks (the start and TYPE symbols of the library's own).
QzmSymbol* declare(QzmModule* m, int symbolClass, const char* name, const char* typeName, std::int32_t value)
{
    // A type name seen for the first time becomes a new TYPE symbol whose value is the next free
    // index. types, typeTable and typeCount grow together.
    QzmSymbol* type = nullptr;
    auto found = m->types.find(typeName);
    if (found != m->types.end()) {
        type = found->second;
    } else {
        int index = m->typeCount;
        // SM_Exception aborts the process, so this case never returns to a caller's catch.
        if (index >= kMaxTypes) {
            SM_Exception("QZM : Too many types");
        }
        auto typeSymbol = std::make_unique<QzmSymbol>();
        // The TYPE record is owned by its QzmSymbol through own; record only points at it.
        typeSymbol->own.reset(QZMR_NewSymbol(typeName, QZM_TYPE, 0, index));
        typeSymbol->record = typeSymbol->own.get();
        type = typeSymbol.get();
        m->types.emplace(typeName, type);
        m->typeTable[index] = type;
        m->typeCount = index + 1;
        m->symbols.push_back(std::move(typeSymbol));
    }

    auto symbol = std::make_unique<QzmSymbol>();
    // The type's index (its TYPE symbol's value) is stored in the record; enter reads it back from
    // bytes 4-5 when the file is opened.
    symbol->own.reset(QZMR_NewSymbol(name, symbolClass, unsigned(QZMR_SymbolValue(type->record)), value));
    symbol->record = symbol->own.get();
    symbol->type = type;
    QzmSymbol* result = symbol.get();
    if (isCodeVar(symbolClass))
        insertCodeVar(m, std::move(symbol));
    else
        m->symbols.push_back(std::move(symbol));

    // The class flags decide the side effects: kDeclareGlobal makes the name findable through
    // QZM_FindGlobal, and kSetsExternals marks the whole module.
    int flags = kClasses[symbolClass].flags;
    if (flags & kDeclareGlobal)
        m->globals.emplace(name, result);
    if (flags & kSetsExternals)
        m->moduleFlags |= QZM_FLAG_EXTERNALS;
    return result;
}

// Indexes one symbol record of an opened (and checked) image.
void enter(QzmModule* m, unsigned char* record)
{
    // The record stays inside the image; unlike declare, nothing is owned here, so the image must
    // outlive every indexed symbol.
    auto symbol = std::make_unique<QzmSymbol>();
    symbol->record = record;
    int symbolClass = record[7];
    QzmSymbol* s = symbol.get();
    if (symbolClass == QZM_TYPE) {
        // A TYPE record carries its index in its first four bytes. typeCount becomes the highest
        // index plus one, whatever order the records come in.
        std::uint32_t index = be32(record);
        m->typeTable[index] = s;
        m->typeCount = std::max(m->typeCount, int(index) + 1);
        m->types.emplace(recordName(record), s);
        m->symbols.push_back(std::move(symbol));
        return;
    }
    s->type = m->typeTable[be16(record + 4)];
    // A global of type START becomes the current start. Each later SOURCE record is paired with it
    // by name, so a "$MAIN" START followed by SOURCE "main.src" gives sources["$MAIN"] =
    // "main.src" for QZM_GetSourceFile.
    if (kClasses[symbolClass].flags & kOpenGlobal) {
        m->globals.emplace(recordName(record), s);
        if (std::strcmp(recordName(s->type->record), "START") == 0)
            m->currentStart = s;
    }
    if (symbolClass == QZM_SOURCE && m->currentStart)
        m->sources.emplace(recordName(m->currentStart->record), recordName(record));
    if (symbolClass == QZM_COUNTRY)
        m->country = s;
    // Code vars read from a file keep file order; no sorting is done here, unlike declare.
    if (isCodeVar(symbolClass))
        m->codeVars.push_back(std::move(symbol));
    else
        m->symbols.push_back(std::move(symbol));
}

int newModule(QzmModule** handle, const char* fileName, int toolId, const char* toolVersion, const char* startName,
              bool withStart)
{
    // Both checks return before anything is allocated or created on disk.
    if (!handle)
        return QZM_OPEN_FAILED;
    *handle = nullptr;
    if (!fileName || !*fileName)
        return QZM_OPEN_FAILED;
    // The caller's path is kept whole; only an empty extension becomes "qzm".
    std::string path = fileName;
    // Worked cases: "out/prog" has no dot and becomes "out/prog.qzm"; "prog." already ends in a
    // dot and becomes "prog.qzm". A path with any extension is kept as given.
    PathParts parts = splitPath(path);
    if (parts.extension.empty())
        path += parts.hasDot ? "qzm" : ".qzm";

    auto m = newHandle(false);
    // A path that is not absent or a regular file this process may replace (a device, a link, a
    // folder, a read-only file) is refused here, before anything is written.
    try {
        // The replacement is set up before the image is built, so a refused path costs nothing
        // more. Until commit, the target path is not overwritten.
        m->output = std::make_unique<vantor::FileReplacement>(path);
    } catch (const vantor::Error&) {
        return QZM_OPEN_FAILED;
    }
    m->path = path;
    std::string moduleName(cut(parts.name.c_str()));
    m->image = QZMR_NewModule(moduleName.c_str(), toolId, toolVersion, moduleTimestamp());
    // The start symbol is "$" followed by the given start name, or by the module's name when none
    // is given. It is a GLOBAL of type START with value 0 and goes through declare, bypassing
    // QZM_Symbol's name checks.
    if (withStart) {
        std::string start = "$" + std::string(startName ? startName : moduleName.c_str());
        declare(m.get(), QZM_GLOBAL, std::string(cut(start.c_str())).c_str(), "START", 0);
    }
    *handle = m.release();
    return QZM_SUCCESS;
}

void writeSymbols(QzmModule* m)
{
    // Ordinary symbols, TYPE symbols included, are written in declaration order before every code
    // var.
    for (auto& s : m->symbols)
        QZMR_PutSymbol(&m->image, s->record);
    // A range that ends where the next one begins joins it: an end directly followed by a start
    // of the same value is left out together with that start.
    for (std::size_t i = 0; i < m->codeVars.size(); ++i) {
        const unsigned char* r = m->codeVars[i]->record;
        if (r[7] == QZM_CODE_VAR_END && i + 1 < m->codeVars.size()) {
            const unsigned char* next = m->codeVars[i + 1]->record;
            if (next[7] == QZM_CODE_VAR_START && QZMR_SymbolValue(next) == QZMR_SymbolValue(r)) {
                ++i;
                continue;
            }
        }
        QZMR_PutSymbol(&m->image, r);
    }
}

int closeWritten(QzmModule* m, std::uint32_t flags)
{
    // The order is fixed: static offsets, then symbols, then debug frames, and only then is the
    // image completed with the caller's flags merged with the module's own.
    for (std::uint32_t offset : m->statics)
        QZMR_PutStaticOffset(&m->image, offset);
    writeSymbols(m);
    QZMD_WriteFrames(m, &m->image);
    unsigned char* bytes = nullptr;
    std::uint32_t size = 0;
    QZMR_CompleteModule(m->image, flags | m->moduleFlags, &bytes, &size);
    // Moving output out of the handle means the destructor finds nothing left to reset.
    std::unique_ptr<vantor::FileReplacement> output = std::move(m->output);
    // The handle counts as closed before the write, so after a failed write writable() refuses it
    // as well.
    m->closed = true;
    if (flags & QZM_FLAG_DISCARD) {
        // The written file is the temporary: a discard removes it, and whatever the target's path
        // held before this run stays as it was.
        output->discard();
        return QZM_SUCCESS;
    }
    try {
        output->write(std::string_view(reinterpret_cast<const char*>(bytes), size));
        output->commit();
        return QZM_SUCCESS;
    } catch (const vantor::Error&) {
        return QZM_FAILURE;
    }
}

} // namespace

namespace vantor::qzm {

// --- Opening an image ---

int openImage(QzmModule** handle, unsigned char* buffer, std::size_t size, std::string* reason)
{
    *handle = nullptr;
    // The buffer's ownership passes in with the call: on failure it is freed here, and on success
    // the handle keeps it until QZM_CloseModule or the destructor frees it.
    if (checkImage(buffer, size, reason) != QZM_SUCCESS) {
        std::free(buffer);
        return QZM_OPEN_FAILED;
    }
    auto m = newHandle(true);
    QZMR_SetUpModule(m.get(), buffer);
    m->imageSize = size;
    unsigned char* image = m->image;
    // Records are walked by count, each one r[6] bytes on from the last. All offsets and counts
    // are big-endian header fields.
    if (std::uint32_t count = be32(image + kSymbolCount)) {
        unsigned char* r = image + be32(image + kSymbolOffset);
        for (std::uint32_t i = 0; i < count; ++i, r += r[6])
            enter(m.get(), r);
    }
    // Each static offset is a 4-byte big-endian value.
    if (std::uint32_t count = be32(image + kStaticCount)) {
        const unsigned char* p = image + be32(image + kStaticOffset);
        for (std::uint32_t i = 0; i < count; ++i)
            m->statics.push_back(be32(p + 4 * i));
    }
    // Debug frames are read only after the symbols and statics are indexed.
    QZMD_ReadFrames(m.get(), image);
    *handle = m.release();
    return QZM_SUCCESS;
}

} // namespace vantor::qzm

extern "C" {

// --- Opening, writing and closing a module ---

int QZM_OpenModule(QzmModule** handle, const char* name) noexcept
{
    if (!handle)
        return QZM_OPEN_FAILED;
    *handle = nullptr;
    if (!name || !*name)
        return QZM_OPEN_FAILED;
    // Every exception stops here, since one escaping a noexcept function would end the process.
    try {
        auto path = locateModule(name);
        if (!path)
            return QZM_OPEN_FAILED;
        std::size_t size = 0;
        unsigned char* buffer = readModuleFile(*path, &size);
        if (!buffer)
            return QZM_OPEN_FAILED;
        return openImage(handle, buffer, size, nullptr);
    } catch (...) {
        return QZM_OPEN_FAILED;
    }
}

int QZM_NewModule(QzmModule** handle, const char* fileName, int toolId, const char* toolVersion,
                  int withStartSymbol) noexcept
{
    try {
        return newModule(handle, fileName, toolId, toolVersion, nullptr, withStartSymbol != 0);
    } catch (...) {
        return QZM_OPEN_FAILED;
    }
}

int QZM_NewNameModule(QzmModule** handle, const char* fileName, int toolId, const char* toolVersion,
                      const char* startName) noexcept
{
    try {
        return newModule(handle, fileName, toolId, toolVersion, startName ? startName : "", true);
    } catch (...) {
        return QZM_OPEN_FAILED;
    }
}

uint32_t QZM_Code(QzmModule* handle, const void* bytes, uint32_t count) noexcept
{
    // A null byte pointer is accepted only with a zero count. A handle that is not writable yields
    // 0.
    if (!writable(handle) || (!bytes && count))
        return 0;
    return QZMR_PutCode(&handle->image, bytes, count);
}

void QZM_StaticData(QzmModule* handle, uint32_t offset) noexcept
{
    if (writable(handle))
        handle->statics.push_back(offset);
}

void QZM_SetStaticSize(QzmModule* handle, uint32_t size) noexcept
{
    if (writable(handle))
        QZMR_SetStaticSize(handle->image, size);
}

int QZM_Symbol(QzmModule* handle, int symbolClass, const char* name, const char* typeName, int32_t value) noexcept
{
    // Any failure returns before declare, so nothing is partly declared.
    if (!writable(handle) || !name || !typeName || symbolClass < 0 || symbolClass >= QZM_CLASS_COUNT)
        return QZM_FAILURE;
    // A type name becomes a TYPE symbol's name, so it obeys the same length limit.
    if (std::strlen(name) >= 32 || std::strlen(typeName) >= 32)
        return QZM_SYMBOL_TOO_LONG;
    if (QZM_BadSymbolName(name))
        return QZM_ILLEGAL_SYMBOL;
    // The catch covers allocation failures. Too many types does not come back here: declare ends
    // the process through SM_Exception.
    try {
        declare(handle, symbolClass, name, typeName, value);
    } catch (...) {
        return QZM_FAILURE;
    }
    return QZM_SUCCESS;
}

QzmSymbol* QZM_SetCountry(QzmModule* handle, const char* name) noexcept
{
    if (!valid(handle))
        return nullptr;
    // A country already set is returned on any valid handle, read or write. A later call with
    // another name still returns the first country, and only a writable handle can declare one.
    if (handle->country || !writable(handle))
        return handle->country;
    if (!name || std::strlen(name) >= 32 || QZM_BadSymbolName(name))
        return nullptr;
    try {
        handle->country = declare(handle, QZM_COUNTRY, name, "COUNTRY_DEF", 0);
    } catch (...) {
        return nullptr;
    }
    return handle->country;
}

int QZM_CloseModule(QzmModule* handle, uint32_t flags, int release) noexcept
{
    if (!valid(handle))
        return QZM_FAILURE;
    int status = QZM_SUCCESS;
    // A read handle closes with status QZM_SUCCESS; its flags argument is not used.
    if (handle->forReading) {
        // Everything indexed points into the image: drop it all, so that a kept handle (release
        // 0) answers its look-ups with nothing rather than with freed memory.
        handle->symbols.clear();
        handle->codeVars.clear();
        handle->globals.clear();
        handle->types.clear();
        handle->sources.clear();
        std::fill(std::begin(handle->typeTable), std::end(handle->typeTable), nullptr);
        handle->typeCount = 0;
        handle->country = handle->currentStart = nullptr;
        handle->statics.clear();
        handle->debug.reset(QZMD_NewDebug(handle));
        std::free(handle->image);
        handle->image = nullptr;
        handle->closed = true;
    } else if (!handle->closed) {
        try {
            status = closeWritten(handle, flags);
        } catch (...) {
            status = QZM_FAILURE;
        }
    }
    // With release 0 the handle stays valid but not readable, since its image is gone, and it can
    // be closed again later to free it.
    if (release)
        delete handle;
    return status;
}

// --- Reading a module ---

int QZM_ReadCode(QzmModule* handle, void* destination, uint32_t offset, uint32_t count) noexcept
{
    if (!readable(handle) || (!destination && count))
        return QZM_READ_FAILED;
    std::uint64_t codeSize = QZMR_CodeSize(handle->image);
    // The sum is taken in 64 bits so that it cannot wrap: offset 0xFFFFFFF0 with count 0x20 would
    // come to 0x10 in 32 bits and pass. A zero count is accepted even when the module has no code.
    if (std::uint64_t(offset) + count > codeSize || (count && be32(handle->image + kCodeOffset) == 0))
        return QZM_READ_FAILED;
    QZMR_ReadCode(handle->image, destination, offset, count);
    return QZM_SUCCESS;
}

const unsigned char* QZM_CodeAddress(QzmModule* handle) noexcept
{
    // The result is null both when there is no code offset and when the code size is 0.
    if (!readable(handle) || be32(handle->image + kCodeOffset) == 0 || QZMR_CodeSize(handle->image) == 0)
        return nullptr;
    return QZMR_CodeStart(handle->image);
}

const unsigned char* QZM_GetRawModule(QzmModule* handle) noexcept
{
    // Only a read handle hands out its image; a write handle's image is still being built.
    return readable(handle) && handle->forReading ? handle->image : nullptr;
}

QzmDebug* QZM_DebugHandle(QzmModule* handle) noexcept
{
    return valid(handle) ? handle->debug.get() : nullptr;
}

const char* QZM_Name(QzmModule* handle) noexcept
{
    return readable(handle) ? recordName(handle->image) : nullptr;
}
const char* QZM_SymbolName(const QzmSymbol* symbol) noexcept
{
    return symbol ? recordName(symbol->record) : nullptr;
}
int QZM_SymbolClass(const QzmSymbol* symbol) noexcept
{
    return symbol ? symbol->record[7] : -1;
}

const char* QZM_SymbolType(const QzmSymbol* symbol) noexcept
{
    return symbol && symbol->type ? recordName(symbol->type->record) : nullptr;
}

int32_t QZM_SymbolValue(const QzmSymbol* symbol) noexcept
{
    return symbol ? QZMR_SymbolValue(symbol->record) : 0;
}

QzmSymbol* QZM_FindGlobal(QzmModule* handle, const char* name, const char* typeName) noexcept
{
    if (!readable(handle) || !name || !typeName)
        return nullptr;
    // Globals are looked up by name, and then the type must match too: a global "X" of type "INT"
    // asked for with "LONG" gives null.
    auto found = handle->globals.find(name);
    if (found == handle->globals.end())
        return nullptr;
    const char* type = QZM_SymbolType(found->second);
    return type && std::strcmp(type, typeName) == 0 ? found->second : nullptr;
}

void QZM_AllSymbols(QzmModule* handle, QZM_SymbolCallback callback, void* context) noexcept
{
    if (!readable(handle) || !callback)
        return;
    // TYPE symbols are skipped, and code vars come last. The callback's return value is ignored.
    for (auto& s : handle->symbols)
        if (s->record[7] != QZM_TYPE)
            callback(context, s.get(), recordName(s->record));
    for (auto& s : handle->codeVars)
        callback(context, s.get(), recordName(s->record));
}

int QZM_AllStaticOffsets(QzmModule* handle, QZM_StaticOffsetCallback callback, void* context) noexcept
{
    if (!readable(handle))
        return 0;
    // The count is returned even when callback is null.
    if (callback)
        for (std::uint32_t offset : handle->statics)
            callback(context, offset);
    return int(handle->statics.size());
}

uint32_t QZM_StaticOffsetSize(QzmModule* handle) noexcept
{
    // Each offset takes four bytes.
    return readable(handle) ? std::uint32_t(4 * handle->statics.size()) : 0;
}

int QZM_TypeExists(QzmModule* handle, const char* typeName) noexcept
{
    return readable(handle) && typeName && handle->types.count(typeName) ? 1 : 0;
}

const char* QZM_GetSourceFile(QzmModule* handle, const char* moduleName) noexcept
{
    if (!readable(handle) || !moduleName)
        return nullptr;
    // The key is built as newModule builds the start symbol's name, so it can match the start
    // names that enter recorded.
    std::string start = "$" + std::string(moduleName);
    auto found = handle->sources.find(std::string(cut(start.c_str())));
    return found == handle->sources.end() ? nullptr : found->second.c_str();
}

const char* QZM_Country(QzmModule* handle) noexcept
{
    return readable(handle) && handle->country ? recordName(handle->country->record) : nullptr;
}

uint32_t QZM_Timestamp(QzmModule* handle) noexcept
{
    return readable(handle) ? QZMR_Timestamp(handle->image) : 0;
}
int QZM_Tool(QzmModule* handle) noexcept
{
    return readable(handle) ? QZMR_Tool(handle->image) : -1;
}
const char* QZM_ToolVersion(QzmModule* handle) noexcept
{
    return readable(handle) ? QZMR_ToolVersion(handle->image) : nullptr;
}
uint32_t QZM_Flags(QzmModule* handle) noexcept
{
    return readable(handle) ? QZMR_Flags(handle->image) : 0;
}
uint32_t QZM_CodeSize(QzmModule* handle) noexcept
{
    return readable(handle) ? QZMR_CodeSize(handle->image) : 0;
}
uint32_t QZM_StaticSize(QzmModule* handle) noexcept
{
    return readable(handle) ? QZMR_StaticSize(handle->image) : 0;
}
uint32_t QZM_SymbolTableSize(QzmModule* handle) noexcept
{
    return readable(handle) ? QZMR_SymbolTableSize(handle->image) : 0;
}
uint32_t QZM_ModuleSize(QzmModule* handle) noexcept
{
    return readable(handle) ? QZMR_ModuleSize(handle->image) : 0;
}

const char* QZM_ToolName(QzmModule* handle) noexcept
{
    // An unreadable handle gives tool -1 and so an empty text.
    int tool = QZM_Tool(handle);
    return tool >= 0 && tool < int(std::size(kTools)) ? kTools[tool] : "";
}

const char* QZM_ClassName(int symbolClass) noexcept
{
    return symbolClass >= 0 && symbolClass < QZM_CLASS_COUNT ? kClasses[symbolClass].name : "";
}

int QZM_ClassFlags(int symbolClass) noexcept
{
    return symbolClass >= 0 && symbolClass < QZM_CLASS_COUNT ? kClasses[symbolClass].flags : 0;
}

int QZM_BadSymbolName(const char* name) noexcept
{
    // A name must not be null or begin with a digit, and every character must be a letter, a digit
    // or one of "$_./-". So "$main.v2" passes, while "9lives" and "a b" fail. The letter classes
    // depend on the current locale.
    if (!name)
        return 1;
    if (std::isdigit(static_cast<unsigned char>(name[0])))
        return 1;
    for (const char* c = name; *c; ++c) {
        unsigned char ch = static_cast<unsigned char>(*c);
        if (!std::isalnum(ch) && !std::strchr("$_./-", ch))
            return 1;
    }
    return 0;
}

const char* QZM_Message(int code) noexcept
{
    return code >= 0 && code < int(std::size(kMessages)) ? kMessages[code] : "";
}

// The module's own state needs no preparation (opening works without this call); the modules it
// stands on are initialised as the library's clients expect: the locale whose letter classes the
// symbol-name check uses, and the file module's signal handlers.
void QZM_Initialise(void) noexcept
{
    // Later calls return at once, and the modules are initialised in the order listed.
    static bool initialised = false;
    if (initialised)
        return;
    initialised = true;
    C_Initialise();
    BF_Initialise();
    HS_Initialise();
    QZMD_Initialise();
    QZMR_Initialise();
    AS_Initialise();
}

} // extern "C"
