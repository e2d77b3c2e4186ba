// Refreshing a part line kept outside the catalogue (in a pick list or its file) with the
// catalogue's current data.
#pragma once

#include "core/textline.h"

namespace kvo {

// false when the catalogue has no such line, which leaves the line as it was.
class ITextlineReloader {
public:
    virtual ~ITextlineReloader() = default;
    virtual bool ReloadTextline(CKVOTextline* line) = 0;
};

} // namespace kvo
