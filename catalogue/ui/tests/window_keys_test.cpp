// The catalogue window's keys as a dealer presses them: each key of the README's table on the
// real main window with the small sample, pressed with the keyboard focus in the list of the
// current page, and its effect checked (the dialog it opens, the list it changes, the place it
// returns to, the page it shows, the help it asks for). Then the keys whose commands became
// possible only just before the key, and the Back key with the focus inside the picture.
#include "frame/app_value_store.h"
#include "frame/kvo_app.h"
#include "frame/main_frame.h"
#include "frame/parts_view.h"
#include "framework/command_router.h"
#include "framework/template_dialog.h"
#include "lists/list_ctrl.h"
#include "lists/pick_ctrl.h"
#include "pages/illustration_page.h"
#include "pages/picklist_page.h"
#include "printing/print_dialog.h"
#include "catalogue_app_fixture.h"
#include "ui_test_app.h"

#include "base/atomic_file.h"
#include "core/language_texts.h"
#include "core/parts_doc.h"
#include "core/pick_list.h"
#include "core/tests/fake_value_store.h"
#include "messages/testing/fake_message_service.h"
#include "qtui/help_service.h"
#include "qtui/testing/fake_services.h"
#include "qtui/testing/test_application.h"
#include "testing/sample_data.h"
#include "testing/test_prefix.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

namespace kvo::ui {
namespace {

using kvo::ui::testing::registerCatalogueControls;
using kvo::ui::testing::ViewerControls;
using kvo::ui::testing::waitFor;
using vantor::messages::Answer;
using vantor::messages::FakeMessageService;

namespace fs = std::filesystem;

// Command ids of the edit commands and the pages of the sheet, as the bundle and view number them.
enum : int { kUndo = 0xE12B, kCut = 0xE123, kCopy = 0xE122 };
enum : int { kIllustrationIndex = 2, kPickListIndex = 3, kSearchIndex = 4 };

// Three part lines of the small sample's Arvo catalogue, and a fourth that is not picked.
CKVOTextline partLine(const char* partNo, std::int16_t lineNo)
{
    CKVOTextline line;
    line.m_catalogue = 1;
    line.m_group = 5;
    line.m_section = 3;
    line.m_lineNo = lineNo;
    line.m_partNo = partNo;
    line.m_description = partNo;
    line.m_orderQuantity = 1;
    return line;
}

class WindowKeys : public kvo::ui::testing::CatalogueAppFixture {
protected:
    // The frame shown and active, as the keys go to the focused window.
    void SetUp() override
    {
        CatalogueAppFixture::SetUp();
        if (HasFatalFailure())
            return;
        frame->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame));
        frame->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
    }

    CKVOPickCtrl* pickList() const { return view()->pickListPage()->List(); }
    std::vector<std::string> pickedPartNumbers() const
    {
        std::vector<std::string> numbers;
        for (int i = 0; i < pickList()->Model().rowCount(); ++i)
            if (const CKVOTextline* line = pickList()->Line(i))
                numbers.push_back(line->m_partNo);
        return numbers;
    }
    // The Arvo 1990 applied (a cut is undone only in the catalogue it came from), the pick-list
    // page current with three picked lines of it, the second one selected and the focus in its
    // list.
    QWidget* onPickListWithThreeLines()
    {
        if (doc->GetModelName() != "Arvo" && view()->GotoPartLocation("Arvo~1990~5~3") != 0)
            return nullptr;
        for (const CKVOTextline& line : {partLine("9746686", 1), partLine("9158226", 2), partLine("3516165", 3)})
            app->GetPickList().AddItem(line);
        view()->pickListPage()->RefreshList();
        view()->sheet()->setActivePage(kPickListIndex);
        pickList()->SetCurSel(1);
        const CKVOTextline* line = pickList()->Line(1);
        selectedPart = line ? line->m_partNo : std::string();
        return pickList();
    }
    // The illustration page of group 4 section 2 of the Arvo 1990, left for the section a line
    // refers to (group 2 section 1); the focus in the part list.
    QWidget* onIllustrationAfterGoingToAReferencedSection()
    {
        CPartsView* v = view();
        if (v->GotoPartLocation("Arvo~1990~4~2") != 0)
            return nullptr;
        CPartsPageIllustration* page = v->illustrationPage();
        int reference = -1;
        for (int i = 0; i < page->PartList()->Model().rowCount(); ++i)
            if (const CKVOTextline* line = page->Line(i); line && line->m_groupRef == 2 && line->m_sectionRef == 1)
                reference = i;
        if (reference < 0)
            return nullptr;
        page->PartList()->SetCurSel(reference);
        page->OnGoToSection();
        if (doc->GetGroup() != 2 || doc->GetSection() != 1)
            return nullptr;
        return page->PartList();
    }
    // Puts the keyboard focus on `widget` as a click would, and fails when it does not take it.
    void focus(QWidget* widget)
    {
        ASSERT_NE(widget, nullptr);
        widget->setFocus(Qt::MouseFocusReason);
        ASSERT_TRUE(waitFor([widget] { return QApplication::focusWidget() == widget; }, 5000))
            << "the focus is on "
            << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "nothing");
    }
    // The menu of the menu bar that holds the command.
    QMenu* menuOf(int id) const
    {
        const QAction* command = frame->router()->action(id);
        for (QMenu* menu : frame->menuBar()->findChildren<QMenu*>())
            if (menu->actions().contains(const_cast<QAction*>(command)))
                return menu;
        return nullptr;
    }

    std::string selectedPart; // the picked line selected before the key
};

