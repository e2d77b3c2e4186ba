// The Jexa7 lexer: cuts a statement's text into tokens. Every lexical fault becomes a message on
// the statement and the lexer still returns a token, so a parser always makes progress.
#include <cmath>
#include <cstring>

#include "j7t_internal.h"

namespace vantor::jexa7 {
namespace {

// The largest 32-bit signed value; the decimal reader stops growing its 64-bit total once past it,
// so a long digit string cannot overflow it.
constexpr std::int64_t kMaxInt = 2147483647;
// Leading zeros are not counted: "0x00000000FFFFFFFF" has 8 significant digits and is accepted,
// while "0x100000000" has 9 and is out of range, even though its shifted value has lost the top
// bits.
constexpr int kMaxHexDigits = 8; // significant digits of a 32-bit pattern
// A scaled quantity whose truncated integer differs from its float value by more than this raises
// a warning, not an error.
constexpr float kPrecisionTolerance = 0.001f;

// Reads the statement's text, passing over the newlines that join its physical lines wherever
// the next character is looked at, so that continued lines read as one.
class Cursor {
public:
    // m_pos is bound to statement->readPos, so every advance moves the statement's read position
    // directly.
    explicit Cursor(J7T_Statement* statement) : m_s(statement), m_text(statement->text), m_pos(statement->readPos) {}
    ~Cursor() { m_s->readPos = m_pos; }
    Cursor(const Cursor&) = delete;
    Cursor& operator=(const Cursor&) = delete;

