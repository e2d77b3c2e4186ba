// Building the command tree, and printing its help.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "cli_internal.h"

using trevane::cli::Tag;

namespace {

// Every record lives until the process ends; keeping them here also keeps them reachable.
template <typename T>
T* keep()
{
    // Each record type has its own static vector. The unique_ptr elements keep the records at
    // fixed addresses as the vector grows, and none is freed before exit, so the tree's raw
    // pointers never dangle.
    static std::vector<std::unique_ptr<T>> records;
    records.push_back(std::make_unique<T>());
    return records.back().get();
}

// A null name becomes empty, and longer names are cut to CLI_NAME_MAX characters.
std::string nameText(const char* name)
{
    std::string text = name != nullptr ? name : "";
    if (text.size() > CLI_NAME_MAX)
        text.resize(CLI_NAME_MAX);
    return text;
}

std::string helpText(const char* help)
{
    // A null help string shows as "<No Help>", as for GROUP ONE in the help transcript.
    return help != nullptr ? help : "<No Help>";
}

// Makes a parameter and hangs it on its owner: a command's list or a qualifier's value.
CLI_ParameterDef* attachParameter(void* owner, int kind, const char* name, int mode, const char* help)
{
    if (owner == nullptr)
        return nullptr;
    // The owner's first bytes are read as a Tag, so both CLI_Command and CLI_QualifierDef must
    // begin with their tag. Any other tag gets null.
    const Tag tag = *static_cast<const Tag*>(owner);
    if (tag != Tag::Command && tag != Tag::Qualifier)
        return nullptr;
    CLI_ParameterDef* p = keep<CLI_ParameterDef>();
    p->kind = kind;
    p->name = nameText(name);
    p->help = helpText(help);
    p->mode = mode;
    // A command's parameters keep their creation order, which is the order CLI_GetParameter
    // returns them. A qualifier holds a single value, so a later parameter on the same qualifier
    // takes the place of the earlier one.
    if (tag == Tag::Command)
        static_cast<CLI_Command*>(owner)->parameters.push_back(p);
    else
        static_cast<CLI_QualifierDef*>(owner)->value = p;
    return p;
}

// Mandatory parameters are printed bare and the others in brackets, and only mandatory qualifiers
// appear, each with its value's name. This gives "SET LEVEL [COLOUR]" and "GREET /NAME=WHO". Each
// item carries its own leading space, so after printPath's trailing space the detailed header
// reads "DEMO SHOW  ITEM".
void printSynopsis(const CLI_Command* command)
{
    for (const CLI_ParameterDef* p : command->parameters)
        std::printf(p->mode == CLI_MANDATORY ? " %s" : " [%s]", p->name.c_str());
    for (const CLI_QualifierDef* q : command->qualifiers) {
        if (q->mode != CLI_MANDATORY)
            continue;
        std::printf(" /%s", q->name.c_str());
        if (q->value != nullptr)
            std::printf("=%s", q->value->name.c_str());
    }
}

void printPath(const CLI_Command* command)
{
    // Recursing before printing puts the root's name first, each name followed by a space.
    if (command == nullptr)
        return;
    printPath(command->parent);
    std::printf("%s ", command->name.c_str());
}

void printQualifierHelp(const CLI_QualifierDef* q)
{
    std::printf("Qualifier : /%s", q->name.c_str());
    if (q->value != nullptr)
        std::printf("=%s", q->value->name.c_str());
    std::printf(" (%s)\n", trevane::cli::modeName(q->mode));
    std::printf("          : %s\n", q->help.c_str());
    if (q->value != nullptr)
        trevane::cli::printParameterHelp("Value    ", q->value);
}

// Only a node with an action, when detailed is set, gets the full block with every parameter and
// qualifier. Every other node is printed as an indented name, synopsis and help line. Subcommands
// are indented four more columns at each level, as with ONE under GROUP.
void printTree(const CLI_Command* command, int indent, bool detailed)
{
    if (command->action != nullptr && detailed) {
        std::printf("Command   : ");
        printPath(command);
        printSynopsis(command);
        std::printf("\n          : %s\n\n", command->help.c_str());
        for (const CLI_ParameterDef* p : command->parameters) {
            trevane::cli::printParameterHelp("Parameter", p);
            std::printf("\n");
        }
        for (const CLI_QualifierDef* q : command->qualifiers) {
            printQualifierHelp(q);
            std::printf("\n");
        }
    } else {
        std::printf("%*s%s", indent, "", command->name.c_str());
        printSynopsis(command);
        std::printf("\n%*s%s\n\n", indent, "", command->help.c_str());
    }
    for (const CLI_Command* sub : command->subcommands)
        printTree(sub, indent + 4, detailed);
}

} // namespace

namespace trevane::cli {

const char* modeName(int mode)
{
    // Any mode other than mandatory and prompting is shown as "Optional".
    switch (mode) {
    case CLI_MANDATORY: return "Mandatory";
    case CLI_PROMPTING: return "Optional(Prompting)";
    default: return "Optional";
    }
}

void printParameterHelp(const char* label, const CLI_ParameterDef* p)
{
    std::printf("%s : %s (%s ", label, p->name.c_str(), modeName(p->mode));
    switch (p->kind) {
    case CLI_KIND_CHARACTER:
        // The top of the length range is bufferSize - 1, one place being kept for a terminator.
        // For example, a buffer of 21 shows "1-20 chars".
        std::printf("Character parameter (%d-%d chars))\n", p->minimumLength, p->bufferSize - 1);
        break;
    case CLI_KIND_INTEGER:
        std::printf("Integer parameter (Range %d-%d))\n", static_cast<int>(p->minimum), static_cast<int>(p->maximum));
        break;
    case CLI_KIND_CHOICE: std::printf("Choice parameter)\n"); break;
    // Every kind not named above is described as a list.
    default: std::printf("List parameter ('%c' separated))\n", p->separator); break;
    }
    std::printf("          : %s\n", p->help.c_str());
    if (p->kind == CLI_KIND_CHOICE) {
        bool first = true;
        for (const CLI_ChoiceDef* c : p->choices) {
            // The first choice carries the "Choices" label and the rest a blank one of the same
            // width. Names are padded to 8 columns, giving "RED      Warm".
            std::printf("%s : %-8s %s\n", first ? "Choices  " : "         ", c->name.c_str(), c->help.c_str());
            first = false;
        }
    }
}

} // namespace trevane::cli

