// The module record behind the J7P functions. Reading sources into it comes with the module
// reader; this holds what names, types and strict warnings need.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "trevane/j7p.h"

struct J7P_Module {
    std::string name;
    int32_t flags = 0;
    J7P_Module* main = nullptr;          // itself for a top module
    J7I_Domain* dataTypes = nullptr;
    bool ownsDataTypes = false;
    J7I_Domain* domain = nullptr;
    J7I_Scope* globals = nullptr;
    std::vector<std::string> conditionals; // conditional names, upper case
    std::set<std::string> warned;        // strict warnings already given
};
