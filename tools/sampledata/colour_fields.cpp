// "colcmyk.emf": the printing page's colour sample, four fields of the process colours.
#include "sample_generator.h"

#include "base/atomic_file.h"
#include "gdi/dc.h"
#include "gdi/metafile/emf_writer.h"

namespace sampledata {

void writeColourFields(const std::filesystem::path& file)
{
    using namespace vantor::gdi;
    EmfRecorder recorder;
    {
        Dc dc(recorder);
        // Cyan, magenta, yellow and black in a 2 x 2 square of 100 pixels a side.
        dc.fillRect({0, 0, 50, 50}, Brush::solid(rgb(0, 255, 255)));
        dc.fillRect({50, 0, 100, 50}, Brush::solid(rgb(255, 0, 255)));
        dc.fillRect({0, 50, 50, 100}, Brush::solid(rgb(255, 255, 0)));
        dc.fillRect({50, 50, 100, 100}, Brush::solid(rgb(0, 0, 0)));
    }
    // A fixed reference screen, so that the file is the same wherever it is written.
    const Metafile m = recorder.writer().finish(DeviceMetrics{}, std::nullopt, u"Vantor Ltd.\0colcmyk\0\0");
    vantor::writeFileAtomically(file, std::string(m.bytes().begin(), m.bytes().end()));
}

} // namespace sampledata
