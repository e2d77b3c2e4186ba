#pragma once
// Drawing a CGM sheet with QPainter: on the screen through the session's display (centre and width)
// and, for printing, the whole sheet fitted into a rectangle with its aspect kept.
#include <QRectF>

#include "viewer/cgm/cgm_session.h"

class QPainter;

namespace vantor::viewer::cgm {

// Drawing units to device: (x, y) -> (x * scale + dx, dy - y * scale), after the sheet's mirroring
// (a VDC EXTENT whose first corner lies right of or above its second mirrors the picture).
struct DeviceMapping {
    double scale = 1;
    double dx = 0;
    double dy = 0;
    SheetMirror mirror;
};

// The session's display on its pw x ph window.
DeviceMapping displayMapping(const CgmSession& session);
// The sheet's extent fitted into `target`, centred.
DeviceMapping fittedMapping(const Picture& sheet, const QRectF& target);

// Paints the sheet (white first) with the session's group colours.
void paintSheet(QPainter& painter, const CgmSession& session, const DeviceMapping& mapping, const QRectF& area);

} // namespace vantor::viewer::cgm
