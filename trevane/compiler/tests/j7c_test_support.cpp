/*
 * Runs a caller's emission on a new p-code stream, writes the result as a module file under the
 * test prefix, then reopens that file and collects what the tests compare. emitModule closes the
 * writer before it opens a reader on the same path, so the file is complete when it is read back.
 * A failed open or close returns the Emitted gathered so far, with reopened left false. The
 * structural check runs only when no errors were counted. hex and ofClass format and filter the
 * collected code and symbols.
 */
#include "j7c_test_support.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "pcode_check.h"
#include "testing/test_prefix.h"
#include "trevane/qzm.h"

namespace j7test {

std::string hex(const std::vector<uint8_t>& bytes)
{
    std::string out;
    // Two hex digits and the terminating NUL need three bytes, so four is enough; 10 formats as
    // "0A".
    char buffer[4];
    for (uint8_t b : bytes) {
        std::snprintf(buffer, sizeof buffer, "%02X", b);
        // A blank goes before every byte but the first, so {0x00, 0x24, 0x0A} gives "00 24 0A" and
        // an empty vector gives "".
        if (!out.empty())
            out += ' ';
        out += buffer;
    }
    return out;
}

Emitted emitModule(J7P_Module* module, int32_t flags, const std::function<void(J7C_Stream*)>& emit,
                   const std::string& name)
{
    Emitted result;
    J7C_Stream* stream = J7C_NewStream(module, flags);
    emit(stream);
    std::string path = (vantor::testing::prefix() / (name + ".qzm")).string();
    QzmModule* writer = nullptr;
    if (QZM_NewNameModule(&writer, path.c_str(), QZM_TOOL_JEXA7, "1", J7P_ModuleName(module)) != 0) {
        // The stream is deleted here too, because this early return skips the delete further down.
        J7C_DelStream(stream);
        return result;
    }
    // The driver sizes the static area from the module's statics; the tests' fit in 256 bytes.
    QZM_SetStaticSize(writer, 256);
    J7C_GenerateObjectCode(stream, writer);
    // Errors, flags and code size are all read before J7C_DelStream, because the stream cannot be
    // queried once it is deleted.
    result.errors = J7C_ErrorCount(stream);
    result.streamFlags = J7C_StreamQzmFlags(stream);
    uint32_t written = J7C_CodeSize(stream);
    J7C_DelStream(stream);
    if (QZM_CloseModule(writer, 0, 1) != 0)
        return result;
    {
        std::ifstream in(path, std::ios::binary);
        // Reads the whole file; the empty braces build the end-of-stream iterator.
        std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), {});
        std::string fault;
        // Every module written without errors must pass the structural check.
        if (result.errors == 0 && !vantor::qzmdump::verify(bytes.data(), bytes.size(), path.c_str(), &fault))
            ADD_FAILURE() << "qzmdump --verify: " << fault;
    }
    QzmModule* reader = nullptr;
    if (QZM_OpenModule(&reader, path.c_str()) != 0)
        return result;
    result.reopened = true;
    // The module pads an odd code size with one byte: compare what the stream wrote.
    std::vector<uint8_t> code(std::min(written, QZM_CodeSize(reader)));
    if (!code.empty())
        QZM_ReadCode(reader, code.data(), 0, uint32_t(code.size()));
    result.code = hex(code);
    std::string start = std::string("$") + J7P_ModuleName(module);
    // The C callback receives only a void pointer, so the result and the start name are passed
    // together as one pair.
    std::pair<Emitted*, std::string*> collector{&result, &start};
    QZM_AllSymbols(
        reader,
        [](void* context, QzmSymbol* symbol, const char* symbolName) {
            auto* r = static_cast<std::pair<Emitted*, std::string*>*>(context);
            int c = QZM_SymbolClass(symbol);
            const char* type = QZM_SymbolType(symbol);
            // Only a symbol with both the "$"-prefixed module name and type START is dropped; a
            // symbol with that name but another type, or none, is kept.
            bool isStart = *r->second == symbolName && type != nullptr && std::string(type) == "START";
            if (c != QZM_TYPE && !isStart) {
                // A null type is stored as an empty string.
                r->first->symbols.push_back({c, symbolName, type != nullptr ? type : "", QZM_SymbolValue(symbol)});
            }
            return 1;
        },
        &collector);
    QZM_AllStaticOffsets(
        reader,
        [](void* context, uint32_t offset) {
            static_cast<Emitted*>(context)->staticOffsets.push_back(offset);
            return 1;
        },
        &result);
    QZM_CloseModule(reader, 0, 1);
    return result;
}

// Keeps the input order and returns an empty vector when no symbol matches.
std::vector<Symbol> ofClass(const std::vector<Symbol>& symbols, int symbolClass)
{
    std::vector<Symbol> out;
    for (const Symbol& s : symbols)
        if (s.symbolClass == symbolClass)
            out.push_back(s);
    return out;
}

} // namespace j7test
