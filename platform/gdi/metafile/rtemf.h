// CRTEMF: the run-time metafile recorder. It records into an enhanced metafile for the screen, with
// the description "Vantor Ltd.", through its device context; GetPicture ends the recording the first
// time and returns the same metafile on later calls. Copies share the recording and the metafile,
// which go with the last copy.
#pragma once

#include "gdi/dc.h"
#include "gdi/metafile/emf_writer.h"
#include "gdi/metafile/metafile.h"

#include <memory>

namespace vantor::gdi {

class CRTEMF {
public:
    // Starts recording; when that fails a message box "In CreateEnhMetaFile" titled "Error" shows and
    // dc() is null.
    CRTEMF();

    // The recording device context (null after a failed start and once the picture is taken).
    Dc* dc() const;
    // Ends the recording the first time; the same metafile afterwards. None after a failed start.
    Metafile GetPicture();

private:
    struct State {
        EmfRecorder recorder;
        std::unique_ptr<Dc> dc;
        Metafile picture;
        bool finished = false;
    };
    std::shared_ptr<State> m_state;
};

} // namespace vantor::gdi
