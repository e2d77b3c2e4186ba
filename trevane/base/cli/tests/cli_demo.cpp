// A console program on the command interpreter. The transcript tests feed it scripts and compare
// what it prints. Its options (program arguments) form one tree, its commands another.
#include <csignal>
#include <cstdio>

#include "trevane/cli.h"
#include "trevane/sm.h"

namespace {

// Character and list values arrive as a pointer to text held in a TRV_Value, so it is cast back to
// read them.
const char* text(TRV_Value value)
{
    return reinterpret_cast<const char*>(value);
}

void show(TRV_Value)
{
    TRV_Value item = 0;
    // A missing value leaves item at 0, so an empty string is printed in its place.
    std::printf("SHOW item=[%s]", CLI_GetParameter(&item) ? text(item) : "");
    TRV_Value out = 0;
    if (CLI_GetQualifier("OUT", &out))
        std::printf(" out=[%s]", text(out));
    // BRIEF and FULL take no value, so only their presence is asked for, with a null value
    // pointer.
    if (CLI_GetQualifier("BRIEF", nullptr))
        std::printf(" brief");
    if (CLI_GetQualifier("FULL", nullptr))
        std::printf(" full");
    std::printf("\n");
}

void set(TRV_Value)
{
    TRV_Value level = 0;
    TRV_Value colour = 0;
    // LEVEL must be read before COLOUR because parameters come back in declaration order. A choice
    // yields its number, so GREEN prints as 2.
    CLI_GetParameter(&level);
    if (CLI_GetParameter(&colour))
        std::printf("SET level=%ld colour=%ld\n", static_cast<long>(level), static_cast<long>(colour));
    else
        std::printf("SET level=%ld\n", static_cast<long>(level));
}

void list(TRV_Value argument)
{
    // The node's argument tells the two commands apart: 1 is LIST and 2 is LISTALL.
    std::printf("%s\n", argument == 1 ? "LIST" : "LISTALL");
}

void add(TRV_Value)
{
    std::printf("ADD");
    // A lambda with no captures converts to the plain callback pointer; the context is not used.
    CLI_AllListParameterValues([](void*, const char* item) { std::printf(" [%s]", item); }, nullptr);
    std::printf("\n");
}

void greet(TRV_Value)
{
    TRV_Value name = 0;
    CLI_GetQualifier("NAME", &name);
    std::printf("GREET name=[%s]\n", name != 0 ? text(name) : "");
}

void one(TRV_Value)
{
    std::printf("GROUP ONE\n");
}

void interrupt(TRV_Value)
{
    // The ^C handler enabled in main catches the signal, so the action goes on to print.
    // runCommand reports the abort afterwards.
    std::raise(SIGINT);
    std::printf("INTERRUPT done\n");
}

void run(TRV_Value)
{
    TRV_Value job = 0;
    TRV_Value out = 0;
    const char* jobText = CLI_GetParameter(&job) ? text(job) : "";
    // GetQualifier can return 1 without writing a value, so out is tested for 0 as well.
    const char* outText = CLI_GetQualifier("OUT", &out) && out != 0 ? text(out) : "";
    std::printf("RUN job=[%s] out=[%s]\n", jobText, outText);
}

void greedy(TRV_Value)
{
    // GREEDY declares no parameters, so this request runs past the end. The transcript test
    // expects the process to end here.
    CLI_ResetCommand();
    CLI_GetParameter(nullptr);
}

void leave(TRV_Value)
{
    std::printf("bye\n");
    // "bye" is printed before the loop stops; the loop reads no further line after this action
    // returns.
    CLI_Exit();
}

CLI_Command* buildCommands()
{
    CLI_Command* root = CLI_Node(nullptr, "DEMO", nullptr, 0, "Demonstration commands");

    CLI_Command* show_ = CLI_Node(root, "SHOW", show, 0, "Show an item");
    CLI_CharParameter(show_, "ITEM", CLI_MANDATORY, 1, 21, "Item to show");
    // OUT has exclusion bit 0x1 of its own, while BRIEF and FULL share 0x2, so only the last two
    // exclude each other.
    CLI_QualifierDef* out = CLI_Qualifier(show_, "OUT", CLI_OPTIONAL, 0x1, "Output file");
    CLI_CharParameter(out, "FILE", CLI_MANDATORY, 1, 41, "File name");
    CLI_Qualifier(show_, "BRIEF", CLI_OPTIONAL, 0x2, "Short form");
    CLI_Qualifier(show_, "FULL", CLI_OPTIONAL, 0x2, "Long form");

    CLI_Command* set_ = CLI_Node(root, "SET", set, 0, "Set the level");
    CLI_IntParameter(set_, "LEVEL", CLI_MANDATORY, 1, 10, "Level from 1 to 10");
    CLI_ParameterDef* colour = CLI_ChoiceParameter(set_, "COLOUR", CLI_PROMPTING, "Colour of the level");
    CLI_Choice(colour, "RED", 1, "Warm");
    CLI_Choice(colour, "GREEN", 2, "Calm");
    CLI_Choice(colour, "BLUE", 3, "Cold");

    CLI_Node(root, "LIST", list, 1, "List the items");
    CLI_Node(root, "LISTALL", list, 2, "List every item");

    CLI_Command* add_ = CLI_Node(root, "ADD", add, 0, "Add items");
    CLI_ListParameter(add_, "ITEMS", CLI_MANDATORY, 1, ',', "Items to add");

    CLI_Command* greet_ = CLI_Node(root, "GREET", greet, 0, "Greet someone");
    CLI_QualifierDef* name = CLI_Qualifier(greet_, "NAME", CLI_MANDATORY, 0, "Who to greet");
    CLI_CharParameter(name, "WHO", CLI_MANDATORY, 1, 11, "A name");

    // GROUP has no action, so "group" on its own is incomplete, and its help is the short form.
    CLI_Command* group = CLI_Node(root, "GROUP", nullptr, 0, "Grouped commands");
    CLI_Node(group, "ONE", one, 0, nullptr);

    CLI_Node(root, "INTERRUPT", interrupt, 0, "Raise ^C");

    CLI_Command* run_ = CLI_Node(root, "RUN", run, 0, "Run a job");
    CLI_CharParameter(run_, "JOB", CLI_OPTIONAL, 0, 31, "Job");
    CLI_QualifierDef* runOut = CLI_Qualifier(run_, "OUT", CLI_OPTIONAL, 0, "Output file");
    CLI_CharParameter(runOut, "FILE", CLI_MANDATORY, 1, 41, "File name");

    CLI_Node(root, "GREEDY", greedy, 0, "Asks for a parameter it does not have");
    CLI_Node(root, "EXIT", leave, 0, "Leave");
    return root;
}

} // namespace

