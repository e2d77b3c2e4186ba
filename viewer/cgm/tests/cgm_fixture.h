#pragma once
// A small drawing with hand-placed geometry, written by the fixture writer.
#include <cstdint>
#include <vector>

#include "viewer/cgm/cgm_writer.h"

namespace vantor::viewer::cgm::testing {

// Sheet "Sheet A", extent (0, 0)-(200, 100):
//   IsoO0 name "12", rectangle (10, 20)-(110, 70), holding
//     IsoO2 name "" (empty), rectangle (20, 30)-(40, 50), filled red
//   IsoO1 name "12x", region (100, 10)-(150, 40), a small rectangle (110, 15)-(120, 20) inside
//   IsoO3 name "neg", rectangle (-10, -20)-(30, 40)
//   IsoO4 without a name attribute, circle at (180, 80) radius 5
// then sheet "Sheet B " (trailing blank kept), extent (0, 0)-(10, 10), empty.
inline std::vector<std::uint8_t> fixtureDrawing()
{
    CgmWriter w("fixture");
    w.beginPicture("Sheet A", 0, 0, 200, 100);
    w.beginGroup("IsoO0");
    w.groupName("12");
    w.rectangle({10, 20}, {110, 70});
    w.beginGroup("IsoO2");
    w.groupName("");
    w.fillColour({255, 0, 0});
    w.interiorStyle(InteriorStyle::Solid);
    w.rectangle({20, 30}, {40, 50});
    w.endGroup();
    w.endGroup();
    w.beginGroup("IsoO1");
    w.groupName("12x");
    w.groupRegion({{100, 10}, {150, 10}, {150, 40}, {100, 40}});
    w.rectangle({110, 15}, {120, 20});
    w.endGroup();
    w.beginGroup("IsoO3");
    w.groupName("neg");
    w.rectangle({-10, -20}, {30, 40});
    w.endGroup();
    w.beginGroup("IsoO4", "para");
    w.circle({180, 80}, 5);
    w.endGroup();
    w.endPicture();
    w.beginPicture("Sheet B ", 0, 0, 10, 10);
    w.endPicture();
    return w.finish();
}

} // namespace vantor::viewer::cgm::testing
