// Class and interface identifiers: 16 bytes, written as "{C32B8B03-094E-11D4-B4C7-00C04F4B07C4}".
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vantor::com {

struct Guid {
    std::array<std::uint8_t, 16> bytes{};

    // Parses the braced registry form, case-insensitively; nullopt for anything else.
    static std::optional<Guid> parse(std::string_view text);
    // The braced form with upper-case digits, as the registry holds it.
    std::string toString() const;

    bool isNull() const;
    friend bool operator==(const Guid&, const Guid&) = default;
    friend auto operator<=>(const Guid&, const Guid&) = default;
};

// For identifiers fixed in code; a malformed literal is a programming error and aborts.
Guid guidOf(std::string_view text);

} // namespace vantor::com
