/*
 * Splits a Windows command line into the program name and its arguments. In the program name
 * quotes only group and backslashes are literal. In later arguments, backslashes before a quote
 * are halved and may escape it, and "" inside quotes gives a literal quote.
 */
#include "process/process.h"

namespace vantor::process {

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

} // namespace

std::vector<std::string> splitWindowsCommandLine(std::string_view line)
{
    std::vector<std::string> args;
    std::size_t i = 0;
    while (i < line.size() && isBlank(line[i]))
        ++i;
    // A line of only blanks gives no arguments at all, not even an empty program name.
    if (i == line.size())
        return args;

    // The program name: quotes only group, backslashes are literal.
    std::string program;
    bool quoted = false;
    for (; i < line.size() && (quoted || !isBlank(line[i])); ++i) {
        if (line[i] == '"')
            quoted = !quoted;
        else
            program += line[i];
    }
    args.push_back(std::move(program));

    for (;;) {
        while (i < line.size() && isBlank(line[i]))
            ++i;
        if (i == line.size())
            break;
        std::string arg;
        bool inQuotes = false;
        while (i < line.size() && (inQuotes || !isBlank(line[i]))) {
            if (line[i] == '\\') {
                std::size_t run = 0;
                while (i < line.size() && line[i] == '\\') {
                    ++run;
                    ++i;
                }
                // 2n backslashes before a quote give n backslashes, and the quote then toggles
                // quoting; 2n+1 give n backslashes and a literal quote: \\\" yields \".
                if (i < line.size() && line[i] == '"') {
                    arg.append(run / 2, '\\');
                    if (run % 2 == 1) {
                        arg += '"';
                        ++i;
                    }
                } else {
                    arg.append(run, '\\');
                }
            } else if (line[i] == '"') {
                // Inside quotes a doubled quote adds one quote and stays quoted: "a""b" yields
                // a"b.
                if (inQuotes && i + 1 < line.size() && line[i + 1] == '"') {
                    arg += '"';
                    i += 2;
                } else {
                    inQuotes = !inQuotes;
                    ++i;
                }
            } else {
                arg += line[i++];
            }
        }
        // Empty quotes still push an empty argument.
        args.push_back(std::move(arg));
    }
    return args;
}

} // namespace vantor::process
