// EQUIVALENTS.EXE: the dealer utility that imports equivalent part numbers into the catalogue
// database of one or both editions.
#include "equivalents_dialog.h"

#include "qtui/dialog_font.h"
#include "qtui/message_service.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    vantor::qtui::installQtMessageService();
    vantor::qtui::installDialogFont();
    equivalents::CEquivalentsDlg dialog;
    dialog.exec();
    return 0;
}
