// The catalogue's first start-up steps, in a program of their own: the fontconfig opens counted
// here (font_config_count.cpp) would count any other test's too.
#include "app/catalogue_start_up.h"
#include "font_config_count.h"

#include "core/edition.h"

#include <QApplication>
#include <QFontMetrics>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using kvo::ui::testing::FontConfigBuilds;

// The warm-up thread's configuration is held up in its read (font_config_count.cpp) while the
// application is made and lays out its first text, which fontconfig would otherwise meet
// half-built and build a second time.
TEST(CatalogueStartUpTest, BuildsFontConfigurationOnceBeforeTheFirstText)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static char name[] = "KVO.EXE";
    static char* argv[] = {name, nullptr};
    static int argc = 1;
    const kvo::ui::CatalogueStartUp startUp(kvo::Edition::First, argc, argv);
    EXPECT_GT(QFontMetrics(QApplication::font()).height(), 0);
    EXPECT_EQ(FontConfigBuilds(), 1);
}

} // namespace
