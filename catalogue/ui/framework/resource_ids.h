// The language-resource ids the catalogue's windows use, in one place: the code names its ids
// from here, and `kvolang check` (with the shipped-bundle test) checks every bundle against these
// lists, so that a bundle someone edits cannot lose a text, a control or a command the code needs.
// Add an id here when code starts to use it.
#pragma once

#include <cstdint>
#include <span>

namespace kvo::ui::ids {

// The two editions' resources: KVO uses the first set, YRN the second.
enum class Edition { First, Second };

inline constexpr std::uint32_t kMainMenuFirst = 128, kMainMenuSecond = 129;
inline constexpr std::uint32_t kListContextMenu = 1005, kViewerContextMenu = 1006;

// Control ids fixed by the windows' code.
inline constexpr int kPageDefaultButton = 1065;
inline constexpr int kLanguageBoxPlaceholder = 32799;

// The strings the windows load, named after their English texts (the platform's own ids are in
// resources/string_ids.h).
inline constexpr std::uint32_t kAvailableMemory = 8;       // "Available memory: %lu KB"
inline constexpr std::uint32_t kFreeDiskSpace = 9;         // "Free disk space: %lu KB on drive %c:"
inline constexpr std::uint32_t kFreeDiskSpaceUnknown = 10; // "Free disk space: unknown"
inline constexpr std::uint32_t kVersionLabel = 11;         // "Version"
inline constexpr std::uint32_t kDealerEdition = 13;        // "Dealer edition"
inline constexpr std::uint32_t kAllRightsReserved = 14;    // "All rights reserved."
inline constexpr std::uint32_t kLicensedToDealers = 15;    // "Licensed to ... dealers only."
inline constexpr std::uint32_t kAboutCaption = 16;         // "About", before the title
inline constexpr std::uint32_t kFaxLabel = 18;             // "Fax"
inline constexpr std::uint32_t kTelLabel = 19;             // "Tel."
inline constexpr std::uint32_t kPickListTitle = 33;        // "Pick list": the printed pick list's title
inline constexpr std::uint32_t kSearchResultsTitle = 36;   // "Search results": the printed hits' title
inline constexpr std::uint32_t kNotesTitle = 37;           // "Notes": the printed notes' title
inline constexpr std::uint32_t kPageNumber = 38;           // "Page %d"
inline constexpr std::uint32_t kWaitForSearch = 1309;      // "Please wait until the search or listing has finished ..."
inline constexpr std::uint32_t kLineNotFound = 1317;       // "The part line could not be found ..."
inline constexpr std::uint32_t kPlaceNotFound = 1318;      // "This place could not be found ..."
inline constexpr std::uint32_t kSectionNotShown = 1321;    // "The referenced section could not be shown."
inline constexpr std::uint32_t kClearPickListBeforeOpening =
    1322;                                                // "Clear the current pick list before opening the file?"
inline constexpr std::uint32_t kNotAPickListFile = 1323; // "The file is not a pick list."
inline constexpr std::uint32_t kClearChassisNumber =
    1326; // "This clears the chassis number and its vehicle filters. ..."
inline constexpr std::uint32_t kReturnToRememberedPlace = 1327; // "Return to the remembered place?"
inline constexpr std::uint32_t kStarting = 1332;                // "Starting..."
inline constexpr std::uint32_t kReady = 1333;                   // "Ready"
inline constexpr std::uint32_t kSearching = 1334;               // "Searching..."
inline constexpr std::uint32_t kNothingFound = 1335;            // "Nothing found."
inline constexpr std::uint32_t kListing = 1336;                 // "Listing..."
inline constexpr std::uint32_t kFoundSoFar = 1337;              // "%d found so far..."
inline constexpr std::uint32_t kSearchStopped = 1338;           // "Search stopped: %d found."
inline constexpr std::uint32_t kSearchComplete = 1339;          // "Search complete: %d found."
inline constexpr std::uint32_t kNotesListed = 1341;             // "%d notes listed."
inline constexpr std::uint32_t kNotesListingStopped = 1342;     // "Listing stopped: %d notes."
inline constexpr std::uint32_t kDateUnreadable = 1343;          // "The date could not be read. Type it ...: %s"
inline constexpr std::uint32_t kNoteSectionNotFound = 1344;     // "The note's section could not be found."
inline constexpr std::uint32_t kWindowFontFace = 1345;          // the face of the windows' own fonts ("Arial")
inline constexpr std::uint32_t kSavePickListFirst = 1356;       // "The pick list is not empty. Save it first?"
inline constexpr std::uint32_t kClearPickList = 1357;           // "Clear the pick list?"
inline constexpr std::uint32_t kSwitchFilterOffForLine =
    1358; // "Not found with the vehicle filter on. Switch the filter off ...?"
inline constexpr std::uint32_t kSavePickListBeforeClosing =
    1360;                                                     // "The pick list is not empty. Save it before closing?"
inline constexpr std::uint32_t kNoPictureFile = 1363;         // "No picture file found for %s"
inline constexpr std::uint32_t kPictureCaption = 1364;        // "Picture %s"
inline constexpr std::uint32_t kSectionWithoutPicture = 1365; // "This section has no picture."
inline constexpr std::uint32_t kPartNumberHeading = 1367;     // "Part number"
inline constexpr std::uint32_t kDescriptionHeading = 1368;    // "Description"
inline constexpr std::uint32_t kUsageHeading = 1369;          // "Usage"
inline constexpr std::uint32_t kLocationHeading = 1372;       // "Location"
inline constexpr std::uint32_t kChangedHeading = 1373;        // "Changed"
inline constexpr std::uint32_t kNoteHeading = 1374;           // "Note"
inline constexpr std::uint32_t kPartLinesTab = 1375;          // "Part lines"
inline constexpr std::uint32_t kPickListTab = 1376;           // "Pick list"
inline constexpr std::uint32_t kPositionHeading = 1377;       // "Pos."
inline constexpr std::uint32_t kQuantityHeading = 1378;       // "Qty"
inline constexpr std::uint32_t kLastChanged = 1379;           // "last changed "
inline constexpr std::uint32_t kDealerNotePrefix = 1380;      // "Dealer note, "
inline constexpr std::uint32_t kPriceHeading = 1381;          // "Price"
inline constexpr std::uint32_t kPickListPromptTitle = 1383;   // "Pick list": the input prompt's title
inline constexpr std::uint32_t kPickListKind = 1383;          // "Pick list": the printout's kind, first edition
inline constexpr std::uint32_t kPartsCatalogueKind = 1384;    // "Parts catalogue": the printout's kind
inline constexpr std::uint32_t kPrintQuantityHeading = 1385;  // "Qty": the printed list's heading
inline constexpr std::uint32_t kOrderQuantityHeading = 1386;  // "Order qty": the printed pick list's heading
inline constexpr std::uint32_t kSeeSection = 1387;            // "See %s-%04d"
inline constexpr std::uint32_t kOrderQuantityLabel = 1389;    // "Order quantity:"
inline constexpr std::uint32_t kUsagePrefix = 1390;           // "Usage: "
inline constexpr std::uint32_t kNotesTab = 1391;              // "Notes"
inline constexpr std::uint32_t kPickListKindSecond = 1392;    // "Pick list": the printout's kind, second edition
inline constexpr std::uint32_t kAccessoriesKind = 1393;       // "Accessories catalogue": the printout's kind
inline constexpr std::uint32_t kChassisNotDecoded = 1407;     // "The chassis number could not be decoded."
inline constexpr std::uint32_t kChassisDecoderError = 1408;   // "The chassis number decoder reported an error."
inline constexpr std::uint32_t kChassisNotValid = 1409;       // "The chassis number is not valid."
inline constexpr std::uint32_t kFilterOn = 1410;              // "Filter on"
inline constexpr std::uint32_t kFilterOff = 1411;             // "Filter off"
inline constexpr std::uint32_t kChassisNotKnown = 1412;       // "The chassis number is not known to the decoder. ..."
inline constexpr std::uint32_t kGroupWithoutSections = 1425;  // "This group has no sections for the chosen vehicle."
inline constexpr std::uint32_t kChangeVehicleCaption = 1426;  // "Change vehicle"
inline constexpr std::uint32_t kChangeVehicleQuestion =
    1427; // "This place belongs to another vehicle. Change the vehicle?"
inline constexpr std::uint32_t kApplyDecodedVehicle = 1429; // "Apply the decoded vehicle %s, %d?"
inline constexpr std::uint32_t kSwitchFilterOffForNote =
    1430; // "The note is not shown with the vehicle filter on. Switch ...?"
inline constexpr std::uint32_t kComponentNotRegistered =
    1431;                                              // "The component %s could not be registered (code 0x%08lX). ..."
inline constexpr std::uint32_t kTextMenuItem = 1432;   // "Text"
inline constexpr std::uint32_t kNoText = 1433;         // "(no text)"
inline constexpr std::uint32_t kTextLabel = 1435;      // "Text:"
inline constexpr std::uint32_t kCatalogueLabel = 1446; // "Catalogue"
inline constexpr std::uint32_t kTotalPriceTextCaption = 1447;  // "Total price text"
inline constexpr std::uint32_t kTotalPriceLabel = 1448;        // "Total price:"
inline constexpr std::uint32_t kFontButton = 1456;             // "F": the font buttons
inline constexpr std::uint32_t kCancelButton = 1470;           // "Cancel": the program's own dialogs
inline constexpr std::uint32_t kPdfPrinterLabel = 1471;        // "PDF file": the PDF printer in the print dialog
inline constexpr std::uint32_t kPrintToFileCaption = 1472;     // "Print to File": the PDF printer's file choice
inline constexpr std::uint32_t kPdfFileFilter = 1473;          // "PDF files (*.pdf)|*.pdf||": its filter
inline constexpr std::uint32_t kHelpFileNotFound = 1480;       // "Cannot find the help file \"%s\"."
inline constexpr std::uint32_t kVehicleNotInCatalogue = 1481;  // "The catalogue holds no %s of the model year %d."
inline constexpr std::uint32_t kChassisNamesNoModel = 1482;    // "The chassis number %s names no model of the ..."
inline constexpr std::uint32_t kHandOverNotHeld = 1485;        // "This catalogue does not hold the vehicle handed ..."
inline constexpr std::uint32_t kExchangeNumberHeading = 32808; // "Exch. no.": the position column's heading
inline constexpr std::uint32_t kChoosePartOrExchange = 32812;  // "Choose the part or its exchange part:"

// The bitmaps the windows load.
inline constexpr std::uint32_t kSecondEditionLogo = 1043; // the maker's logo on the second edition's printouts

struct TemplateIds {
    std::uint32_t id;
    std::span<const int> controls; // the control ids the code binds
    bool page;                     // a page of the sheet: needs the default button 1065 as well
};

struct MenuIds {
    std::uint32_t id;
    std::span<const std::uint32_t> commands; // commands that must be on the menu, at any depth
};

// Every string the catalogue's code loads (the platform's ids of resources/string_ids.h too).
std::span<const std::uint32_t> requiredStrings();
// The templates of the language bundles (not 1434 and 1438, which the program holds itself).
std::span<const TemplateIds> requiredTemplates();
std::span<const MenuIds> requiredMenus(Edition edition);
std::uint32_t toolbarId(Edition edition);
std::uint32_t acceleratorsId(Edition edition);
// Buttons the frame turns into something else or changes: they must be on the toolbar.
std::span<const std::uint32_t> requiredToolbarButtons();
std::span<const std::uint32_t> requiredBitmaps(Edition edition);
std::span<const std::uint32_t> requiredIcons();

} // namespace kvo::ui::ids
