// The section tree that the automation object's navigation shows on the content page: the hits of
// a service-category search, grouped under their headings.
#pragma once

#include "core/records.h"

#include <optional>
#include <string>
#include <vector>

namespace kvo {

struct SectionTreeItem {
    std::string text;
    std::optional<CSectionRecord> record; // none for a heading
    std::vector<SectionTreeItem> children;
    bool expanded = false;
};

// "%04d %s   %s" of the section number, its description and its years, then three blanks and
// the footnote text when there is one.
std::string FormatSectionHit(const CSectionRecord& hit);

// The hits in list order: a heading that differs from the one before opens a top-level item (in
// upper case) that holds the hits up to the next change; a hit with an empty heading stands at the
// top level. Each item holds a copy of its hit.
std::vector<SectionTreeItem> BuildSectionHitTree(const std::vector<CSectionRecord>& hits);

} // namespace kvo
