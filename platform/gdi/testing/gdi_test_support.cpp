/*
 * Before any test runs, a gtest global environment sets Qt's platform and screen text and, when no
 * application exists yet, creates a QApplication, which it destroys after every test has finished.
 * Helpers below compare pixels by their RGB values alone.
 */
#include "gdi/testing/gdi_test_support.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace vantor::gdi::testing {

namespace {

class QtEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
        ::setenv("VANTOR_SCREEN", "320x240mm@1024x768", 1);
        if (!QCoreApplication::instance())
            m_app = std::make_unique<QApplication>(m_argc, m_argv);
    }
    void TearDown() override { m_app.reset(); }

private:
    // QApplication keeps references to argc and argv, so they are members that live as long as
    // m_app.
    int m_argc = 1;
    char m_name[16] = "gdi_tests";
    char* m_argv[2] = {m_name, nullptr};
    std::unique_ptr<QApplication> m_app;
};

// Registering during static initialisation puts the environment in place before the tests run;
// gtest takes ownership of the pointer.
[[maybe_unused]] ::testing::Environment* const kEnvironment = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

} // namespace

QImage whiteImage(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(Qt::white);
    return image;
}

QRect inkedBox(const QImage& image, QColor background)
{
    const QRgb bg = background.rgb();
    QRect box;
    // Alpha is forced to 0xFF on both sides, so only RGB counts. A null QRect united with a pixel
    // becomes that pixel: inked pixels (3, 4) and (7, 2) give QRect(3, 2, 5, 3).
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if ((image.pixel(x, y) | 0xFF000000u) != (bg | 0xFF000000u))
                box |= QRect(x, y, 1, 1);
    return box;
}

QColor pixel(const QImage& image, int x, int y)
{
    return QColor(image.pixel(x, y) | 0xFF000000u);
}

} // namespace vantor::gdi::testing
