// The modeless progress window (template 1392) shown while the language switches and the
// databases reopen: progress bar 1398 (0 to 100) and static 1399. One window at most, and only
// while progress windows are enabled.
#pragma once

#include "framework/template_dialog.h"

#include <string>

namespace kvo::ui {

class CProgressDlg : public TemplateDialog {
    Q_OBJECT
public:
    explicit CProgressDlg(QWidget* parent = nullptr);
};

// The program-wide switch (clear at start).
void EnableProgress(bool enabled);
// When enabled and no window is shown: shows one over `parent`, centred, with the focus.
void ShowProgress(QWidget* parent);
// When a window is shown: the static shows `text` and, for a position of 0 or more, the bar goes
// there; the window is painted at once, once the window system has exposed it, so that its
// first paint shows the text.
void SetProgressText(const std::string& text, int position);
void SetProgressPos(int position);
// The database manager's open reports percentages; the bar covers 15 to 85 of them:
// 15 + trunc(0.7 x percent). Returns 0.
int ProgressCallback(int percent);
// When shown: the bar goes to 100, the window closes and none counts as shown any more; the
// parent's window is repainted.
void EndProgress();
// The window shown now, or null.
CProgressDlg* ShownProgressWindow();

} // namespace kvo::ui
