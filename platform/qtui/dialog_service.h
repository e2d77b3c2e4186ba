// The common dialogs (file open and save, font, print setup, print preview) and the text prompt,
// behind one replaceable service so that no test or scripted run blocks on a window.
//
// Usage:
//   FileRequest request{"Open pick list", "Pick lists (*.pck)|*.pck|All files (*.*)|*.*||"};
//   if (auto path = vantor::qtui::dialogService()->openFile(request)) ...
// The service in use is, in order: the one installed with setDialogService(), unless it is
// interactive and VANTOR_DIALOGS=script:FILE is set; the scripted service of that setting (see
// scripted_dialogs.h); otherwise the Qt dialogs. Tests install a FakeDialogService
// (qtui/testing/fake_services.h).
#pragma once

#include "messages/messages.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class QDialog;
class QPrinter;
class QString;

namespace vantor::qtui {

struct FileRequest {
    // The dialog's title; empty: the dialog's own ("Open", "Save As").
    std::string title;
    // An MFC filter: "Description|patterns|Description|patterns||", patterns separated by ';'.
    std::string filter;
    // The folder to start in, or a file name (with or without a folder) to offer.
    std::string initialPath;
    // Added, with a dot, to a saved name that has no extension ("pdf").
    std::string defaultExtension;
};

struct FontChoice {
    std::string face;
    int points = 0;
    bool operator==(const FontChoice&) const = default;
};

// The (description, patterns) pairs of an MFC filter; patterns keep their ';' separators. A
// trailing description without patterns is dropped; an empty filter gives no pairs.
std::vector<std::pair<std::string, std::string>> parseFileFilter(std::string_view filter);
// The same filter in QFileDialog's form: "Description (*.a *.b);;...".
QString qtFileFilter(std::string_view filter);

class DialogService {
public:
    virtual ~DialogService() = default;
    // The chosen file, or std::nullopt when cancelled.
    virtual std::optional<std::string> openFile(const FileRequest& request) = 0;
    virtual std::optional<std::string> saveFile(const FileRequest& request) = 0;
    virtual std::optional<FontChoice> chooseFont(const FontChoice& initial) = 0;
    // Print setup on `printer` (the print dialog); false when cancelled.
    virtual bool printSetup(QPrinter& printer) = 0;
    // Shows the pages `render` draws in a modal preview window until the user closes it.
    virtual void preview(QPrinter& printer, const std::function<void(QPrinter&)>& render) = 0;
    // A one-line prompt (masked or plain); std::nullopt when cancelled.
    virtual std::optional<std::string> prompt(const messages::PromptRequest& request) = 0;
    // A modal window of the program's own whose buttons end it with an answer (a form with Print
    // and Close): shows it and returns the answer, std::nullopt when it was closed without one.
    // The dialog ends with an answer by answerDialog(). `kind` names it to scripts ("form").
    virtual std::optional<std::string> runDialog(QDialog& dialog, std::string_view kind) = 0;
    // True for a service that shows real windows; VANTOR_DIALOGS then overrides it.
    virtual bool interactive() const { return false; }
};

// The Qt common dialogs.
class QtDialogService final : public DialogService {
public:
    std::optional<std::string> openFile(const FileRequest& request) override;
    std::optional<std::string> saveFile(const FileRequest& request) override;
    std::optional<FontChoice> chooseFont(const FontChoice& initial) override;
    bool printSetup(QPrinter& printer) override;
    void preview(QPrinter& printer, const std::function<void(QPrinter&)>& render) override;
    std::optional<std::string> prompt(const messages::PromptRequest& request) override;
    std::optional<std::string> runDialog(QDialog& dialog, std::string_view kind) override;
    bool interactive() const override { return true; }
};

// Ends a dialog shown by runDialog with `answer` (a button's slot calls it).
void answerDialog(QDialog& dialog, const std::string& answer);

// Installs the process-wide service (nullptr: back to the default); returns the previous.
std::shared_ptr<DialogService> setDialogService(std::shared_ptr<DialogService> service);
// The service in use now (see the top of this file).
std::shared_ptr<DialogService> dialogService();

// The name with `extension` appended when its file name has no extension of its own.
std::string withDefaultExtension(std::string path, std::string_view extension);

} // namespace vantor::qtui
