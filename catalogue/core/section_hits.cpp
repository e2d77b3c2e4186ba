/*
 * Turns service-category search hits into display texts and a two-level tree, grouping consecutive
 * hits under their first heading.
 */
#include "core/section_hits.h"

#include "base/text.h"

#include <cstdio>

namespace kvo {

std::string FormatSectionHit(const CSectionRecord& hit)
{
    char number[16];
    // The section number is padded to four digits: section 7 gives "0007", and -5 gives "-005".
    std::snprintf(number, sizeof number, "%04d", static_cast<int>(hit.m_section));
    std::string text = std::string(number) + " " + hit.m_heading2 + "   " + hit.m_usage;
    if (!hit.m_notes.empty())
        text += "   " + hit.m_notes;
    return text;
}

std::vector<SectionTreeItem> BuildSectionHitTree(const std::vector<CSectionRecord>& hits)
{
    std::vector<SectionTreeItem> tree;
    std::string previousHeading;
    // Points into tree and stays valid because nothing is pushed onto tree while it is set: a
    // top-level push happens only after it has been reset or replaced.
    SectionTreeItem* parent = nullptr;
    for (const CSectionRecord& hit : hits) {
        // Headings are compared before upper-casing, so "Brakes" followed by "BRAKES" opens two
        // items with the same text.
        if (hit.m_heading1 != previousHeading) {
            previousHeading = hit.m_heading1;
            if (parent)
                parent->expanded = true;
            parent = nullptr;
            if (!hit.m_heading1.empty()) {
                tree.push_back(SectionTreeItem{vantor::toUpperAscii(hit.m_heading1), std::nullopt, {}, false});
                parent = &tree.back();
            }
        }
        SectionTreeItem item{FormatSectionHit(hit), hit, {}, false};
        if (parent) {
            parent->children.push_back(std::move(item));
            parent->expanded = true;
        } else {
            tree.push_back(std::move(item));
        }
    }
    return tree;
}

} // namespace kvo
