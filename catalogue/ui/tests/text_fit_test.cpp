// The catalogue's windows as the shipped bundles lay them out: on every page and in the status
// bar, at 800 x 600 and at 1280 x 1024, no combo box, edit or status pane cuts the text it shows
// for the sample's vehicle and section, and every toolbar button is shown (at 800 x 600 the
// language box gives way to them, its list showing the names whole); in no template of a shipped
// bundle (the German ones with the longest texts) does a label, button or group box cut its own
// text. Widths are measured as the controls draw (QFontMetrics of the control's own font) against
// the room their style leaves for text.
#include "app/kvoshot_section.h"

#include "frame/app_value_store.h"
#include "frame/kvo_app.h"
#include "frame/main_frame.h"
#include "frame/parts_view.h"
#include "framework/command_router.h"
#include "framework/property_sheet.h"
#include "framework/dialog_units.h"
#include "framework/template_builder.h"
#include "ui_test_app.h"

#include "core/kvo_value_store_client.h"
#include "core/language_texts.h"
#include "core/parts_doc.h"
#include "base/atomic_file.h"
#include "core/tests/fake_value_store.h"
#include "messages/testing/fake_message_service.h"
#include "qtui/testing/fake_services.h"
#include "qtui/testing/test_application.h"
#include "testing/run_program.h"
#include "testing/sample_data.h"
#include "testing/test_prefix.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QToolBar>

#include <gtest/gtest.h>

#include <filesystem>

namespace kvo::ui {
namespace {

namespace fs = std::filesystem;

// The room a control leaves for one line of its text, as its style lays it out.
QSize textRoom(const QWidget* widget)
{
    if (const auto* box = qobject_cast<const QComboBox*>(widget)) {
        QStyleOptionComboBox option;
        option.initFrom(box);
        option.editable = box->isEditable();
        option.frame = box->hasFrame();
        option.currentText = box->currentText();
        return box->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, box).size();
    }
    if (const auto* edit = qobject_cast<const QLineEdit*>(widget)) {
        // QLineEdit keeps two pixels of margin on either side inside its frame.
        const int frame =
            edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, edit) : 0;
        const QMargins margins = edit->textMargins();
        return {edit->width() - 2 * frame - 4 - margins.left() - margins.right(),
                edit->height() - 2 * frame - margins.top() - margins.bottom()};
    }
    if (const auto* label = qobject_cast<const QLabel*>(widget))
        return label->contentsRect().size() - QSize(2 * label->margin(), 2 * label->margin());
    return widget->size();
}

QString shownText(const QWidget* widget)
{
    if (const auto* box = qobject_cast<const QComboBox*>(widget))
        return box->currentText();
    if (const auto* edit = qobject_cast<const QLineEdit*>(widget))
        return edit->echoMode() == QLineEdit::Normal ? edit->text() : QString();
    if (const auto* label = qobject_cast<const QLabel*>(widget))
        return label->text();
    return {};
}

// "where: text (needs W x H, has W x H)" for a control that cuts its text, else empty.
std::string cutText(const QWidget* widget, const std::string& where)
{
    const QString text = shownText(widget);
    if (text.isEmpty())
        return {};
    const QFontMetrics metrics(widget->font());
    const QSize needed(metrics.horizontalAdvance(text), metrics.height());
    const QSize room = textRoom(widget);
    if (needed.width() <= room.width() && needed.height() <= room.height())
        return {};
    return where + " " + widget->metaObject()->className() + " '" + widget->objectName().toStdString() + "': '" +
           text.toStdString() + "' needs " + std::to_string(needed.width()) + "x" + std::to_string(needed.height()) +
           ", has " + std::to_string(room.width()) + "x" + std::to_string(room.height());
}

struct BundleCase {
    const char* program;
    const char* bundle; // the shipped bundle the program runs on
};

class ShippedLayouts : public ::testing::TestWithParam<BundleCase> {
protected:
    void SetUp() override
    {
        vantor::qtui::testApplication().setQuitOnLastWindowClosed(false);
        // The program starts with the platform's font, as KVO.EXE does, not the tests' pinned one.
        pinnedFont = QApplication::font();
        QApplication::setFont(QFontDatabase::systemFont(QFontDatabase::GeneralFont));
        sample = vantor::testing::installSmallSample();
        kvo::ui::testing::registerCatalogueControls(kvo::ui::testing::ViewerControls::Real);
        previousMessages = vantor::messages::setMessageService(messages);
        previousDialogs = vantor::qtui::setDialogService(dialogs);
        CPartsView::ResetProgramState();
        AppValueStore::SetConnector([this](CKVOValueStoreClient& client) -> std::shared_ptr<void> {
            client.AttachStore(store);
            return store;
        });
        CPartsView::SetHostWindowCheck([](std::int32_t) { return true; });
    }
    void TearDown() override
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        CPartsView::SetHostWindowCheck(nullptr);
        app.reset();
        AppValueStore::SetConnector(nullptr);
        vantor::messages::setMessageService(previousMessages);
        vantor::qtui::setDialogService(previousDialogs);
        SetLanguageBundle(nullptr);
        QApplication::setFont(pinnedFont);
    }

    QFont pinnedFont;
    vantor::testing::SamplePaths sample;
    std::shared_ptr<vantor::messages::FakeMessageService> messages =
        std::make_shared<vantor::messages::FakeMessageService>();
    std::shared_ptr<vantor::qtui::FakeDialogService> dialogs = std::make_shared<vantor::qtui::FakeDialogService>();
    std::shared_ptr<vantor::messages::MessageService> previousMessages;
    std::shared_ptr<vantor::qtui::DialogService> previousDialogs;
    std::shared_ptr<kvo::testing::FakeValueStore> store = std::make_shared<kvo::testing::FakeValueStore>();
    std::unique_ptr<CKVOApp> app;
};

