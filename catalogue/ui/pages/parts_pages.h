// What the six pages of the catalogue's sheet share: their templates' ids, in tab order, and the
// headers every page needs (the page base, the hosted image viewer, the search hits). Each page is a
// class of its own in this folder.
#pragma once

#include "frame/lumen.h"
#include "pages/kvo_page.h"

#include "core/section_hits.h"

#include <string>
#include <vector>

namespace kvo::ui {

// Template ids of the pages.
inline constexpr int kVehiclePageTemplate = 1011, kContentPageTemplate = 1012, kIllustrationPageTemplate = 1013,
                     kPickListPageTemplate = 1014, kSearchPageTemplate = 1015, kAdminPageTemplate = 1019;

} // namespace kvo::ui
