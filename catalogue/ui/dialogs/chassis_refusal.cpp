/*
 * Shows the single warning that refuses a chassis number: it names the number when no model name
 * was given, else the model, and in both cases the model year.
 */
#include "dialogs/chassis_refusal.h"

#include "framework/formatted_message.h"
#include "framework/resource_ids.h"

namespace kvo::ui {

void RefuseChassisVehicle(const std::string& number, const std::string& modelName, int year)
{
    using vantor::messages::Buttons;
    using vantor::messages::Icon;
    if (modelName.empty())
        MessageBoxFormatted(ids::kChassisNamesNoModel, {number, year}, Buttons::Ok, Icon::Warning);
    else
        MessageBoxFormatted(ids::kVehicleNotInCatalogue, {modelName, year}, Buttons::Ok, Icon::Warning);
}

} // namespace kvo::ui
