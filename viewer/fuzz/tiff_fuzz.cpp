// libFuzzer target over the imaging kit's load from memory: any bytes are a TIFF file; a loaded
// image is measured, promoted and its DIB read whole.
#include "viewer/image_kit.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace vantor;
    using namespace vantor::viewer;
    HIGEAR image = 0;
    if (IG_load_mem(data, size, 1, 0, &image) != 0)
        return 0;
    long width = 0, height = 0;
    std::uint32_t bits = 0;
    IG_image_dimensions_get(image, &width, &height, &bits);
    IG_IP_color_promote(image, kPromoteTo8);
    HDIB dib;
    IG_image_DIB_pntr_get(image, &dib);
    volatile unsigned sink = 0;
    for (const BYTE b : *dib)
        sink = sink + b;
    (void)sink;
    IG_image_delete(image);
    return 0;
}
