// Console transcripts of the command interpreter: a script goes in on standard input (and in
// command files), and everything the demo program prints must match to the byte.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "testing/test_prefix.h"
#include "trevane/cli.h"

// Declared so that posix_spawn can pass the test's environment on to the demo.
extern char** environ;

namespace {

struct DemoRun {
    std::string output;
    int status = 0;
};

void writeFile(const std::string& name, const std::string& content)
{
    vantor::testing::writeFile(vantor::testing::prefix() / name, content);
}

// Runs the demo in the test's prefix with input on standard input; returns standard output.
DemoRun runDemo(const std::string& input, const std::vector<std::string>& arguments = {})
{
    // Standard input is opened from the script file and standard output goes to a truncated file.
    // The child starts in the prefix directory, so relative "@" names resolve against files the
    // test wrote there.
    const auto dir = vantor::testing::prefix();
    writeFile("stdin.txt", input);
    const std::string in = (dir / "stdin.txt").string();
    const std::string out = (dir / "stdout.txt").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, in.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
    std::vector<char*> argv;
    std::string program = CLI_DEMO_PATH;
    argv.push_back(program.data());
    // The arguments are copied because argv needs writable char pointers from data().
    std::vector<std::string> args = arguments;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    DemoRun run;
    EXPECT_EQ(posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    // Waiting for the child makes the output file complete before it is read, and keeps the status
    // for the signal checks.
    waitpid(pid, &run.status, 0);
    std::ifstream stream(out, std::ios::binary);
    std::ostringstream text;
    text << stream.rdbuf();
    run.output = text.str();
    return run;
}

std::string prompt()
{
    // Every console prompt follows a newline, because nextLine prints one ahead of it.
    return "\ndemo> ";
}

// The report of a parse error: the line, a caret under the last character read, the message.
std::string caret(const std::string& line, size_t consumed, const std::string& message)
{
    // consumed - 1 spaces put the caret under character consumed, counting from 1, so consumed
    // must be at least 1. For example, caret("li", 2, m) gives "li", then " ^", then "** m".
    return line + "\n" + std::string(consumed - 1, ' ') + "^\n** " + message + "\n";
}

const std::string kClosingHelp = "\nAdditional help may be obtained by typing all or part of a\n"
                                 "Command followed by a '?' (without the quotes)\n"
                                 "\nIn addition to the commands listed above the following\n"
                                 "facilities are available :\n\n"
                                 "  @filename  : Obey a file of commands\n"
                                 "  ! Comment  : Insert a comment (mainly for command files)\n";

TEST(CliTranscript, CommandsAbbreviationsAndValues)
{
    // "s" and "li" match more than one command. "list" is taken as LIST even though LISTALL also
    // starts with it, and "lista" reaches LISTALL. The quoted forms show doubled quotes inside a
    // quote, and parentheses keeping a space within one field.
    const std::string input = "show pump\n"
                              "SH \"a b\" /OUT=\"x y\"\n"
                              "s pump\n"
                              "list\n"
                              "lista\n"
                              "li\n"
                              "show 'x''y'\n"
                              "show \"say \"\"hi\"\"\"\n"
                              "show f(a b)/brief\n"
                              "set 5 g\n"
                              "group one\n"
                              "group\n";
    const std::string expected =
        prompt() + "SHOW item=[pump]\n" + prompt() + "SHOW item=[a b] out=[x y]\n" + prompt() +
        caret("s pump", 1, "Command is ambiguous") + prompt() + "LIST\n" + prompt() + "LISTALL\n" + prompt() +
        caret("li", 2, "Command is ambiguous") + prompt() + "SHOW item=[x'y]\n" + prompt() +
        "SHOW item=[say \"hi\"]\n" + prompt() + "SHOW item=[f(a b)] brief\n" + prompt() + "SET level=5 colour=2\n" +
        prompt() + "GROUP ONE\n" + prompt() + caret("group", 5, "Incomplete command") + prompt() + "loop ended\n";
    EXPECT_EQ(runDemo(input).output, expected);
}

TEST(CliTranscript, ParseErrorsPointAtTheirPlace)
{
    struct Case {
        const char* line;
        size_t consumed;
        const char* message;
    };
    // In the too-long cases the caret falls on the first character past the 20 allowed: "show " is
    // 5 characters and the 21st letter is the 26th character. The quoted form is one further
    // because of its opening quote.
    const Case cases[] = {
        {"set 11", 6, "Number out of range"},
        {"set 0", 5, "Number out of range"},
        {"set x", 5, "Bad Number"},
        {"set 5x", 6, "Bad Number"},
        {"set 5 x", 7, "Choice Value not recognised"},
        {"set 3 red more", 10, "Extra parameters supplied"},
        {"xyz", 3, "Command not recognised"},
        {"list/out", 8, "Qualifier not recognised"},
        {"show a /brief=1", 13, "Qualifier may not have a value"},
        {"show a /out", 11, "This qualifier must have a value"},
        {"show a /out=", 12, "Missing qualifier value"},
        {"show a /x", 9, "Qualifier not recognised"},
        {"show \"\"", 7, "Not enough characters in this field"},
        {"show abcdefghijklmnopqrstuvwxyz", 26, "Field is too long"},
        {"show 'abcdefghijklmnopqrstuvwxyz'", 27, "String is too long"},
        {"thisisaverylongcommandnamethatgoeson", 32, "Format of subcommand not recognised"},
    };
    std::string input;
    std::string expected;
    for (const Case& c : cases) {
        input += std::string(c.line) + "\n";
        expected += prompt() + caret(c.line, c.consumed, c.message);
    }
    expected += prompt() + "loop ended\n";
    EXPECT_EQ(runDemo(input).output, expected);
}

TEST(CliTranscript, ExclusiveQualifiersAreNotRun)
{
    // The refused line runs nothing, and its report names the later qualifier before the earlier
    // one. "Show" shows that command names match whatever their case.
    EXPECT_EQ(runDemo("Show it/brief/full\nshow it /full /out=f\n").output,
              prompt() + "** /FULL cannot be specified with /BRIEF\n" + prompt() + "SHOW item=[it] out=[f] full\n" +
                  prompt() + "loop ended\n");
}

TEST(CliTranscript, MissingValuesArePromptedForAtTheConsole)
{
    const std::string longAnswer = "averyveryverylongname";
    std::string manyItems;
    std::string manyShown;
    // Each item is 7 characters, so the joined answer is 40 * 7 + 39 commas = 319 characters.
    for (int i = 0; i < 40; ++i) { // an answer of 200 characters, well beyond 120
        const std::string item = "item" + std::to_string(100 + i);
        manyItems += (i ? "," : "") + item;
        manyShown += " [" + item + "]";
    }
    const std::string input = "set 3\n"
                              "?\n"
                              "pink\n"
                              "\n" // optional choice: help, bad answer, no answer
                              "greet\n"
                              "?\n" +
                              longAnswer +
                              "\n"
                              "Ann\n" // mandatory qualifier value
                              "show\n"
                              "\n" // mandatory parameter left empty: not run
                              "add\n" +
                              manyItems + "\n";
    const std::string colourHelp = "          : COLOUR (Optional(Prompting) Choice parameter)\n"
                                   "          : Colour of the level\n"
                                   "Choices   : RED      Warm\n"
                                   "          : GREEN    Calm\n"
                                   "          : BLUE     Cold\n";
    // Prompts carry no leading newline and the answers are not echoed, so each prompt is followed
    // directly by the next output. "?" prints the parameter's help, and a bad or too long answer
    // is asked for again. An empty answer leaves an optional value unset but stops a mandatory one
    // from running.
    const std::string expected =
        prompt() + "COLOUR(Optional) = " + colourHelp + "COLOUR(Optional) = ** Choice Value not recognised\n" +
        "COLOUR(Optional) = SET level=3\n" + prompt() +
        "/NAME = " + "          : WHO (Mandatory Character parameter (1-10 chars))\n" + "          : A name\n" +
        "/NAME = ** Too long (max 10 chars)\n" + "/NAME = GREET name=[Ann]\n" + prompt() + "ITEM = " + prompt() +
        "ITEMS = ADD" + manyShown + "\n" + prompt() + "loop ended\n";
    EXPECT_EQ(runDemo(input).output, expected);
}

TEST(CliTranscript, CommandFilesWithCrlfLinesCommentsAndNoFinalNewline)
{
    writeFile("setup.com", "! a comment\r\n"
                           "show pump\r\n"
                           "\r\n"
                           "set\r\n"
                           "greet\r\n"
                           "add \"a, b,,c\"\r\n"
                           "@inner\r\n"
                           "show last");
    writeFile("Inner", "list\n"); // found whatever the case of its name
    // Lines from files are echoed without a leading newline. Read from a file, "set" and "greet"
    // report missing values instead of prompting. The inner file ends before setup.com resumes,
    // and the last line runs even without its newline. "@missing" fails under both "missing" and
    // "missing.com".
    const std::string expected =
        prompt() + "<< Reading commands from setup.com\n" + "demo> ! a comment\n" +
        "demo> show pump\nSHOW item=[pump]\n" + "demo> set\n** Mandatory parameters missing\n" +
        "demo> greet\n** Mandatory parameters missing\n" + "demo> add \"a, b,,c\"\nADD [a] [b] [c]\n" +
        "demo> @inner\n<< Reading commands from inner\n" + "demo> list\nLIST\n" + "<< End of command file inner\n" +
        "demo> show last\nSHOW item=[last]\n" + "<< End of command file setup.com\n" + prompt() +
        "** Failed to open command file missing\n" + prompt() + "bye\n" + "loop ended\n";
    EXPECT_EQ(runDemo("@setup\n@missing\nexit\nlist\n").output, expected);
}

TEST(CliTranscript, LongLinesNeverRunInParts)
{
    // A line longer than the parameter's buffer is one field that is too long; its tail is not
    // run as a command of its own. A line beyond the longest accepted is refused whole.
    const std::string longLine = "show " + std::string(295, 'x') + " list";
    const std::string hugeLine = "list " + std::string(5000, 'y');
    const std::string expected = prompt() + caret(longLine, 26, "Field is too long") + prompt() +
                                 "** Line too long (max 4095 chars)\n" + prompt() + "LIST\n" + prompt() +
                                 "loop ended\n";
    EXPECT_EQ(runDemo(longLine + "\n" + hugeLine + "\nlist\n").output, expected);
}

TEST(CliTranscript, HelpOfACommandAndOfTheTree)
{
    const std::string showHelp = "Command   : DEMO SHOW  ITEM\n"
                                 "          : Show an item\n\n"
                                 "Parameter : ITEM (Mandatory Character parameter (1-20 chars))\n"
                                 "          : Item to show\n\n"
                                 "Qualifier : /OUT=FILE (Optional)\n"
                                 "          : Output file\n"
                                 "Value     : FILE (Mandatory Character parameter (1-40 chars))\n"
                                 "          : File name\n\n"
                                 "Qualifier : /BRIEF (Optional)\n"
                                 "          : Short form\n\n"
                                 "Qualifier : /FULL (Optional)\n"
                                 "          : Long form\n\n";
    const std::string groupHelp = "GROUP\nGrouped commands\n\n"
                                  "    ONE\n    <No Help>\n\n";
    const std::string treeHelp = "DEMO\nDemonstration commands\n\n"
                                 "    SHOW ITEM\n    Show an item\n\n"
                                 "    SET LEVEL [COLOUR]\n    Set the level\n\n"
                                 "    LIST\n    List the items\n\n"
                                 "    LISTALL\n    List every item\n\n"
                                 "    ADD ITEMS\n    Add items\n\n"
                                 "    GREET /NAME=WHO\n    Greet someone\n\n"
                                 "    GROUP\n    Grouped commands\n\n"
                                 "        ONE\n        <No Help>\n\n"
                                 "    INTERRUPT\n    Raise ^C\n\n"
                                 "    RUN [JOB]\n    Run a job\n\n"
                                 "    GREEDY\n    Asks for a parameter it does not have\n\n"
                                 "    EXIT\n    Leave\n\n" +
                                 kClosingHelp;
    // "show ?" and "/HELP" give the same detailed block. GROUP has no action, so it gets the short
    // form. A bare "?" prints the whole tree plus the closing notes, because DEMO is a root and
    // the loop has a source.
    EXPECT_EQ(runDemo("show ?\nshow x /HELP\ngroup ?\n?\n").output, prompt() + showHelp + prompt() + showHelp +
                                                                        prompt() + groupHelp + prompt() + treeHelp +
                                                                        prompt() + "loop ended\n");
}

TEST(CliTranscript, InterruptedCommandIsReported)
{
    EXPECT_EQ(runDemo("interrupt\nlist\n").output,
              prompt() + "INTERRUPT done\n** Aborted with ^C\n" + prompt() + "LIST\n" + prompt() + "loop ended\n");
}

TEST(CliTranscript, AskingForTooManyParametersEndsTheProcess)
{
    DemoRun run = runDemo("greedy\nlist\n");
    // Only the first prompt appears before the exception message, so "list" never runs.
    EXPECT_EQ(run.output, prompt() + "\nProgram Exception : CLI_GetParameter : Too many requests\n");
    EXPECT_TRUE(WIFSIGNALED(run.status) && WTERMSIG(run.status) == SIGABRT);
}

TEST(CliCommandLine, ArgumentsBecomeOneLineAndTheRestRunsOnce)
{
    struct Case {
        std::vector<std::string> arguments;
        std::string expected;
    };
    // Each expected echo ends in a space because every joined argument is followed by one. Once
    // the leftover has run the loop ends, so the "list" on standard input is never read. "/BOGUS"
    // fails with ok=0, and the program exits before the command loop starts.
    const Case cases[] = {
        {{"run", "/OUT=my file"},
         "options ok=1 quiet=0 log=[]\ndemo> run /OUT=\"my file\" \nRUN job=[] out=[my file]\nloop ended\n"},
        // Embedded double quotes are doubled, so they cannot end the value early.
        {{"/LOG=my log", "run", "/OUT=say \"hi\" /now"},
         "options ok=1 quiet=0 log=[my log]\ndemo> run /OUT=\"say \"\"hi\"\" /now\" \n"
         "RUN job=[] out=[say \"hi\" /now]\nloop ended\n"},
        {{"/quiet", "run", "'quoted", "/OUT=x"},
         "options ok=1 quiet=1 log=[]\ndemo> run \"'quoted\" /OUT=x \nRUN job=['quoted] out=[x]\nloop ended\n"},
        {{"run", "two words"},
         "options ok=1 quiet=0 log=[]\ndemo> run \"two words\" \nRUN job=[two words] out=[]\nloop ended\n"},
        // Nothing left over: the console is read.
        {{"/LOG=x"}, "options ok=1 quiet=0 log=[x]\n" + prompt() + "LIST\n" + prompt() + "loop ended\n"},
        {{"/BOGUS"}, caret("/BOGUS ", 6, "Qualifier not recognised") + "options ok=0 quiet=0 log=[]\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.front());
        EXPECT_EQ(runDemo("list\n", c.arguments).output, c.expected);
    }
}

// In the program itself: options parsed before any command loop has run.
TEST(CliCommandLine, OptionValuesReachTheProgram)
{
    // The parse runs in this process, so its shared state makes the options the current command
    // for the calls that follow.
    CLI_Command* root = CLI_Node(nullptr, "tool", nullptr, 0, nullptr);
    CLI_ListParameter(root, "FILES", CLI_OPTIONAL, 0, ',', nullptr);
    CLI_IntParameter(root, "COUNT", CLI_OPTIONAL, -5, 5, nullptr);
    CLI_Qualifier(root, "Verbose", CLI_OPTIONAL, 0, nullptr);
    // "-5" is the bottom of COUNT's range and is accepted. "/verb" is a shortened "Verbose".
    const char* argv[] = {"tool", "a.txt,b.txt,c.txt", "-5", "/verb"};
    ASSERT_EQ(CLI_ParseCommandLine(4, argv, root), 1);

    TRV_Value files = 0;
    ASSERT_EQ(CLI_GetParameter(&files), 1); // a list value fits before the loop has a line buffer
    EXPECT_STREQ(reinterpret_cast<const char*>(files), "a.txt,b.txt,c.txt");
    TRV_Value count = 0;
    ASSERT_EQ(CLI_GetParameter(&count), 1);
    EXPECT_EQ(count, -5);
    EXPECT_EQ(CLI_GetQualifier("Verbose", nullptr), 1);
    EXPECT_EQ(CLI_GetQualifier("VERBOSE", nullptr), 0); // the program's names are exact

    // After the cursor is rewound, the list parameter is read again and split into its items.
    EXPECT_EQ(CLI_ResetCommand(), root);
    std::vector<std::string> items;
    CLI_AllListParameterValues(
        [](void* context, const char* item) { static_cast<std::vector<std::string>*>(context)->push_back(item); },
        &items);
    EXPECT_EQ(items, (std::vector<std::string>{"a.txt", "b.txt", "c.txt"}));
}

} // namespace
