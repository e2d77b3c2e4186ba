#include "qtui/dialog_service.h"

#include "qtui/print_support.h"
#include "qtui/prompt_dialog.h"
#include "qtui/scripted_dialogs.h"
#include "qtui/widgets.h"

#include <QDialog>
#include <QFileDialog>
#include <QVariant>
#include <QFontDialog>

#include <filesystem>
#include <mutex>

namespace vantor::qtui {

std::vector<std::pair<std::string, std::string>> parseFileFilter(std::string_view filter)
{
    std::vector<std::pair<std::string, std::string>> pairs;
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    while (start <= filter.size()) {
        const std::size_t bar = filter.find('|', start);
        const std::size_t end = bar == std::string_view::npos ? filter.size() : bar;
        fields.push_back(filter.substr(start, end - start));
        if (bar == std::string_view::npos)
            break;
        start = bar + 1;
    }
    // "a|b||" ends in two empty fields; an empty description ends the list as on Windows.
    for (std::size_t i = 0; i + 1 < fields.size(); i += 2) {
        if (fields[i].empty())
            break;
        pairs.emplace_back(std::string(fields[i]), std::string(fields[i + 1]));
    }
    return pairs;
}

QString qtFileFilter(std::string_view filter)
{
    QStringList entries;
    for (const auto& [description, patterns] : parseFileFilter(filter)) {
        QString spaced = QString::fromStdString(patterns);
        spaced.replace(QLatin1Char(';'), QLatin1Char(' '));
        entries << QString::fromStdString(description) + QStringLiteral(" (") + spaced.simplified() + QLatin1Char(')');
    }
    return entries.join(QStringLiteral(";;"));
}

std::string withDefaultExtension(std::string path, std::string_view extension)
{
    if (extension.empty() || path.empty())
        return path;
    if (std::filesystem::path(path).filename().has_extension())
        return path;
    return path + "." + std::string(extension);
}

std::optional<std::string> QtDialogService::openFile(const FileRequest& request)
{
    const QString file =
        QFileDialog::getOpenFileName(modalParent(), QString::fromStdString(request.title),
                                     QString::fromStdString(request.initialPath), qtFileFilter(request.filter));
    if (file.isEmpty())
        return std::nullopt;
    return file.toStdString();
}

std::optional<std::string> QtDialogService::saveFile(const FileRequest& request)
{
    const QString file =
        QFileDialog::getSaveFileName(modalParent(), QString::fromStdString(request.title),
                                     QString::fromStdString(request.initialPath), qtFileFilter(request.filter));
    if (file.isEmpty())
        return std::nullopt;
    return withDefaultExtension(file.toStdString(), request.defaultExtension);
}

std::optional<FontChoice> QtDialogService::chooseFont(const FontChoice& initial)
{
    bool ok = false;
    QFont start(QString::fromStdString(initial.face));
    if (initial.points > 0)
        start.setPointSize(initial.points);
    const QFont font = QFontDialog::getFont(&ok, start, modalParent());
    if (!ok)
        return std::nullopt;
    return FontChoice{font.family().toStdString(), font.pointSize()};
}

bool QtDialogService::printSetup(QPrinter& printer)
{
    PrintSupport* support = printSupport();
    return support && support->printDialog(printer, modalParent());
}

void QtDialogService::preview(QPrinter& printer, const std::function<void(QPrinter&)>& render)
{
    if (PrintSupport* support = printSupport())
        support->previewDialog(printer, modalParent(), render);
}

std::optional<std::string> QtDialogService::prompt(const messages::PromptRequest& request)
{
    PromptDialog dialog(request, modalParent());
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.text();
}

std::optional<std::string> QtDialogService::runDialog(QDialog& dialog, std::string_view)
{
    dialog.setProperty("vantorAnswer", QVariant());
    if (dialog.exec() != QDialog::Accepted || !dialog.property("vantorAnswer").isValid())
        return std::nullopt;
    return dialog.property("vantorAnswer").toString().toStdString();
}

void answerDialog(QDialog& dialog, const std::string& answer)
{
    dialog.setProperty("vantorAnswer", QString::fromStdString(answer));
    dialog.accept();
}

namespace {

std::mutex g_mutex;
std::shared_ptr<DialogService> g_installed;

std::shared_ptr<DialogService> scriptedService(const std::filesystem::path& script)
{
    // One script per process: its lines are consumed in order across requests.
    static std::filesystem::path s_path;
    static std::shared_ptr<DialogService> s_service;
    if (!s_service || s_path != script) {
        s_path = script;
        s_service = std::make_shared<ScriptedDialogService>(script);
    }
    return s_service;
}

} // namespace

std::shared_ptr<DialogService> setDialogService(std::shared_ptr<DialogService> service)
{
    std::lock_guard lock(g_mutex);
    std::swap(g_installed, service);
    return service;
}

std::shared_ptr<DialogService> dialogService()
{
    std::lock_guard lock(g_mutex);
    const auto script = dialogScriptSetting();
    if (g_installed && !(g_installed->interactive() && script))
        return g_installed;
    if (script)
        return scriptedService(*script);
    static const std::shared_ptr<DialogService> qt = std::make_shared<QtDialogService>();
    return qt;
}

} // namespace vantor::qtui
