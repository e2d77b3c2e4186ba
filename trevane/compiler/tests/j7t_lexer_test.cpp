// The Jexa7 lexer: keywords and symbols, identifiers, numbers with units, characters, strings and
// data literals, and the messages each lexical fault raises. Expected values are the language's
// token table and unit table, worked out by hand.
#include <gtest/gtest.h>

#include <cstring>

#include "j7_test_support.h"

using j7test::lex;
using j7test::Message;
using j7test::tokenNumbers;

namespace {

// Drives the Jexa7 lexer through j7test::lex, which turns one statement's text into tokens ending
// in an end-of-line token and collects the messages raised, and through the J7T_ statement calls
// directly. Table-driven cases pair input text with expected token numbers, texts, numeric values,
// quantities and messages; each loop compares whole vectors, so one extra or missing token or
// message fails the case. Tests that build a statement with J7T_NewStatement release it with
// J7T_DelStatement. Peeking with J7T_NextToken consumes nothing, while J7T_GetToken and the Expect
// calls advance the read position. The short aliases below name the token numbers the tables do
// not write as literals.
constexpr int ID = J7T_IDENTIFIER, NUM = J7T_NUMBER, STR = J7T_STRING_LITERAL, DAT = J7T_DATA_LITERAL,
              EOL = J7T_END_OF_LINE, BAD = J7T_STRANGE_SEPARATOR;

// Pairs a spelling with the token number the lexer must give for it, which J7T_TokenValue must
// also map back to that spelling.
struct Named {
    const char* text;
    int token;
};

// The word tokens of the language's token table.
const Named kWords[] = {
    {"MODULE", 0},
    {"CONST", 1},
    {"ENUM", 2},
    {"VAR", 3},
    {"FUNCTION", 4},
    {"TREE", 5},
    {"SYSCALL", 6},
    {"PRIVATE", 7},
    {"USES", 8},
    {"BEGIN", 9},
    {"END", 10},
    {"NODE", 11},
    {"SUBTREE", 12},
    {"ENTRY", 13},
    {"DATA", 14},
    {"TYPEDEF", 15},
    {"IF", 16},
    {"ELSEIF", 17},
    {"ELSE", 18},
    {"SWITCH", 19},
    {"CASE", 20},
    {"DEFAULT", 21},
    {"FOR", 22},
    {"FROM", 23},
    {"TO", 24},
    {"BY", 25},
    {"WHILE", 26},
    {"RETURN", 27},
    {"LEAF", 28},
    {"MOD", 34},
    {"AND", 47},
    {"OR", 48},
    {"NOT", 49},
    {"NULL", 56},
    {"BREAK", 57},
    {"PRAGMA", 58},
    {"GOTO", 59},
    {"ASSERT", 60},
    {"WHEN", 61},
    {"RAISE", 62},
    {"END_EXCEPTION", 63},
    {"BODY", 65},
    {"RECORD", 66},
    {"NONVOLATILE", 69},
    {"FORWARD", 70},
    {"IFDEF", 71},
    {"ENDIF", 72},
};

// The symbol tokens (";" is never produced: it starts a comment).
const Named kSymbols[] = {
    {"=", 29},  {"+", 30},  {"-", 31}, {"*", 32},  {"/", 33},  {"~", 35},  {"&", 36},  {"|", 37},  {"^", 38},
    {"==", 39}, {"!=", 40}, {"<", 41}, {"<=", 42}, {">", 43},  {">=", 44}, {"<<", 45}, {">>", 46}, {"(", 50},
    {")", 51},  {"[", 52},  {"]", 53}, {",", 54},  {"..", 64}, {":", 67},  {"->", 68}, {"#", 73},
};

// Takes the string by value and returns the lowered copy; the cast to unsigned char keeps bytes
// above 127 from reaching std::tolower as negative values, which the standard leaves undefined.
std::string lower(std::string s)
{
    for (char& c : s)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Each word is lexed three ways, e.g. "MODULE", "module" and "Module"; all must give the same
// token, keep the text exactly as typed, and be followed by exactly one end-of-line token.
TEST(J7tTokens, KeywordsInAnyCase)
{
    for (const Named& w : kWords) {
        std::string mixed = lower(w.text);
        mixed[0] = w.text[0];
        for (const std::string& text : {std::string(w.text), lower(w.text), mixed}) {
            std::vector<j7test::Token> t = lex(text);
            // ASSERT rather than EXPECT, so a short result stops the case before t[1] is read out
            // of range.
            ASSERT_EQ(t.size(), 2u) << text;
            EXPECT_EQ(t[0].token, w.token) << text;
            EXPECT_EQ(t[0].text, text);
            EXPECT_EQ(t[1].token, EOL);
        }
        // The table holds upper-case spellings, so the reverse lookup must give back upper case
        // whatever case was lexed.
        EXPECT_STREQ(J7T_TokenValue(w.token), w.text);
        EXPECT_EQ(J7T_IsToken(w.text), 1);
    }
    // J7T_IsToken takes the text exactly as written.
    EXPECT_EQ(J7T_IsToken("module"), 0);
    // Only the listed words count; "INT" is an ordinary identifier, as the statement test below
    // relies on.
    EXPECT_EQ(J7T_IsToken("INT"), 0);
}

TEST(J7tTokens, Symbols)
{
    for (const Named& s : kSymbols) {
        EXPECT_EQ(tokenNumbers(s.text), (std::vector<int>{s.token, EOL})) << s.text;
        EXPECT_STREQ(J7T_TokenValue(s.token), s.text);
    }
    // Tokens without fixed spelling answer with a bracketed name; a number past the table (82) or
    // below it (-1) gives an empty text rather than failing.
    EXPECT_STREQ(J7T_TokenValue(74), "<IDENTIFIER>");
    EXPECT_STREQ(J7T_TokenValue(78), "<END OF LINE>");
    EXPECT_STREQ(J7T_TokenValue(81), "<LINK>");
    EXPECT_STREQ(J7T_TokenValue(82), "");
    EXPECT_STREQ(J7T_TokenValue(-1), "");
}

// The expected token numbers and messages are always compared, so an empty message list means no
// message is allowed; texts are compared only when listed.
struct Sequence {
    const char* text;
    std::vector<int> tokens;
    std::vector<std::string> texts; // token texts, when checked
    std::vector<std::string> messages;
};

TEST(J7tTokens, Sequences)
{
    // A leading underscore turns a keyword spelling into an identifier and is dropped ("_IF" gives
    // "IF"); dots join name parts, so "a.." is one name while "1 .. 5" gives a range; "<-" splits
    // into "<" and "-"; ";" starts a comment outside strings; newlines inside the text continue
    // the statement.
    const Sequence cases[] = {
        {"_IF", {ID, EOL}, {"IF", ""}, {}},
        {"_if = If", {ID, 29, 16, EOL}, {"if", "=", "If", ""}, {}},
        {"Abc.Def", {ID, EOL}, {"Abc.Def", ""}, {}},
        {"a..", {ID, EOL}, {"a..", ""}, {}},
        {"a<<b", {ID, 45, ID, EOL}, {"a", "<<", "b", ""}, {}},
        {"a<-b", {ID, 41, 31, ID, EOL}, {"a", "<", "-", "b", ""}, {}},
        {"p->f", {ID, 68, ID, EOL}, {}, {}},
        {"a<1", {ID, 41, NUM, EOL}, {}, {}},
        {"a!=b==c", {ID, 40, ID, 39, ID, EOL}, {}, {}},
        {"(a,b)[1]", {50, ID, 54, ID, 51, 52, NUM, 53, EOL}, {}, {}},
        {"$", {BAD, EOL}, {"$", ""}, {"Strange Separator : '$'"}},
        {"!x", {BAD, ID, EOL}, {"!", "x", ""}, {"Strange Separator : '!'"}},
        {"x = 1 ; a remark", {ID, 29, NUM, EOL}, {"x", "=", "1", ""}, {}},
        {"x = 1;a remark", {ID, 29, NUM, EOL}, {}, {}},
        {"; all comment", {EOL}, {""}, {}},
        {"1 .. 5", {NUM, 64, NUM, EOL}, {"1", "..", "5", ""}, {}},
        {"#IFDEF DEBUG", {73, 71, ID, EOL}, {}, {}},
        {"x = 1 +\n  2 +\n  y", {ID, 29, NUM, 30, NUM, 30, ID, EOL}, {}, {}},
        {"", {EOL}, {""}, {}},
        {"   \t  ", {EOL}, {}, {}},
        // Windows-1252 letters belong to names; the multiplication sign does not.
        {"Gr\xE9"
         "ce \xD7",
         {ID, BAD, EOL},
         {"Gr\xE9"
          "ce",
          "\xD7", ""},
         {"Strange Separator : '\xD7'"}},
    };
    for (const Sequence& c : cases) {
        std::vector<Message> messages;
        std::vector<j7test::Token> tokens = lex(c.text, &messages);
        std::vector<int> numbers;
        std::vector<std::string> texts, messageTexts;
        for (const auto& t : tokens) {
            numbers.push_back(t.token);
            texts.push_back(t.text);
        }
        for (const auto& m : messages)
            messageTexts.push_back(m.text);
        EXPECT_EQ(numbers, c.tokens) << c.text;
        // An empty texts list marks cases where only the token numbers matter.
        if (!c.texts.empty()) {
            EXPECT_EQ(texts, c.texts) << c.text;
        }
        EXPECT_EQ(messageTexts, c.messages) << c.text;
    }
}

// value is the 32-bit number after scaling into the quantity's base unit; quantity 0 marks a plain
// number; messages are compared with their severity.
struct NumberCase {
    const char* text;
    int32_t value;
    int quantity;
    std::vector<Message> messages;
};

TEST(J7tNumbers, ValuesUnitsAndLimits)
{
    const Message precision{J7T_WARNING, "Precision lost on this quantity"};
    const Message range{J7T_ERROR, "Constant out of range"};
    const Message real{J7T_ERROR, "Real numbers not supported"};
    const Message units{J7T_ERROR, "Unrecognised units"};
    // Worked scales: "1.5V" gives 1500, so one volt counts 1000 and "10mV" gives 10; "0.0004V"
    // scales to 0.4 and rounds to 0 with a warning; "3000000kV" reaches 3e12 and overflows. Hex
    // takes any 32-bit pattern, so "0xFFFFFFFF" is -1 and leading zeros are ignored, while decimal
    // stops at 2147483647.
    const NumberCase cases[] = {
        {"0", 0, 0, {}},
        {"42", 42, 0, {}},
        {"2147483647", 2147483647, 0, {}},
        {"2147483648", 0, 0, {range}},
        {"99999999999999999999999", 0, 0, {range}},
        {"0x1F", 31, 0, {}},
        {"0Xff", 255, 0, {}},
        {"0x7FFFFFFF", 2147483647, 0, {}},
        {"0xFFFFFFFF", -1, 0, {}},
        {"0x000000000080000000", int32_t(0x80000000u), 0, {}},
        {"0x100000000", 0, 0, {range}},
        {"0x", 0, 0, {{J7T_ERROR, "Bad Hexadecimal constant"}}},
        {"10mV", 10, 1, {}},
        {"1.5V", 1500, 1, {}},
        {"14.8V", 14800, 1, {}},
        {"250ms", 250000, 7, {}},
        {"120R", 12000, 2, {}},
        {"1.5bar", 1500, 4, {}},
        {"50%", 50000, 8, {}},
        {"0.0004V", 0, 1, {precision}},
        {"2.5mR", 0, 2, {precision}},
        {"3000000kV", 0, 1, {range}},
        {"1.5", 0, 0, {real}},
        {"1.", 0, 0, {real}},
        {"12Q", 12, 0, {units}},
        {"10mv", 10, 0, {units}},
        {"10mV_x", 10, 0, {units}},
        {"'A'", 65, 0, {}},
        {"'\\x41'", 65, 0, {}},
        {"'\\xe9'", 0xE9, 0, {}},
        {"'\\n'", 10, 0, {}},
        {"'\\''", 39, 0, {}},
        {"'\\\\'", 92, 0, {}},
        {"'\\q'", 'q', 0, {{J7T_ERROR, "Unknown character"}}},
        {"'\\xG1'", 1, 0, {{J7T_ERROR, "Bad hex character"}}},
        {"'ab'", 'a', 0, {{J7T_ERROR, "Bad character constant"}}},
        {"'", 0, 0, {{J7T_ERROR, "Bad character constant"}}},
    };
    j7test::MessageRecorder recorder;
    for (const NumberCase& c : cases) {
        std::vector<Message> messages;
        std::vector<j7test::Token> t = lex(c.text, &messages);
        // Even faulty inputs must give exactly one number token and the end-of-line token.
        ASSERT_EQ(t.size(), 2u) << c.text;
        EXPECT_EQ(t[0].token, NUM) << c.text;
        EXPECT_EQ(t[0].number, c.value) << c.text;
        EXPECT_EQ(t[0].quantity, c.quantity) << c.text;
        EXPECT_EQ(messages, c.messages) << c.text;
    }
    // The token text is the number as written.
    EXPECT_EQ(lex("14.8V")[0].text, "14.8V");
    EXPECT_EQ(lex("0x1f")[0].text, "0x1f");
    // A character constant's text is handed out as the character it stands for in quotes, not the
    // escape as written.
    EXPECT_EQ(lex("'\\x41'")[0].text, "'A'");
}

TEST(J7tNumbers, RealRangeIsAnErrorOnTheFirstNumber)
{
    std::vector<Message> messages;
    // Without spaces, "1." is read as the start of a real number, so a range of numbers must be
    // spaced as in "1 .. 5"; only the first token and first message are checked.
    std::vector<j7test::Token> t = lex("1..5", &messages);
    ASSERT_FALSE(t.empty());
    EXPECT_EQ(t[0].token, NUM);
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages[0].text, "Real numbers not supported");
}

struct UnitCase {
    const char* suffix;
    int quantity;
    // Ten rather than one is used so that the sub-unit suffixes such as "mR" still give a nonzero
    // whole value.
    int32_t valueOfTen; // "10" followed by the suffix, in the quantity's base unit
};

// All 82 suffixes of the unit table, with ten of each worked out from its scale.
const UnitCase kUnitCases[] = {
    {"mV", 1, 10},
    {"V", 1, 10000},
    {"kV", 1, 10000000},
    {"KV", 1, 10000000},
    {"Volts", 1, 10000},
    {"mR", 2, 1},
    {"R", 2, 1000},
    {"Ohms", 2, 1000},
    {"kR", 2, 1000000},
    {"KR", 2, 1000000},
    {"MR", 2, 1000000000},
    {"mA", 3, 10},
    {"A", 3, 10000},
    {"Amps", 3, 10000},
    {"KA", 3, 10000000},
    {"mB", 4, 10},
    {"B", 4, 10000},
    {"mbar", 4, 10},
    {"bar", 4, 10000},
    {"C", 5, 10},
    {"mHz", 6, 10},
    {"Hz", 6, 10000},
    {"HZ", 6, 10000},
    {"kHz", 6, 10000000},
    {"KHz", 6, 10000000},
    {"KHZ", 6, 10000000},
    {"MHz", 6, 0 /* 10^10: out of range, see below */},
    {"us", 7, 10},
    {"ms", 7, 10000},
    {"s", 7, 10000000},
    {"Seconds", 7, 10000000},
    {"Second", 7, 10000000},
    {"m%", 8, 10},
    {"%", 8, 10000},
    {"uL", 9, 10},
    {"mL", 9, 10000},
    {"L", 9, 10000000},
    {"RPM", 10, 10000},
    {"KPH", 11, 1000000},
    {"km_per_hr", 11, 1000000},
    {"m_per_hr", 11, 1000},
    {"mm", 12, 10},
    {"m", 12, 10000},
    {"km", 12, 10000000},
    {"g", 13, 10},
    {"kg", 13, 10000},
    {"t", 13, 10000000},
    {"Deg", 14, 10000},
    {"Degrees", 14, 10000},
    {"uG", 15, 10},
    {"mG", 15, 10000},
    {"G", 15, 10000000},
    {"g_per_hr", 16, 10},
    {"kg_per_hr", 16, 10000},
    {"t_per_hr", 16, 10000000},
    {"to_1", 17, 10000},
    {"minutes", 18, 600000},
    {"hours", 18, 36000000},
    {"minute", 18, 600000},
    {"hour", 18, 36000000},
    {"W_per_sqm", 19, 10},
    {"kW_per_sqm", 19, 10000},
    {"g_per_m3", 20, 10},
    {"kg_per_m3", 20, 10000},
    {"mm3", 21, 10},
    {"cm3", 21, 10000},
    {"ha", 22, 10000},
    {"KM", 23, 10000},
    {"mi", 24, 10000},
    {"uL_per_100km", 25, 10},
    {"mL_per_100km", 25, 10000},
    {"L_per_100km", 25, 10000000},
    {"mpg", 26, 10000},
    {"MPH", 27, 10000},
    {"F", 28, 10},
    {"Pa", 29, 10},
    {"KPa", 29, 10000},
    {"Deg_per_sec", 30, 10000},
    {"ug", 31, 10},
    {"mg", 31, 10000},
    {"ml_per_min", 32, 10},
    {"l_per_min", 32, 10000},
};
// Fails compilation if an entry is added or dropped without updating the count in the comment
// above.
static_assert(std::size(kUnitCases) == 82);

TEST(J7tNumbers, EveryUnitSuffix)
{
    for (const UnitCase& u : kUnitCases) {
        std::vector<Message> messages;
        // Each suffix is glued to "10" with no blank, since a blank would make the suffix a
        // separate identifier.
        std::vector<j7test::Token> t = lex(std::string("10") + u.suffix, &messages);
        ASSERT_EQ(t.size(), 2u) << u.suffix;
        EXPECT_EQ(t[0].quantity, u.quantity) << u.suffix;
        // Ten megahertz in the base unit is 10^10, which exceeds 2147483647, so the range error is
        // expected instead; one megahertz (10^9) still fits.
        if (std::strcmp(u.suffix, "MHz") == 0) {
            EXPECT_EQ(messages, (std::vector<Message>{{J7T_ERROR, "Constant out of range"}}));
            EXPECT_EQ(lex("1MHz")[0].number, 1000000000);
        } else {
            EXPECT_EQ(t[0].number, u.valueOfTen) << u.suffix;
            EXPECT_TRUE(messages.empty()) << u.suffix << ": " << (messages.empty() ? "" : messages[0].text);
        }
        int quantity = -1;
        // The scale comes back as a float's bit pattern stored in a 32-bit integer.
        int32_t scaleBits = 0;
        ASSERT_EQ(J7T_TestForUnits(u.suffix, &quantity, &scaleBits), 1) << u.suffix;
        EXPECT_EQ(quantity, u.quantity);
    }
    int32_t bits = 0;
    // A null quantity pointer is accepted when only the scale is wanted.
    ASSERT_EQ(J7T_TestForUnits("mR", nullptr, &bits), 1);
    float scale;
    // memcpy reinterprets the bits as a float without breaking aliasing rules; "mR" must scale by
    // exactly 0.1f, matching "10mR" giving 1.
    std::memcpy(&scale, &bits, sizeof scale);
    EXPECT_EQ(scale, 0.1f);
    // Matching is case-sensitive and whole-word: "mv" and "Volt" are rejected although "mV" and
    // "Volts" are units.
    EXPECT_EQ(J7T_TestForUnits("mv", nullptr, nullptr), 0);
    EXPECT_EQ(J7T_TestForUnits("", nullptr, nullptr), 0);
    EXPECT_EQ(J7T_TestForUnits("Volt", nullptr, nullptr), 0);
}

struct TextCase {
    const char* source;
    int token;
    std::string text;
    std::vector<std::string> messages;
};

TEST(J7tStrings, StringsDataLiteralsAndEscapes)
{
    // "\\xZ" is expected to give a NUL byte and two hex messages; the semicolon inside quotes
    // stays text. Data literals drop their braces; the part before "/" must be non-empty and at
    // most 31 characters (32 gives "Data identifier too long"); a missing "}" reports
    // "Unterminated string".
    const TextCase cases[] = {
        {"\"hello\"", STR, "hello", {}},
        {"\"\"", STR, "", {}},
        {"\"a\\\"b\\\\c\"", STR, "a\"b\\c", {}},
        {"\"\\b\\f\\n\\r\\t\"", STR, "\b\f\n\r\t", {}},
        {"\"\\x41\\x6a\"", STR, "Aj", {}},
        {"\"\\xZ\"", STR, std::string(1, '\0'), {"Bad hex character", "Bad hex character"}},
        {"\"\\q\"", STR, "q", {"Unknown character"}},
        {"\"open", STR, "open", {"Unterminated string"}},
        {"\"a ; not a comment\"", STR, "a ; not a comment", {}},
        {"\"caf\xE9\"", STR, "caf\xE9", {}},
        {"{ENG_TEMP/PARAMETER}", DAT, "ENG_TEMP/PARAMETER", {}},
        {"{ECU}", DAT, "ECU", {}},
        {"{/PARAMETER}", DAT, "/PARAMETER", {"No data identifier"}},
        {"{}", DAT, "", {"No data identifier"}},
        {"{ABCDEFGHIJKLMNOPQRSTUVWXYZ012345/X}",
         DAT,
         "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345/X",
         {"Data identifier too long"}},
        {"{ABCDEFGHIJKLMNOPQRSTUVWXYZ01234/X}", DAT, "ABCDEFGHIJKLMNOPQRSTUVWXYZ01234/X", {}},
        {"{A/X", DAT, "A/X", {"Unterminated string"}},
    };
    for (const TextCase& c : cases) {
        std::vector<Message> messages;
        std::vector<j7test::Token> t = lex(c.source, &messages);
        ASSERT_EQ(t.size(), 2u) << c.source;
        EXPECT_EQ(t[0].token, c.token) << c.source;
        // The handed-out text stops at a NUL byte, as any C text does.
        EXPECT_EQ(t[0].text, std::string(c.text.c_str())) << c.source;
        std::vector<std::string> texts;
        for (const auto& m : messages)
            texts.push_back(m.text);
        EXPECT_EQ(texts, c.messages) << c.source;
    }
}

TEST(J7tStrings, LongTextsAreCutWhenHandedOut)
{
    std::vector<Message> messages;
    std::string body(200, 's');
    // A 200-character string is cut to 127 characters with one "String too long", and lexing
    // resumes after the closing quote, so "x" still comes out.
    std::vector<j7test::Token> t = lex("\"" + body + "\" x", &messages);
    ASSERT_EQ(t.size(), 3u);
    EXPECT_EQ(t[0].text, body.substr(0, 127));
    EXPECT_EQ(t[1].text, "x");
    EXPECT_EQ(messages, (std::vector<Message>{{J7T_ERROR, "String too long"}}));

    // 127 characters fit.
    t = lex("\"" + body.substr(0, 127) + "\"", &messages);
    EXPECT_EQ(t[0].text.size(), 127u);
    EXPECT_TRUE(messages.empty());

    // The statement's own text is not cut; peeking and then taking reports once.
    J7T_Statement* s = J7T_NewStatement(("\"" + body + "\"").c_str(), "t.j7", 1, 1);
    char buffer[J7T_TEXT_SIZE];
    EXPECT_EQ(J7T_NextToken(s, buffer), STR);
    const char* own = nullptr;
    // J7T_ExpectNoCopy hands out a pointer into the statement's own text, which keeps all 200
    // characters, instead of copying into a buffer.
    EXPECT_EQ(J7T_ExpectNoCopy(s, STR, &own), 1);
    EXPECT_EQ(std::string(own), body);
    int count = 0;
    // A lambda without captures converts to a plain function pointer; the counter travels through
    // the void* context. One message despite the peek and the take shows the fault is reported
    // once.
    J7T_AllMessages(
        s, [](void* c, J7T_Statement*, int, const char*) { ++*static_cast<int*>(c); }, &count);
    EXPECT_EQ(count, 1);
    J7T_DelStatement(s);
}

TEST(J7tIdentifiers, LongNameKeepsThirtyOneCharactersWithOneMessage)
{
    std::vector<Message> messages;
    // 31 characters are kept with one "Field too large", and the tokens after the name come out
    // unaffected.
    std::string name = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmn"; // 40 characters
    std::vector<j7test::Token> t = lex(name + " = 1", &messages);
    ASSERT_EQ(t.size(), 4u);
    EXPECT_EQ(t[0].token, ID);
    EXPECT_EQ(t[0].text, name.substr(0, 31));
    EXPECT_EQ(t[1].token, 29);
    EXPECT_EQ(messages, (std::vector<Message>{{J7T_ERROR, "Field too large"}}));
}

TEST(J7tStatements, ExpectFamily)
{
    // The recorder gathers the messages that the calls below raise, which are read back through
    // texts().
    j7test::MessageRecorder recorder;
    J7T_Statement* s = J7T_NewStatement("CONST INT a = 5", "t.j7", 1, 1);
    char text[J7T_TEXT_SIZE];
    // A non-matching J7T_PossibleToken returns 0 and consumes nothing, so CONST is still next; a
    // matching one consumes it and fills text.
    EXPECT_EQ(J7T_PossibleToken(s, J7T_VAR, text), 0);
    EXPECT_EQ(J7T_NextToken(s, text), J7T_CONST);
    EXPECT_EQ(J7T_PossibleToken(s, J7T_CONST, text), 1);
    EXPECT_STREQ(text, "CONST");
    EXPECT_EQ(J7T_Expect(s, J7T_IDENTIFIER, text), 1);
    EXPECT_STREQ(text, "INT");
    // Tokens remain, so J7T_ExpectEmpty returns 0 and raises "Unexpected characters or keyword".
    EXPECT_EQ(J7T_ExpectEmpty(s), 0);
    EXPECT_EQ(J7T_Expect(s, J7T_ASSIGN, text), 0); // "a" is consumed all the same
    EXPECT_STREQ(text, "a");
    EXPECT_EQ(J7T_GetToken(s, text), J7T_ASSIGN);
    // A null text buffer is accepted; J7T_GetNumber then gives 5, the value of the number just
    // taken.
    EXPECT_EQ(J7T_GetToken(s, nullptr), J7T_NUMBER);
    EXPECT_EQ(J7T_GetNumber(s, nullptr), 5);
    EXPECT_EQ(J7T_ExpectEmpty(s), 1);
    EXPECT_EQ(J7T_GetToken(s, text), J7T_END_OF_LINE);
    // Reading past the end keeps returning the end-of-line token instead of failing.
    EXPECT_EQ(J7T_GetToken(s, text), J7T_END_OF_LINE);
    EXPECT_EQ(recorder.texts(), (std::vector<std::string>{"Unexpected characters or keyword", "'=' expected here"}));
    // Any error message raised during the run marks the statement as in error.
    EXPECT_EQ(J7T_StatementError(s), J7T_ERROR);

    // A reset reads the statement again from its start and drops its messages.
    EXPECT_EQ(J7T_ResetStatement(s, 0), 'C');
    EXPECT_EQ(J7T_StatementError(s), J7T_OK);
    EXPECT_EQ(J7T_GetToken(s, text), J7T_CONST);
    J7T_DelStatement(s);
}

TEST(J7tStatements, TabsIndentAndReadPosition)
{
    J7T_Statement* s = J7T_NewStatement("\tIF a\t; c\n  b", "t.j7", 4, 9);
    // Tabs advance to the next multiple of eight columns: the leading tab gives 8 blanks, and the
    // tab after "        IF a" (12 columns) gives 4 blanks to reach 16.
    EXPECT_STREQ(J7T_StatementChars(s), "        IF a    ; c\n  b");
    EXPECT_EQ(J7T_StatementIndent(s), 8);
    EXPECT_EQ(J7T_StatementSourceLineNumber(s), 4);
    EXPECT_EQ(J7T_StatementLineNumber(s), 9);
    EXPECT_EQ(J7T_StatementReadPosition(s), 0);
    EXPECT_EQ(J7T_GetToken(s, nullptr), J7T_IF);
    // Eight blanks, "IF" and one blank give 11, the position of "a".
    EXPECT_EQ(J7T_StatementReadPosition(s), 11); // after "IF" and the blank behind it
    EXPECT_EQ(J7T_NextToken(s, nullptr), ID);
    EXPECT_EQ(J7T_StatementReadPosition(s), 11); // looking ahead consumes nothing
    EXPECT_EQ(J7T_GetToken(s, nullptr), ID);
    // Position 22 is the "b" on the second line: the comment is ended by the newline, not by the
    // statement.
    EXPECT_EQ(J7T_StatementReadPosition(s), 22); // the comment and the line end are passed over
    J7T_DelStatement(s);

    s = J7T_NewStatement("ab\tc\n\td", "", 1, 1);
    // The column count restarts after each newline: "ab" plus 6 blanks reaches 8, and the tab
    // opening the next line gives 8 blanks.
    EXPECT_STREQ(J7T_StatementChars(s), "ab      c\n        d");
    EXPECT_EQ(J7T_ResetStatement(s, 0), 'a');
    J7T_DelStatement(s);
    s = J7T_NewStatement("  ; only a remark", "", 1, 1);
    EXPECT_EQ(J7T_ResetStatement(s, 0), 0);
    J7T_DelStatement(s);
}

TEST(J7tStatements, SplitGivesPhysicalLinesWithBackslashes)
{
    std::string longLine(600, 'x');
    J7T_Statement* s = J7T_NewStatement(("a = 1 +\n  2 +\n" + longLine).c_str(), "t.j7", 1, 1);
    std::vector<std::string> lines;
    // The callback records each line and returns the count so far; the split is expected to return
    // 3 here.
    int result = J7T_SplitStatement(
        s,
        [](void* c, const char* line) {
            static_cast<std::vector<std::string>*>(c)->push_back(line);
            return int(static_cast<std::vector<std::string>*>(c)->size());
        },
        &lines);
    EXPECT_EQ(result, 3);
    ASSERT_EQ(lines.size(), 3u);
    // Every line but the last ends with a backslash, marking it as continued on the next physical
    // line.
    EXPECT_EQ(lines[0], "a = 1 +\\");
    EXPECT_EQ(lines[1], "  2 +\\");
    // A 600-character line is cut to its first 511 characters.
    EXPECT_EQ(lines[2], longLine.substr(0, 511));
    J7T_DelStatement(s);
}

TEST(J7tBadInput, JunkAndHugeTextsGiveMessagesAndEnd)
{
    // Every byte from 1 to 255, a megabyte line, and a 100,000 character name and string.
    std::string junk;
    for (int c = 1; c < 256; ++c)
        junk.push_back(char(c));
    // Each input must still end in the end-of-line token with no token text over 127 characters,
    // whatever faults it raises.
    std::vector<std::string> inputs = {junk,
                                       std::string(1 << 20, '+') + "x",
                                       std::string(100000, 'n'),
                                       "\"" + std::string(100000, 's'),
                                       "{" + std::string(100000, 'd') + "}",
                                       std::string(100000, '9'),
                                       "0x" + std::string(100000, 'F'),
                                       "1." + std::string(100000, '5') + "V",
                                       "'\\x",
                                       "\\\\\\",
                                       "\"\\"};
    for (const std::string& input : inputs) {
        std::vector<Message> messages;
        std::vector<j7test::Token> t = lex(input, &messages);
        ASSERT_FALSE(t.empty());
        EXPECT_EQ(t.back().token, EOL);
        for (const auto& token : t)
            EXPECT_LE(token.text.size(), 127u);
    }
    std::vector<Message> messages;
    lex(std::string(100000, 'n'), &messages);
    // A 100,000-character name gives exactly one "Field too large" however far it runs past the
    // limit, and the huge decimal exactly one "Constant out of range".
    EXPECT_EQ(messages, (std::vector<Message>{{J7T_ERROR, "Field too large"}}));
    lex(std::string(100000, '9'), &messages);
    EXPECT_EQ(messages, (std::vector<Message>{{J7T_ERROR, "Constant out of range"}}));
}

} // namespace