// One key of the README's table: where the dealer is when pressing it (the widget that has the
// focus), the key, and what it must have done.
struct KeyCase {
    const char* keys;
    std::function<QWidget*()> arrange;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    std::function<void()> check;
};

TEST_F(WindowKeys, EveryKeyOfTheTableDoesItsCommandFromTheListOfTheCurrentPage)
{
    const fs::path saved = vantor::testing::prefix() / "keys.epl";
    int printDialogs = 0;
    bool filterBefore = false;
    std::size_t helpBefore = 0;

    const KeyCase cases[] = {
        {"Ctrl+O",
         [&] {
             dialogs->answer("open", std::nullopt);
             return onPickListWithThreeLines();
         },
         Qt::Key_O, Qt::ControlModifier,
         [&] {
             const auto records = dialogs->records();
             ASSERT_EQ(records.size(), 1u);
             EXPECT_EQ(records[0].kind, "open");
             EXPECT_NE(records[0].detail.find("*.epl"), std::string::npos) << records[0].detail;
             EXPECT_EQ(pickedPartNumbers().size(), 3u); // cancelled: the list stays
         }},
        {"Ctrl+S",
         [&] {
             dialogs->answer("save", saved.string());
             messages->answer(Answer::No); // keep the list after saving
             return onPickListWithThreeLines();
         },
         Qt::Key_S, Qt::ControlModifier,
         [&] {
             const auto records = dialogs->records();
             ASSERT_EQ(records.size(), 1u);
             EXPECT_EQ(records[0].kind, "save");
             ASSERT_TRUE(fs::exists(saved));
             // The file's fields hold their values as text: each picked part number is in it.
             const std::string written = vantor::readWholeFile(saved);
             for (const char* partNo : {"9746686", "9158226", "3516165"})
                 EXPECT_NE(written.find(partNo), std::string::npos) << partNo;
             EXPECT_EQ(pickedPartNumbers().size(), 3u);
         }},
        {"Ctrl+P",
         [&] {
             TemplateDialog::SetModalHook([&](TemplateDialog& dialog) {
                 if (dynamic_cast<CKVOPrintDialog*>(&dialog))
                     ++printDialogs;
                 return IDCANCEL;
             });
             return onPickListWithThreeLines();
         },
         Qt::Key_P, Qt::ControlModifier,
         [&] {
             EXPECT_EQ(printDialogs, 1);
             EXPECT_TRUE(printers->jobs().empty()); // cancelled
         }},
        {"Ctrl+C", [&] { return onPickListWithThreeLines(); }, Qt::Key_C, Qt::ControlModifier,
         [&] {
             ASSERT_FALSE(selectedPart.empty());
             EXPECT_EQ(doc->GetLineBufferMode(), CPartsDoc::Copy);
             ASSERT_EQ(doc->GetLineBufferSize(), 1u);
             ASSERT_NE(doc->GetFirstUndoLine(), nullptr);
             EXPECT_EQ(doc->GetFirstUndoLine()->m_partNo, selectedPart);
             EXPECT_EQ(pickedPartNumbers().size(), 3u);
         }},
        {"Ctrl+X", [&] { return onPickListWithThreeLines(); }, Qt::Key_X, Qt::ControlModifier,
         [&] {
             EXPECT_EQ(doc->GetLineBufferMode(), CPartsDoc::Cut);
             const auto numbers = pickedPartNumbers();
             EXPECT_EQ(numbers.size(), 2u);
             EXPECT_EQ(std::find(numbers.begin(), numbers.end(), selectedPart), numbers.end());
         }},
        {"Ctrl+Z",
         [&] {
             QWidget* list = onPickListWithThreeLines();
             frame->router()->route(kCut);
             return list;
         },
         Qt::Key_Z, Qt::ControlModifier,
         [&] {
             EXPECT_EQ(doc->GetLineBufferMode(), CPartsDoc::None);
             const auto numbers = pickedPartNumbers();
             EXPECT_EQ(numbers.size(), 3u);
             EXPECT_NE(std::find(numbers.begin(), numbers.end(), selectedPart), numbers.end());
         }},
        {"Ctrl+V",
         [&] {
             QWidget* list = onPickListWithThreeLines();
             doc->CopyLine(partLine("1234567", 4), false, true);
             return list;
         },
         Qt::Key_V, Qt::ControlModifier,
         [&] {
             const auto numbers = pickedPartNumbers();
             EXPECT_EQ(numbers.size(), 4u);
             EXPECT_NE(std::find(numbers.begin(), numbers.end(), "1234567"), numbers.end());
         }},
        {"Ctrl+F",
         [&] {
             filterBefore = doc->GetFilterSwitch() != 0;
             return onPickListWithThreeLines();
         },
         Qt::Key_F, Qt::ControlModifier,
         [&] {
             EXPECT_EQ(doc->GetFilterSwitch() != 0, !filterBefore);
             EXPECT_EQ(frame->router()->commandState(CMainFrame::ID_VIEW_FILTER).checked, !filterBefore);
         }},
        {"Alt+Left", [&] { return onIllustrationAfterGoingToAReferencedSection(); }, Qt::Key_Left, Qt::AltModifier,
         [&] {
             EXPECT_EQ(doc->GetGroup(), 4);
             EXPECT_EQ(doc->GetSection(), 2);
             EXPECT_EQ(view()->sheet()->activeIndex(), kIllustrationIndex);
         }},
        {"F1",
         [&] {
             helpBefore = help->requests().size();
             return onPickListWithThreeLines();
         },
         Qt::Key_F1, Qt::NoModifier,
         [&] {
             const auto requests = help->requests();
             ASSERT_EQ(requests.size(), helpBefore + 1);
             // The pick-list page's topic: its template 1014 among the help's context numbers.
             EXPECT_EQ(requests.back().data, 0x20000u + 1014u);
             EXPECT_EQ(requests.back().command,
                       requests.back().htmlHelp ? vantor::qtui::kHtmlHelpContext : vantor::qtui::kHelpContext);
         }},
        {"Shift+F1",
         [&] {
             helpBefore = help->requests().size();
             return onPickListWithThreeLines();
         },
         Qt::Key_F1, Qt::ShiftModifier,
         [&] {
             const auto requests = help->requests();
             ASSERT_EQ(requests.size(), helpBefore + 1);
             EXPECT_EQ(requests.back().command,
                       requests.back().htmlHelp ? vantor::qtui::kHtmlHelpDisplayToc : vantor::qtui::kHelpIndex);
         }},
        {"Ctrl+Tab", [&] { return onPickListWithThreeLines(); }, Qt::Key_Tab, Qt::ControlModifier,
         [&] { EXPECT_EQ(view()->sheet()->activeIndex(), kSearchIndex); }},
        // X delivers Ctrl+Shift+Tab as Backtab with both modifiers.
        {"Ctrl+Shift+Tab", [&] { return onPickListWithThreeLines(); }, Qt::Key_Backtab,
         Qt::ControlModifier | Qt::ShiftModifier,
         [&] { EXPECT_EQ(view()->sheet()->activeIndex(), kIllustrationIndex); }},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.keys);
        // Each key starts from an empty pick list and line buffer, on the vehicle page.
        TemplateDialog::SetModalHook(nullptr);
        view()->pickListPage()->ClearPickList();
        doc->ClearClipboard();
        doc->SetLineBufferMode(CPartsDoc::None);
        view()->sheet()->setActivePage(0);
        messages = std::make_shared<FakeMessageService>();
        vantor::messages::setMessageService(messages);
        dialogs = std::make_shared<vantor::qtui::FakeDialogService>();
        vantor::qtui::setDialogService(dialogs);

        QWidget* where = c.arrange();
        ASSERT_NO_FATAL_FAILURE(focus(where));
        QTest::keyClick(where, c.key, c.modifiers);
        c.check();
        TemplateDialog::SetModalHook(nullptr);
    }
}

