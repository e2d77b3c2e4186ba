// The installer's three windows: the progress window shown while a tree is copied, the system-type
// window ("System") and the PDF language window. Each stays on top of other windows. With
// VANTOR_RENDEX_ANSWERS naming an INI file, the two choice windows are not shown: their results
// come from its section "Answers" ("SystemType" = "Server" or "Standard"; "Languages" = "2,4",
// "All" or empty), a missing key giving what the close box gives.
#pragma once

#include "installer_ui.h"

#include <QDialog>
#include <QImage>
#include <QWidget>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class QLabel;
class QListWidget;
class QRadioButton;

namespace rendex {

// The bar of the progress window (Picture1), drawn into a persistent image.
class ProgressPicture : public QWidget {
public:
    explicit ProgressPicture(QWidget* parent = nullptr);
    // -1 prepares the picture (button-face background, dark blue drawing colour) and shows it; a
    // percentage clears it, prints "<p>%" centred with a not-xor pen and fills p hundredths of the
    // width with dark blue, also not-xor, so that the part of the text inside the bar is inverted.
    void DrawProgress(int percent);
    const QImage& image() const { return m_image; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QImage m_image;
    QColor m_background;
    int m_percent = -1;
};

class CProgressWindow : public QWidget {
public:
    explicit CProgressWindow(QWidget* parent = nullptr);
    ProgressPicture* picture() const { return m_picture; }
    // Label1: the destination of the file being handled.
    void setFileName(const QString& path);

private:
    ProgressPicture* m_picture;
    QLabel* m_fileName;
};

// "System": true for "Install to a Server", false for "Standard Installation" or the close box.
class CSystemWindow : public QDialog {
public:
    explicit CSystemWindow(QWidget* parent = nullptr);
    bool ServerInstall() const { return m_server; }
    QRadioButton* option(int index) const { return index == 1 ? m_serverOption : m_standardOption; }
    void OnOK();

private:
    QRadioButton* m_standardOption; // Option1(0)
    QRadioButton* m_serverOption;   // Option1(1)
    bool m_server = false;
};

// "PDF Files Language Selection": one list item per language name (at most 50).
class CLanguageWindow : public QDialog {
public:
    explicit CLanguageWindow(const std::vector<std::string>& names, QWidget* parent = nullptr);
    const LanguageSelection& LanguageSelected() const { return m_selected; }
    QListWidget* list() const { return m_list; }
    void OnOK();
    void OnSelectAll();
    void OnClearAll();

private:
    QListWidget* m_list;
    LanguageSelection m_selected{};
};

// Shows the system-type window modally, or answers from VANTOR_RENDEX_ANSWERS.
bool ChooseServerInstall();
// Shows the language window modally, or answers from VANTOR_RENDEX_ANSWERS.
LanguageSelection ChooseLanguages(const std::vector<std::string>& names);

// The flow's windows as Qt windows: the two choices above and a progress window whose bar and
// label are repainted when they change, the label at most every 50 ms.
class QtInstallerUi : public InstallerUi {
public:
    QtInstallerUi();
    ~QtInstallerUi() override;
    bool ChooseServerInstall() override;
    LanguageSelection ChooseLanguages(const std::vector<std::string>& names) override;
    void OpenProgress(const std::string& title) override;
    void DrawProgress(int percent) override;
    void ShowFileName(const std::string& path) override;
    void Pump() override;
    void CloseProgress() override;
    void Beep() override;

private:
    std::unique_ptr<CProgressWindow> m_progress;
    int m_percent = -2;
    std::string m_pendingName;
    std::int64_t m_lastLabelMs = 0;
};

} // namespace rendex
