// The six pages of the catalogue's sheet, in tab order. Each shows its template with the default
// button; the behaviour of each page (its lists, its answers to the queries and the forwarded
// commands) is built in the page's own files, which replace the class here.
#pragma once

#include "frame/hosted_controls.h"
#include "pages/kvo_page.h"

#include "core/section_hits.h"

#include <string>
#include <vector>

namespace kvo::ui {

// Template ids of the pages.
inline constexpr int kVehiclePageTemplate = 1011, kContentPageTemplate = 1012, kIllustrationPageTemplate = 1013,
                     kPickListPageTemplate = 1014, kSearchPageTemplate = 1015, kAdminPageTemplate = 1019;

} // namespace kvo::ui
