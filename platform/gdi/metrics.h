// Device metrics (GetDeviceCaps) and the screen's, which drive every unit conversion between
// hundredths of a millimetre and pixels.
#pragma once

#include <optional>
#include <string_view>

namespace vantor::gdi {

struct DeviceMetrics {
    int horzRes = 1024;  // HORZRES: width in device pixels
    int vertRes = 768;   // VERTRES
    int horzSize = 320;  // HORZSIZE: width in millimetres
    int vertSize = 240;  // VERTSIZE
    int logPixelsX = 96; // LOGPIXELSX: pixels per logical inch
    int logPixelsY = 96;
    bool printer = false; // TECHNOLOGY: DT_RASPRINTER when set, else DT_RASDISPLAY

    // GetDeviceCaps: the value of an index of gdi_types.h; NUMCOLORS is -1 (true colour), an unknown
    // index 0.
    int deviceCaps(int index) const;

    // Hundredths of a millimetre per pixel, computed in float as the picture classes do.
    float hundredthsPerPixelX() const { return float(horzSize) / float(horzRes) * 100.0f; }
    float hundredthsPerPixelY() const { return float(vertSize) / float(vertRes) * 100.0f; }
};

// The screen's metrics: VANTOR_SCREEN when it is set and well formed ("WxHmm@RXxRY", for example
// "320x240mm@1024x768"), else the primary screen of a running Qt application when it reports a
// physical size, else 320 x 240 mm at 1024 x 768 (31.25 hundredths of a millimetre per pixel).
// Logical pixels per inch are 96.
DeviceMetrics screenMetrics();

// Parses a VANTOR_SCREEN value; nullopt when it is not of the form above or has a zero part.
std::optional<DeviceMetrics> parseScreenSize(std::string_view text);

} // namespace vantor::gdi