extern "C" {

CLI_Command* CLI_Node(CLI_Command* parent, const char* name, CLI_Action action, TRV_Value argument,
                      const char* help) noexcept
{
    // A null parent makes a new root, and a parent that is not a command is refused with null.
    // Children are appended in creation order, which is their order in help. A node with no action
    // only groups others, so naming it alone is reported as "Incomplete command".
    if (parent != nullptr && parent->tag != Tag::Command)
        return nullptr;
    CLI_Command* c = keep<CLI_Command>();
    c->parent = parent;
    c->name = nameText(name);
    c->help = helpText(help);
    c->action = action;
    c->argument = argument;
    if (parent != nullptr)
        parent->subcommands.push_back(c);
    return c;
}

CLI_QualifierDef* CLI_Qualifier(CLI_Command* command, const char* name, int mode, uint32_t exclusion_mask,
                                const char* help) noexcept
{
    // The exclusion mask is only stored here. In the demo, BRIEF and FULL share bit 0x2, and the
    // transcript shows the two refused together.
    if (command == nullptr || command->tag != Tag::Command)
        return nullptr;
    CLI_QualifierDef* q = keep<CLI_QualifierDef>();
    q->owner = command;
    q->name = nameText(name);
    q->help = helpText(help);
    q->mode = mode;
    q->exclusionMask = exclusion_mask;
    command->qualifiers.push_back(q);
    return q;
}

CLI_ParameterDef* CLI_CharParameter(void* owner, const char* name, int mode, int minimum_length, int buffer_size,
                                    const char* help) noexcept
{
    CLI_ParameterDef* p = attachParameter(owner, CLI_KIND_CHARACTER, name, mode, help);
    if (p != nullptr) {
        p->minimumLength = minimum_length;
        // buffer_size counts a terminator, so the longest value accepted is buffer_size - 1
        // characters, as the help text shows.
        p->bufferSize = buffer_size;
    }
    return p;
}

CLI_ParameterDef* CLI_IntParameter(void* owner, const char* name, int mode, int32_t minimum, int32_t maximum,
                                   const char* help) noexcept
{
    CLI_ParameterDef* p = attachParameter(owner, CLI_KIND_INTEGER, name, mode, help);
    if (p != nullptr) {
        p->minimumLength = 1;
        p->bufferSize = 10;
        p->minimum = minimum;
        p->maximum = maximum;
    }
    return p;
}

CLI_ParameterDef* CLI_ChoiceParameter(void* owner, const char* name, int mode, const char* help) noexcept
{
    CLI_ParameterDef* p = attachParameter(owner, CLI_KIND_CHOICE, name, mode, help);
    if (p != nullptr)
        p->minimumLength = 1;
    return p;
}

// Choices keep the order they were added, which is the order help lists them in. The parameter's
// buffer grows to fit the longest choice name plus one; "GREEN" needs 6.
CLI_ChoiceDef* CLI_Choice(CLI_ParameterDef* parameter, const char* name, TRV_Value value, const char* help) noexcept
{
    if (parameter == nullptr || parameter->tag != Tag::Parameter)
        return nullptr;
    CLI_ChoiceDef* c = keep<CLI_ChoiceDef>();
    c->name = nameText(name);
    c->help = helpText(help);
    c->value = value;
    parameter->choices.push_back(c);
    const int needed = static_cast<int>(c->name.size()) + 1;
    if (parameter->bufferSize < needed)
        parameter->bufferSize = needed;
    return c;
}

CLI_ParameterDef* CLI_ListParameter(void* owner, const char* name, int mode, int minimum_length, int separator,
                                    const char* help) noexcept
{
    CLI_ParameterDef* p = attachParameter(owner, CLI_KIND_LIST, name, mode, help);
    if (p != nullptr) {
        p->minimumLength = minimum_length;
        // Items are later split on this separator and also on spaces, in
        // CLI_AllListParameterValues.
        p->separator = static_cast<char>(separator);
    }
    return p;
}

// The detailed form is used only for a command that has an action. The closing notes on "@" and
// "!" are added only for a root, and only while some input source exists. Help printed before the
// command loop has started therefore leaves them out.
void CLI_Help(CLI_Command* command) noexcept
{
    if (command == nullptr)
        return;
    printTree(command, 0, command->action != nullptr);
    if (!trevane::cli::state().sources.empty() && command->parent == nullptr) {
        std::printf("\nAdditional help may be obtained by typing all or part of a\n");
        std::printf("Command followed by a '?' (without the quotes)\n");
        std::printf("\nIn addition to the commands listed above the following\n");
        std::printf("facilities are available :\n\n");
        std::printf("  @filename  : Obey a file of commands\n");
        std::printf("  ! Comment  : Insert a comment (mainly for command files)\n");
    }
    std::fflush(stdout);
}

// Nothing is prepared here; state() and keep() create their storage when first used.
void CLI_Initialise(void) noexcept {}

} // extern "C"
