// Index ranges for Like on text columns. The like function is our own, so SQLite cannot use an
// index for it; Jet serves a Like on an indexed text column through the index. Beside each
// "column Like pattern" whose column is text, this pass adds the NOCASE range that holds every text
// the pattern matches, which SQLite can serve from an index on the column:
//   col Like 'ab*'  ->  (col Like 'ab*' AND col >= 'ab' COLLATE NOCASE AND col < 'ac' COLLATE NOCASE)
//   col Like 'ab'   ->  (col Like 'ab' AND col = 'ab' COLLATE NOCASE)
//   col Like ?2     ->  (col Like ?2 AND col >= jet_like_low(?2) COLLATE NOCASE
//                                    AND col < jet_like_high(?2) COLLATE NOCASE)
// The Like stays, so the rows are the same; the range only narrows what is read. Only the plain
// form is touched: a column reference alone on the left, one literal or parameter on the right,
// nothing around them that binds tighter than Like.
#include "dao/jet_sql.h"

#include "base/text.h"
#include "dao/dao_exception.h"
#include "dao/jet_like.h"

#include <cctype>

namespace vantor::dao {

namespace {

enum class TokenKind { Word, Quoted, String, Parameter, Other };

struct Token {
    TokenKind kind;
    std::size_t begin, end;
};

bool wordStart(char c)
{
    const auto u = static_cast<unsigned char>(c);
    return std::isalpha(u) || c == '_' || u >= 0x80;
}

bool wordChar(char c)
{
    const auto u = static_cast<unsigned char>(c);
    return std::isalnum(u) || c == '_' || u >= 0x80;
}

// The tokens of translated SQL: no double-quoted text and no comments remain there.
std::vector<Token> tokenize(std::string_view sql)
{
    std::vector<Token> tokens;
    std::size_t i = 0;
    while (i < sql.size()) {
        const char c = sql[i];
        const std::size_t start = i;
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v') {
            ++i;
            continue;
        }
        if (c == '\'') {
            ++i;
            while (i < sql.size()) {
                if (sql[i] == '\'' && i + 1 < sql.size() && sql[i + 1] == '\'')
                    i += 2;
                else if (sql[i++] == '\'')
                    break;
            }
            tokens.push_back({TokenKind::String, start, i});
        } else if (c == '[' || c == '`' || c == '"') {
            const char close = c == '[' ? ']' : c;
            const auto at = sql.find(close, i + 1);
            i = at == std::string_view::npos ? sql.size() : at + 1;
            tokens.push_back({TokenKind::Quoted, start, i});
        } else if (c == '?') {
            ++i;
            while (i < sql.size() && std::isdigit(static_cast<unsigned char>(sql[i])))
                ++i;
            tokens.push_back({TokenKind::Parameter, start, i});
        } else if (wordStart(c)) {
            while (i < sql.size() && wordChar(sql[i]))
                ++i;
            tokens.push_back({TokenKind::Word, start, i});
        } else if (std::isdigit(static_cast<unsigned char>(c))) {
            while (i < sql.size() && (wordChar(sql[i]) || sql[i] == '.'))
                ++i;
            tokens.push_back({TokenKind::Other, start, i});
        } else {
            // Two-character operators stay one token, so "||" is not read as two.
            ++i;
            if (i < sql.size() && std::string_view("|<>=!").find(c) != std::string_view::npos &&
                std::string_view("|<>=").find(sql[i]) != std::string_view::npos)
                ++i;
            tokens.push_back({TokenKind::Other, start, i});
        }
    }
    return tokens;
}

std::string_view text(std::string_view sql, const Token& t)
{
    return sql.substr(t.begin, t.end - t.begin);
}

bool isWord(std::string_view sql, const Token& t, std::initializer_list<std::string_view> words)
{
    if (t.kind != TokenKind::Word)
        return false;
    for (auto w : words)
        if (iequalsAscii(text(sql, t), w))
            return true;
    return false;
}

bool isPunct(std::string_view sql, const Token& t, char c)
{
    return t.kind == TokenKind::Other && text(sql, t) == std::string_view(&c, 1);
}

// An identifier as its name: brackets, backticks and double quotes removed.
std::string nameOf(std::string_view sql, const Token& t)
{
    const auto s = text(sql, t);
    if (t.kind == TokenKind::Quoted && s.size() >= 2)
        return std::string(s.substr(1, s.size() - 2));
    return std::string(s);
}

std::string unquoteString(std::string_view literal)
{
    std::string out;
    for (std::size_t i = 1; i + 1 < literal.size(); ++i) {
        out.push_back(literal[i]);
        if (literal[i] == '\'')
            ++i;
    }
    return out;
}

std::string quoteString(std::string_view value)
{
    std::string out = "'";
    for (char c : value) {
        if (c == '\'')
            out.push_back('\'');
        out.push_back(c);
    }
    return out + "'";
}

bool isName(const Token& t)
{
    return t.kind == TokenKind::Word || t.kind == TokenKind::Quoted;
}

} // namespace

