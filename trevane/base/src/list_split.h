// Splitting of list values (search paths and the like) shared by OSTRELREG and SLD.
#pragma once

#include <string>
#include <string_view>

namespace trevane {

// Calls each(item) for every item of text between ";" and "," in order, empty items included.
template <typename Each>
void forEachListItem(std::string_view text, Each each)
{
    size_t pos = 0;
    while (true) {
        const size_t end = text.find_first_of(";,", pos);
        const std::string item(text.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos));
        each(item.c_str());
        if (end == std::string_view::npos)
            return;
        pos = end + 1;
    }
}

} // namespace trevane
