#include "large_sample.h"

#include "sample_generator.h"

namespace bench {

std::filesystem::path largeCatalogue()
{
    return sampledata::largeSampleCatalogue(VANTOR_DEFAULT_BUILD_DIR);
}

} // namespace bench
