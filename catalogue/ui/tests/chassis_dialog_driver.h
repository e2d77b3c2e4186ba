// The chassis-number dialog as a user works it: opened through a view's command, the prefix and
// the chassis number typed, decoded when asked, and OK (or Cancel) pressed. What the dialog had
// decoded by then is reported.
#pragma once

#include "frame/parts_view.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace kvo::ui::testing {

struct ChassisDialogRun {
    int answer = 0;                // IDOK when OK closed the dialog, else IDCANCEL
    std::vector<std::string> rows; // the decoded items, "name|code|value"
    std::string model;
    int year = 0;
    bool decoded = false;
    std::int32_t bodyStyles = 0;
};

ChassisDialogRun runChassisDialog(CPartsView& view, const std::string& prefix, const std::string& chassis, bool decode,
                                  bool ok = true);

} // namespace kvo::ui::testing
