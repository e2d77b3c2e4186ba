// Test helper: writes COUNT values named NAME0, NAME1, ... into HKLM\KEY, one write each, so that
// several of these can race on one registry.
#include "registry/registry.h"

#include <cstdio>
#include <exception>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: registry_writer KEY NAME COUNT\n");
        return 2;
    }
    try {
        const int count = std::stoi(argv[3]);
        for (int i = 0; i < count; ++i)
            vantor::registry::writeDword(vantor::HKEY_LOCAL_MACHINE, argv[1], argv[2] + std::to_string(i),
                                         static_cast<vantor::DWORD>(i));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "registry_writer: %s\n", e.what());
        return 1;
    }
    return 0;
}
