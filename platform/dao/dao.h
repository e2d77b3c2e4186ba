// The Jet database stand-in: databases, record sets, their errors and the Jet SQL helpers.
#pragma once

#include "dao/dao_exception.h"
#include "dao/database.h"
#include "dao/date_time.h"
#include "dao/jet_like.h"
#include "dao/jet_sql.h"
#include "dao/recordset.h"
#include "dao/value.h"
