/* All public headers of libtrevane. */
#ifndef TREVANE_TREVANE_H
#define TREVANE_TREVANE_H

#include "trevane/types.h"
#include "trevane/sh.h"
#include "trevane/st.h"
#include "trevane/ist.h"
#include "trevane/c.h"
#include "trevane/sm.h"
#include "trevane/errmsg.h"
#include "trevane/hs.h"
#include "trevane/as.h"
#include "trevane/f.h"
#include "trevane/bf.h"
#include "trevane/ifc.h"
#include "trevane/tim.h"
#include "trevane/tid.h"
#include "trevane/ostrelreg.h"
#include "trevane/sld.h"
#include "trevane/vtv.h"
/* Modules that join the library in folders of their own. */
#if __has_include("trevane/qzm.h")
#include "trevane/qzm.h"
#endif
#if __has_include("trevane/cli.h")
#include "trevane/cli.h"
#endif
#if __has_include("trevane/euc.h")
#include "trevane/euc.h"
#endif
#if __has_include("trevane/eep.h")
#include "trevane/eep.h"
#endif

#endif
