// What the installation flow asks of the user and shows while it works: the system-type and the
// PDF-language choices, and the progress window. RENDEX.EXE gives Qt windows (qt/installer_windows.h);
// NoWindows answers without asking and shows nothing.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace rendex {

// The caption of every message box the installer shows.
inline constexpr const char* kCaption = "Rendex";

inline constexpr int kMaxLanguages = 50;
// LanguageSelected: entries 1 to 50 (entry 0 unused).
using LanguageSelection = std::array<bool, kMaxLanguages + 1>;

class InstallerUi {
public:
    virtual ~InstallerUi() = default;
    // The system-type window: true for "Install to a Server".
    virtual bool ChooseServerInstall() = 0;
    // The language window over the languages' display names.
    virtual LanguageSelection ChooseLanguages(const std::vector<std::string>& names) = 0;
    // Shows the progress window with its title and an empty bar.
    virtual void OpenProgress(const std::string& title) = 0;
    virtual void DrawProgress(int percent) = 0;
    // The destination of the file being handled.
    virtual void ShowFileName(const std::string& path) = 0;
    // Lets pending window messages run.
    virtual void Pump() = 0;
    virtual void CloseProgress() = 0;
    virtual void Beep() = 0;
};

// Standard installation, no language, nothing shown.
class NoWindows : public InstallerUi {
public:
    bool ChooseServerInstall() override { return false; }
    LanguageSelection ChooseLanguages(const std::vector<std::string>&) override { return {}; }
    void OpenProgress(const std::string&) override {}
    void DrawProgress(int) override {}
    void ShowFileName(const std::string&) override {}
    void Pump() override {}
    void CloseProgress() override {}
    void Beep() override {}
};

} // namespace rendex
