// CFILECGM_picture: a CGM drawing shown and printed by the shared CGM viewer's control.
#include "viewer/cgm_viewer.h"
#include "viewer/picture.h"

#include "gdi/dc.h"

#include <QPainter>

#include <cmath>

namespace vantor::viewer {

CFILECGM_picture::CFILECGM_picture(const std::string& fileName, const gdi::Rect& hostRect) : m_hostRect(hostRect)
{
    m_type = PIC_CGM;
    // The name is resolved through LocateImageFile with an empty second argument, before any
    // painting.
    m_name = LocateImageFile(fileName, "");
}

std::intptr_t CFILECGM_picture::GetImage() const
{
    // Returns the address of the stored name's characters, which stays valid only while this
    // object lives and m_name is unchanged.
    return reinterpret_cast<std::intptr_t>(m_name.c_str());
}

// Draws through the shared viewer, not this object's file. The control extent takes the source
// size, and destination is converted from logical to device coordinates and normalized.
void CFILECGM_picture::Paint(gdi::Dc& dc, const gdi::Rect& destination, const gdi::Rect& source)
{
    CGMViewer* viewer = CGMViewer::Shared();
    QPainter* painter = dc.painter();
    if (!viewer || !painter)
        return;
    viewer->SetControlExtent(QSize(source.width(), source.height()));
    const QRect device = dc.lpToDp(destination).normalized().toQRect();
    painter->save();
    // The transform is reset so the device rectangle is used as is. save and restore return the
    // painter to its state for later drawing.
    painter->resetTransform();
    viewer->DrawControl(*painter, device);
    painter->restore();
}

int CFILECGM_picture::SetAllHotspotStates(int state)
{
    if (CGMViewer* viewer = CGMViewer::Shared())
        viewer->SetAllGroupStates(state == kHotspotSelected);
    return 0;
}

gdi::Rect CFILECGM_picture::PrintPosition() const
{
    const gdi::Rect host = m_hostRect.normalized();
    const CGMViewer* viewer = CGMViewer::Shared();
    const QSize extent = viewer ? viewer->ControlExtent() : QSize();
    if (extent.width() <= 0 || extent.height() <= 0 || host.isEmpty())
        return host;
    // The extent is fitted inside the host, keeping its aspect, and centred. For example, a 200 x
    // 100 host and a 50 x 50 extent give scale 2, a 100 x 100 box, and a left edge 50 in.
    const double scale = std::min(double(host.width()) / extent.width(), double(host.height()) / extent.height());
    const int width = std::max(1, int(std::lround(extent.width() * scale)));
    const int height = std::max(1, int(std::lround(extent.height() * scale)));
    const int left = host.left + (host.width() - width) / 2;
    const int top = host.top + (host.height() - height) / 2;
    return gdi::Rect{left, top, left + width, top + height};
}

} // namespace vantor::viewer