int main(int argc, char** argv)
{
    // The ^C handler must be enabled before any command runs for INTERRUPT to be reported as an
    // abort.
    SM_EnableCtlcHandler(1);
    CLI_Command* commands = buildCommands();
    if (argc > 1) {
        // The options form a tree separate from the commands and are built only when there are
        // arguments. A failed parse returns 2 before the command loop starts.
        CLI_Command* options = CLI_Node(nullptr, "demo", nullptr, 0, "Options");
        CLI_Qualifier(options, "QUIET", CLI_OPTIONAL, 0, "No echo");
        CLI_QualifierDef* logQualifier = CLI_Qualifier(options, "LOG", CLI_OPTIONAL, 0, "Log file");
        CLI_CharParameter(logQualifier, "FILE", CLI_MANDATORY, 1, 41, "Log file name");
        const int ok = CLI_ParseCommandLine(argc, argv, options);
        TRV_Value logName = 0;
        // The options root is now the current command, so these calls read the options. A failed
        // parse has its results shown as 0 and empty.
        const int quiet = CLI_GetQualifier("QUIET", nullptr);
        const int logGiven = CLI_GetQualifier("LOG", &logName);
        std::printf("options ok=%d quiet=%d log=[%s]\n", ok, ok ? quiet : 0,
                    ok && logGiven && logName != 0 ? text(logName) : "");
        if (!ok)
            return 2;
    }
    CLI_DoCommands("demo> ", commands);
    std::printf("loop ended\n");
    return 0;
}
