// Qt's print support is loaded with the first print, not with the program: a program of the
// platform starts without it and prints through the module that brings it.
#include "qtui/printer_service.h"

#include "testing/test_prefix.h"

#include <QApplication>
#include <QPainter>
#include <QPrinter>

#include <gtest/gtest.h>

#include <link.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace vantor::qtui {
namespace {

// A shared object whose path holds `name` is loaded in this process.
bool loaded(const std::string& name)
{
    struct Search {
        const std::string& name;
        bool found = false;
    } search{name};
    ::dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void* data) {
            auto& s = *static_cast<Search*>(data);
            if (info->dlpi_name && std::string(info->dlpi_name).find(s.name) != std::string::npos)
                s.found = true;
            return 0;
        },
        &search);
    return search.found;
}

TEST(PrintSupport, IsLoadedWithTheFirstPrintNotWithTheProgram)
{
    int argc = 1;
    char name[] = "print_support_tests";
    char* argv[] = {name, nullptr};
    QApplication application(argc, argv);
    EXPECT_FALSE(loaded("libQt6PrintSupport.so"));
    EXPECT_FALSE(loaded("libvantor_print_support.so"));

    const std::filesystem::path file = vantor::testing::prefix() / "job.pdf";
    PdfFilePrinterService printers(file, 72);
    const PrintJob job{"Job", false, [](QPrinter& printer) {
                           QPainter painter(&printer);
                           painter.drawText(QPointF(20, 20), QStringLiteral("Printed"));
                           return painter.isActive();
                       }};
    EXPECT_EQ(printers.print(job), PrintOutcome::Printed);
    std::ifstream pdf(file, std::ios::binary);
    std::string magic(4, '\0');
    pdf.read(magic.data(), 4);
    EXPECT_EQ(magic, "%PDF");
    EXPECT_TRUE(loaded("libvantor_print_support.so"));
    EXPECT_TRUE(loaded("libQt6PrintSupport.so"));
}

} // namespace
} // namespace vantor::qtui
