/*
 * Lists the resource ids the catalogue needs from a language bundle: strings, dialog templates
 * with their control ids, menus with their commands, toolbar buttons, bitmaps and icons. Menus,
 * toolbar, accelerators and bitmaps depend on the edition; the rest is shared. Every answer is a
 * span over static storage, so it stays valid for the program's life.
 */
#include "framework/resource_ids.h"

#include "resources/string_ids.h"

#include <algorithm>
#include <vector>

namespace kvo::ui::ids {

namespace {

// Only the catalogue's own string ids; requiredStrings adds the platform's.
constexpr std::uint32_t kStrings[] = {
    8,    9,    10,   11,   13,   14,   15,   16,    18,    19,    29,    30,    31,    32,    33,   36,
    37,   38,   1126, 1309, 1310, 1312, 1313, 1314,  1315,  1317,  1318,  1321,  1322,  1323,  1326, 1327,
    1331, 1332, 1333, 1334, 1335, 1336, 1337, 1338,  1339,  1341,  1342,  1343,  1344,  1345,  1356, 1357,
    1358, 1360, 1363, 1364, 1365, 1367, 1368, 1369,  1372,  1373,  1374,  1375,  1376,  1377,  1378, 1379,
    1380, 1381, 1383, 1384, 1385, 1386, 1387, 1389,  1390,  1391,  1392,  1393,  1407,  1408,  1409, 1410,
    1411, 1412, 1425, 1426, 1427, 1429, 1430, 1431,  1432,  1433,  1435,  1446,  1447,  1448,  1456, 1470,
    1471, 1472, 1473, 1480, 1481, 1482, 1485, 32770, 32771, 32772, 32773, 32774, 32808, 32812, 57345};

// Keep in step with the windows' code (the catalogue's dialogs and pages).
constexpr int kTextViewer[] = {424, 1};
constexpr int kAbout[] = {1029, 1028, 415, 416, 1011, 1014, 1015, 417, 1069, 411, 412, 1};
constexpr int kVehiclePage[] = {1051, 1052, 1053, 1063, 427, 428, 429, 434, 435, 492};
constexpr int kContentPage[] = {1058, 1056};
constexpr int kIllustrationPage[] = {1061, 1064, 1066, 1062, 1060, 1084, 1087, 1067, 1085, 1089, 1068, 1200};
constexpr int kPickListPage[] = {1086};
constexpr int kSearchPage[] = {1090, 1457, 1091, 1093, 1098, 1092, 1203, 1204,
                               1054, 1055, 1059, 1096, 1088, 1099, 1050, 57670};
constexpr int kDriveMarket[] = {1070, 1071, 1, 2};
constexpr int kChassisNumber[] = {1076, 1077, 1218, 1219, 1050, 1217, 1413, 1070, 1071, 1080, 1078, 1079, 1081, 1, 2};
constexpr int kDetails[] = {1097, 1, 2};
constexpr int kAdminPage[] = {1205, 1054, 1055, 1059, 1093, 1096, 1088, 1099, 1050, 57670};
constexpr int kSettings[] = {1069, 1070, 1071, 1207, 1095, 1416, 1072, 1073, 1074, 1075, 1076, 430, 431, 1, 2};
constexpr int kPartChoice[] = {1362, -1, 1, 2};
constexpr int kProgress[] = {1398, 1399};
constexpr int kPassword[] = {1095, 1, 2};
constexpr int kPrint[] = {1212, 1210, 1211, 1216, 491, 436, 437, 1, 2};

// Each template id is paired with the control ids its window's code looks up, plus a flag set on
// the six entries whose lists are the page lists; kAbout serves both 1009 and 1010.
constexpr TemplateIds kTemplates[] = {
    {427, kTextViewer, false},     {1009, kAbout, false},      {1010, kAbout, false},
    {1011, kVehiclePage, true},    {1012, kContentPage, true}, {1013, kIllustrationPage, true},
    {1014, kPickListPage, true},   {1015, kSearchPage, true},  {1016, kDriveMarket, false},
    {1017, kChassisNumber, false}, {1018, kDetails, false},    {1019, kAdminPage, true},
    {1021, kSettings, false},      {1362, kPartChoice, false}, {1392, kProgress, false},
    {1415, kPassword, false},      {1538, kPrint, false},
};

// Base for the command ids written as E + n.
constexpr std::uint32_t E = 0xE000;
// The main menu's commands, shared by both editions' main menus.
constexpr std::uint32_t kMainCommands[] = {
    E + 0x100, E + 0x101, E + 0x103, E + 0x104, E + 0x106, E + 0x107, E + 0x108, E + 0x109, E + 0x141, E + 0x12B,
    E + 0x123, E + 0x122, E + 0x125, 32804,     7021,      E + 0x200, 32775,     32776,     32777,     32788,
    32789,     32786,     32787,     32801,     32802,     32803,     32798,     32813,     32796,     32797,
    32790,     32791,     32792,     32793,     32794,     32778,     32779,     32785,     32784,     32782,
    E + 0x146, E + 0x142, E + 0x143, 32806,     32807,     32809,     E + 0x140};
constexpr std::uint32_t kListContextCommands[] = {32798,     32796,     32797,     E + 0x122, 32804,
                                                  E + 0x123, E + 0x125, E + 0x12B, 32786};
constexpr std::uint32_t kViewerContextCommands[] = {32801, 32802, 32803, E + 0x107};

// The two editions' menu sets differ only in the main menu's id; the context menus and 1000 to
// 1002, which list no commands, are the same.
constexpr MenuIds kMenusFirst[] = {{kMainMenuFirst, kMainCommands},
                                   {kListContextMenu, kListContextCommands},
                                   {kViewerContextMenu, kViewerContextCommands},
                                   {1000, {}},
                                   {1001, {}},
                                   {1002, {}}};
constexpr MenuIds kMenusSecond[] = {{kMainMenuSecond, kMainCommands},
                                    {kListContextMenu, kListContextCommands},
                                    {kViewerContextMenu, kViewerContextCommands},
                                    {1000, {}},
                                    {1001, {}},
                                    {1002, {}}};

constexpr std::uint32_t kToolbarButtons[] = {32799, 32795, 32775, 32813};
constexpr std::uint32_t kBitmapsFirst[] = {1040};
constexpr std::uint32_t kBitmapsSecond[] = {1039, 1043};
constexpr std::uint32_t kIcons[] = {425};

} // namespace

std::span<const std::uint32_t> requiredStrings()
{
    // Built once, on the first call: the catalogue's ids merged with the platform's fixed and
    // language-name ids, sorted, with duplicates removed, so each id appears once in ascending
    // order.
    static const std::vector<std::uint32_t> all = [] {
        namespace platform = vantor::resources::ids;
        std::vector<std::uint32_t> ids(std::begin(kStrings), std::end(kStrings));
        ids.insert(ids.end(), platform::kFixed.begin(), platform::kFixed.end());
        ids.insert(ids.end(), platform::kLanguageNames.begin(), platform::kLanguageNames.end());
        std::sort(ids.begin(), ids.end());
        // std::unique only collapses adjacent repeats, and the sort before it makes every
        // duplicate adjacent.
        ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
        return ids;
    }();
    return all;
}

std::span<const TemplateIds> requiredTemplates()
{
    return kTemplates;
}

std::span<const MenuIds> requiredMenus(Edition edition)
{
    // Any edition other than Second takes the first edition's set.
    if (edition == Edition::Second)
        return kMenusSecond;
    return kMenusFirst;
}

std::uint32_t toolbarId(Edition edition)
{
    return edition == Edition::Second ? kMainMenuSecond : kMainMenuFirst;
}

std::uint32_t acceleratorsId(Edition edition)
{
    // The accelerator table shares the edition's main menu and toolbar id.
    return toolbarId(edition);
}

std::span<const std::uint32_t> requiredToolbarButtons()
{
    // The toolbar's buttons are the same for both editions, though the toolbar's id is not.
    return kToolbarButtons;
}

std::span<const std::uint32_t> requiredBitmaps(Edition edition)
{
    if (edition == Edition::Second)
        return kBitmapsSecond;
    return kBitmapsFirst;
}

std::span<const std::uint32_t> requiredIcons()
{
    // One icon, for both editions.
    return kIcons;
}

} // namespace kvo::ui::ids
