// The two catalogue editions: the program started as "YRN" (any case) runs the second edition,
// under any other name the first. Everything that differs between them is in EditionTraits.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kvo {

enum class Edition { First, Second };

struct EditionTraits {
    std::string_view name;            // "KVO": mutex, database and bundle prefix, store key
    std::string_view settingsKey;     // under HKEY_LOCAL_MACHINE
    std::string_view profileKey;      // under HKEY_CURRENT_USER ("Dev", "Max")
    std::string_view helpPrefix;      // "kvo_"
    std::string_view programFile;     // the file whose version record gives the program version
    std::string_view buildFile;       // installed and medium build number file
    std::string_view setupFolder;     // the setup program's folder on the medium
    std::uint32_t documentTemplateId; // document template, menu and accelerators
    std::uint32_t titleStringId;
    std::uint32_t aboutTemplateId;
    std::uint32_t splashBitmapId;
};

const EditionTraits& Traits(Edition edition);

// The edition of a program path or name: its file name without the extension equal to "YRN"
// without regard to case gives the second edition.
Edition EditionFromProgramName(std::string_view program);

// The program name without folder and extension, as started ("kvo" stays "kvo").
std::string ProgramBaseName(std::string_view program);

} // namespace kvo
