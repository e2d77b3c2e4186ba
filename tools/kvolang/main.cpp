// kvolang: checks, shows and renders the catalogue's language bundles.
//   kvolang check FILE...                          every id the code uses is there; exit 1 naming what is not
//   kvolang string FILE ID [ARG...]                prints the string formatted with the arguments
//                                                  (a whole number without a leading zero is passed
//                                                  as a number, anything else as a text)
//   kvolang dialog FILE ID -o OUT.png              renders a template of the bundle (offscreen)
//   kvolang dialog --builtin ID -o OUT.png [--bundle FILE]
//                                                  renders one of the program's own templates in the
//                                                  bundle's dialog font
#include "framework/builtin_templates.h"
#include "framework/bundle_check.h"
#include "framework/template_builder.h"

#include "base/atomic_file.h"
#include "base/error.h"
#include "base/format.h"
#include "qtui/image_file.h"
#include "base/program_usage.h"

#include <QApplication>
#include <QDialog>
#include <QPixmap>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace {

using vantor::resources::Bundle;

const vantor::ProgramUsage kUsage{"kvolang", R"(usage: kvolang check FILE...
       kvolang string FILE ID [ARG...]
       kvolang dialog FILE ID -o OUT.png
       kvolang dialog --builtin ID -o OUT.png [--bundle FILE]

Checks, shows and renders the catalogue's language bundles (KVO_ENG.json, ...).
  check     every text, dialog control and command the catalogue uses is in each FILE (exit
            status 1, naming what is missing on standard error, otherwise)
  string    print string ID of the bundle formatted with the ARGs (a whole number without a
            leading zero is passed as a number, anything else as a text)
  dialog    render dialog template ID of the bundle, or with --builtin one of the program's own
            templates in the dialog font of the bundle given by --bundle, into OUT.png (offscreen)
  -h, --help   print this help
)"};

int usage()
{
    throw vantor::UsageError("unexpected command line");
}

std::optional<std::uint32_t> parseId(const std::string& text)
{
    if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    const unsigned long id = std::stoul(text);
    if (id > 65535)
        return std::nullopt;
    return static_cast<std::uint32_t>(id);
}

Bundle loadBundle(const std::string& file)
{
    return Bundle::parse(vantor::readWholeFile(file, std::size_t(16) << 20), file);
}

int check(const std::vector<std::string>& files)
{
    if (files.empty())
        return usage();
    for (const std::string& file : files)
        vantor::rejectUnknownOption(file);
    int status = 0;
    for (const std::string& file : files) {
        const std::vector<std::string> faults = kvo::ui::checkBundleFile(file);
        // What a bundle lacks is an error: on standard error, each fault after the file's name.
        std::fflush(stdout);
        for (const std::string& fault : faults)
            std::fprintf(stderr, "%s: %s\n", file.c_str(), fault.c_str());
        if (faults.empty())
            std::printf("%s: ok\n", file.c_str());
        else
            status = 1;
    }
    return status;
}

// A command-line argument as the formatter takes it: whole numbers as numbers, the rest (a leading
// zero too, as in the group code "05") as texts.
vantor::FormatArg formatArg(const std::string& text)
{
    const bool negative = !text.empty() && text[0] == '-';
    const std::string digits = negative ? text.substr(1) : text;
    if (!digits.empty() && digits.size() <= 18 && digits.find_first_not_of("0123456789") == std::string::npos &&
        (digits.size() == 1 || digits[0] != '0'))
        return vantor::FormatArg(std::stoll(text));
    return vantor::FormatArg(text);
}

int string(const std::vector<std::string>& args)
{
    if (args.size() < 2)
        return usage();
    const auto id = parseId(args[1]);
    if (!id)
        return usage();
    const Bundle bundle = loadBundle(args[0]);
    const std::string* text = bundle.findString(*id);
    if (!text) {
        std::fprintf(stderr, "kvolang: %s has no string %u\n", args[0].c_str(), *id);
        return 1;
    }
    std::vector<vantor::FormatArg> values;
    for (std::size_t i = 2; i < args.size(); ++i)
        values.push_back(formatArg(args[i]));
    std::printf("%s\n", vantor::formatText(*text, values).c_str());
    return 0;
}

int dialog(int argc, char** argv, const std::vector<std::string>& args)
{
    std::string source, output, bundleFile;
    std::optional<std::uint32_t> id;
    bool builtin = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--builtin")
            builtin = true;
        else if (args[i] == "-o" && i + 1 < args.size())
            output = args[++i];
        else if (args[i] == "--bundle" && i + 1 < args.size())
            bundleFile = args[++i];
        else if (!builtin && source.empty() && args[i].rfind("-", 0) != 0)
            source = args[i];
        else if (!id)
            id = parseId(args[i]);
        else
            return usage();
    }
    if (!id || output.empty() || (builtin == !source.empty()))
        return usage();

    std::optional<Bundle> bundle;
    if (!source.empty())
        bundle = loadBundle(source);
    else if (!bundleFile.empty())
        bundle = loadBundle(bundleFile);
    const vantor::resources::DialogTemplate* dialogTemplate =
        builtin ? kvo::ui::builtinTemplate(*id) : bundle->findDialog(*id);
    if (!dialogTemplate) {
        std::fprintf(stderr, "kvolang: no template %u in %s\n", *id, builtin ? "the program" : source.c_str());
        return 1;
    }

    // Rendering needs no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const vantor::resources::DialogFont font = bundle ? bundle->dialogFont() : vantor::resources::DialogFont{};
    QDialog host;
    host.setFont(kvo::ui::templateFont(*dialogTemplate, font));
    kvo::ui::TemplateBuilder().build(*dialogTemplate, &host,
                                     kvo::ui::measureBaseUnits(kvo::ui::templateFont(*dialogTemplate, font)));
    try {
        vantor::qtui::writeImageFile(host.grab().toImage(), output, "PNG");
    } catch (const vantor::Error& e) {
        std::fprintf(stderr, "kvolang: cannot write %s\n", e.what());
        return 1;
    }
    return 0;
}

int programMain(int argc, char** argv)
{
    if (argc < 2)
        return usage();
    const std::string command = argv[1];
    const std::vector<std::string> args(argv + 2, argv + argc);
    try {
        if (command == "check")
            return check(args);
        if (command == "string")
            return string(args);
        if (command == "dialog")
            return dialog(argc, argv, args);
    } catch (const vantor::Error& e) {
        std::fprintf(stderr, "kvolang: %s (%s)\n", e.message().c_str(), e.context().c_str());
        return 1;
    }
    vantor::rejectUnknownOption(command);
    return usage();
}

} // namespace

int main(int argc, char** argv)
{
    return vantor::guardedMain(kUsage, argc, argv, programMain);
}
