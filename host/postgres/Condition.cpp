/*
 * Reads a caller's condition in one pass from left to right, refusing it at the first piece that
 * is not permitted, and hands back its WHERE and ORDER BY parts separately. CheckCondition does
 * the scan, with the column list and the word set deciding on names and a depth counter on
 * parentheses. Once the whole text has passed, it is cut at the outer ORDER BY and both halves go
 * through RewriteIntegerCasts. That order matters: the rewrite relies on closed quotes, and it
 * produces words and operators that the scan itself would refuse.
 */
#include "host/postgres/Condition.h"

#include <algorithm>
#include <set>
#include <string>

namespace hostpg {
namespace {

// Entries are in lower case because the scan lowers a bare word before looking it up. A word added
// here is accepted at every place in a condition, not just where its group suggests.
const std::set<std::string>& AllowedWords() {
    static const std::set<std::string> words = {
        // comparisons and order
        "and", "or", "not", "like", "ilike", "escape", "is", "null", "in", "between", "true",
        "false", "order", "by", "asc", "desc", "nulls", "first", "last",
        // casts and the types they name
        "cast", "as", "integer", "int", "bigint", "smallint", "text", "varchar", "numeric", "real",
        "double", "precision",
        // functions that only compute
        "substring", "from", "for", "substr", "lower", "upper", "length", "trim", "coalesce",
        "abs"};
    return words;
}

// Bytes from 0x80 up count as letters, so a UTF-8 name stays one word. The cast is needed because
// char may be signed.
bool IsWordStart(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' ||
           static_cast<unsigned char>(c) >= 0x80;
}

bool IsWordChar(char c) {
    return IsWordStart(c) || (c >= '0' && c <= '9');
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Folds ASCII letters only, whatever the locale, and leaves the bytes of UTF-8 letters as they
// are.
std::string Lower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

std::string Trim(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
    while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
    return s.substr(b, e - b);
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f';
}

// The word at pos is keyword (any letter case) standing alone.
bool WordAt(const std::string& s, size_t pos, const char* keyword) {
    // Both neighbours are checked, so "cast" is not found at index 4 of "forecast(".
    size_t n = std::char_traits<char>::length(keyword);
    if (pos + n > s.size() || (pos > 0 && IsWordChar(s[pos - 1]))) return false;
    if (Lower(s.substr(pos, n)) != keyword) return false;
    return pos + n == s.size() || !IsWordChar(s[pos + n]);
}

// Index just past the quoted text or name that starts at pos.
size_t SkipQuoted(const std::string& s, size_t pos) {
    char quote = s[pos];
    for (size_t i = pos + 1; i < s.size(); ++i) {
        if (s[i] != quote) continue;
        // A doubled quote stays inside the text: for 'it''s' starting at 0, the pair at 3 and 4 is
        // stepped over and the result is 7.
        if (i + 1 < s.size() && s[i + 1] == quote) {
            ++i;
            continue;
        }
        return i + 1;
    }
    return s.size();
}

// A cast to an integer reads the leading number of the text and gives 0 where there is
// none, as the file store does; the server would fail the whole condition on one row.
std::string RewriteIntegerCasts(const std::string& s) {
    static const std::set<std::string> integers = {"integer", "int", "bigint", "smallint"};
    std::string out;
    for (size_t i = 0; i < s.size();) {
        // Quoted parts are copied whole, so a "cast" inside a text is never rewritten.
        if (s[i] == '\'' || s[i] == '"') {
            size_t end = SkipQuoted(s, i);
            out.append(s, i, end - i);
            i = end;
            continue;
        }
        if (WordAt(s, i, "cast")) {
            size_t open = i + 4;
            while (open < s.size() && IsBlank(s[open])) ++open;
            if (open < s.size() && s[open] == '(') {
                // Finds the parenthesis that closes this cast and the AS that belongs to it. Only
                // an AS at depth 1 counts; in cast(cast(a as text) as integer) the inner one is at
                // depth 2.
                int depth = 0;
                size_t as = std::string::npos, j = open;
                for (; j < s.size(); ++j) {
                    if (s[j] == '\'' || s[j] == '"') {
                        // One less than the end, because the loop's own ++j follows.
                        j = SkipQuoted(s, j) - 1;
                        continue;
                    }
                    if (s[j] == '(') ++depth;
                    if (s[j] == ')' && --depth == 0) break;
                    if (depth == 1 && WordAt(s, j, "as")) as = j;
                }
                if (j < s.size() && as != std::string::npos) {
                    // For "cast(code as integer)" open is 4, as is 10 and j is 20, so the type is
                    // "integer" and the value "code ". The value is rewritten first, which handles
                    // casts nested in it.
                    std::string type = Lower(Trim(s.substr(as + 2, j - as - 2)));
                    std::string value = RewriteIntegerCasts(s.substr(open + 1, as - open - 1));
                    if (integers.count(type)) {
                        // The ::text lets the pattern be applied to a number column too. "12abc"
                        // gives 12 and "abc" gives 0; a null also gives 0, since a null test falls
                        // to ELSE. Eighteen digits fit a bigint whatever they are.
                        const std::string text = "((" + value + ")::text)";
                        out += "(CASE WHEN " + text +
                               " ~ '^[[:space:]]*[-+]?[0-9]{1,18}' THEN substring(" + text +
                               " from '^[[:space:]]*([-+]?[0-9]{1,18})')::bigint ELSE 0 END)";
                    } else {
                        // Other types keep their cast as written; only the value inside may have
                        // changed.
                        out += "CAST(" + value + " AS " + s.substr(as + 2, j - as - 2) + ")";
                    }
                    i = j + 1;
                    continue;
                }
            }
        }
        out += s[i];
        ++i;
    }
    return out;
}

// Accepted keeps its default of false, so setting the problem is enough to refuse.
Condition Refuse(std::string problem) {
    Condition result;
    result.Problem = std::move(problem);
    return result;
}

}  // namespace

Condition CheckCondition(const std::string& text, const std::vector<std::string>& columns) {
    auto isColumn = [&](const std::string& name) {
        return std::find(columns.begin(), columns.end(), name) != columns.end();
    };
    int depth = 0;
    size_t orderAt = std::string::npos, orderEnd = 0;
    // The last bare word, kept across blanks so that "order" and "by" pair up however far apart
    // they stand. Any other token clears it.
    std::string previousWord;
    size_t previousWordAt = 0;
    for (size_t i = 0; i < text.size();) {
        char c = text[i];
        if (static_cast<unsigned char>(c) <= ' ') {
            ++i;
            continue;
        }
        // The content of a text is free, but its end must be found where the server finds it. Only
        // a doubled quote continues it; a backslash is an ordinary character, which holds because
        // OpenConnection turns standard_conforming_strings on.
        if (c == '\'') {
            size_t j = i + 1;
            for (;; ++j) {
                if (j >= text.size()) return Refuse("a quoted text is not closed");
                if (text[j] == '\'') {
                    if (j + 1 < text.size() && text[j + 1] == '\'') {
                        ++j;
                        continue;
                    }
                    break;
                }
            }
            i = j + 1;
            previousWord.clear();
            continue;
        }
        if (c == '"') {
            // As the server reads it: "" is a quote within the name, not two names.
            std::string name;
            size_t end = i + 1;
            for (;; ++end) {
                if (end >= text.size()) return Refuse("a quoted name is not closed");
                if (text[end] != '"') {
                    name += text[end];
                } else if (end + 1 < text.size() && text[end + 1] == '"') {
                    name += '"';
                    ++end;
                } else {
                    break;
                }
            }
            // A quoted name is compared without folding, so "Code" in quotes is refused where the
            // column is code.
            if (!isColumn(name)) return Refuse("\"" + name + "\" is not a column of the table");
            i = end + 1;
            previousWord.clear();
            continue;
        }
        if (IsDigit(c) || (c == '.' && i + 1 < text.size() && IsDigit(text[i + 1]))) {
            while (i < text.size() && (IsDigit(text[i]) || text[i] == '.')) ++i;
            if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
                ++i;
                if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
                while (i < text.size() && IsDigit(text[i])) ++i;
            }
            // Without this, "12abc" would pass as a number followed by a separate name.
            if (i < text.size() && IsWordChar(text[i])) return Refuse("a number runs into a name");
            previousWord.clear();
            continue;
        }
        if (IsWordStart(c)) {
            size_t start = i;
            while (i < text.size() && IsWordChar(text[i])) ++i;
            std::string word = Lower(text.substr(start, i - start));
            // A prefix such as E'...' or U&'...' changes how the server reads the quoted text, and
            // the scan above would then find a different end.
            if (i < text.size() && (text[i] == '\'' || text[i] == '&'))
                return Refuse("\"" + text.substr(start, i - start) + "\" before a quote");
            if (!isColumn(word) && !AllowedWords().count(word))
                return Refuse("\"" + text.substr(start, i - start) +
                              "\" is not a column of the table");
            // Only the first ORDER BY outside parentheses splits the text. In "code = 'a' order by
            // name desc" orderAt is 11 and orderEnd 19, giving "code = 'a'" and "name desc".
            if (word == "by" && previousWord == "order" && depth == 0 &&
                orderAt == std::string::npos) {
                orderAt = previousWordAt;
                orderEnd = i;
            }
            previousWord = word;
            previousWordAt = start;
            continue;
        }
        previousWord.clear();
        if (c == '(' || c == ')') {
            depth += c == '(' ? 1 : -1;
            // A count back at zero at the end is not enough: SelectRows puts the WHERE part in
            // parentheses, and "a) or (b" would close them early.
            if (depth < 0) return Refuse("a parenthesis is closed that was not opened");
            ++i;
            continue;
        }
        // Tested before the single operators below, which would let each of the two characters
        // through.
        if (c == '-' && i + 1 < text.size() && text[i + 1] == '-') return Refuse("a comment");
        if (c == '/' && i + 1 < text.size() && text[i + 1] == '*') return Refuse("a comment");
        // The type after :: is read as a word in the next round, so it must be in the set as well.
        // A single colon is refused.
        if (c == ':' && i + 1 < text.size() && text[i + 1] == ':') {
            i += 2;
            continue;
        }
        if (c == '|' && i + 1 < text.size() && text[i + 1] == '|') {
            i += 2;
            continue;
        }
        if (std::string("=<>!+-*/%,").find(c) != std::string::npos) {
            ++i;
            continue;
        }
        return Refuse(std::string("the character '") + c + "' has no place in a condition");
    }
    if (depth != 0) return Refuse("a parenthesis is not closed");
    Condition result;
    result.Accepted = true;
    if (orderAt == std::string::npos) {
        // Blank text ends up here as an empty WHERE and is accepted.
        result.Where = Trim(text);
    } else {
        result.Where = Trim(text.substr(0, orderAt));
        result.OrderBy = Trim(text.substr(orderEnd));
        if (result.OrderBy.empty()) return Refuse("ORDER BY names nothing");
    }
    result.Where = RewriteIntegerCasts(result.Where);
    result.OrderBy = RewriteIntegerCasts(result.OrderBy);
    return result;
}

}  // namespace hostpg
