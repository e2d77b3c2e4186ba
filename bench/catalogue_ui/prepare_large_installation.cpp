// prepare_large_installation: the catalogue installed over the large sample in VANTOR_PREFIX (which
// must be set; it is kept), with the controls of a dealer's medium and the model information the
// vehicle page shows; prints the program folder, to be given to the catalogue as VANTOR_APPDIR.
// For the whole-process start-up figures of startup_side_by_side.sh and kvoquery_side_by_side.sh.
#include "large_installation.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;

int main()
{
    if (!std::getenv("VANTOR_PREFIX")) {
        std::fprintf(stderr, "prepare_large_installation: set VANTOR_PREFIX to the folder to install into\n");
        return 2;
    }
    bench::PrivatePrefix prefix;
    const auto appDir = bench::prepareLargeInstallation(prefix, bench::HostedControls::Dealer);
    if (!appDir)
        return 1;
    std::error_code error;
    const fs::path sample = fs::path(VANTOR_DEFAULT_BUILD_DIR) / "fixtures/sample-small/drive_c/TOVI/KVO";
    fs::copy_file(sample / "ModelInfo_ENG.rtf", *appDir / "ModelInfo_ENG.rtf", fs::copy_options::overwrite_existing,
                  error);
    std::printf("%s\n", appDir->c_str());
    return 0;
}
