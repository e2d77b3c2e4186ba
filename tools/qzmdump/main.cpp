// qzmdump FILE: prints a compiled module's header, areas, symbols and frames as stable text, one
// item a line; exits with 1 and the reason when the file is not a valid module.
// qzmdump --disasm FILE: the code area as p-code, one instruction or table entry a line.
// qzmdump --verify FILE: checks what a compiler's module must hold; exit 1 with the fault.
#include "pcode_check.h"
#include "base/atomic_file.h"
#include "base/error.h"
#include "base/program_usage.h"
#include "qzm_files.h"
#include "qzm_internal.h"
#include "trevane/qzm.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Reads one module file, checks it with checkImage, and then does one of three things: lists it as
// p-code, verifies it, or prints its header fields, code bytes, static offsets, symbols and
// frames. programMain picks the mode from the arguments and loads the file whole. It rejects an
// invalid image before any QZMR_ accessor reads it. The printing callbacks below are handed to the
// QZMR_All walks, which call them once per item with a context pointer. kUsage is the help text
// that guardedMain is given.
const vantor::ProgramUsage kUsage{"qzmdump", R"(usage: qzmdump [--disasm | --verify] FILE

Prints a compiled module (QZM) as text: its header, areas, symbols and frames, one item a line
(exit status 1 and the reason when FILE is not a valid module).
  --disasm      list the code area as p-code, one instruction or table entry a line
  --verify      check what a compiler's module must hold (exit status 1 and the fault otherwise)
  -h, --help    print this help
)"};

std::string quoted(const char* text)
{
    return std::string("\"") + text + "\"";
}

// Prints the code area as a hex dump in rows of 16 bytes, each row led by its offset from the code
// start. For example, a 20-byte area gives a row at 00000000 with 16 bytes and a row at 00000010
// with 4. An empty area prints nothing, not even the heading.
void dumpCode(const unsigned char* image)
{
    std::uint32_t size = QZMR_CodeSize(image);
    if (size == 0)
        return;
    const unsigned char* code = QZMR_CodeStart(image);
    std::printf("code:\n");
    for (std::uint32_t at = 0; at < size; at += 16) {
        std::printf("  %08x ", at);
        for (std::uint32_t i = at; i < size && i < at + 16; ++i)
            std::printf(" %02x", code[i]);
        std::printf("\n");
    }
}

// Context for the symbol walk. The image is kept to turn record pointers into offsets. The names
// of TYPE symbols are stored by their value as the walk meets them, so a symbol whose type record
// comes later prints an empty type name.
struct SymbolWalk {
    const unsigned char* image;
    std::vector<std::string> types = std::vector<std::string>(256);
};

// Called once per symbol record. A TYPE symbol stores its name under its value and prints its
// index; any other symbol prints its class, name, the type name found in the table, and its value.
// Returning 1 keeps the walk going.
int printSymbol(void* context, const unsigned char* record, const char* name)
{
    auto* walk = static_cast<SymbolWalk*>(context);
    int symbolClass = QZMR_SymbolClass(record);
    long at = long(record - walk->image);
    if (symbolClass == QZM_TYPE) {
        walk->types[std::size_t(QZMR_SymbolValue(record))] = name;
        std::printf("  %ld TYPE %s index %d\n", at, quoted(name).c_str(), QZMR_SymbolValue(record));
    } else {
        std::printf("  %ld %s %s type %s value %d\n", at, QZM_ClassName(symbolClass), quoted(name).c_str(),
                    quoted(walk->types[QZMR_SymbolType(record)].c_str()).c_str(), QZMR_SymbolValue(record));
    }
    return 1;
}

int printEntry(void*, const unsigned char* entry, const unsigned char*)
{
    std::printf("    %s %s dim %d offset %d flags 0x%04x\n", quoted(QZMR_EntryName(entry)).c_str(),
                quoted(QZMD_TypeName(QZMR_EntryType(entry), QZMR_EntryFlags(entry))).c_str(),
                QZMR_EntryDimension(entry), QZMR_EntryOffset(entry), unsigned(QZMR_EntryFlags(entry)) & 0xFFFF);
    return 1;
}

// Prints a frame's offset within the image, its class, name, size and line, then walks its
// entries. The context is the image pointer.
int printFrame(void* context, const unsigned char* frame, const unsigned char*)
{
    auto* image = static_cast<const unsigned char*>(context);
    std::printf("  %ld %s %s size %d line %d\n", long(frame - image), QZMD_ClassName(QZMR_FrameClass(frame)),
                quoted(QZMR_FrameName(frame)).c_str(), QZMR_FrameSize(frame), QZMR_FrameLineNumber(frame));
    QZMR_AllEntries(frame, printEntry, nullptr);
    return 1;
}

