// A component stand-in for the handle-table test: resolves a context token it is given, as a
// control's printing member does, and reports through the process's message service.
#include "gdi/dc.h"
#include "gdi/handles.h"
#include "messages/messages.h"

#include <cstdint>
#include <string>

extern "C" __attribute__((visibility("default"))) int gdi_probe_print(std::uint32_t token)
{
    vantor::gdi::Dc* dc = vantor::gdi::dcFromHandle(token);
    if (!dc)
        return 0;
    vantor::messages::messageBox("printing on a context of " + std::to_string(dc->getDeviceCaps(vantor::gdi::HORZRES)) +
                                 " pixels");
    return 1;
}
