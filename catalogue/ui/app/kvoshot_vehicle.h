// kvoshot's vehicle and content page shots: a vehicle chosen on the vehicle page as the user
// chooses it (the model entry that begins with the text, the year, the variant's position) or
// decoded from a chassis number typed into its edit, and, for the content page, applied.
#pragma once

#include <string>

namespace kvo::ui {

class CKVOApp;

struct VehicleShot {
    std::string vehicle; // MODEL/YEAR[/VARIANT]; MODEL is the beginning of a model's name, VARIANT counts from 1
    std::string chassis; // the eight characters typed into the chassis-number edit instead
    std::string page = "vehicle"; // vehicle: chosen, not applied; content: applied
};

// Sets the page up and makes it current; an error text, or "" when everything was done.
std::string ShowVehicleChoice(CKVOApp& app, const VehicleShot& shot);

} // namespace kvo::ui
