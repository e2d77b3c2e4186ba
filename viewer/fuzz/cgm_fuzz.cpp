// libFuzzer target over the CGM reader and the command language: any bytes are a drawing; its
// groups are queried as the viewer queries them and every press is hit-tested, so that a read
// outside the data shows under AddressSanitizer.
#include "viewer/cgm/cgm_reader.h"
#include "viewer/cgm/cgm_session.h"

#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace vantor::viewer::cgm;
    CgmSession session;
    session.setPixelSize(64, 48);
    session.openDrawing(readCgm(std::span(data, size)));
    const std::string sheets = session.command("querysheets");
    const std::string sheet = sheets.substr(0, sheets.find('\n'));
    if (const Picture* p = session.sheet()) {
        for (std::size_t i = 0; i < p->groups.size() && i < 50; ++i) {
            const std::string& id = p->groups[i].id;
            session.command("querygroup -s \"" + sheet + "\"-g " + id + " -e name -v");
            session.command("querygroup -s \"" + sheet + "\"-g " + id + " -surro");
            session.command("changegroup -s \"" + sheet + "\" -g " + id + " -co blue");
        }
        for (int y = 0; y < 48; y += 8)
            for (int x = 0; x < 64; x += 8)
                (void)session.groupTextAt(x, y);
    }
    session.command("zoom -i");
    session.command("queryzoombox");
    return 0;
}
