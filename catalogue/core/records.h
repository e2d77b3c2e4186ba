// The small records in which the catalogue database manager hands sections, groups, options and
// models to the pages. Plain data; the holder (a list's owner, the manager's caller) owns them.
#pragma once

#include "core/object.h"

#include <cstdint>
#include <string>

namespace kvo {

class CSectionRecord : public CObject {
public:
    std::int16_t m_catalogue = 0; // for the service-category search: the model code
    std::int16_t m_group = 0;
    std::string m_groupName; // group designation, set by the page
    std::int16_t m_section = 0;
    std::string m_imageNo; // name of the section's illustration file
    std::string m_heading1;
    std::string m_spareHeading; // filled by no query; shown only when the holder sets it
    std::string m_heading2;
    std::string m_notes; // footnote texts and serial numbers
    std::string m_gearbox;
    std::string m_bodyStyle;
    std::string m_drive;
    std::string m_market;
    std::string m_engine;
    std::string m_usage;
    std::int16_t m_fromYear = 0;
    std::int16_t m_toYear = 0;
    std::int16_t m_modelYear = 0; // query input: 0 or less lists the sections of all years
};

class CGroupRecord : public CObject {
public:
    std::int16_t m_catalogue = 0;
    std::int16_t m_group = 0;
    std::string m_groupName;   // designation ([GROUP_NAME])
    std::string m_description; // [Desc1]
};

class COptionRecord : public CObject {
public:
    std::int16_t m_code = 0;
    std::string m_name;
    std::string m_description;
};

class CModelRecord : public CObject {
public:
    std::int16_t m_modelNo = 0; // 10 is the exchange-part catalogue
    std::string m_name;
    std::int16_t m_fromYear = 0;
    std::int16_t m_toYear = 0;
};

} // namespace kvo
