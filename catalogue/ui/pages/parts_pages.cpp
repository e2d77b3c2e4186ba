#include "pages/parts_pages.h"

// The page classes' meta-objects live here; the pages' behaviour is in their own files.
