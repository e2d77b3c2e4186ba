/*
 * Drives the chassis-number dialog through a modal hook. The hook is installed, and view command
 * 32776 opens the dialog. The hook types the prefix and chassis number into their fields, and when
 * decode is set it checks that control 1218 is enabled and clicks it. It copies the dialog's
 * decoded model, year, body-style code and tree rows into the result, then clicks OK or Cancel.
 * The hook is removed as soon as the command returns.
 */
#include "chassis_dialog_driver.h"

#include "dialogs/vin_decode_dialog.h"
#include "framework/command_router.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace kvo::ui::testing {

ChassisDialogRun runChassisDialog(CPartsView& view, const std::string& prefix, const std::string& chassis, bool decode,
                                  bool ok)
{
    ChassisDialogRun result;
    // The hook captures result by reference, so it must not outlive this call; it is reset right
    // after the command runs.
    TemplateDialog::SetModalHook([&](TemplateDialog& dialog) {
        auto& vin = static_cast<CVinDecodeDlg&>(dialog);
        const ControlMap& c = dialog.controls();
        auto* prefixEdit = c.itemAs<QLineEdit>(1076);
        auto* chassisEdit = c.itemAs<QLineEdit>(1077);
        // Each field is cleared, then typed into with key events rather than set, so it receives
        // input as from a keyboard.
        prefixEdit->clear();
        QTest::keyClicks(prefixEdit, QString::fromStdString(prefix));
        chassisEdit->clear();
        QTest::keyClicks(chassisEdit, QString::fromStdString(chassis));
        if (decode) {
            EXPECT_TRUE(c.item(1218)->isEnabled());
            c.itemAs<QAbstractButton>(1218)->click();
        }
        result.decoded = vin.IsDecoded();
        result.model = vin.DecodedModelName();
        result.year = vin.DecodedModelYear();
        result.bodyStyles = vin.BodyStyleCode();
        auto* list = c.itemAs<QTreeWidget>(1413);
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* item = list->topLevelItem(i);
            // Each tree row becomes its first three columns joined by "|", as in
            // "name|code|value".
            result.rows.push_back((item->text(0) + "|" + item->text(1) + "|" + item->text(2)).toStdString());
        }
        c.itemAs<QAbstractButton>(ok ? IDOK : IDCANCEL)->click();
        // The answer comes from the dialog's own result after the click, not from ok, and is
        // returned to the hook's caller as IDOK or IDCANCEL.
        result.answer = dialog.result() == QDialog::Accepted ? IDOK : IDCANCEL;
        return result.answer;
    });
    view.commands()->run(32776);
    TemplateDialog::SetModalHook(nullptr);
    return result;
}

} // namespace kvo::ui::testing