std::string addLikeIndexRanges(std::string_view sql, const TextColumnTest& isTextColumn)
{
    if (!isTextColumn)
        return std::string(sql);
    const std::vector<Token> tokens = tokenize(sql);
    std::string out;
    std::size_t copied = 0;
    for (std::size_t k = 1; k + 1 < tokens.size(); ++k) {
        if (!isWord(sql, tokens[k], {"LIKE"}))
            continue;
        // The column: "col" or "table.col", with nothing before it that binds tighter than Like.
        const Token& column = tokens[k - 1];
        if (!isName(column) || isWord(sql, column, {"NOT", "AND", "OR", "WHERE", "ON", "SELECT"}))
            continue;
        std::size_t first = k - 1;
        std::string table;
        if (first >= 2 && isPunct(sql, tokens[first - 1], '.') && isName(tokens[first - 2])) {
            table = nameOf(sql, tokens[first - 2]);
            first -= 2;
        }
        if (first > 0 && !isPunct(sql, tokens[first - 1], '(') &&
            !isWord(sql, tokens[first - 1], {"AND", "OR", "NOT", "WHERE", "ON", "HAVING", "WHEN", "THEN", "ELSE"}))
            continue;
        // The pattern: one literal or parameter, and nothing after it that binds tighter than Like.
        const Token& pattern = tokens[k + 1];
        if (pattern.kind != TokenKind::String && pattern.kind != TokenKind::Parameter)
            continue;
        if (k + 2 < tokens.size()) {
            const Token& next = tokens[k + 2];
            if (!isPunct(sql, next, ')') && !isPunct(sql, next, ';') &&
                !isWord(sql, next,
                        {"AND", "OR", "ORDER", "GROUP", "HAVING", "LIMIT", "UNION", "EXCEPT", "INTERSECT", "THEN",
                         "ELSE", "END", "WHEN"}))
                continue;
        }
        if (!isTextColumn(table, nameOf(sql, column)))
            continue;
        const std::string_view col = sql.substr(tokens[first].begin, column.end - tokens[first].begin);
        const std::string_view pat = text(sql, pattern);
        std::string range;
        if (pattern.kind == TokenKind::String) {
            std::optional<JetLikePattern::NocaseRange> bounds;
            try {
                bounds = JetLikePattern(unquoteString(pat)).nocaseRange();
            } catch (const CDaoException&) {
                continue; // left to the like function, which reports it
            }
            if (!bounds)
                continue;
            if (bounds->exact)
                range = std::string(col) + " = " + quoteString(bounds->low) + " COLLATE NOCASE";
            else
                range = std::string(col) + " >= " + quoteString(bounds->low) + " COLLATE NOCASE AND " +
                        std::string(col) + " < " + quoteString(bounds->high) + " COLLATE NOCASE";
        } else {
            range = std::string(col) + " >= jet_like_low(" + std::string(pat) + ") COLLATE NOCASE AND " +
                    std::string(col) + " < jet_like_high(" + std::string(pat) + ") COLLATE NOCASE";
        }
        out.append(sql.substr(copied, tokens[first].begin - copied));
        out += "(";
        out.append(sql.substr(tokens[first].begin, pattern.end - tokens[first].begin));
        out += " AND " + range + ")";
        copied = pattern.end;
    }
    out.append(sql.substr(copied));
    return out;
}

} // namespace vantor::dao
