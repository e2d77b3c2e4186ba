#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace vantor::testing {
void installPrefixPerTest();
} // namespace vantor::testing

int main(int argc, char** argv)
{
    ::testing::InitGoogleMock(&argc, argv);
    vantor::testing::installPrefixPerTest();
    return RUN_ALL_TESTS();
}
