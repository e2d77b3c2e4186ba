// Debug frames: declaring frames and their entries, writing them into a module image newest first,
// and rebuilding them from an opened module's image.
#include "qzm_internal.h"
#include "trevane/hs.h"

#include <cstdio>

using namespace vantor::qzm;

namespace {

// Frame classes 0 to 4 are named by position; QZMD_ClassName gives any other class an empty name.
constexpr const char* kFrameClasses[] = {"FUNCTION", "TREE", "STATIC DATA", "RECORD", "ENUMERATION"};

const char* text(const unsigned char* record)
{
    return reinterpret_cast<const char*>(record);
}

// Yields the debug record only for a non-null handle whose tag is kModuleTag; for any other handle
// the public calls return null, a failure or nothing.
QzmDebug* debugOf(QzmModule* module)
{
    return module && module->tag == kModuleTag ? module->debug.get() : nullptr;
}

// *out is cleared first, so it is null on every failure. Entry names are keyed after being cut to
// 31 characters.
int declareEntry(QzmFrame* frame, QzmEntry** out, const char* name, const char* typeText, int flags, int dimension,
                 int offset)
{
    if (out)
        *out = nullptr;
    if (!frame || !name)
        return QZM_FAILURE;
    // Names are compared as stored, so two long names alike in their first 31 characters clash.
    std::string key(cut(name));
    if (frame->names.count(key))
        return QZM_ALREADY_DECLARED;
    auto entry = std::make_unique<QzmEntry>();
    entry->own.reset(QZMR_NewEntry(name, typeText, flags, dimension, offset));
    entry->record = entry->own.get();
    // Orders by the offset as stored in the record's 16-bit field, so the list matches what will
    // be written. The new entry goes before the first one with a greater offset, after any equal
    // ones: with offsets 0, 4, 8, a new 4 lands between the old 4 and the 8.
    int stored = QZMR_EntryOffset(entry->record);
    auto at = std::find_if(frame->entries.begin(), frame->entries.end(),
                           [&](const std::unique_ptr<QzmEntry>& e) { return QZMR_EntryOffset(e->record) > stored; });
    QzmEntry* result = entry.get();
    frame->entries.insert(at, std::move(entry));
    frame->names.emplace(std::move(key), result);
    if (out)
        *out = result;
    return QZM_SUCCESS;
}

} // namespace