TEST_P(ShippedLayouts, NoComboBoxEditOrStatusPaneCutsItsTextAndTheToolbarShowsEveryButton)
{
    const BundleCase& c = GetParam();
    const std::string prefix = std::string(c.program).substr(0, 3);
    // The program runs on the bundle under test in place of its English one.
    if (std::string(c.bundle) != prefix + "_ENG")
        fs::copy_file(sample.appDir / (std::string(c.bundle) + ".json"), sample.appDir / (prefix + "_ENG.json"),
                      fs::copy_options::overwrite_existing);
    app = std::make_unique<CKVOApp>(sample.appDir / c.program, std::vector<std::string>{});
    ASSERT_EQ(app->InitInstance().kind, StartResult::Ready);
    CMainFrame* frame = app->GetMainFrame();
    ASSERT_NE(frame, nullptr);
    SectionShot shot;
    shot.vehicle = "Arvo/1988";
    shot.section = "5/1";
    ASSERT_EQ(ShowSection(*app, shot), "");
    // The longest chassis number the decoding takes, with the model year before it.
    app->GetDocument()->SetVin("YV1BR1127X1512345");
    frame->UpdateStatusBar();

    // Connected to the store: the toolbar shows its Hide button while the store names a host's
    // window, which it does once the window has its size, widening the toolbar.
    app->GetValueStoreClient()->OnConnected(7);
    constexpr int kHideToHost = 32813;
    const auto showHide = [&](bool shown) {
        if (shown)
            store->values["HostWnd"] = vantor::com::Variant::fromI4(0x1234);
        else
            store->values.erase("HostWnd");
        CommandUi hide;
        hide.id = kHideToHost;
        frame->GetActiveView()->commands()->update(hide);
        // The toolbar fits itself to the button once told of it, and is laid out after that.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        return hide.enabled && frame->router()->action(kHideToHost)->isVisible();
    };
    const auto resizeThenShowHide = [&](QSize size) {
        EXPECT_FALSE(showHide(false));
        frame->resize(size);
        QCoreApplication::processEvents();
        EXPECT_TRUE(showHide(true));
    };

    std::vector<std::string> cuts;
    // The language box shows its name whole, on the smallest window too, where none of the
    // toolbar's buttons goes behind the toolbar's extension.
    const auto checkToolBar = [&](const std::string& where) {
        if (std::string cut = cutText(frame->languageBox(), where + " toolbar"); !cut.empty())
            cuts.push_back(cut);
        QToolBar* bar = frame->toolBar();
        for (QAction* action : bar->actions())
            if (const QWidget* item = bar->widgetForAction(action);
                action->isVisible() && (!item || !item->isVisible()))
                cuts.push_back(where + " toolbar: '" + action->text().toStdString() + "' (" +
                               std::to_string(action->data().toInt()) + ") is behind the extension");
    };
    for (const QSize size : {QSize(800, 600), QSize(1280, 1024)}) {
        resizeThenShowHide(size);
        CKVOSheet* sheet = frame->GetActiveView()->sheet();
        for (int page = 0; page < sheet->pageCount(); ++page) {
            if (!sheet->setActivePage(page))
                continue;
            QCoreApplication::processEvents();
            const std::string where =
                std::to_string(size.width()) + "x" + std::to_string(size.height()) + " page " + std::to_string(page);
            for (QWidget* widget : sheet->page(page)->findChildren<QWidget*>()) {
                if (!widget->isVisibleTo(frame) || widget->width() <= 0)
                    continue;
                if (qobject_cast<QComboBox*>(widget) || qobject_cast<QLineEdit*>(widget))
                    if (std::string cut = cutText(widget, where); !cut.empty())
                        cuts.push_back(cut);
            }
        }
        const std::string where = std::to_string(size.width()) + "x" + std::to_string(size.height());
        EXPECT_LE(frame->width(), size.width()) << where << ": the window outgrew the screen";
        for (int pane = 1; pane < 10; ++pane)
            if (std::string cut = cutText(frame->statusPane(pane), where + " status"); !cut.empty())
                cuts.push_back(cut);
        checkToolBar(where);
        // The box's list shows the names whole.
        QComboBox* box = frame->languageBox();
        box->showPopup();
        QCoreApplication::processEvents();
        const QFontMetrics listMetrics(box->view()->font());
        for (int i = 0; i < box->count(); ++i)
            if (listMetrics.horizontalAdvance(box->itemText(i)) > box->view()->viewport()->width())
                cuts.push_back(where + " language list: '" + box->itemText(i).toStdString() + "' has " +
                               std::to_string(box->view()->viewport()->width()));
        box->hidePopup();
    }
    // The same at every width in between, the Hide button coming once the toolbar is laid out
    // without it.
    for (int width = 800; width <= 1280; width += 4) {
        resizeThenShowHide(QSize(width, 768));
        checkToolBar(std::to_string(width) + "x768");
    }
    std::string all;
    for (const std::string& cut : cuts)
        all += cut + "\n";
    EXPECT_TRUE(cuts.empty()) << all;
}

