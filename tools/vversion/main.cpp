// vversion FILE: prints the version record of an executable or library, one item a line:
//   file version a.b.c.d
//   product version a.b.c.d
//   Name=Value             (each named string, in the order written)
// Exit status 0, or 1 with "FILE: no version information" on stderr.
#include "version/version.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: vversion FILE\n");
        return 2;
    }
    std::optional<vantor::version::VersionRecord> record = vantor::version::readVersionRecord(argv[1]);
    if (!record) {
        std::fprintf(stderr, "%s: no version information\n", argv[1]);
        return 1;
    }
    const auto& f = record->fixed;
    std::printf("file version %s\n", vantor::version::formatVersion(f.fileVersionMS, f.fileVersionLS).c_str());
    std::printf("product version %s\n", vantor::version::formatVersion(f.productVersionMS, f.productVersionLS).c_str());
    for (const auto& [name, value] : record->strings)
        std::printf("%s=%s\n", name.c_str(), value.c_str());
    return 0;
}
