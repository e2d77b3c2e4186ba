#include "core/suite_context.h"

#include "core/chassis_vehicle.h"
#include "core/model_map.h"
#include "core/parts_doc.h"
#include "core/value_store_client.h"

#include "base/text.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace kvo {

namespace {

bool allOf(const std::string& value, std::size_t minLength, std::size_t maxLength, bool (*accept)(char))
{
    return value.size() >= minLength && value.size() <= maxLength && std::all_of(value.begin(), value.end(), accept);
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool isLetterOrDigit(char c)
{
    return isDigit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool isPartNumberChar(char c)
{
    return isLetterOrDigit(c) || c == '-';
}

// Anything but the location's separator and control characters (bytes above 127, the parts of
// UTF-8 characters, are not control characters).
bool isLocationTextChar(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    return c != '~' && byte >= 0x20 && byte != 0x7f;
}

// The leading decimal number of a text, 0 when it has none.
int leadingNumber(const std::string& text)
{
    int n = 0;
    for (char c : text) {
        if (!isDigit(c) || n > 1000)
            break;
        n = n * 10 + (c - '0');
    }
    return n;
}

struct GroupEntry {
    const char* text; // nullptr: the text as read
    int number;
};

// Rows 1 to 9 of the group mapping of each edition.
constexpr std::array<GroupEntry, 9> kFirstEditionGroups{
    {{"", -1}, {"2", 1}, {"3A", 2}, {"4", 4}, {"5", 5}, {"6", 6}, {"7", 7}, {"8A", 8}, {"9", 12}}};
constexpr std::array<GroupEntry, 9> kSecondEditionGroups{
    {{"", -1}, {"2", 2}, {"3", 3}, {"4", 4}, {nullptr, -1}, {"6", 5}, {"7", 6}, {"8A", 7}, {nullptr, -1}}};

// The handed-over items as read: present in the list and passing the check.
class HandedOver {
public:
    HandedOver(CValueStoreClient& store) : m_store(store), m_list(store.GetString("Wexo", "Context")) {}

    bool listed(const std::string& item) const { return m_list.find(item) != std::string::npos; }

    // The value of a listed item that passes the check; nothing otherwise.
    std::optional<std::string> read(const std::string& item, bool (*check)(const std::string&) = nullptr)
    {
        if (!listed(item))
            return std::nullopt;
        const auto slash = item.find('/');
        std::string value = m_store.GetString("Wexo", "Context", item.substr(0, slash), item.substr(slash + 1));
        if (check && !check(value))
            return std::nullopt;
        return value;
    }

private:
    CValueStoreClient& m_store;
    std::string m_list;
};

} // namespace

bool IsContextPartNumber(const std::string& value)
{
    const std::string rest = !value.empty() && value[0] == 'X' ? value.substr(1) : value;
    return allOf(rest, 1, 20, isPartNumberChar);
}

bool IsContextYear(const std::string& value)
{
    return allOf(value, 4, 4, isDigit);
}

bool IsContextText(const std::string& value)
{
    return allOf(value, 0, kMaxContextTextLength, isLocationTextChar);
}

bool IsContextPage(const std::string& value)
{
    return allOf(value, 1, 6, isDigit);
}

MappedGroup MapContextGroup(Edition edition, const std::string& groupText)
{
    const int n = leadingNumber(groupText);
    if (n < 1 || n > 9)
        return {groupText, -1};
    const GroupEntry& entry = (edition == Edition::Second ? kSecondEditionGroups : kFirstEditionGroups)[n - 1];
    return {entry.text ? std::string(entry.text) : groupText, entry.number};
}

std::string PadContextObject(const std::string& object)
{
    if (object.size() <= 1)
        return {};
    std::string padded = object;
    if (padded.size() < 5)
        padded.append(5 - padded.size(), '0');
    return padded;
}

void ApplyContext(CPartsDoc& doc, CValueStoreClient& store, const std::string& requested, IContextTarget& target)
{
    struct WaitCursor {
        IContextTarget& target;
        explicit WaitCursor(IContextTarget& t) : target(t) { target.BeginWaitCursor(); }
        ~WaitCursor() { target.EndWaitCursor(); }
    } wait(target);

    if (requested != doc.GetDatabasePrefix())
        return;
    HandedOver context(store);

    std::string modelName, unknownModel, yearText, vin, groupText, object, pageText;
    std::int16_t modelCode = 0;
    bool vehicleOrGroup = false;
    // A model name is looked up as it stands; one that is no text of a location (a "~", a control
    // character, an excess length) is no name the user could be told of either.
    if (const auto model = context.read("Vehicle/Model", IsContextText)) {
        modelCode = GetModelCode(*model);
        modelName = GetModelName(modelCode);
        // A name the map does not know names a vehicle this catalogue does not hold.
        if (modelName.empty())
            unknownModel = *model;
        vehicleOrGroup = true;
    }
    if (const auto year = context.read("Vehicle/Year", IsContextYear)) {
        yearText = *year;
        vehicleOrGroup = true;
    }
    if (const auto chassis = context.read("Vehicle/VIN", IsContextText)) {
        // The catalogue keeps and decodes chassis numbers in capitals; blanks a sibling left around
        // the number are no part of it (the page's field would hold one, and Apply read the field's
        // eight characters as another number).
        vin = vantor::toUpperAscii(vantor::trimmed(*chassis));
        vehicleOrGroup = true;
    }
    for (const char* item : {"Nav/KVOSection", "Nav/DAXGroup", "Nav/XNPGroup"}) {
        if (const auto group = context.read(item, IsContextText)) {
            groupText = *group;
            vehicleOrGroup = true;
        }
    }
    int groupNumber = -1;
    if (vehicleOrGroup) {
        const MappedGroup mapped = MapContextGroup(doc.GetEdition(), groupText);
        groupText = mapped.text;
        groupNumber = mapped.number;
    }
    bool anyItem = vehicleOrGroup;
    if (!doc.IsSecondEdition()) {
        if (const auto value = context.read("Nav/Object", IsContextText)) {
            object = PadContextObject(*value);
            anyItem = true;
        }
    }
    if (const auto page = context.read("Nav/KVOPage", IsContextPage)) {
        pageText = *page;
        anyItem = true;
    }
    const std::optional<std::string> partNumber = context.read("Nav/PartNum", IsContextPartNumber);
    if (!anyItem && !partNumber)
        return;

    if (modelName.empty() && unknownModel.empty()) {
        // The document's own vehicle, named as the vehicle page lists it: a host may have chosen it
        // by a name of its own ("DalenR"), which begins no entry of the list, and an exchange-part
        // vehicle is one of the exchange-part models.
        modelCode = doc.GetModel();
        modelName = doc.GetModelName();
        if (CCatalogueDatabase* database = doc.GetCatalogueDatabase(); database && modelCode >= 0)
            if (std::string listed = database->GetModelName(modelCode); !listed.empty())
                modelName = std::move(listed);
        if (doc.IsExchangeCatalogue() && !modelName.empty())
            modelName = "EXCH. " + modelName;
    }
    if (yearText.empty() && doc.GetModelYear() > 0)
        yearText = std::to_string(doc.GetModelYear());
    if (yearText.empty() || (modelName.empty() && unknownModel.empty()))
        return;

    // A vehicle the catalogue cannot show: nothing of it is applied, neither the vehicle nor its
    // chassis number and filters. The catalogue's own vehicle and place leave the context, so that
    // going back hands the program that came first nothing rather than this vehicle in place of
    // its own.
    const auto refuse = [&](const std::string& name) {
        target.VehicleNotHeld(name, std::stoi(yearText));
        for (const char* item : {"Vehicle/Model", "Vehicle/Year", "Vehicle/VIN", "Nav/KVOSection", "Nav/KVOPage",
                                 "Nav/Object", "Nav/PartNum"})
            doc.RemoveContextItem(item);
    };
    if (!unknownModel.empty()) {
        refuse(unknownModel);
        return;
    }
    const std::int16_t modelBefore = doc.GetModel(), yearBefore = doc.GetModelYear();
    const bool exchangeBefore = doc.IsExchangeCatalogue();
    if (!target.SelectVehicle(modelName + "~" + yearText + "~0~0")) {
        refuse(modelName);
        return;
    }
    // Another vehicle takes the place of the one applied: that one's chassis number and filters
    // go, as the vehicle page resets them before it applies another.
    const bool anotherVehicle = doc.GetModel() != modelBefore || doc.GetModelYear() != yearBefore ||
                                doc.IsExchangeCatalogue() != exchangeBefore;
    if (anotherVehicle)
        doc.ForgetVehicleFilters();

    const auto applyChassisNumber = [&] {
        if (vin.empty())
            return;
        // Another car's number replaces the one held together with that car's filters, also on the
        // same vehicle, which a part number found in it keeps: a number no decoding reads (a short
        // one) would leave them all in place.
        if (vin != doc.GetVin())
            doc.ForgetVehicleFilters();
        doc.SetVin(vin);
        doc.DecodeVin(vin);
        target.UpdateStatusBar();
    };
    bool found = false;
    if (partNumber) {
        applyChassisNumber();
        found = doc.GoToPartNumber(modelCode, doc.GetModelYear(), static_cast<std::int16_t>(groupNumber), *partNumber);
    }
    if (!found) {
        const std::string location =
            object.empty() ? modelName + "~" + yearText + "~" + groupText + "~" + pageText
                           : modelName + "~" + yearText + "~" + std::to_string(groupNumber) + "~F" + object;
        target.GotoPartLocation(location);
        // Again after a failed part search: going to the location may have chosen the vehicle anew.
        applyChassisNumber();
    }
    // The vehicle page's field shows the chassis number the document now holds, its last eight
    // characters, or none. It must not keep a number the document gave up, of the vehicle before or
    // of this one when going to the location reset it, which Apply would store with this vehicle.
    target.SetChassisNumberText(ChassisNumberOfVin(doc.GetVin()));
}

} // namespace kvo
