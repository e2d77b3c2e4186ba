// Taking over another suite program's place: the toolbar copies that program's context items to
// "Wexo/Context/<item>" and lists their names in "Wexo/Context"; ApplyContext reads them and moves
// the catalogue's pages there. Everything read is checked before use: any local program can write
// these keys, and a value that fails its check counts as not handed over.
#pragma once

#include "core/edition.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace kvo {

class CPartsDoc;
class CValueStoreClient;

// What ApplyContext asks of the windows.
class IContextTarget {
public:
    virtual ~IContextTarget() = default;
    virtual void BeginWaitCursor() = 0;
    virtual void EndWaitCursor() = 0;
    // The vehicle page selects the model and year of a part location; false, with nothing
    // changed, when its lists do not hold them.
    virtual bool SelectVehicle(const std::string& location) = 0;
    // Tells the user once that this catalogue does not hold the vehicle handed over.
    virtual void VehicleNotHeld(const std::string& modelName, int modelYear) = 0;
    // The view goes to a part location.
    virtual void GotoPartLocation(const std::string& location) = 0;
    virtual void UpdateStatusBar() = 0;
    // The vehicle page's chassis-number text.
    virtual void SetChassisNumberText(const std::string& text) = 0;
};

// The checks on handed-over values.
bool IsContextPartNumber(const std::string& value); // up to 20 of 0-9 A-Z a-z "-", optional leading "X"
bool IsContextYear(const std::string& value);       // 4 digits
bool IsContextPage(const std::string& value);       // 1 to 6 digits
// A group text, an object or a chassis number: taken as the sibling wrote it ("3.1", a six-digit
// object), as long as it cannot split or end a part location, whose fields "~" separates: no "~",
// no control character, at most kMaxContextTextLength bytes.
inline constexpr std::size_t kMaxContextTextLength = 255;
bool IsContextText(const std::string& value);

// The group text and number an edition uses for a handed-over group text: its leading decimal
// number picks a replacement; any other number leaves the text as read with number -1.
struct MappedGroup {
    std::string text;
    int number = -1;
};
MappedGroup MapContextGroup(Edition edition, const std::string& groupText);

// A handed-over object (a function code) as a location field: one character or none gives the
// empty text, anything longer is padded with "0" to five characters.
std::string PadContextObject(const std::string& object);

// Reads the handed-over context and moves the catalogue there when `requested` is the
// document's database prefix ("KVO" or "YRN"). A vehicle the catalogue does not hold (a model the
// model map does not know, or one the vehicle page does not list in that year) is refused with
// one message: the vehicle, its chassis number and filters and the section stay as they were, and
// the catalogue takes its own vehicle and place out of the suite's context, so that the program
// switched to next is handed nothing rather than a vehicle the catalogue did not take from it.
void ApplyContext(CPartsDoc& doc, CValueStoreClient& store, const std::string& requested, IContextTarget& target);

} // namespace kvo
