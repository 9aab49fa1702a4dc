// libFuzzer target: the condition check of the server store, the only thing between a
// caller's condition text and the server. Whatever the text, what the check accepts (the
// WHERE and ORDER BY it hands on, after its own rewriting) is read again here as PostgreSQL
// reads it (standard_conforming_strings on, the server's default) and must hold no statement
// separator, no comment, no dollar or escape-string quote, no subquery and no name but the
// table's columns, the check's own words and the words its rewriting adds.
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "host/postgres/Condition.h"

namespace {

const std::vector<std::string> kColumns = {"id",   "parentid", "code", "groupno",
                                           "name", "content",  "kind", "extvalue"};

// The words the check lets through and those its cast rewriting writes.
const std::set<std::string>& Words() {
    static const std::set<std::string> words = {
        "and",      "or",      "not",     "like",    "ilike", "escape",  "is",        "null",
        "in",       "between", "true",    "false",   "order", "by",      "asc",       "desc",
        "nulls",    "first",   "last",    "cast",    "as",    "integer", "int",       "bigint",
        "smallint", "text",    "varchar", "numeric", "real",  "double",  "precision", "substring",
        "from",     "for",     "substr",  "lower",   "upper", "length",  "trim",      "coalesce",
        "abs",      "case",    "when",    "then",    "else",  "end"};
    return words;
}

bool WordStart(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c >= 0x80;
}

bool WordChar(unsigned char c) {
    return WordStart(c) || (c >= '0' && c <= '9') || c == '$';
}

std::string Lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// Traps on anything in the text, read as the server reads it, that may not be there.
void Audit(const std::string& s) {
    for (size_t i = 0; i < s.size();) {
        const unsigned char c = s[i];
        if (c == ';') __builtin_trap();  // a second statement
        if (c == '-' && i + 1 < s.size() && s[i + 1] == '-') __builtin_trap();  // a comment
        if (c == '/' && i + 1 < s.size() && s[i + 1] == '*') __builtin_trap();  // a comment
        if (c == '$') __builtin_trap();  // a dollar quote or a parameter
        if (c == '\'') {
            // A text: '' is a quote inside it.
            size_t j = i + 1;
            for (;; ++j) {
                if (j >= s.size()) __builtin_trap();  // unclosed: the rest would be text
                if (s[j] == '\'') {
                    if (j + 1 < s.size() && s[j + 1] == '\'') {
                        ++j;
                        continue;
                    }
                    break;
                }
            }
            i = j + 1;
            continue;
        }
        if (c == '"') {
            // A quoted name: "" is a quote inside it; the name must be a column.
            std::string name;
            size_t j = i + 1;
            for (;; ++j) {
                if (j >= s.size()) __builtin_trap();
                if (s[j] == '"') {
                    if (j + 1 < s.size() && s[j + 1] == '"') {
                        name += '"';
                        ++j;
                        continue;
                    }
                    break;
                }
                name += s[j];
            }
            bool column = false;
            for (const std::string& k : kColumns) column = column || k == name;
            if (!column) __builtin_trap();
            i = j + 1;
            continue;
        }
        if (c >= '0' && c <= '9') {
            // A number with its fraction and exponent.
            size_t j = i;
            while (j < s.size() && ((s[j] >= '0' && s[j] <= '9') || s[j] == '.')) ++j;
            if (j < s.size() && (s[j] == 'e' || s[j] == 'E')) {
                ++j;
                if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
                while (j < s.size() && s[j] >= '0' && s[j] <= '9') ++j;
            }
            i = j;
            continue;
        }
        if (WordStart(c)) {
            size_t j = i;
            while (j < s.size() && WordChar(static_cast<unsigned char>(s[j]))) ++j;
            const std::string word = Lower(s.substr(i, j - i));
            // A word before a quote is a prefix (E'', U&'', B'', X'') the server reads apart.
            if (j < s.size() && (s[j] == '\'' || s[j] == '&')) __builtin_trap();
            bool column = false;
            for (const std::string& k : kColumns) column = column || k == word;
            if (!column && !Words().count(word)) __builtin_trap();  // select, values, a function...
            i = j;
            continue;
        }
        ++i;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const hostpg::Condition condition = hostpg::CheckCondition(text, kColumns);
    if (!condition.Accepted) return 0;
    Audit(condition.Where);
    Audit(condition.OrderBy);
    return 0;
}
