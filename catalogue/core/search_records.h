// The records in which the catalogue database manager hands keyword and part-number look-up hits
// to the search page. Plain data owned by the caller.
#pragma once

#include "core/object.h"

#include <cstdint>
#include <string>

namespace kvo {

class CKeywordRecord : public CObject {
public:
    std::int32_t m_descriptionNo = 0;
    std::string m_keyword; // on input the typed beginning of the keyword
    std::string m_description;
};

class CPartNumberRecord : public CObject {
public:
    std::string m_partNo; // on input the typed beginning, on output the number found
    std::string m_description;
};

} // namespace kvo
