#include "core/edition.h"

#include "path/path.h"
#include "resources/string_ids.h"

#include <cctype>

namespace kvo {

namespace {

constexpr EditionTraits kFirst{"KVO",
                               "Software\\Vantor\\KVO\\Settings",
                               "Software\\Vantor\\KVO\\Settings",
                               "kvo_",
                               "KVO.EXE",
                               "BuildID.ini",
                               "setup",
                               128,
                               vantor::resources::ids::kTitleFirstEdition,
                               1009,
                               1040};
constexpr EditionTraits kSecond{"YRN",
                                "Software\\Vantor\\YRN\\Settings",
                                "Software\\Vantor\\YRN\\Settings",
                                "yrn_",
                                "YRN.EXE",
                                "YrnBldID.ini",
                                "YrnSetup",
                                129,
                                vantor::resources::ids::kTitleSecondEdition,
                                1010,
                                1039};

} // namespace

const EditionTraits& Traits(Edition edition)
{
    return edition == Edition::Second ? kSecond : kFirst;
}

std::string ProgramBaseName(std::string_view program)
{
    std::string name = vantor::pathFileName(program);
    if (auto dot = name.rfind('.'); dot != std::string::npos && dot > 0)
        name.resize(dot);
    return name;
}

Edition EditionFromProgramName(std::string_view program)
{
    std::string name = ProgramBaseName(program);
    if (name.size() != 3)
        return Edition::First;
    for (auto& c : name)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return name == "YRN" ? Edition::Second : Edition::First;
}

} // namespace kvo
