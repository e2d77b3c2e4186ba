// The chassis-number decoder's database of the sample: the sample's vehicles with trims, body
// styles, gearboxes and engines that exist among the sample catalogue's options, and one number
// for each refusal the decoder reports.
#include "sample_generator.h"

#include "core/model_map.h"

namespace sampledata {

namespace {

// "XT9" + model code (2) + body (1) + engine (2) + check "0" + year letter + model digit + serial.
std::string vin(const char* vds, int year, char modelDigit, const char* serial)
{
    return std::string("XT9") + vds + "0" + kvo::YearToVinLetter(year) + modelDigit + serial;
}

} // namespace

std::vector<vin::VehicleRow> sampleVinVehicles()
{
    return {
        {vin("BR112", 1999, '7', "512345"), 1, "Brisa", "BR", 1999, "GLT", "Sedan", "M47", "B230F, 2.3 litre petrol",
         "Europe", "7"},
        {vin("CV220", 2002, '3', "100200"), 1, "Corvo", "CV", 2002, "GL", "Estate", "AW70",
         "B280E, 2.8 litre V6 petrol", "Nordic", "3"},
        {vin("DR312", 1996, '2', "043210"), 1, "DalenR", "DR", 1996, "GL", "Coupe", "M46", "B200F, 2.0 litre petrol",
         "UK", "2"},
        {vin("BR116", 2000, '7', "600001"), -1, "Brisa", "BR", 2000, "GL", "Sedan", "AW71", "B230FT, 2.3 litre turbo",
         "Europe", "7"},
        {vin("CV218", 2003, '3', "700002"), -2, "Corvo", "CV", 2003, "GL", "Estate", "ZF22", "D24, 2.4 litre diesel",
         "US", "3"},
    };
}

void writeVinDatabase(const std::filesystem::path& appDir)
{
    vin::writeVinDatabase(appDir / "VIN.MDB", sampleVinVehicles());
}

} // namespace sampledata
