// The project's one VARIANT: a tagged value of the types that cross between our processes, with
// the equality that decides between a change and a rewrite in the value store, and the text,
// short and boolean conversions that clients and listings use.
#pragma once

#include "com/hresult.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantor::com {

// VARTYPE numbers as COM defines them; only these are carried.
enum VarType : std::uint16_t {
    VT_EMPTY = 0,
    VT_NULL = 1,
    VT_I2 = 2,
    VT_I4 = 3,
    VT_R4 = 4,
    VT_R8 = 5,
    VT_CY = 6,
    VT_DATE = 7,
    VT_BSTR = 8,
    VT_DISPATCH = 9,
    VT_ERROR = 10,
    VT_BOOL = 11,
    VT_UI1 = 17,
    VT_ARRAY = 0x2000,
    VT_ARRAY_BSTR = VT_ARRAY | VT_BSTR,
};

constexpr std::int16_t VARIANT_TRUE = -1;
constexpr std::int16_t VARIANT_FALSE = 0;

// A value with COM's copy semantics: copies are independent. Texts are UTF-8 (a BSTR's bytes
// compare like its UTF-16 units for equality). VT_BOOL keeps its raw 16-bit value: 1 and -1 are
// different values. VT_DISPATCH holds a handle that names an object on one connection only.
class Variant {
public:
    Variant() = default;

    static Variant null();
    static Variant fromI2(std::int16_t value);
    static Variant fromI4(std::int32_t value);
    static Variant fromR4(float value);
    static Variant fromR8(double value);
    // Currency in ten-thousandths, as COM's CY holds it.
    static Variant fromCy(std::int64_t scaled);
    static Variant fromDate(double date);
    static Variant fromBstr(std::string text);
    static Variant fromDispatch(std::uint32_t handle);
    static Variant fromError(HRESULT code);
    static Variant fromBoolRaw(std::int16_t raw);
    static Variant fromBool(bool value) { return fromBoolRaw(value ? VARIANT_TRUE : VARIANT_FALSE); }
    static Variant fromUi1(std::uint8_t value);
    static Variant fromBstrArray(std::vector<std::string> items, std::int32_t lowerBound = 0);
    // An optional argument left out: VT_ERROR carrying DISP_E_PARAMNOTFOUND.
    static Variant missing() { return fromError(DISP_E_PARAMNOTFOUND); }

    VarType type() const { return m_type; }
    bool isMissing() const { return m_type == VT_ERROR && m_i4 == DISP_E_PARAMNOTFOUND; }

    // Raw accessors; each is meaningful only for its own type(s).
    std::int16_t i2() const { return static_cast<std::int16_t>(m_i4); } // VT_I2, VT_BOOL
    std::int32_t i4() const { return m_i4; }                            // VT_I4, VT_ERROR
    std::uint32_t dispatch() const { return static_cast<std::uint32_t>(m_i4); }
    std::uint8_t ui1() const { return static_cast<std::uint8_t>(m_i4); }
    float r4() const { return static_cast<float>(m_r8); }
    double r8() const { return m_r8; } // VT_R8, VT_DATE
    std::int64_t cy() const { return m_cy; }
    const std::string& bstr() const { return m_text; }
    const std::vector<std::string>& array() const { return m_array; }
    std::int32_t arrayLowerBound() const { return m_i4; }

private:
    VarType m_type = VT_EMPTY;
    std::int32_t m_i4 = 0;
    double m_r8 = 0;
    std::int64_t m_cy = 0;
    std::string m_text;
    std::vector<std::string> m_array;
};

// The store's equality: S_OK when equal, S_FALSE when different, E_INVALIDARG for a type that has
// no rule (arrays). Values of different types are different.
HRESULT compareVariants(const Variant& a, const Variant& b);

// Conversion to text as VariantChangeType to VT_BSTR does it (booleans as their 16-bit number,
// dates in the day/month/year form); nullopt where that conversion fails (NULL, ERROR, DISPATCH,
// arrays).
std::optional<std::string> changeTypeToText(const Variant& value);

// The lenient conversions clients read values with; they never fail. Text: numbers in decimal,
// booleans "True"/"False", texts as they are, anything else "". Short: the low 16 bits of an
// integer or boolean, a text's leading integer, otherwise 0. Bool: a non-zero integer or boolean,
// a text "True"/"False" (any case) or a non-zero leading integer, otherwise false.
std::string toText(const Variant& value);
std::int16_t toShort(const Variant& value);
bool toBool(const Variant& value);

// VarTypeName's names: "int", "string", ... and "unknown" for others.
const char* varTypeName(VarType type);

// A DATE (days since 30 December 1899, time as the fraction) as "dd/mm/yyyy hh:mm:ss"; the date
// alone when there is no time, the time alone on day 0.
std::string dateText(double date);
// The current local time as a DATE.
double nowAsDate();

} // namespace vantor::com