// A key's command is asked whether it can run when the key comes, not when the menu or the
// toolbar last showed it: undo after the Edit menu showed it disabled (undo has no toolbar button
// that would bring it up to date), copy pressed right after the line was selected.
TEST_F(WindowKeys, AKeyRunsItsCommandAsSoonAsTheCommandCanRun)
{
    // Each case: what happens before the key, the key, and what it must have done.
    struct Case {
        const char* name;
        std::function<void()> before;
        Qt::Key key;
        std::function<void()> check;
    };
    const Case cases[] = {
        {"undo after the Edit menu showed it disabled",
         [&] {
             QMenu* edit = menuOf(kUndo);
             ASSERT_NE(edit, nullptr);
             emit edit->aboutToShow();
             ASSERT_FALSE(frame->router()->action(kUndo)->isEnabled());
             ASSERT_TRUE(frame->router()->route(kCut));
             ASSERT_EQ(pickedPartNumbers().size(), 2u);
         },
         Qt::Key_Z,
         [&] {
             const auto numbers = pickedPartNumbers();
             EXPECT_EQ(numbers.size(), 3u);
             EXPECT_NE(std::find(numbers.begin(), numbers.end(), selectedPart), numbers.end());
         }},
        {"copy right after selecting a line",
         [&] {
             pickList()->SetCurSel(-1);
             frame->router()->updateToolBarActions();
             ASSERT_FALSE(frame->router()->action(kCopy)->isEnabled());
             pickList()->SetCurSel(1);
         },
         Qt::Key_C,
         [&] {
             EXPECT_EQ(doc->GetLineBufferMode(), CPartsDoc::Copy);
             ASSERT_EQ(doc->GetLineBufferSize(), 1u);
             EXPECT_EQ(doc->GetFirstUndoLine()->m_partNo, selectedPart);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        view()->pickListPage()->ClearPickList();
        doc->ClearClipboard();
        doc->SetLineBufferMode(CPartsDoc::None);
        QWidget* list = onPickListWithThreeLines();
        ASSERT_NO_FATAL_FAILURE(focus(list));
        ASSERT_NO_FATAL_FAILURE(c.before());
        QTest::keyClick(list, c.key, Qt::ControlModifier);
        c.check();
    }
}

// The same window with the real picture viewer: the picture takes the keyboard focus when clicked
// or reached by Shift+Tab from the tabs beside it, and Alt+Left pressed there goes back.
class PictureKeys : public WindowKeys {
protected:
    ViewerControls viewers() const override { return ViewerControls::Real; }
};

TEST_F(PictureKeys, AltLeftGoesBackWithTheFocusInsideThePicture)
{
    struct Case {
        const char* name;
        std::function<void(CPartsPageIllustration*, QWidget*)> focusPicture;
    };
    const Case cases[] = {
        {"clicked",
         [](CPartsPageIllustration*, QWidget* picture) {
             const QPoint centre = picture->rect().center();
             QWidget* target = picture->childAt(centre);
             if (!target)
                 target = picture;
             QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, target->mapFrom(picture, centre));
         }},
        {"Shift+Tab from the tabs",
         [](CPartsPageIllustration* page, QWidget*) {
             page->Tabs()->setFocus(Qt::TabFocusReason);
             QTest::keyClick(page->Tabs(), Qt::Key_Backtab, Qt::ShiftModifier);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        view()->sheet()->setActivePage(0);
        ASSERT_NE(onIllustrationAfterGoingToAReferencedSection(), nullptr);
        CPartsPageIllustration* page = view()->illustrationPage();
        ASSERT_EQ(view()->sheet()->activePage(), page);
        ASSERT_TRUE(page->PictureLoaded());
        QWidget* picture = page->Viewer().widget();
        ASSERT_NE(picture, nullptr);
        ASSERT_TRUE(picture->isVisible());
        page->PartList()->setFocus();
        c.focusPicture(page, picture);
        const auto inPicture = [picture] {
            QWidget* focused = QApplication::focusWidget();
            return focused && (focused == picture || picture->isAncestorOf(focused));
        };
        ASSERT_TRUE(waitFor(inPicture, 5000))
            << "the focus is on "
            << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "nothing");
        ASSERT_EQ(doc->GetGroup(), 2);
        ASSERT_EQ(doc->GetSection(), 1);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left, Qt::AltModifier);
        EXPECT_EQ(doc->GetGroup(), 4);
        EXPECT_EQ(doc->GetSection(), 2);
    }
}

} // namespace
} // namespace kvo::ui
