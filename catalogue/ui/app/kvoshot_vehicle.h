// kvoshot's vehicle and content page shots: a vehicle chosen on the vehicle page as the user
// chooses it (the model named by the text, the year, the variant's position) or decoded from a
// chassis number typed into its edit, and, for the content page, applied. A model the vehicle page
// does not list (the second edition lists only the models with exchange parts, and reaches its
// accessories catalogue through its search and notes) is taken by the document as a section shot
// takes it.
#pragma once

#include <string>

namespace kvo {
class CCatalogueDatabase;
class CModelRecord;
} // namespace kvo

namespace kvo::ui {

class CKVOApp;

struct VehicleShot {
    std::string vehicle;          // MODEL/YEAR[/VARIANT]; MODEL names a model (below), VARIANT counts from 1
    std::string chassis;          // the eight characters typed into the chassis-number edit instead
    std::string page = "vehicle"; // vehicle: chosen, not applied; content: applied
};

// Sets the page up and makes it current; an error text, or "" when everything was done.
std::string ShowVehicleChoice(CKVOApp& app, const VehicleShot& shot);

// The catalogue's model named `name` (or, without the maker's "TOVI ", so named), without regard
// to case; when none is, the first whose name begins with it. "Dalen" is Dalen, not the "Dalen J"
// listed first. False when no model is.
bool FindModel(CCatalogueDatabase& catalogue, const std::string& name, CModelRecord& found);

} // namespace kvo::ui
