// The one message that refuses a chassis number or VIN naming no vehicle of the model list, the
// same on the vehicle page and in the chassis-number dialog.
#pragma once

#include <string>

namespace kvo::ui {

// "The chassis number NUMBER names no model of the model year YEAR." when `modelName` is empty,
// else "The catalogue holds no MODEL of the model year YEAR.", in the running language.
void RefuseChassisVehicle(const std::string& number, const std::string& modelName, int year);

} // namespace kvo::ui
