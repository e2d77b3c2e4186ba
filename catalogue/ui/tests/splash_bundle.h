// The splash's tests' language: a bundle "xxx" in the test's prefix (folder "app") whose picture for
// the first edition is app/plain.png, loaded as the running language with the splash enabled; and
// its end, which hides the splash and leaves no language loaded.
#pragma once

#include "dialogs/splash_window.h"

#include "core/language_library.h"
#include "core/language_texts.h"
#include "testing/test_prefix.h"

#include <QImage>
#include <QString>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace kvo::ui::testing {

// `strings` is the bundle's "strings" object, in JSON.
inline void loadSplashBundle(const QImage& picture, const std::string& strings)
{
    const std::filesystem::path folder = vantor::testing::prefix() / "app";
    std::filesystem::create_directories(folder);
    ASSERT_TRUE(picture.save(QString::fromStdString((folder / "plain.png").string())));
    vantor::testing::writeFile(folder / "KVO_xxx.json", R"({"format": 1, "language": "xxx", "strings": )" + strings +
                                                            R"(, "bitmaps": {"1040": "plain.png"}})");
    LanguageLibraryHooks hooks;
    hooks.folder = folder;
    SetLanguageLibraryHooks(hooks);
    ASSERT_TRUE(LoadLanguageLibrary("xxx"));
    EnableSplash(true);
}

inline void unloadSplashBundle()
{
    HideSplash();
    EnableSplash(false);
    SetLanguageLibraryHooks({});
    SetLanguageBundle(nullptr);
}

} // namespace kvo::ui::testing