    bool atEnd()
    {
        skipNewlines();
        return m_pos >= m_text.size();
    }
    // The next character, or -1 at the end.
    int peek()
    {
        skipNewlines();
        return m_pos < m_text.size() ? static_cast<unsigned char>(m_text[m_pos]) : -1;
    }
    // The character after the next one, or -1.
    int peekSecond()
    {
        skipNewlines();
        // Starts one past the current character and passes newlines there too, so "0" and "x"
        // split over a line join still read as a hexadecimal prefix.
        std::size_t p = m_pos + 1;
        while (p < m_text.size() && m_text[p] == '\n')
            ++p;
        return p < m_text.size() ? static_cast<unsigned char>(m_text[p]) : -1;
    }
    void advance()
    {
        skipNewlines();
        if (m_pos < m_text.size())
            ++m_pos;
    }
    int take()
    {
        int c = peek();
        advance();
        return c;
    }

private:
    // Only '\n' is passed over: a blank inside a token still ends it.
    void skipNewlines()
    {
        while (m_pos < m_text.size() && m_text[m_pos] == '\n')
            ++m_pos;
    }
    J7T_Statement* m_s;
    const std::string& m_text;
    std::size_t& m_pos;
};

bool isHexDigit(int c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
int hexValue(int c)
{
    // Expects a hex digit; the 0x20 bit folds upper case to lower, so 'B' becomes 'b' and gives
    // 11.
    return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
}
bool isLetterAt(int c)
{
    return c >= 0 && isLetter(static_cast<unsigned char>(c));
}
bool isDigitAt(int c)
{
    return c >= '0' && c <= '9';
}

// Appends c to a token text that is kept within the handed-out bound (numbers only).
void appendBounded(std::string& text, int c)
{
    // Keeps a number's text within what handOut can copy, so a long number is never reported as a
    // cut string; its digits are still parsed.
    if (text.size() < J7T_TEXT_LENGTH)
        text.push_back(static_cast<char>(c));
}

// After a backslash: the character the escape stands for. A bad hexadecimal digit is passed
// over, unless it is the closing character or the end.
int readEscape(J7T_Statement* s, Cursor& in, int closer)
{
    int c = in.peek();
    if (c < 0)
        return '\\'; // the closing-character check reports the unterminated text
    in.advance();
    switch (c) {
    case '"':
    case '\'':
    case '\\': return c;
    case 'b': return 8;
    case 'f': return 12;
    case 'n': return 10;
    case 'r': return 13;
    case 't': return 9;
    case 'x': {
        // Two digits at most; a bad digit is reported and skipped and the value is built from the
        // good ones, so "\xG1" gives 1.
        int value = 0;
        for (int i = 0; i < 2; ++i) {
            int d = in.peek();
            if (!isHexDigit(d)) {
                raise(s, J7T_ERROR, "Bad hex character");
                if (d >= 0 && d != closer)
                    in.advance();
                continue;
            }
            in.advance();
            value = value * 16 + hexValue(d);
        }
        return value;
    }
    // The unknown escape's own character is kept after the error, so "\q" gives 'q'.
    default: raise(s, J7T_ERROR, "Unknown character"); return c;
    }
}

int readIdentifier(J7T_Statement* s, Cursor& in)
{
    std::string written;
    bool reported = false;
    // '.' belongs to the identifier, so a dotted name is one token; characters past
    // J7T_NAME_LENGTH are dropped with a single error.
    for (int c = in.peek(); isLetterAt(c) || isDigitAt(c) || c == '_' || c == '.'; c = in.peek()) {
        if (written.size() < J7T_NAME_LENGTH)
            written.push_back(static_cast<char>(c));
        else if (!reported) {
            raise(s, J7T_ERROR, "Field too large");
            reported = true;
        }
        in.advance();
    }
    std::string upper = written;
    for (char& ch : upper)
        if (ch >= 'a' && ch <= 'z')
            ch = static_cast<char>(ch - 'a' + 'A');
    int keyword = findKeyword(upper);
    // The lookup above includes a leading underscore, so "_IF" is no keyword and becomes the
    // identifier "IF": the underscore lets a keyword's spelling be used as a name.
    s->tokenText = !written.empty() && written[0] == '_' ? written.substr(1) : written;
    return keyword >= 0 ? keyword : J7T_IDENTIFIER;
}

void readHexNumber(J7T_Statement* s, Cursor& in)
{
    std::string& text = s->tokenText;
    // Appends the '0' and the 'x' or 'X' already seen by readToken.
    appendBounded(text, in.take());
    appendBounded(text, in.take());
    std::uint32_t value = 0;
    int digits = 0, significant = 0;
    for (int c = in.peek(); isHexDigit(c); c = in.peek()) {
        appendBounded(text, c);
        in.advance();
        ++digits;
        if (significant > 0 || c != '0')
            ++significant;
        value = (value << 4) | std::uint32_t(hexValue(c));
    }
    s->number = 0;
    if (digits == 0)
        raise(s, J7T_ERROR, "Bad Hexadecimal constant");
    else if (significant > kMaxHexDigits)
        raise(s, J7T_ERROR, "Constant out of range");
    else
        s->number = static_cast<int32_t>(value);
}

void readDecimalNumber(J7T_Statement* s, Cursor& in)
{
    std::string& text = s->tokenText;
    std::int64_t integer = 0;
    for (int c = in.peek(); isDigitAt(c); c = in.peek()) {
        appendBounded(text, c);
        in.advance();
        // Past kMaxInt the total only needs to stay out of range, so at most one more digit is
        // added and int64 cannot overflow.
        if (integer <= kMaxInt) // anything above is out of range; stop growing
            integer = integer * 10 + (c - '0');
    }
    bool fraction = false;
    float part = 0.0f, divisor = 1.0f;
    if (in.peek() == '.') {
        fraction = true;
        appendBounded(text, in.take());
        for (int c = in.peek(); isDigitAt(c); c = in.peek()) {
            appendBounded(text, c);
            in.advance();
            divisor *= 10.0f;
            // The fraction is summed in float: "1.25" adds 0.2 and then 0.05.
            part += static_cast<float>(c - '0') / divisor;
        }
    }
    int c = in.peek();
    if (isLetterAt(c) || c == '%') {
        std::string name;
        for (; isLetterAt(c) || isDigitAt(c) || c == '%' || c == '_'; c = in.peek()) {
            // The name may reach one character past the limit, so an overlong suffix misses the
            // table instead of matching its cut prefix.
            if (name.size() <= J7T_NAME_LENGTH) // one over the limit is enough to miss the table
                name.push_back(static_cast<char>(c));
            appendBounded(text, c);
            in.advance();
        }
        const Unit* unit = findUnit(name);
        if (unit == nullptr) {
            raise(s, J7T_ERROR, "Unrecognised units");
            // With an unknown unit the integer part is kept when it fits and the fraction is
            // dropped.
            s->number = integer <= kMaxInt ? static_cast<int32_t>(integer) : 0;
            return;
        }
        // For example, a unit with scale 1000 and offset 0 turns "1.5" into 1500.
        float value = (static_cast<float>(integer) + part - unit->offset) * unit->scale;
        s->quantity = unit->quantity;
        s->number = 0;
        // Written as a negated test so a NaN is also rejected, and the cast below only sees values
        // that fit.
        if (!(value < 2147483648.0f && value > -2147483648.0f)) {
            raise(s, J7T_ERROR, "Constant out of range");
            return;
        }
        // With scale 1, "2.5" gives 2, and the 0.5 lost raises the precision warning.
        s->number = static_cast<int32_t>(value); // toward zero
        if (std::fabs(static_cast<double>(value) - s->number) > kPrecisionTolerance)
            raise(s, J7T_WARNING, "Precision lost on this quantity");
        return;
    }
    // A plain number with a fraction is refused and reads as 0.
    s->number = 0;
    if (fraction)
        raise(s, J7T_ERROR, "Real numbers not supported");
    else if (integer > kMaxInt)
        raise(s, J7T_ERROR, "Constant out of range");
    else
        s->number = static_cast<int32_t>(integer);
}

// Characters up to closer, escapes resolved, into the token text.
void readQuoted(J7T_Statement* s, Cursor& in, int closer)
{
    // Passes the opening quote; an unterminated text keeps what was read.
    in.advance();
    for (;;) {
        int c = in.peek();
        if (c < 0) {
            raise(s, J7T_ERROR, "Unterminated string");
            return;
        }
        in.advance();
        if (c == closer)
            return;
        s->tokenText.push_back(static_cast<char>(c == '\\' ? readEscape(s, in, closer) : c));
    }
}

void readDataLiteral(J7T_Statement* s, Cursor& in)
{
    // The text between braces; its part before any '/' must be 1 to J7T_NAME_LENGTH characters
    // long.
    readQuoted(s, in, '}');
    std::size_t slash = s->tokenText.find('/');
    std::size_t length = slash == std::string::npos ? s->tokenText.size() : slash;
    if (length == 0)
        raise(s, J7T_ERROR, "No data identifier");
    else if (length > J7T_NAME_LENGTH)
        raise(s, J7T_ERROR, "Data identifier too long");
}

void readCharacter(J7T_Statement* s, Cursor& in)
{
    in.advance();
    int c = in.peek();
    int value = 0;
    bool good = c >= 0;
    if (good) {
        in.advance();
        value = c == '\\' ? readEscape(s, in, '\'') : c;
        good = in.peek() == '\'';
    }
    if (good)
        in.advance();
    else {
        // For "'ab'" the value is 'a', "b" is skipped and the closing quote consumed; with no
        // closing quote the reader stops at the end.
        raise(s, J7T_ERROR, "Bad character constant");
        // Skip to the closing quote when there is one, so its rest is not read as tokens.
        while (!in.atEnd() && in.peek() != '\'')
            in.advance();
        in.advance();
    }
    // The token text below is the quoted character, not the value's digits.
    s->number = value & 0xFF;
    s->quantity = 0;
    const char quoted[] = {'\'', static_cast<char>(value), '\''};
    s->tokenText.assign(quoted, sizeof quoted);
}

// Up to two separator characters, longest match first (see the keyword table).
int readSeparator(J7T_Statement* s, Cursor& in)
{
    std::string taken;
    int hit = -1;
    // Tries one character, then two: "<" then "<=" is one token, while for "<#" the '#' is given
    // back when the pair is unknown. A second ';' is never taken, since it opens a comment.
    for (int i = 0; i < 2; ++i) {
        int c = in.peek();
        if (c < 0 || isLetterAt(c) || isDigitAt(c) || isBlank(static_cast<unsigned char>(c)) || (i > 0 && c == ';'))
            break;
        taken.push_back(static_cast<char>(c));
        int token = findKeyword(taken);
        if (token >= 0) {
            hit = token;
            in.advance();
        } else if (hit >= 0) {
            taken.pop_back();
            break;
        } else
            in.advance();
    }
    s->tokenText = taken;
    if (hit >= 0)
        return hit;
    std::string message = "Strange Separator : '";
    message.append(taken).push_back('\'');
    raise(s, J7T_ERROR, message);
    return J7T_STRANGE_SEPARATOR;
}

} // namespace

// A ';' starts a comment that runs to the end of its physical line; this works on the raw text,
// newlines included.
void skipBlanks(J7T_Statement* s)
{
    const std::string& t = s->text;
    std::size_t& p = s->readPos;
    while (p < t.size()) {
        unsigned char c = static_cast<unsigned char>(t[p]);
        if (c == '\n' || isBlank(c))
            ++p;
        else if (c == ';') {
            std::size_t end = t.find('\n', p);
            p = end == std::string::npos ? t.size() : end + 1;
        } else
            break;
    }
}

void readToken(J7T_Statement* s)
{
    skipBlanks(s);
    s->tokenText.clear();
    s->tokenTextCutReported = false;
    int token;
    {
        // In its own scope so the cursor's position is settled before the blanks behind the token
        // are skipped.
        Cursor in(s);
        int c = in.peek();
        if (c < 0)
            token = J7T_END_OF_LINE;
        else if (isLetterAt(c) || c == '_')
            token = readIdentifier(s, in);
        else if (isDigitAt(c)) {
            token = J7T_NUMBER;
            s->quantity = 0;
            // OR-ing 0x20 also accepts 'X'; an end of text (-1) stays -1 and falls to decimal.
            if (c == '0' && (in.peekSecond() | 0x20) == 'x')
                readHexNumber(s, in);
            else
                readDecimalNumber(s, in);
        } else if (c == '"') {
            token = J7T_STRING_LITERAL;
            readQuoted(s, in, '"');
        } else if (c == '{') {
            token = J7T_DATA_LITERAL;
            readDataLiteral(s, in);
        } else if (c == '\'') {
            token = J7T_NUMBER;
            readCharacter(s, in);
        } else
            token = readSeparator(s, in);
    }
    s->lookahead = token;
    // Leaves readPos at the next token's start, which consume then records as afterToken.
    skipBlanks(s);
}

} // namespace vantor::jexa7

using namespace vantor::jexa7;

namespace {

// A buffer must hold J7T_TEXT_LENGTH plus the terminator; the cut is reported once per token,
// since readToken resets the flag.
void handOut(J7T_Statement* s, char* buffer)
{
    if (buffer == nullptr)
        return;
    std::size_t length = s->tokenText.size();
    if (length > J7T_TEXT_LENGTH) {
        length = J7T_TEXT_LENGTH;
        if (!s->tokenTextCutReported) {
            s->tokenTextCutReported = true;
            raise(s, J7T_ERROR, "String too long");
        }
    }
    std::memcpy(buffer, s->tokenText.data(), length);
    buffer[length] = '\0';
}

int lookAhead(J7T_Statement* s)
{
    // A token is read only when asked for and held until consumed; J7T_NO_TOKEN marks that none is
    // held.
    if (s->lookahead == J7T_NO_TOKEN)
        readToken(s);
    return s->lookahead;
}

int consume(J7T_Statement* s, char* buffer)
{
    int token = lookAhead(s);
    handOut(s, buffer);
    s->afterToken = s->readPos;
    s->lookahead = J7T_NO_TOKEN;
    return token;
}

int expect(J7T_Statement* s, int wanted, char* buffer, const char** text)
{
    // The token is consumed even when it is the wrong one, so a parser keeps moving; *text points
    // into tokenText and lasts until the next token is read.
    int token = consume(s, buffer);
    if (text != nullptr)
        *text = s->tokenText.c_str();
    if (token == wanted)
        return 1;
    std::string message = "'";
    message.append(J7T_TokenValue(wanted)).append("' expected here");
    raise(s, J7T_ERROR, message);
    return 0;
}

} // namespace

extern "C" {

int J7T_GetToken(J7T_Statement* statement, char* text) noexcept
{
    // A null statement reads as an immediate end of line.
    if (statement == nullptr)
        return J7T_END_OF_LINE;
    return consume(statement, text);
}

int J7T_NextToken(J7T_Statement* statement, char* text) noexcept
{
    if (statement == nullptr)
        return J7T_END_OF_LINE;
    // Looks without consuming; repeated calls return the same token and text.
    int token = lookAhead(statement);
    handOut(statement, text);
    return token;
}

int J7T_ExpectNoCopy(J7T_Statement* statement, int token, const char** text) noexcept
{
    return statement != nullptr ? expect(statement, token, nullptr, text) : 0;
}

int J7T_Expect(J7T_Statement* statement, int token, char* text) noexcept
{
    return statement != nullptr ? expect(statement, token, text, nullptr) : 0;
}

int J7T_PossibleToken(J7T_Statement* statement, int token, char* text) noexcept
{
    // Consumes only on a match, so the caller can try alternatives in turn.
    if (statement == nullptr || lookAhead(statement) != token)
        return 0;
    consume(statement, text);
    return 1;
}

int J7T_ExpectEmpty(J7T_Statement* statement) noexcept
{
    // Does not consume; only the error is raised when tokens remain.
    if (statement == nullptr || lookAhead(statement) == J7T_END_OF_LINE)
        return 1;
    raise(statement, J7T_ERROR, "Unexpected characters or keyword");
    return 0;
}

int32_t J7T_GetNumber(const J7T_Statement* statement, int* quantity) noexcept
{
    if (statement == nullptr)
        return 0;
    // These are the fields of the last number or character read, which may be a lookahead not yet
    // consumed; identifiers and separators leave them unchanged.
    if (quantity != nullptr)
        *quantity = statement->quantity;
    return statement->number;
}

} // extern "C"
