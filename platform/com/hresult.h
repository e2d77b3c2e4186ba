// Result codes of calls between processes, kept numerically identical to COM's so that clients that
// log or compare them (signed 32-bit, as VB shows them) see the numbers they expect.
#pragma once

#include <cstdint>
#include <string>

namespace vantor::com {

using HRESULT = std::int32_t;

constexpr HRESULT hr(std::uint32_t bits)
{
    return static_cast<HRESULT>(bits);
}

constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_NOTIMPL = hr(0x80004001);
constexpr HRESULT E_NOINTERFACE = hr(0x80004002);
constexpr HRESULT E_FAIL = hr(0x80004005);
constexpr HRESULT E_UNEXPECTED = hr(0x8000FFFF);
constexpr HRESULT E_ACCESSDENIED = hr(0x80070005);
constexpr HRESULT E_OUTOFMEMORY = hr(0x8007000E);
constexpr HRESULT E_INVALIDARG = hr(0x80070057);
constexpr HRESULT E_MOD_NOT_FOUND = hr(0x8007007E); // HRESULT of ERROR_MOD_NOT_FOUND: a library that cannot be loaded
constexpr HRESULT DISP_E_MEMBERNOTFOUND = hr(0x80020003);
constexpr HRESULT DISP_E_PARAMNOTFOUND = hr(0x80020004);
constexpr HRESULT DISP_E_TYPEMISMATCH = hr(0x80020005);
constexpr HRESULT DISP_E_UNKNOWNNAME = hr(0x80020006);
constexpr HRESULT DISP_E_BADVARTYPE = hr(0x80020008);
constexpr HRESULT DISP_E_EXCEPTION = hr(0x80020009);
constexpr HRESULT DISP_E_OVERFLOW = hr(0x8002000A);
constexpr HRESULT DISP_E_BADPARAMCOUNT = hr(0x8002000E);
constexpr HRESULT CONNECT_E_NOCONNECTION = hr(0x80040200);
constexpr HRESULT CONNECT_E_CANNOTCONNECT = hr(0x80040202);
constexpr HRESULT CLASS_E_NOAGGREGATION = hr(0x80040110);
constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = hr(0x80040111);
constexpr HRESULT REGDB_E_CLASSNOTREG = hr(0x80040154);
constexpr HRESULT CO_E_ERRORINDLL = hr(0x800401F9);
constexpr HRESULT CO_E_SERVER_EXEC_FAILURE = hr(0x80080005);
constexpr HRESULT CO_E_SERVER_STOPPING = hr(0x80080008);
constexpr HRESULT RPC_E_DISCONNECTED = hr(0x80010108);
constexpr HRESULT RPC_E_WRONG_THREAD = hr(0x8001010E);
constexpr HRESULT RPC_E_TIMEOUT = hr(0x8001011F);
constexpr HRESULT RPC_S_SERVER_UNAVAILABLE = hr(0x800706BA);

constexpr bool succeeded(HRESULT result)
{
    return result >= 0;
}
constexpr bool failed(HRESULT result)
{
    return result < 0;
}

// "0x80041002": how tools and logs print a result.
std::string hresultText(HRESULT result);

// What a failing member tells beyond its result (COM's error object): description, source (the
// ProgID of the object's class) and the interface identifier the failure belongs to, as text.
struct ErrorInfo {
    std::string description;
    std::string source;
    std::string interfaceId;
};

} // namespace vantor::com
