// The value store's public numbers: result codes with their texts, change kinds, listing styles
// and advice flags, shared by the server, its engine and its clients.
#pragma once

#include "com/hresult.h"

#include <cstdint>

namespace vantor::valuestore {

using com::HRESULT;

// ERRORS: 0x80040000 plus the number of the text in the server's string table.
constexpr HRESULT VS_NOT_CONNECTED = com::hr(0x80041001);
constexpr HRESULT VS_VALUE_NOT_FOUND = com::hr(0x80041002);
constexpr HRESULT VS_TYPE_MISMATCH = com::hr(0x80041003);
constexpr HRESULT VS_NO_NAME_PARAM = com::hr(0x80041004);

// The string table's text of one of the codes above, or nullptr for any other code.
const char* errorText(HRESULT code);
constexpr const char* kNotImplementedText = "Not implemented yet!";
constexpr const char* kProjectName = "KAPLO";

// STATUS
enum Status : std::int32_t {
    vsOK = 0,
    vsAlreadyConnected = 1,
    vsConnectFailed = 2,
    vsAccessDenied = 3,
    vsCreated = 4,
    vsChanged = 5,
    vsDeleted = 6,
    vsRewritten = 7,
};

// STYLE
enum Style : std::int32_t { vsSimpleStrings = 0, vsNamedStrings = 1, vsHtmlTable = 2 };

// ADVISE_FLAGS; the store acts on continuous, on-write, on-change and create only.
enum AdviseFlags : std::int32_t {
    vsAdviseContinuous = 1,
    vsAdviseOnWrite = 2,
    vsAdviseOnChange = 4,
    vsAdviseOnRead = 8,
    vsAdviseOnDelete = 16,
    vsAdviseNoDuplicate = 32,
    vsAdviseCreate = 32,
    vsRemoveAdvise = 128,
};

} // namespace vantor::valuestore
