#include "command_line.h"

#include "base/text.h"

namespace rendex {

namespace {

std::string removeAll(std::string text, std::string_view what)
{
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at))
        text.erase(at, what.size());
    return text;
}

// Takes "<NAME>=" and everything after it off the end of the command text (both cases of it).
// The value in upper case and in its own case, with every quote and every "<NAME>=" removed.
// Nothing when the text holds no "<NAME>=".
struct Item {
    std::string upper;
    std::string original;
};

std::optional<Item> takeItem(InstallerState& state, std::string_view name)
{
    const auto at = state.CommandText.find(name);
    if (at == std::string::npos)
        return std::nullopt;
    Item item;
    item.upper = removeAll(removeAll(state.CommandText.substr(at), "\""), name);
    // The original text without the same bytes: every quote, and "<NAME>=" wherever the upper-cased
    // text has it.
    const std::string upperTail = state.CommandText.substr(at);
    const std::string originalTail = state.CommandOriginal.substr(at);
    for (std::size_t i = 0; i < upperTail.size();) {
        if (upperTail.compare(i, name.size(), name) == 0) {
            i += name.size();
        } else {
            if (upperTail[i] != '"')
                item.original += originalTail[i];
            ++i;
        }
    }
    state.CommandText = vantor::trimmed(std::string_view(state.CommandText).substr(0, at));
    state.CommandOriginal = vantor::trimmed(std::string_view(state.CommandOriginal).substr(0, at));
    return item;
}

bool hasDriveRoot(std::string_view folder)
{
    return folder.size() >= 3 && std::isalpha(static_cast<unsigned char>(folder[0])) && folder[1] == ':' &&
           folder[2] == '\\';
}

void appendBackslash(std::string& folder)
{
    if (folder.empty() || folder.back() != '\\')
        folder += '\\';
}

std::optional<CheckFailure> parseItems(InstallerState& state, bool installing)
{
    auto target = takeItem(state, "TAR=");
    if (!target)
        return CheckFailure{"No target folder"};
    // A drive letter, a colon and the root: "C:FOO\" would give the toolbar folder "C:FWEXOBAR\".
    if (!hasDriveRoot(target->upper))
        return CheckFailure{"Target does not have a drive letter!"};
    appendBackslash(target->upper);
    appendBackslash(target->original);
    state.TargetFolder = target->upper;
    state.TargetFolderPath = target->original;
    state.ToolbarFolder = state.TargetFolder.substr(0, 3) + "WEXOBAR\\";

    auto source = takeItem(state, "SRC=");
    if (!source)
        return CheckFailure{"No source folder"};
    state.SourceFolder = vantor::trimmed(source->upper);
    state.SourceFolderPath = vantor::trimmed(source->original);
    if (installing) {
        if (state.SourceFolder.empty())
            return CheckFailure{"Repair?    Please uninstall and re-install."};
        appendBackslash(state.SourceFolder);
        appendBackslash(state.SourceFolderPath);
        state.MediaRoot = state.SourceFolder;
    }

    auto system = takeItem(state, "SYS=");
    if (!system)
        return CheckFailure{"No system type"};
    state.SystemType = system->upper;
    return std::nullopt;
}

} // namespace

std::optional<CheckFailure> ParseCommandLine(std::string_view commandLine, InstallerState& state, Operation& operation)
{
    state.CommandOriginal = std::string(commandLine);
    state.CommandText = vantor::toUpperAscii(commandLine);
    if (state.CommandText.starts_with("/U")) {
        operation = Operation::Remove;
        return parseItems(state, false);
    }
    operation = Operation::Install;
    if (!state.CommandText.starts_with("/I"))
        return CheckFailure{"No Install switch"};
    if (auto failure = parseItems(state, true))
        return failure;
    if (!state.SourceFolder.ends_with("\\SYSTEM\\WINDOWS64\\") && !state.SourceFolder.ends_with("\\CLIENT SETUP\\")) {
        const char* folder = state.SystemType == "QEL" ? "CLIENT SETUP" : "SYSTEM\\WINDOWS64";
        return CheckFailure{std::string("Whoops! I'm not running from the ...\\") + folder + " folder", true};
    }
    return std::nullopt;
}

} // namespace rendex
