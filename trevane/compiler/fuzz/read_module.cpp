/*
 * Writes the fuzz bytes to fuzz.j7 in the given folder and runs the Jexa7 module reader over them.
 * readModule reads the file in parse mode and in split mode, parses each collected section
 * afterwards and returns the largest status seen. compileModule parses again, generates a QZM
 * module and aborts when the output file's existence disagrees with a success status free of error
 * flags, reopening a kept module. Each writes the source file itself, so either can run alone.
 */
#include "read_module.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "trevane/j7cg.h"
#include "trevane/j7p.h"
#include "trevane/qzm.h"

namespace jexa7fuzz {

int readModule(const unsigned char* data, std::size_t size, const std::string& folder)
{
    const std::string path = folder + "/fuzz.j7";
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return J7P_FATAL;
    std::fwrite(data, 1, size, file);
    std::fclose(file);

    J7P_Module* module = nullptr;
    int parsed = J7P_ReadModule2(nullptr, path.c_str(), &module, nullptr, 0, J7P_MODE_PARSE, nullptr, "DEFS=A,B");
    J7P_DelModule(module);

    module = nullptr;
    int split = J7P_ReadModule2(nullptr, path.c_str(), &module, nullptr, 0, J7P_MODE_SPLIT, nullptr, "DEFS=A,B");
    std::vector<J7P_Section*> sections;
    // The lambda captures nothing, so it converts to a plain function pointer; sections are only
    // collected here and parsed after the walk ends.
    J7P_AllSections(
        module,
        [](void* context, const char*, J7P_Section* section, int) {
            static_cast<std::vector<J7P_Section*>*>(context)->push_back(section);
        },
        &sections);
    for (J7P_Section* section : sections)
        split = std::max(split, J7P_ParseSection(module, section));
    J7P_DelModule(module);
    return std::max(parsed, split);
}

void compileModule(const unsigned char* data, std::size_t size, const std::string& folder)
{
    const std::string path = folder + "/fuzz.j7", output = folder + "/fuzz.qzm";
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return;
    std::fwrite(data, 1, size, file);
    std::fclose(file);
    // Removing any earlier output makes the existence check below reflect this run alone.
    std::remove(output.c_str());
    J7CG_Initialise();
    J7P_Module* module = nullptr;
    J7P_ReadModule2(nullptr, path.c_str(), &module, nullptr, 0, J7P_MODE_PARSE, nullptr, "DEFS=A,B");
    if (module == nullptr)
        return;
    const int status = J7CG_GenerateQZMCode(module, 0x22, output.c_str(), QZM_TOOL_JEXA7, "fuzz");
    J7P_DelModule(module);
    FILE* written = std::fopen(output.c_str(), "rb");
    const bool exists = written != nullptr;
    if (written != nullptr)
        std::fclose(written);
    const bool kept = status == 0 && (J7CG_LastModuleFlags() & J7CG_FLAG_ERRORS) == 0;
    // The abort makes the fuzzer report a generator that kept a failed module or dropped a good
    // one.
    if (exists != kept)
        std::abort();
    if (kept) {
        QzmModule* opened = nullptr;
        if (QZM_OpenModule(&opened, output.c_str()) != QZM_SUCCESS)
            std::abort();
        QZM_CloseModule(opened, 0, 1);
    }
    std::remove(output.c_str());
}

} // namespace jexa7fuzz
