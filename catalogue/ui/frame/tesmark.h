// The catalogue's wrapper of the hosted feedback form (see hosted_control.h).
#pragma once

#include "frame/hosted_control.h"

#include <cstdint>
#include <string>

namespace kvo {

// The feedback form.
class CTesmark : public CHostedControl {
public:
    static constexpr const char* kClassId = "{DE195048-1BB8-11D2-B0C0-0000F830A8ED}";
    CTesmark() : CHostedControl(kClassId) {}
    void ShowForm();
    void SetPlaceholder(const std::string& placeholder, const std::string& value);
    void AddField(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height, const std::string& text,
                  std::int32_t kind);
};

} // namespace kvo
