#include "host/postgres/Condition.h"

#include <algorithm>
#include <set>

namespace hostpg {
namespace {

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
    std::string previousWord;
    size_t previousWordAt = 0;
    for (size_t i = 0; i < text.size();) {
        char c = text[i];
        if (static_cast<unsigned char>(c) <= ' ') {
            ++i;
            continue;
        }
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
            size_t end = text.find('"', i + 1);
            if (end == std::string::npos) return Refuse("a quoted name is not closed");
            std::string name = text.substr(i + 1, end - i - 1);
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
            if (i < text.size() && IsWordChar(text[i])) return Refuse("a number runs into a name");
            previousWord.clear();
            continue;
        }
        if (IsWordStart(c)) {
            size_t start = i;
            while (i < text.size() && IsWordChar(text[i])) ++i;
            std::string word = Lower(text.substr(start, i - start));
            if (i < text.size() && (text[i] == '\'' || text[i] == '&'))
                return Refuse("\"" + text.substr(start, i - start) + "\" before a quote");
            if (!isColumn(word) && !AllowedWords().count(word))
                return Refuse("\"" + text.substr(start, i - start) +
                              "\" is not a column of the table");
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
            if (depth < 0) return Refuse("a parenthesis is closed that was not opened");
            ++i;
            continue;
        }
        if (c == '-' && i + 1 < text.size() && text[i + 1] == '-') return Refuse("a comment");
        if (c == '/' && i + 1 < text.size() && text[i + 1] == '*') return Refuse("a comment");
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
        result.Where = Trim(text);
    } else {
        result.Where = Trim(text.substr(0, orderAt));
        result.OrderBy = Trim(text.substr(orderEnd));
        if (result.OrderBy.empty()) return Refuse("ORDER BY names nothing");
    }
    return result;
}

}  // namespace hostpg