INSTANTIATE_TEST_SUITE_P(Bundles, ShippedLayouts,
                         ::testing::Values(BundleCase{"KVO.EXE", "KVO_ENG"}, BundleCase{"KVO.EXE", "KVO_xxx"},
                                           BundleCase{"KVO.EXE", "KVO_DEU"}, BundleCase{"YRN.EXE", "YRN_ENG"},
                                           BundleCase{"YRN.EXE", "YRN_xxx"}, BundleCase{"YRN.EXE", "YRN_DEU"}),
                         [](const ::testing::TestParamInfo<BundleCase>& param) {
                             return std::string(param.param.bundle);
                         });

// A label's text as it shows: the mnemonic's "&" is not drawn, "&&" draws one.
QString withoutMnemonic(const QString& text)
{
    QString shown;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == '&' && i + 1 < text.size())
            ++i;
        shown += text[i];
    }
    return shown;
}

// The width a labelled control leaves for its one line of text, as its style lays it out.
int labelRoom(const QWidget* widget)
{
    if (const auto* group = qobject_cast<const QGroupBox*>(widget))
        // The title sits inside the frame's corners, about a character in from either side.
        return group->width() - 2 * group->fontMetrics().averageCharWidth();
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) {
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        const QStyle::SubElement contents = qobject_cast<const QRadioButton*>(button) ? QStyle::SE_RadioButtonContents
                                            : qobject_cast<const QCheckBox*>(button)  ? QStyle::SE_CheckBoxContents
                                                                                      : QStyle::SE_PushButtonContents;
        return button->style()->subElementRect(contents, &option, button).width();
    }
    if (const auto* label = qobject_cast<const QLabel*>(widget))
        return label->contentsRect().width() - 2 * label->margin();
    return widget->width();
}

QString labelText(const QWidget* widget)
{
    if (const auto* group = qobject_cast<const QGroupBox*>(widget))
        return group->title();
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
        return button->text();
    if (const auto* label = qobject_cast<const QLabel*>(widget))
        return label->text();
    return {};
}

// "needs N, has M" when the control cuts its text, else empty. A static wraps its text as a
// Windows static does: the lines it wraps into must fit its height.
std::string labelCut(const QWidget* widget, const QString& text)
{
    const QFontMetrics metrics = widget->fontMetrics();
    const int room = labelRoom(widget);
    if (const auto* label = qobject_cast<const QLabel*>(widget); label && label->wordWrap()) {
        const int height = label->contentsRect().height() - 2 * label->margin();
        const int needed = metrics.boundingRect(QRect(0, 0, room, 100000), Qt::TextWordWrap, text).height();
        if (needed <= height)
            return {};
        return "needs " + std::to_string(needed) + " high, has " + std::to_string(height);
    }
    const int needed = metrics.horizontalAdvance(text);
    if (needed <= room)
        return {};
    return "needs " + std::to_string(needed) + ", has " + std::to_string(room);
}

TEST(ShippedTemplates, NoLabelButtonOrGroupBoxCutsItsText)
{
    const fs::path bin = vantor::testing::buildDir() / "bin";
    std::vector<std::string> cuts;
    // The German texts are the longest.
    for (const char* name :
         {"KVO_ENG.json", "KVO_DEU.json", "KVO_xxx.json", "YRN_ENG.json", "YRN_DEU.json", "YRN_xxx.json"}) {
        const auto bundle = vantor::resources::Bundle::parse(vantor::readWholeFile(bin / name), bin / name);
        ASSERT_FALSE(bundle.dialogs().empty()) << name;
        for (const auto& [id, dialog] : bundle.dialogs()) {
            QDialog host;
            const QFont font = templateFont(dialog, bundle.dialogFont());
            host.setFont(font);
            const ControlMap controls = TemplateBuilder().build(dialog, &host, measureBaseUnits(font));
            for (const auto& [control, widget] : controls.controls()) {
                const QString text = widget ? withoutMnemonic(labelText(widget)) : QString();
                if (text.isEmpty())
                    continue;
                if (const std::string cut = labelCut(widget, text); !cut.empty())
                    cuts.push_back(std::string(name) + " template " + std::to_string(id) + " control " +
                                   std::to_string(control) + " '" + text.toStdString() + "' " + cut);
            }
        }
    }
    std::string all;
    for (const std::string& cut : cuts)
        all += cut + "\n";
    EXPECT_TRUE(cuts.empty()) << all;
}

} // namespace
} // namespace kvo::ui
