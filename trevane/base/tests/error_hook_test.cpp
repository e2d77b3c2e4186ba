// A host program that shows its own error box: libtrevane calls the program's hook.
#include <gtest/gtest.h>

#include <string>

#include "trevane/errmsg.h"

namespace {
std::string g_seen;
} // namespace

extern "C" __attribute__((visibility("default"))) int trevane_error_box_hook(const char* caption, const char* text)
{
    g_seen = std::string(caption) + "|" + text;
    return 2;
}

TEST(ErrorBox, HostHookShowsTheBoxAndGivesTheAnswer)
{
    EXPECT_EQ(ERRMSG_DisplayError("no module"), 2);
    EXPECT_EQ(g_seen, "Error|no module");
}
