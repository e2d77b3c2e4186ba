// The Equivalents window (dialog 102): the conversion type, the pair file, Convert and Cancel, and
// the status of the imports it runs through the import core. Controls carry their dialog ids as
// object names ("1004"), so that tests find them as the Windows code addressed them.
#pragma once

#include "equivalents_import.h"

#include <QDialog>

#include <atomic>
#include <chrono>
#include <string>

class QAbstractButton;
class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

namespace equivalents {

class CEquivalentsDlg : public QDialog, private StatusSink {
    Q_OBJECT
public:
    enum ControlId {
        IDCANCEL = 2,
        IDC_STATUS = 1000,
        IDC_TOVI_PARTNUM = 1001,
        IDC_QRT_PARTNUM = 1003,
        IDC_FILENAME = 1004,
        IDC_BROWSE = 1005,
        IDC_CONVERT = 1006,
        IDC_LINE_COUNT = 1007,
        IDC_CONVERT_KVO = 1008,
        IDC_CONVERT_YRN = 1009,
        IDC_CONVERT_BOTH = 1010,
        IDC_GENERATE_LOG = 1011,
    };

    explicit CEquivalentsDlg(QWidget* parent = nullptr);

    // The status text as appended, byte for byte (the window shows it without the CRs).
    const std::string& statusText() const { return m_status; }
    bool isRunning() const { return m_running; }

public slots:
    void OnConvert();
    void OnBrowse();
    void OnAbout();
    // Cancel: while an import runs, asks "Terminate conversion?"; otherwise ends the dialog.
    void reject() override;

private:
    void buildControls();
    void OnInitDialog();
    void setInputEnabled(bool enabled);

    void appendStatus(std::string_view text) override;
    void showProgress(int lineCount, std::string_view partNumber, std::string_view equivalent) override;
    void lineProcessed(int lineCount) override;
    void importStarted() override;
    void importEnded() override;

    QRadioButton* m_convertKvo = nullptr;
    QRadioButton* m_convertYrn = nullptr;
    QRadioButton* m_convertBoth = nullptr;
    QCheckBox* m_generateLog = nullptr;
    QLineEdit* m_fileName = nullptr;
    QPushButton* m_browse = nullptr;
    QPushButton* m_convert = nullptr;
    QPushButton* m_cancel = nullptr;
    QPlainTextEdit* m_statusEdit = nullptr;
    QLineEdit* m_partNumber = nullptr;
    QLineEdit* m_equivalent = nullptr;
    QLineEdit* m_lineCount = nullptr;

    std::string m_status;
    bool m_running = false;
    std::atomic<bool> m_cancelRequested{false};
    int m_lastPumpLine = 0;
    std::chrono::steady_clock::time_point m_lastPump;
};

} // namespace equivalents
