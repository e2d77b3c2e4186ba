// The string ids that the program's code loads from the language bundles, in one place: the
// bundle test checks that every bundle the project ships holds each of them. Add an id here when
// code starts to load it.
#pragma once

#include <array>
#include <cstdint>

namespace vantor::resources::ids {

inline constexpr std::uint32_t kAboutText = 12;              // suite registration's about text
inline constexpr std::uint32_t kDaoErrorHeading = 17;        // database error message, first part
inline constexpr std::uint32_t kDaoErrorCode = 26;           // "%d": the database error code
inline constexpr std::uint32_t kComponentStartFailed = 1006; // also built into the program
inline constexpr std::uint32_t kSplashOpeningCatalogue = 1328;
inline constexpr std::uint32_t kSplashNoDatabaseManager = 1329;
inline constexpr std::uint32_t kSplashCannotOpenDatabase = 1330;
inline constexpr std::uint32_t kSplashOpeningNotes = 1340;
inline constexpr std::uint32_t kAllDrivesAndMarkets = 1366;
inline constexpr std::uint32_t kLeftHandDrive = 1370;
inline constexpr std::uint32_t kRightHandDrive = 1371;
inline constexpr std::uint32_t kWrongPassword = 1428;
inline constexpr std::uint32_t kNewerReleaseQuestion = 1437;
inline constexpr std::uint32_t kSetupCannotStart = 1439;
inline constexpr std::uint32_t kTitleFirstEdition = 32801;
inline constexpr std::uint32_t kTitleSecondEdition = 32802;

// Display names of the fifteen languages, in the order of languageCodes().
inline constexpr std::array<std::uint32_t, 15> kLanguageNames = {1346, 1347, 1348, 1349, 1350, 1351, 1353, 1354,
                                                                 1355, 1417, 1418, 1419, 1420, 1421, 1422};

inline constexpr std::array<std::uint32_t, 16> kFixed = {kAboutText,
                                                         kDaoErrorHeading,
                                                         kDaoErrorCode,
                                                         kComponentStartFailed,
                                                         kSplashOpeningCatalogue,
                                                         kSplashNoDatabaseManager,
                                                         kSplashCannotOpenDatabase,
                                                         kSplashOpeningNotes,
                                                         kAllDrivesAndMarkets,
                                                         kLeftHandDrive,
                                                         kRightHandDrive,
                                                         kWrongPassword,
                                                         kNewerReleaseQuestion,
                                                         kSetupCannotStart,
                                                         kTitleFirstEdition,
                                                         kTitleSecondEdition};

} // namespace vantor::resources::ids
