// libFuzzer target over the module reader: any bytes are offered as a module file; an accepted
// module is walked through everything the interface hands out, so that a field read outside the
// image shows under AddressSanitizer.
#include "pcode_check.h"
#include "qzm_internal.h"

#include <string>

#include <cstdlib>
#include <cstring>

namespace {

volatile std::size_t g_sink;

int onSymbol(void*, QzmSymbol* symbol, const char* name)
{
    const char* type = QZM_SymbolType(symbol);
    g_sink = g_sink + std::strlen(name) + (type ? std::strlen(type) : 0) + std::size_t(QZM_SymbolValue(symbol));
    return 1;
}

int onEntry(void*, QzmEntry* entry, const char* name)
{
    g_sink = g_sink + std::strlen(name) + std::strlen(QZMD_EntryType(entry)) + std::size_t(QZMD_EntryOffset(entry));
    return 1;
}

int onFrame(void*, QzmFrame* frame, const char* name)
{
    g_sink = g_sink + std::strlen(name) + std::size_t(QZMD_FrameSize(frame));
    QZMD_AllEntries(frame, onEntry, nullptr);
    return 1;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // An exactly sized private copy, so that any read past the end is caught.
    auto* copy = static_cast<unsigned char*>(std::malloc(size ? size : 1));
    if (size)
        std::memcpy(copy, data, size);
    QzmModule* module = nullptr;
    if (vantor::qzm::openImage(&module, copy, size, nullptr) != 0)
        return 0;
    if (const unsigned char* code = QZM_CodeAddress(module))
        for (std::uint32_t i = 0; i < QZM_CodeSize(module); ++i)
            g_sink = g_sink + code[i];
    QZM_AllSymbols(module, onSymbol, nullptr);
    std::string text, reason;
    vantor::qzmdump::disassemble(copy, text, &reason);
    vantor::qzmdump::verify(copy, size, nullptr, &reason);
    g_sink = g_sink + text.size() + reason.size();
    QZM_AllStaticOffsets(
        module,
        [](void*, std::uint32_t offset) {
            g_sink = g_sink + offset;
            return 1;
        },
        nullptr);
    QZMD_AllFrames(module, onFrame, nullptr);
    g_sink = g_sink + QZM_ModuleSize(module) + QZM_SymbolTableSize(module) + std::strlen(QZM_Name(module)) +
             std::strlen(QZM_ToolVersion(module));
    const unsigned char* raw = QZM_GetRawModule(module);
    QZMR_AllFrames(
        raw,
        [](void*, const unsigned char* frame, const unsigned char*) {
            return QZMR_AllEntries(
                frame,
                [](void*, const unsigned char* e, const unsigned char*) {
                    g_sink = g_sink + std::strlen(QZMR_EntryName(e));
                    return 1;
                },
                nullptr);
        },
        nullptr);
    QZM_CloseModule(module, 0, 1);
    return 0;
}
