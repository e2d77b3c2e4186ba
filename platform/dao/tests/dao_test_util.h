// Helpers shared by the database tests.
#pragma once

#include "dao/dao_exception.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace vantor::dao::testing {

// The DAO error number that `action` raises; 0 when it raises none.
inline long daoErrorOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const CDaoException& e) {
        EXPECT_NE(e.m_pErrorInfo, nullptr);
        return e.m_pErrorInfo->m_lErrorCode;
    }
    return 0;
}

} // namespace vantor::dao::testing
