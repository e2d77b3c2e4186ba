// The catalogue's wrapper of the hosted image viewer Lumen (see hosted_control.h).
#pragma once

#include "frame/hosted_control.h"

#include <cstdint>
#include <string>

namespace kvo {

// The image viewer control Lumen.
class CLumen : public CHostedControl {
public:
    static constexpr const char* kClassId = "{D00D6673-574B-11D0-BEA4-0000F800AFEF}";
    CLumen() : CHostedControl(kClassId) {}
    void SetZoomPercentage(std::int32_t percent);
    std::int32_t GetZoomLevel();
    void SetZoomLevel(std::int32_t level);
    void CreateViewer();
    std::int16_t SetAllHotspotStates(std::int16_t state);
    std::int16_t SetHotspotState(const std::string& id, std::int16_t state);
    std::int16_t PrintPicture(std::int32_t dc, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height);
    std::int16_t SetSizeButtonVisibility(bool maximized, bool visibility);
    std::int16_t LoadImageFile(const std::string& fileName, const std::string& message);
};

} // namespace kvo
