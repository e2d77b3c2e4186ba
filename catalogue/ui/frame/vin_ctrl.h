// The catalogue's wrapper of the hosted chassis-number decoder (see hosted_control.h).
#pragma once

#include "frame/hosted_control.h"

#include <array>
#include <cstdint>
#include <string>

namespace kvo {

// The chassis-number decoder.
class CVinCtrl : public CHostedControl {
public:
    // The class id passed to the hosted-control base when a CVinCtrl is constructed.
    static constexpr const char* kClassId = "{F07A9003-ED45-11D0-85D4-0000F800AFEF}";
    // Construction only names the hosted control; the other members are declared here and their
    // work is not part of this header.
    CVinCtrl() : CHostedControl(kClassId) {}
    void SetDatabasePath(const std::string& path);
    void SetLanguage(const std::string& code);
    // The model year and the six texts come back through the reference arguments, not the return
    // value.
    bool GetChassisInfo(std::int32_t& modelYear, std::array<std::string, 6>& texts);
    std::int16_t DecodeChassisNumber(const std::string& chassisNumber);
    std::int16_t Decode(const std::string& vin);
    bool GetResult(std::int16_t item, std::string& name, std::string& code, std::string& value, std::string& extra);
    bool GetItemName(std::int16_t item, std::string& name);
};

} // namespace kvo
