// The document's Qt services: the document's copy and clear on the application clipboard (text of
// other programs stays), and the application's help requests on the help service.
#include "frame/document_services_qt.h"
#include "frame/kvo_app.h"

#include "core/language_library.h"
#include "core/parts_doc.h"
#include "qtui/help_service.h"
#include "qtui/testing/fake_services.h"
#include "qtui/testing/test_application.h"
#include "testing/test_prefix.h"

#include <QClipboard>
#include <QGuiApplication>

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace kvo::ui {
namespace {

TEST(DocumentClipboard, TheDocumentsTextReachesTheApplicationClipboardAndOnlyItGoesAgain)
{
    vantor::qtui::testApplication();
    QClipboard* system = QGuiApplication::clipboard();
    system->setText("from another program");
    QtClipboard clipboard;
    {
        CPartsDoc doc(Edition::First, vantor::testing::prefix());
        doc.SetClipboard(&clipboard);
        doc.ClearClipboard();
        EXPECT_EQ(system->text().toStdString(), "from another program");

        CKVOTextline line;
        line.m_partNo = "X1234567";
        ASSERT_TRUE(doc.CopyLine(line, true, false));
        EXPECT_EQ(system->text().toStdString(), "from another program1234567");
        ASSERT_TRUE(doc.CopyLine(line, true, true));
        EXPECT_EQ(system->text().toStdString(), "1234567");
        doc.ClearClipboard();
        EXPECT_TRUE(system->text().isEmpty());

        ASSERT_TRUE(doc.CopyLine(line, true, true));
        system->setText("copied later elsewhere");
    } // the document clears at its end
    EXPECT_EQ(system->text().toStdString(), "copied later elsewhere");
}

TEST(AppHelp, HelpRequestsGoToTheHelpServiceInTheFormOfTheHelpFile)
{
    const fs::path folder = vantor::testing::prefix() / "app";
    vantor::testing::writeFile(folder / "kvo_ENG.hlp", "help");
    vantor::testing::writeFile(folder / "kvo_DEU.chm", "help");
    vantor::testing::writeFile(folder / "news.chm", "news");
    vantor::testing::writeFile(folder / "news.hlp", "news");
    LanguageLibraryHooks hooks;
    hooks.folder = folder;
    SetLanguageLibraryHooks(hooks);
    auto help = std::make_shared<vantor::qtui::FakeHelpService>();
    auto previous = vantor::qtui::setHelpService(help);
    using vantor::qtui::HelpRequest;

    CKVOApp app("/opt/kvo/KVO.EXE", {});
    ASSERT_FALSE(app.LocateHelpFile("ENG", "chm"));
    ASSERT_TRUE(app.LocateHelpFile("ENG", "hlp"));
    EXPECT_TRUE(app.WinHelp(42, vantor::qtui::kHelpContext));
    ASSERT_TRUE(app.LocateHelpFile("DEU", "chm"));
    EXPECT_TRUE(app.WinHelp(42, vantor::qtui::kHelpContext));
    EXPECT_TRUE(app.WinHelp(0, vantor::qtui::kHelpIndex));
    // Without an extension the ".chm" form is tried first, and it opens.
    EXPECT_TRUE(app.OpenHelpFile((folder / "news").string(), vantor::qtui::kHelpContext));
    EXPECT_FALSE(app.OpenHelpFile((folder / "missing.chm").string(), vantor::qtui::kHelpContext));

    EXPECT_EQ(help->requests(),
              (std::vector<HelpRequest>{{folder / "kvo_ENG.hlp", false, vantor::qtui::kHelpContext, 42},
                                        {folder / "kvo_DEU.chm", true, vantor::qtui::kHtmlHelpContext, 42},
                                        {folder / "kvo_DEU.chm", true, vantor::qtui::kHtmlHelpDisplayToc, 0},
                                        {folder / "news.chm", true, vantor::qtui::kHtmlHelpDisplayToc, 0}}));
    vantor::qtui::setHelpService(previous);
    // The help file is the program's: leave a WinHelp file behind, as a start without ".chm" would.
    app.LocateHelpFile("ENG", "hlp");
    SetLanguageLibraryHooks({});
}

} // namespace
} // namespace kvo::ui