// Reads the big-endian 32-bit header word at byte offset at of the image.
std::uint32_t field(const unsigned char* image, std::size_t at)
{
    return vantor::be32(image + at);
}

} // namespace

static int programMain(int argc, char** argv)
{
    // Only two forms pass: 'qzmdump FILE' with FILE not starting with '-', and 'qzmdump
    // --disasm|--verify FILE'. Any other, such as a lone '--disasm', sends each argument to
    // rejectUnknownOption and ends in a UsageError.
    std::string mode = argc == 3 ? argv[1] : "";
    if (!(argc == 2 && argv[1][0] != '-') && mode != "--disasm" && mode != "--verify") {
        for (int i = 1; i < argc; ++i)
            vantor::rejectUnknownOption(argv[i]);
        throw vantor::UsageError(argc < 2 ? "no file given" : "unexpected arguments");
    }
    // In both accepted forms the file is the last argument.
    const char* path = argv[argc - 1];
    std::vector<unsigned char> bytes;
    try {
        // Only a regular file within a module's largest size: never a FIFO or device waited on.
        const std::string read = vantor::readWholeFile(path, vantor::qzm::kMaxModuleFile);
        bytes.assign(read.begin(), read.end());
    } catch (const vantor::Error& e) {
        std::fprintf(stderr, "qzmdump: %s: cannot be opened: %s\n", path, e.message().c_str());
        return 1;
    }
    std::string reason;
    // Every later step reads the image through the QZMR_ accessors only after checkImage has
    // returned 0.
    if (vantor::qzm::checkImage(bytes.data(), bytes.size(), &reason) != 0) {
        std::fprintf(stderr, "qzmdump: %s: not a valid module: %s\n", path, reason.c_str());
        return 1;
    }
    const unsigned char* image = bytes.data();
    if (mode == "--disasm") {
        // The listing is printed even when decoding fails part way, so everything up to the fault
        // is shown before the reason goes to stderr.
        std::string text;
        bool ok = vantor::qzmdump::disassemble(image, text, &reason);
        std::fputs(text.c_str(), stdout);
        if (!ok) {
            std::fprintf(stderr, "qzmdump: %s: %s\n", path, reason.c_str());
            return 1;
        }
        return 0;
    }
    if (mode == "--verify") {
        // verify is also given the path, so it can reopen the file with QZM_OpenModule.
        if (!vantor::qzmdump::verify(image, bytes.size(), path, &reason)) {
            std::fprintf(stderr, "qzmdump: %s: %s\n", path, reason.c_str());
            return 1;
        }
        return 0;
    }
    using namespace vantor::qzm;
    int tool = QZMR_Tool(image);
    // Names indexed by tool number 0 to 4; any other number prints '?'.
    const char* tools[] = {"JEXA7", "QZMLINK", "PQZM", "BQZM", "HALVEX_BUILDER"};
    std::printf("module %s\n", quoted(QZMR_Name(image)).c_str());
    std::printf("version %u\n", field(image, kVersion));
    std::printf("time %u\n", QZMR_Timestamp(image));
    std::printf("tool %d %s version %s\n", tool, tool >= 0 && tool < 5 ? tools[tool] : "?",
                quoted(QZMR_ToolVersion(image)).c_str());
    std::printf("flags 0x%08x\n", QZMR_Flags(image));
    std::printf("code offset %u size %u\n", field(image, kCodeOffset), QZMR_CodeSize(image));
    std::printf("static offsets offset %u count %u data size %u\n", field(image, kStaticOffset),
                field(image, kStaticCount), QZMR_StaticSize(image));
    std::printf("symbols offset %u count %u bytes %u\n", field(image, kSymbolOffset), field(image, kSymbolCount),
                QZMR_SymbolTableSize(image));
    std::printf("frames offset %u count %u\n", field(image, kFrameOffset), field(image, kFrameCount));
    std::printf("module size %u of %zu bytes\n", QZMR_ModuleSize(image), bytes.size());
    dumpCode(image);
    // Each list is printed only when its header count is nonzero, so an empty list also leaves out
    // its heading.
    if (field(image, kStaticCount)) {
        std::printf("static offsets:\n");
        QZMR_AllStaticOffsets(
            image,
            [](void*, std::uint32_t offset) {
                std::printf("  %u\n", offset);
                return 1;
            },
            nullptr);
    }
    if (field(image, kSymbolCount)) {
        std::printf("symbols:\n");
        SymbolWalk walk{image};
        QZMR_AllSymbols(image, printSymbol, &walk);
    }
    if (field(image, kFrameCount)) {
        std::printf("frames:\n");
        // The image pointer goes in as the walk's void* context so that printFrame can compute
        // frame offsets.
        QZMR_AllFrames(image, printFrame, const_cast<unsigned char*>(image));
    }
    return 0;
}

int main(int argc, char** argv)
{
    return vantor::guardedMain(kUsage, argc, argv, programMain);
}
