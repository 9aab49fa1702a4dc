/*
 * Splits a condition into its filter and its sort order, after turning "substring(x from a for b)"
 * into "substr(x, a, b)". ParseCondition first runs RewriteSubstring over the whole text; that
 * function and RewriteCall call each other for nested calls, each time on a shorter piece. The
 * scans share SkipQuoted, so that keywords and parentheses inside quotes are never taken for
 * syntax.
 */
#include "host/sqlite/Condition.h"

#include <cstring>
#include <vector>

namespace hostdb {
namespace {

bool IsWordChar(char c) {
    unsigned char u = static_cast<unsigned char>(c);
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '$' || u >= 0x80;
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f';
}

// The word at pos matches keyword (any letter case) and stands alone.
bool WordAt(const std::string& s, size_t pos, const char* keyword) {
    size_t n = std::strlen(keyword);
    if (pos + n > s.size()) return false;
    if (pos > 0 && IsWordChar(s[pos - 1])) return false;
    for (size_t i = 0; i < n; ++i) {
        char c = s[pos + i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != keyword[i]) return false;
    }
    return pos + n == s.size() || !IsWordChar(s[pos + n]);
}

// Index just past the quoted text that starts at pos (a doubled quote stays inside).
size_t SkipQuoted(const std::string& s, size_t pos) {
    char open = s[pos];
    char close = open == '[' ? ']' : open;
    size_t i = pos + 1;
    while (i < s.size()) {
        if (s[i] == close) {
            // In 'it''s' the doubled quote is stepped over as a pair. Brackets have no such pair
            // here: the first ']' ends the name.
            if (close != ']' && i + 1 < s.size() && s[i + 1] == close) {
                i += 2;
                continue;
            }
            return i + 1;
        }
        ++i;
    }
    // A quote that is never closed takes in the rest of the text.
    return s.size();
}

bool IsQuote(char c) {
    return c == '\'' || c == '"' || c == '`' || c == '[';
}

// Positions of the keywords at nesting depth 0 of s, outside quotes.
std::vector<size_t> TopLevelWords(const std::string& s, const char* keyword) {
    std::vector<size_t> found;
    int depth = 0;
    for (size_t i = 0; i < s.size();) {
        char c = s[i];
        if (IsQuote(c)) {
            i = SkipQuoted(s, i);
            continue;
        }
        if (c == '(') ++depth;
        if (c == ')') --depth;
        // Depth 0 keeps nested calls apart: in "substring(a from 2) from 3" only the second "from"
        // is reported.
        if (depth == 0 && WordAt(s, i, keyword)) found.push_back(i);
        ++i;
    }
    return found;
}

std::string RewriteSubstring(const std::string& s);

// substring( inner ) with inner "x from a [for b]" becomes substr(x, a[, b]).
std::string RewriteCall(const std::string& inner) {
    std::vector<size_t> from = TopLevelWords(inner, "from");
    // The form with commas stays a substring call, but its arguments are still searched for nested
    // calls.
    if (from.empty()) return "substring(" + RewriteSubstring(inner) + ")";
    std::string value = inner.substr(0, from[0]);
    // 4 is the length of "from", as 3 is that of "for" below. With "Name from 2 for 3" the pieces
    // are "Name", "2" and "3", giving substr(Name, 2, 3) apart from blanks.
    std::string rest = inner.substr(from[0] + 4);
    std::vector<size_t> forWords = TopLevelWords(rest, "for");
    std::string start = forWords.empty() ? rest : rest.substr(0, forWords[0]);
    std::string out = "substr(" + RewriteSubstring(value) + ", " + RewriteSubstring(start);
    if (!forWords.empty()) out += ", " + RewriteSubstring(rest.substr(forWords[0] + 3));
    return out + ")";
}

std::string RewriteSubstring(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size();) {
        char c = s[i];
        if (IsQuote(c)) {
            size_t end = SkipQuoted(s, i);
            out.append(s, i, end - i);
            i = end;
            continue;
        }
        if (WordAt(s, i, "substring")) {
            size_t open = i + 9;
            while (open < s.size() && IsBlank(s[open])) ++open;
            // Without a parenthesis the word may be a plain column name and is copied like other
            // text.
            if (open < s.size() && s[open] == '(') {
                // Find the matching parenthesis.
                int depth = 0;
                size_t j = open;
                for (; j < s.size();) {
                    if (IsQuote(s[j])) {
                        j = SkipQuoted(s, j);
                        continue;
                    }
                    if (s[j] == '(') ++depth;
                    // Stops with j on the parenthesis that closes the call; the text between open
                    // and j goes to RewriteCall.
                    if (s[j] == ')' && --depth == 0) break;
                    ++j;
                }
                // When no closing parenthesis is found, the text is copied unchanged.
                if (j < s.size()) {
                    out += RewriteCall(s.substr(open + 1, j - open - 1));
                    i = j + 1;
                    continue;
                }
            }
        }
        out += c;
        ++i;
    }
    return out;
}

std::string Trim(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && IsBlank(s[b])) ++b;
    while (e > b && IsBlank(s[e - 1])) --e;
    return s.substr(b, e - b);
}

}  // namespace

Condition ParseCondition(const std::string& text) {
    std::string rewritten = RewriteSubstring(text);
    Condition result;
    for (size_t pos : TopLevelWords(rewritten, "order")) {
        size_t by = pos + 5;
        while (by < rewritten.size() && IsBlank(rewritten[by])) ++by;
        // A column named order without "by" after it is passed over, and the search goes on.
        if (by > pos + 5 && WordAt(rewritten, by, "by")) {
            // "a = 1 order by b" gives Where "a = 1" and OrderBy "b"; a text that begins with
            // "order by" leaves Where empty. An "order by" inside parentheses is not at depth 0
            // and stays in Where.
            result.Where = Trim(rewritten.substr(0, pos));
            result.OrderBy = Trim(rewritten.substr(by + 2));
            return result;
        }
    }
    result.Where = Trim(rewritten);
    return result;
}

}  // namespace hostdb
