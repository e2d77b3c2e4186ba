#include "ui_test_app.h"

#include "base/atomic_file.h"
#include "qtui/testing/test_application.h"
#include "testing/run_program.h"
#include "testing/test_prefix.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFont>
#include <QTest>
#include <clocale>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace kvo::ui::testing {

namespace {

// The application exists before any case makes a widget, with the pinned font.
class QtEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        vantor::qtui::testApplication();
        QApplication::setFont(QFont(kTestFontFace, kTestFontPoints));
    }
};

[[maybe_unused]] const auto* const g_environment = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

// A case that starts the program installs the language's dialog font as the application's font
// and the user's locale; both outlive the case, so every case ends with the pinned font and the
// locale it started with, and the next case measures text as it would alone.
class ProcessStateReset : public ::testing::EmptyTestEventListener {
public:
    void OnTestStart(const ::testing::TestInfo&) override
    {
        const char* locale = std::setlocale(LC_ALL, nullptr);
        m_locale = locale ? locale : "C";
    }
    void OnTestEnd(const ::testing::TestInfo&) override
    {
        if (QApplication::instance())
            QApplication::setFont(QFont(kTestFontFace, kTestFontPoints));
        std::setlocale(LC_ALL, m_locale.c_str());
    }

private:
    std::string m_locale;
};

[[maybe_unused]] const bool g_stateReset = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new ProcessStateReset);
    return true;
}();

} // namespace

std::shared_ptr<const vantor::resources::Bundle> shippedBundle(const std::string& name)
{
    const auto file = vantor::testing::buildDir() / "bin" / (name + ".json");
    return std::make_shared<const vantor::resources::Bundle>(
        vantor::resources::Bundle::parse(vantor::readWholeFile(file), file));
}

std::string testBundleText()
{
    const auto file = vantor::testing::buildDir() / "bin" / "KVO_ENG.json";
    nlohmann::json root = nlohmann::json::parse(vantor::readWholeFile(file));
    root["dialogFont"] = {{"face", kTestFontFace}, {"points", kTestFontPoints}};
    root["strings"]["1345"] = kTestFontFace;
    return root.dump(1);
}

std::shared_ptr<const vantor::resources::Bundle> testBundle()
{
    const auto file = vantor::testing::buildDir() / "bin" / "KVO_ENG.json";
    return std::make_shared<const vantor::resources::Bundle>(vantor::resources::Bundle::parse(testBundleText(), file));
}

bool waitFor(const std::function<bool()>& done, int boundMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > boundMs)
            return false;
        QTest::qWait(10);
    }
    return true;
}

void registerControl(const std::filesystem::path& library)
{
    const auto result = vantor::testing::runProgram(vantor::testing::program("regsvr32"), {"/s", library.string()});
    ASSERT_EQ(result.exit, 0) << library;
}

void registerCatalogueControls(ViewerControls viewers)
{
    const std::filesystem::path build = vantor::testing::buildDir();
    if (viewers == ViewerControls::Recording) {
        registerControl(build / "tests" / "RecordingLumen.OCX");
    } else {
        for (const char* file : {"Lumen.OCX", "CGMVIEW.OCX"})
            registerControl(build / "bin" / file);
    }
    for (const char* file : {"VIN.OCX", "MSMASK32.OCX", "Tesmark.OCX"})
        registerControl(build / "bin" / file);
}

} // namespace kvo::ui::testing
