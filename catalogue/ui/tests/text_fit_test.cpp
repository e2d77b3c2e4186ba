// The catalogue's windows as the shipped bundles lay them out: on every page and in the status
// bar, at 800 x 600 and at 1280 x 1024, no combo box, edit or status pane cuts the text it shows
// for the sample's vehicle and section. Widths are measured as the controls draw (QFontMetrics
// of the control's own font) against the room their style leaves for text.
#include "kvoshot_section.h"

#include "frame/app_value_store.h"
#include "frame/kvo_app.h"
#include "frame/main_frame.h"
#include "frame/parts_view.h"
#include "framework/property_sheet.h"
#include "ui_test_app.h"

#include "core/kvo_value_store_client.h"
#include "core/language_texts.h"
#include "core/parts_doc.h"
#include "core/tests/fake_value_store.h"
#include "messages/testing/fake_message_service.h"
#include "qtui/testing/fake_services.h"
#include "qtui/testing/test_application.h"
#include "testing/run_program.h"
#include "testing/sample_data.h"
#include "testing/test_prefix.h"

#include <QApplication>
#include <QComboBox>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOptionComboBox>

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
    }
    void TearDown() override
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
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

TEST_P(ShippedLayouts, NoComboBoxEditOrStatusPaneCutsItsText)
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

    std::vector<std::string> cuts;
    for (const QSize size : {QSize(800, 600), QSize(1280, 1024)}) {
        frame->resize(size);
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
        if (std::string cut = cutText(frame->languageBox(), where + " toolbar"); !cut.empty())
            cuts.push_back(cut);
    }
    std::string all;
    for (const std::string& cut : cuts)
        all += cut + "\n";
    EXPECT_TRUE(cuts.empty()) << all;
}

INSTANTIATE_TEST_SUITE_P(Bundles, ShippedLayouts,
                         ::testing::Values(BundleCase{"KVO.EXE", "KVO_ENG"}, BundleCase{"KVO.EXE", "KVO_xxx"},
                                           BundleCase{"YRN.EXE", "YRN_ENG"}, BundleCase{"YRN.EXE", "YRN_xxx"}),
                         [](const ::testing::TestParamInfo<BundleCase>& param) {
                             return std::string(param.param.bundle);
                         });

} // namespace
} // namespace kvo::ui
