// Test helper: writes COUNT values named NAME0, NAME1, ... (each its number) into HKLM\KEY, one
// write each, so that several of these can race on one registry; or, with --delete-tree, deletes
// HKLM\KEY and everything below it.
#include "registry/registry.h"

#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--delete-tree") == 0) {
        try {
            vantor::registry::deleteTree(vantor::HKEY_LOCAL_MACHINE, argv[2]);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "registry_writer: %s\n", e.what());
            return 1;
        }
        return 0;
    }
    if (argc != 4) {
        std::fprintf(stderr, "usage: registry_writer KEY NAME COUNT | --delete-tree KEY\n");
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