extern "C" {

// Only sets the back-pointer. debugOf reads module->debug, so no frame can be declared until the
// caller stores the result there.
QzmDebug* QZMD_NewDebug(QzmModule* module) noexcept
{
    auto* debug = new QzmDebug;
    debug->module = module;
    return debug;
}

void QZMD_DeleteDebug(QzmModule* module) noexcept
{
    if (module && module->tag == kModuleTag)
        module->debug.reset();
}

// Frame names share one map per module. A new frame is put at the front, so the list runs newest
// first, and QZMD_WriteFrames writes frames in that order.
int QZMD_Frame(QzmModule* module, QzmFrame** frame, const char* name, int frameClass, int size, int lineNumber) noexcept
{
    if (frame)
        *frame = nullptr;
    QzmDebug* debug = debugOf(module);
    if (!debug || !name)
        return QZM_FAILURE;
    std::string key(cut(name));
    if (debug->names.count(key))
        return QZM_ALREADY_DECLARED;
    // Allocation failures while building the frame or its map entry become QZM_FAILURE, as this
    // noexcept function must not throw.
    try {
        auto made = std::make_unique<QzmFrame>();
        made->own.reset(QZMR_NewFrame(name, frameClass, size, lineNumber));
        made->record = made->own.get();
        QzmFrame* result = made.get();
        debug->frames.push_front(std::move(made));
        debug->names.emplace(std::move(key), result);
        ++debug->count;
        if (frame)
            *frame = result;
    } catch (...) {
        return QZM_FAILURE;
    }
    return QZM_SUCCESS;
}

QzmFrame* QZMD_FindFrame(QzmModule* module, const char* name) noexcept
{
    QzmDebug* debug = debugOf(module);
    if (!debug || !name)
        return nullptr;
    // Keyed as declared: on the name as stored, cut to 31 characters.
    auto found = debug->names.find(std::string(cut(name)));
    return found == debug->names.end() ? nullptr : found->second;
}

void QZMD_AllFrames(QzmModule* module, QZMD_FrameCallback callback, void* context) noexcept
{
    QzmDebug* debug = debugOf(module);
    if (!debug || !callback)
        return;
    for (auto& frame : debug->frames)
        callback(context, frame.get(), text(frame->record));
}

const char* QZMD_FrameName(const QzmFrame* frame) noexcept
{
    return frame ? text(frame->record) : nullptr;
}
int QZMD_FrameClass(const QzmFrame* frame) noexcept
{
    return frame ? QZMR_FrameClass(frame->record) : 0;
}
int QZMD_FrameSize(const QzmFrame* frame) noexcept
{
    return frame ? QZMR_FrameSize(frame->record) : 0;
}
int QZMD_FrameLineNumber(const QzmFrame* frame) noexcept
{
    return frame ? QZMR_FrameLineNumber(frame->record) : 0;
}

int QZMD_Entry(QzmFrame* frame, QzmEntry** entry, const char* name, const char* typeText, int flags, int dimension,
               int offset) noexcept
{
    try {
        return declareEntry(frame, entry, name, typeText, flags, dimension, offset);
    } catch (...) {
        return QZM_FAILURE;
    }
}

// Each copied entry has its offset shifted by offsetDelta; with a delta of 16, an entry at 4 moves
// to 20. Copying stops at the first failure and leaves the entries already copied in place.
int QZMD_CopyEntries(QzmFrame* from, QzmFrame* to, int offsetDelta) noexcept
{
    if (!from || !to)
        return QZM_FAILURE;
    // Copying a frame into itself would clash on every name, so it succeeds only when there is
    // nothing to copy.
    if (from == to)
        return from->entries.empty() ? QZM_SUCCESS : QZM_ALREADY_DECLARED;
    for (auto& e : from->entries) {
        int status =
            QZMD_Entry(to, nullptr, QZMR_EntryName(e->record), QZMR_EntryType(e->record), QZMR_EntryFlags(e->record),
                       QZMR_EntryDimension(e->record), QZMR_EntryOffset(e->record) + offsetDelta);
        if (status != QZM_SUCCESS)
            return status;
    }
    return QZM_SUCCESS;
}

QzmEntry* QZMD_FindEntry(QzmFrame* frame, const char* name) noexcept
{
    if (!frame || !name)
        return nullptr;
    auto found = frame->names.find(std::string(cut(name)));
    return found == frame->names.end() ? nullptr : found->second;
}

void QZMD_AllEntries(QzmFrame* frame, QZMD_EntryCallback callback, void* context) noexcept
{
    if (!frame || !callback)
        return;
    for (auto& e : frame->entries)
        callback(context, e.get(), text(e->record));
}

const char* QZMD_EntryName(const QzmEntry* entry) noexcept
{
    return entry ? text(entry->record) : nullptr;
}
const char* QZMD_EntryType(const QzmEntry* entry) noexcept
{
    return entry ? QZMR_EntryType(entry->record) : nullptr;
}
int QZMD_EntryFlags(const QzmEntry* entry) noexcept
{
    return entry ? QZMR_EntryFlags(entry->record) : 0;
}
int QZMD_EntryDimension(const QzmEntry* entry) noexcept
{
    return entry ? QZMR_EntryDimension(entry->record) : 0;
}
int QZMD_EntryOffset(const QzmEntry* entry) noexcept
{
    return entry ? QZMR_EntryOffset(entry->record) : 0;
}

// Uses one static buffer, so each call overwrites the previous result. Flags with QZMD_VAR and
// type text INTEGER give "VAR INTEGER"; longer results are cut at 255 characters.
const char* QZMD_TypeName(const char* typeText, int flags) noexcept
{
    static char buffer[256];
    std::snprintf(buffer, sizeof buffer, "%s%s", (flags & QZMD_VAR) ? "VAR " : "", typeText ? typeText : "");
    return buffer;
}

const char* QZMD_ClassName(int frameClass) noexcept
{
    return frameClass >= 0 && frameClass < int(std::size(kFrameClasses)) ? kFrameClasses[frameClass] : "";
}

// The image has been checked (frames and entries lie inside it, names are terminated).
void QZMD_ReadFrames(QzmModule* module, const unsigned char* image) noexcept
{
    QzmDebug* debug = debugOf(module);
    std::uint32_t count = be32(image + kFrameCount);
    if (!debug || count == 0)
        return;
    // Records are used in place: they point into the image and own nothing, so the image must
    // outlive the debug record.
    auto* f = const_cast<unsigned char*>(image) + be32(image + kFrameOffset);
    for (std::uint32_t i = 0; i < count; ++i) {
        auto frame = std::make_unique<QzmFrame>();
        frame->record = f;
        int entries = getSigned16(f + 38);
        unsigned char* e = f + kFrameSize;
        for (int n = 0; n < entries; ++n, e += kEntrySize) {
            auto entry = std::make_unique<QzmEntry>();
            entry->record = e;
            // emplace keeps the first of two equal names, so a later duplicate can be reached only
            // by walking the list.
            frame->names.emplace(text(e), entry.get());
            frame->entries.push_back(std::move(entry));
        }
        debug->names.emplace(text(f), frame.get());
        // Pushing each frame to the front reverses file order. The file holds frames newest first,
        // so this list ends up in declaration order.
        debug->frames.push_front(std::move(frame));
        ++debug->count;
        // The next frame starts right after this frame's last entry.
        f = e;
    }
}

// Each frame must be followed directly by its own entries, because QZMR_PutEntry counts an entry
// against the frame put most recently.
void QZMD_WriteFrames(QzmModule* module, unsigned char** image) noexcept
{
    QzmDebug* debug = debugOf(module);
    if (!debug || !image || !*image)
        return;
    for (auto& frame : debug->frames) {
        QZMR_PutFrame(image, frame->record);
        for (auto& e : frame->entries)
            QZMR_PutEntry(image, e->record);
    }
}

void QZMD_Initialise(void) noexcept
{
    HS_Initialise();
    QZMR_Initialise();
}

} // extern "C"
