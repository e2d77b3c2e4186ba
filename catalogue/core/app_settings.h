// The settings the catalogue program reads and writes at start-up: the version bookkeeping, the
// dealer, support and maker contacts, the command-line switches and the user profile values.
#pragma once

#include "core/edition.h"
#include "version/version.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace kvo {

// Version bookkeeping of a start: "Version" gets the file version; an empty "VersionVerify" gets it
// too; when "VersionVerify" then differs from it, "Customer Version" is emptied. Without a record
// (or without a FileVersion in it) nothing is written. Returns the file version written.
std::optional<std::string> RecordProgramVersion(Edition edition,
                                                const std::optional<vantor::version::VersionRecord>& record);

// The version to show: "Customer Version" when not empty, else "Version".
std::string DisplayedVersion(Edition edition);

struct Contact {
    std::string name, address, telephone, fax;
    friend bool operator==(const Contact&, const Contact&) = default;
};

enum class ContactKind { Dealer, Support, Maker };

// The four values of a contact, from the first edition's key ("Dealer Name", ... "Tovi Fax").
Contact ReadContact(ContactKind kind);
// Writes the four values; when a write fails the user is told (the values already written stay)
// and the result is false.
bool WriteContact(ContactKind kind, const Contact& contact);

// Tells the user that a setting could not be saved (a failed registry write).
void ReportSettingNotSaved(std::string_view valueName);

// True when the command line holds "Embedding" or "Automation" after "-" or "/", in any case: the
// program was started by COM, shows no splash and opens no document.
bool StartedForAutomation(const std::vector<std::string>& arguments);

// The user profile values of section "Settings": "Dev" (window-size mode, default -1) and "Max".
int ProfileInt(Edition edition, std::string_view valueName, int defaultValue);
bool WriteProfileInt(Edition edition, std::string_view valueName, int value);

// The class ids the program registers: the document and "KVO.AppAutomation".
inline constexpr std::string_view kDocumentClassId = "{78009A40-8035-11D0-BEB0-0000F800AFEF}";
inline constexpr std::string_view kAutomationProgId = "KVO.AppAutomation";
inline constexpr std::string_view kAutomationClassId = "{6814E7CC-0EC1-11D4-8952-00C04F9D7066}";

// Registers both classes in HKEY_CLASSES_ROOT with `program` as their LocalServer32, so that the
// edition started last by the user serves them. False when a write failed.
bool RegisterProgramClasses(const std::filesystem::path& program);

// The splash bar's position for a percentage of the catalogue open: 5 + the integer part of
// 0.7 x the percentage, in exact integer arithmetic (a double 0.7 x 30 is 20.999...).
int OpenProgressToSplash(int percent);

} // namespace kvo
