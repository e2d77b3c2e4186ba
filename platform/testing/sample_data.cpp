#include "testing/sample_data.h"

#include "testing/test_prefix.h"

#include <cstdlib>
#include <stdexcept>

namespace fs = std::filesystem;

namespace vantor::testing {

SamplePaths installSmallSample()
{
    const fs::path source = buildDir() / "fixtures" / "sample-small";
    if (!fs::exists(source / "sample.stamp"))
        throw std::runtime_error("the small sample is missing: build the sample_small target (" + source.string() +
                                 ")");
    const fs::path target = prefix();
    fs::copy(source, target, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    SamplePaths paths;
    paths.appDir = target / "drive_c" / "TOVI" / "KVO";
    paths.dataDir = paths.appDir / "DATA";
    paths.notesDir = paths.appDir / "NOTES";
    paths.catalogueFile = paths.dataDir / "KVO-01-00.MDB";
    paths.secondEditionCatalogueFile = paths.dataDir / "YRN-01-00.MDB";
    paths.notesFile = paths.notesDir / "KVONOTES.MDB";
    paths.settingsFile = target / "sample-settings.reg";
    ::setenv("VANTOR_APPDIR", paths.appDir.c_str(), 1);
    return paths;
}

} // namespace vantor::testing
