// eplcat FILE: prints the lines of a pick-list file, one per line, with every field named and
// texts quoted (control bytes, quotes and backslashes escaped), or why the file is not valid.
#include "base/program_usage.h"
#include "core/pick_list_file.h"

#include "base/atomic_file.h"
#include "base/error.h"

#include <cstdio>
#include <iostream>
#include <string>

namespace {

// Wraps the text in double quotes and escapes a quote or backslash with a backslash. Each byte
// below 0x20, and 0x7F, becomes "\x" with two uppercase hex digits: a tab (9) turns into \x09, so
// every field stays on one output line.
std::string quoted(const std::string& text)
{
    std::string out = "\"";
    // Iterating as unsigned char makes bytes of 0x80 and above compare as large values. They are
    // not negative, so they pass through unescaped.
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c == 0x7F) {
            char buffer[8];
            // "\x" plus two digits plus the terminating NUL is 5 bytes, which fits the 8-byte
            // buffer.
            std::snprintf(buffer, sizeof buffer, "\\x%02X", c);
            out += buffer;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + '"';
}

const vantor::ProgramUsage kUsage{"eplcat", R"(usage: eplcat FILE

Prints the lines of a pick-list file (.epl), one a line, every field named and texts quoted
(control bytes, quotes and backslashes escaped), or why the file is not valid (exit status 1).
  -h, --help    print this help
)"};

} // namespace

static int programMain(int argc, char** argv)
{
    // Exactly one argument is accepted. No argument reports "no file given", and two or more
    // report "one file only".
    if (argc != 2)
        return vantor::reportUsageError(kUsage, argc < 2 ? "no file given" : "one file only");
    vantor::rejectUnknownOption(argv[1]);
    kvo::PickFileContents contents;
    try {
        // Output starts only after reading and parsing both succeed, so a vantor::Error from
        // either leaves stdout empty and exits with status 1.
        contents = kvo::ParsePickListFile(vantor::readWholeFile(argv[1], kvo::kMaxPickFileBytes));
    } catch (const vantor::Error& error) {
        std::cerr << "eplcat: " << error.what() << '\n'; // names the file once
        return 1;
    }
    std::cout << "language " << quoted(contents.language) << '\n';
    // Lines are numbered from 1, so the first line prints as "1: CatNo=...".
    int number = 0;
    for (const kvo::CKVOTextline& l : contents.lines) {
        // Numeric fields print bare. Every text field goes through quoted.
        std::cout << ++number << ": CatNo=" << l.m_catalogue << " GroupNo=" << l.m_group
                  << " GroupName=" << quoted(l.m_groupName) << " SectionNo=" << l.m_section << " LineNo=" << l.m_lineNo
                  << " Pos=" << quoted(l.m_position) << " PartNo=" << quoted(l.m_partNo)
                  << " Quantity=" << quoted(l.m_quantity) << " Dots=" << quoted(l.m_dots)
                  << " Description=" << quoted(l.m_description) << " Usage=" << quoted(l.m_usage)
                  << " SupplDesc=" << quoted(l.m_supplDesc) << " AllNotes=" << quoted(l.m_allNotes)
                  << " OrderQuantity=" << l.m_orderQuantity << '\n';
    }
    return 0;
}

int main(int argc, char** argv)
{
    return vantor::guardedMain(kUsage, argc, argv, programMain);
}
